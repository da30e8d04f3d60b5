#pragma once

// Shared by the DRM window tests: a DRM test's settings, a waveform of three phase currents with
// a switching dip, and a saved DRM measurement written as the program writes one.

#include "drmcurves.h"
#include "graphfile.h"
#include "graphfilewriter.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "testtypes.h"

#include <QDateTime>
#include <QList>

constexpr int DrmCurrentParam = 25; // the switching current, drawn as the waveform's phases

struct TSwitching {
    int Prev;
    int Pos;
    int Group;
};

// A DRM test of the on-load changer from position 5 to 7 and back: start confirmation, tap-changer
// start, preliminary step, then the switchings 5►6, 6►7, 7►6 and 6►5.
inline TMeasurementSettingsStruct DrmSweep()
{
    TMeasurementSettingsStruct s;
    s.TestMode = TDevice::Test_DRM;
    s.Phase = 0;
    s.Windings = 0;
    s.LTCChange = 1;
    s.LTCAdjust = 1;
    s.OLTC0 = 5;
    s.OLTC1 = 7;
    s.LTCPos = 5;
    s.LTCPulse = 100;
    s.LTCSwitch = 7000;
    return s;
}

// Three phase currents of one second at 1000 Hz with a switching dip.
inline QByteArray PhaseWaveform()
{
    TGraphFileWriter writer;
    for (const int id : {GraphChannel_PhaseA, GraphChannel_PhaseB, GraphChannel_PhaseC})
        writer.Float32(id, DrmLevelSteps(), 1, 0, 1000);
    return writer.Bytes();
}

inline void SetResults(TMeasurementResultsStruct& results, double value)
{
    results.Averages = 1;
    results.HVCH = 3;
    results.HVVALUES = 1;
    for (int channel = 0; channel < 3; ++channel) {
        results.ChannelPresent[channel] = true;
        results.Values[channel][0] = {DrmCurrentParam, 0, value + channel};
    }
}

inline void SetMarks(TTestStep* step, const QVector<double>& t1, const QVector<double>& ts)
{
    step->DRMTimesValid = true;
    for (int phase = 0; phase < 3; ++phase) {
        step->DRMTimes[4 * phase] = t1.at(phase);
        step->DRMTimes[4 * phase + 1] = t1.at(phase) + 0.01;
        step->DRMTimes[4 * phase + 2] = t1.at(phase) + 0.02;
        step->DRMTimes[4 * phase + 3] = ts.at(phase);
    }
}

// A saved DRM measurement of the switchings, each with the phase waveform and marks, as a new
// node of the test.
inline TMeasurementLevel* WriteSavedDrm(TTestLevel* test, const QList<TSwitching>& switchings)
{
    TTestsScheduler program(nullptr, nullptr, 0);
    const QDateTime date(QDate(2026, 3, 1), QTime(10, 0, 0));
    double value = 10;
    for (const TSwitching& s : switchings) {
        TTestStep* step = program.AddStep(TTestStep::StepKind_Measured);
        DrmSweep().CopyTo(step);
        step->Prev_OLTC_Pos = s.Prev;
        step->LTCPos = s.Pos;
        step->StepNumber = s.Group;
        SetResults(step->Results(), value++);
        step->Add_DateTime = date;
        auto* file = new TGraphFile();
        LoadGraphFileBytes(file, PhaseWaveform());
        step->GraphFile = file;
        SetMarks(step, {0.10, 0.12, 0.11}, {0.20, 0.22, 0.21});
    }
    TMeasurementSettingsStruct settings = DrmSweep();
    const QString name = MakeMeasurementFileName(date, TDevice::Test_DRM);
    if (!SaveMultiResultMeasurementFile(JoinPath(test->Path, name), &settings, &program, QString(), date))
        return nullptr;
    test->EnsureLoaded();
    auto* node = new TMeasurementLevel(test, name);
    test->AppendChild(node);
    return node;
}
