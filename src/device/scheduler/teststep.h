#pragma once

#include "measurementresultsaddstruct.h"
#include "measurementresultsstruct.h"
#include "measurementsettingsstruct.h"

#include <QString>

class TWaveform;

// One entry of a test program: its own settings, the unit's results for it and what the
// program adds to them. A copy never takes the waveform: it belongs to one step alone.
class TTestStep : public TMeasurementSettingsStruct,
                  public TMeasurementResultsStruct,
                  public TMeasurementResultsAddStruct
{
public:
    enum TStepKind : int {
        StepKind_None = 0,           // empty reserved entry, skipped
        StepKind_Measurement = 1,    // measurement still to do
        StepKind_StartConfirm = 2,   // entry 0: safety warning, wait for the start button
        StepKind_FinalStop = 3,      // last entry: stop the unit and end the run
        StepKind_Pause = 4,          // wait PauseMs
        StepKind_WaitUser = 5,       // wait for the operator
        StepKind_Measured = 6,       // measurement done, results stored
        StepKind_TapSwitch = 7,      // switch the tap changer to the step's position
        StepKind_TapSwitchStart = 8, // entry 1: switch the tap changers to the start position
        StepKind_Preliminary = 9,    // entry 2 of a DRM program: sources on, no results
        StepKind_StopAndNext = 10,   // sources off, then go on
    };

    explicit TTestStep(int kind = StepKind_None);
    TTestStep(const TTestStep& other);
    TTestStep& operator=(const TTestStep& other);
    ~TTestStep() override;

    // Kinds 1 and 6: the entries that become result rows.
    bool IsMeasurement() const { return Kind == StepKind_Measurement || Kind == StepKind_Measured; }
    static bool IsMeasurementKind(int kind) { return kind == StepKind_Measurement || kind == StepKind_Measured; }
    // The unit has measured this entry itself and its results are stored. An entry whose row shows
    // the measurement of another entry of the same step number is not measured for that.
    bool IsMeasured() const { return Kind == StepKind_Measured && Results().Averages != 0; }

    // The settings part alone (the step has several records named alike).
    TMeasurementSettingsStruct& Settings() { return *this; }
    const TMeasurementSettingsStruct& Settings() const { return *this; }
    TMeasurementResultsStruct& Results() { return *this; }
    const TMeasurementResultsStruct& Results() const { return *this; }

    // Forgets the unit's answer counters: the measurement identifier, "Avrgs", "counter" and
    // the results' "Averages".
    void ClearResultCounters();
    // Deletes the step's waveform, if any.
    void DeleteGraphFile();

    int Kind = StepKind_None;
    QString Title;
    int PauseMs = 0;
    // 0 not numbered yet; 1 to 999 a tap position or row number; above 999 a group to be numbered.
    int StepNumber = 0;
    // Owned by the step; deleted with it or when its results are reset.
    TWaveform* GraphFile = nullptr;

private:
    void CopyFrom(const TTestStep& other);
};

// The instruction text of a step, as the control window shows it.
QString TestStepText(const TTestStep* step);

// Name of a tap changer selection: 1 "РПН", 2 "ПБВ", 3 "РПН и ПБВ", otherwise empty.
QString ChangerName(int changer);
