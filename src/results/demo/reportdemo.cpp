#include "reportdemo.h"

#include "constants.h"
#include "drmanalysis.h"
#include "graphfile.h"
#include "measurementfiles.h"
#include "measurementsettingsstruct.h"
#include "objectparams.h"
#include "recordhelpers.h"
#include "setuphelpers.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QVector>

#include <cmath>

namespace {
using TCell = TReportDemoCell;

constexpr double Pi = 3.14159265358979323846;
constexpr double HighVoltage = 6000;
constexpr double LowVoltage = 400;
// The no-load test's voltage: below the LV winding's rated one, within what the unit's source
// gives; the factory's losses of the phase pairs at that low voltage.
constexpr double NoLoadVoltage = 220;
constexpr double FactoryNoLoadLosses[3] = {150, 180, 165};

void SetCells(TTestStep* step, const QVector<TCell>& cells)
{
    SetReportDemoCells(step, cells.constData(), int(cells.size()));
}

// A small, repeatable spread around a value: channel and position move it a little.
double Spread(double value, int channel, int position, double fraction)
{
    return value * (1 + fraction * std::sin(1.3 * channel + 0.7 * position));
}

TTestStep* AddMeasured(TTestsScheduler* program, const TMeasurementSettingsStruct& settings, const QDateTime& date)
{
    TTestStep* step = program->AddStep(TTestStep::StepKind_Measured);
    if (!step)
        return nullptr;
    settings.CopyTo(step);
    step->Add_DateTime = date;
    return step;
}

// The norms as the set-up page keeps those the operator typed in: the report judges by them and
// the page shows them.
void SetNormsMode(TMeasurementSettingsStruct* settings, int testMode)
{
    settings->TestMode = testMode;
    TNormsStruct* norms = settings;
    norms->TestMode = testMode;
    norms->Name = QStringLiteral("Заданные пользователем");
}

// Names the measured entries as the program names them when it builds a run (a frequency entry
// by its frequency, as the scheduler's FRSL builder does).
void NameMeasuredSteps(TTestsScheduler* program, const TObjectParams* object)
{
    for (int i = 0; i < program->GetStepCount(); ++i) {
        TTestStep* step = program->GetStep(i);
        if (!step || step->Kind != TTestStep::StepKind_Measured)
            continue;
        step->Title = step->TestMode == TDevice::Test_FRSL ? TTestsScheduler::FrslStepTitle(step->Freq)
                                                           : MeasurementShortDescription(*step, object, step->Phase);
    }
}

// The value of a result parameter the step holds for a channel, 0 when none.
double StepValue(const TTestStep& step, int channel, int id)
{
    for (int v = 0; v < step.ValueCount(channel); ++v)
        if (step.Values[channel][v].TYPE == id)
            return step.Values[channel][v].VALUE;
    return 0;
}

// The unit's recording of one switching as it sends it after a DRM measurement: per phase
// (channels 1011-1013, int16 in mA, 10 kHz, 0.3 s) the test current falls at T1 to the least
// current of the switching, rises at Tm, falls less at T2 and rises back at Ts, each edge over
// 0.8 ms; then the drive current (1023, in mA).
QByteArray DrmWaveformBytes(const TTestStep& step)
{
    constexpr int Rate = 10000;
    constexpr int Length = 3000;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    const auto header = [&out](int id, int unitCode, float scale) {
        out << quint32(Length) << quint8(0) << quint8(0) << quint8(unitCode) << scale << quint64(Rate) << qint32(id);
        for (int i = 0; i < 32; ++i)
            out << quint8(0);
    };
    // The edges in parts of the fall at T1: the level at Tm is the lowest one.
    static const double Steps[4] = {-1.0, +0.375, -0.25, +0.875};
    for (int phase = 0; phase < 3; ++phase) {
        // The chart of the currents reads them in mA: unit code 0, one mA a count.
        header(1011 + phase, 0, 1.0f);
        const double current = 1000 * StepValue(step, phase, 1);
        const double fall = current - 1000 * StepValue(step, phase, 25);
        for (int j = 0; j < Length; ++j) {
            const double t = double(j) / Rate;
            double level = current;
            for (int mark = 0; mark < 4; ++mark) {
                const double x = (t - step.DRMTimes[4 * phase + mark]) / 0.0008;
                level += Steps[mark] * fall * qBound(0.0, x, 1.0);
            }
            out << qint16(std::lround(level));
        }
    }
    header(1023, 1, 1.0f);
    for (int j = 0; j < Length; ++j) {
        const double t = double(j) / Rate;
        const double amps
            = t < 0.05 ? 0.0 : 1.2 + 2.5 * std::exp(-(t - 0.05) / 0.02) + 0.15 * std::sin(2 * Pi * 50 * t);
        out << qint16(std::lround(amps * 1000));
    }
    return bytes;
}

} // namespace

const QString ReportDemoObjectName = QStringLiteral("Т-1 отчёты");

QString ReportDemoTestName(int testMode)
{
    // Not the type's caption: that is the name a new test of the type proposes, and the
    // operator's first new test on the demonstration transformer must be able to take it.
    return TestTypeCaption(testMode) + QStringLiteral(" (пример)");
}

void SetReportDemoCells(TTestStep* step, std::initializer_list<TReportDemoCell> cells)
{
    SetReportDemoCells(step, cells.begin(), int(cells.size()));
}

void SetReportDemoCells(TTestStep* step, const TReportDemoCell* cells, int count)
{
    int perChannel[6] = {};
    for (int i = 0; i < count; ++i) {
        const TReportDemoCell& cell = cells[i];
        if (cell.Channel < 0 || cell.Channel >= 6 || perChannel[cell.Channel] >= TMeasurementResultsStruct::MaxValues)
            continue;
        step->Values[cell.Channel][perChannel[cell.Channel]++] = {cell.Id, 7, cell.Value};
        step->ChannelPresent[cell.Channel] = true;
    }
    step->HVVALUES = qMax(qMax(perChannel[0], perChannel[1]), perChannel[2]);
    step->LVVALUES = qMax(qMax(perChannel[3], perChannel[4]), perChannel[5]);
    step->HVCH = (perChannel[0] > 0) + (perChannel[1] > 0) + (perChannel[2] > 0);
    step->LVCH = (perChannel[3] > 0) + (perChannel[4] > 0) + (perChannel[5] > 0);
    step->Results().Averages = 1;
}

void FillReportDemoObject(TObjectParams* object)
{
    object->Brand = QStringLiteral("ТМН-6300/35");
    object->Manufacturer = QStringLiteral("Демонстрационный завод");
    object->FactoryNumber = QStringLiteral("100217");
    object->Phases = 0; // three-phase
    object->Windings = 2;
    object->WindingMaterial = 1; // copper
    object->Power = 6300;
    object->PhaseVoltage[0] = HighVoltage / 1000;
    object->PhaseVoltage[2] = LowVoltage / 1000;
    object->OLTC = 0;
    object->NLTC = -1;
    object->CountTaps[0] = 9;
    object->NominalTap[0] = 5;
    for (int tap = 0; tap < 9; ++tap)
        object->TapVoltages[0][tap] = HighVoltage * (1 + 0.025 * (tap - 4));
    for (int pair = 0; pair < 3; ++pair)
        object->NoLoadParams.NoLoad_Loses[pair] = FactoryNoLoadLosses[pair];
    object->NoLoadParams.NoLoad_Ratio[0] = 0.83;
    object->NoLoadParams.NoLoad_Ratio[1] = 1.09;
    object->NoLoadParams.NoLoad_Ratio[2] = 1.1;
    object->UpdateTerminalNames();
}

namespace {
// The demonstration's own choices for a test of the type, over the settings it is given.
void SetDemoSettings(int testMode, TMeasurementSettingsStruct* settings, int positions, bool frsl)
{
    SetNormsMode(settings, testMode);
    settings->Current = 5;
    switch (testMode) {
    case 1:
    case 3:
        settings->LTCChange = positions > 1 ? 1 : 0;
        settings->OLTC0 = 1;
        settings->OLTC1 = positions;
        settings->LTCPos = 1;
        break;
    case 4:
        settings->FRSL_Active = frsl ? 3 : 0;
        // The frequencies of the list, every 25 Hz.
        settings->FRSL_FreqTableLen = frsl ? qMax(3, qMin(positions, 20)) : 0;
        for (int f = 0; f < settings->FRSL_FreqTableLen; ++f)
            settings->FRSL_FreqTable[f] = 25.0 * (f + 1);
        break;
    case 5:
        // Supplied from the LV winding, one phase after the other, at a voltage the unit's
        // source gives.
        settings->Windings = 2;
        settings->Voltage = NoLoadVoltage;
        settings->Phase = 4;
        break;
    case 8:
        settings->LTCChange = 1;
        settings->OLTC0 = 1;
        settings->OLTC1 = 9;
        break;
    default:
        break;
    }
}

// The measured entries of the demonstration's run with these settings.
void AddDemoSteps(int testMode, TTestsScheduler* program, const TMeasurementSettingsStruct* settings,
    const TObjectParams* object, int positions, const QDateTime& start)
{
    const int nominal = object ? object->NominalTap[0] : 5;

    switch (testMode) {
    case 1:
    case 3: {
        for (int p = 1; p <= positions; ++p) {
            TTestStep* step = AddMeasured(program, *settings, start.addSecs(60 * p));
            if (!step)
                break;
            step->LTCPos = p;
            step->Add_LTC_Pos = p;
            step->StepNumber = p;
            step->Add_TempAir = 12.5;
            step->Add_TempObj = 18;
            step->Add_TempRef = 20;
            const double tapVoltage = HighVoltage * (1 + 0.025 * (p - nominal));
            QVector<TCell> cells;
            for (int c = 0; c < 3; ++c) {
                if (testMode == 1) {
                    step->HVV = tapVoltage;
                    step->LVV = LowVoltage;
                    cells += {4, c, Spread(tapVoltage / LowVoltage, c, p, 0.004)};
                    cells += {17, c, Spread(100, c, p, 0.01)};
                    cells += {18, c, Spread(100 * LowVoltage / tapVoltage, c, p, 0.01)};
                    cells += {1, c, Spread(0.05, c, p, 0.05)};
                } else {
                    const double r = Spread(0.82 + 0.01 * p, c, p, 0.01);
                    cells += {6, c, r};
                    cells += {7, c, r * 1.007};
                    cells += {10, c, 0.05};
                }
            }
            SetCells(step, cells);
        }
        break;
    }
    case 2: {
        TTestStep* step = AddMeasured(program, *settings, start);
        QVector<TCell> cells;
        for (int c = 0; c < 3; ++c)
            cells += {{17, c, Spread(100, c, 0, 0.01)}, {18, c, Spread(6.6, c, 0, 0.01)},
                {3, c, Spread(0.4, c, 0, 0.2)}, {5, c, 0}};
        if (step)
            SetCells(step, cells);
        break;
    }
    case 4: {
        TTestStep* step = AddMeasured(program, *settings, start);
        QVector<TCell> cells;
        for (int c = 0; c < 3; ++c)
            cells += {{2, c, Spread(31.2, c, 0, 0.01)}, {1, c, Spread(5, c, 0, 0.01)}, {3, c, Spread(81, c, 0, 0.01)},
                {13, c, Spread(6.2, c, 0, 0.01)}, {14, c, Spread(0.95, c, 0, 0.02)}, {15, c, Spread(6.1, c, 0, 0.01)},
                {12, c, Spread(10.4, c, 0, 0.01)}, {53, c, 10.5}, {40, c, 50}};
        if (step)
            SetCells(step, cells);
        for (int f = 0; settings->FRSL_Active != 0 && f < settings->FRSL_FreqTableLen; ++f) {
            TTestStep* frslStep = AddMeasured(program, *settings, start.addSecs(60 * (f + 1)));
            if (!frslStep)
                break;
            frslStep->TestMode = 9;
            frslStep->Freq = settings->FRSL_FreqTable[f];
            QVector<TCell> frslCells;
            for (int c = 0; c < 3; ++c)
                frslCells += {{14, c, Spread(0.9 + 0.004 * frslStep->Freq, c, f, 0.02)}, {40, c, frslStep->Freq}};
            SetCells(frslStep, frslCells);
        }
        break;
    }
    case 5: {
        // The losses of the phase pairs near the factory's at this voltage; the power factor of
        // the phase angle, and the current that makes these losses at the voltage applied.
        const double voltage = settings->Voltage;
        const double excess[3] = {1.03, 0.983, 1.018};
        for (int p = 0; p < 3; ++p) {
            TMeasurementSettingsStruct phase = *settings;
            phase.Phase = p + 1;
            TTestStep* step = AddMeasured(program, phase, start.addSecs(60 * p));
            if (!step)
                break;
            // Numbered as the program numbers the phases of such a run.
            step->StepNumber = 1000 + phase.CurrentPosition();
            const int c = 3 + p;
            const double factory = object && object->NoLoadParams.NoLoad_Loses[p] > 0
                ? object->NoLoadParams.NoLoad_Loses[p]
                : FactoryNoLoadLosses[p];
            const double losses = factory * excess[p];
            const double angle = Spread(78, c, 0, 0.01);
            const double cosPhi = std::cos(angle * Pi / 180);
            SetCells(step,
                {{2, c, voltage}, {1, c, losses / (voltage * cosPhi)}, {3, c, angle}, {16, c, cosPhi},
                    {11, c, losses}});
        }
        break;
    }
    case 8: {
        for (int n = 0; n < positions; ++n) {
            TTestStep* step = AddMeasured(program, *settings, start.addSecs(20 * n));
            if (!step)
                break;
            // Up from 1 to 9 and back, as a DRM program sweeps the tap changer.
            const int cycle = n % 16;
            const int from = cycle < 8 ? cycle + 1 : 17 - cycle;
            const int to = cycle < 8 ? from + 1 : from - 1;
            step->Prev_OLTC_Pos = from;
            step->LTCPos = to;
            step->Add_LTC_Pos = to;
            step->StepNumber = n + 1;
            step->DRMTimesValid = true;
            for (int p = 0; p < 3; ++p) {
                // After the first 100 ms of the recording, which the search for the marks skips.
                const double t1 = 0.200 + 0.0004 * p + 0.0001 * (n % 5);
                step->DRMTimes[4 * p] = t1;
                step->DRMTimes[4 * p + 1] = t1 + 0.004;
                step->DRMTimes[4 * p + 2] = t1 + 0.030;
                step->DRMTimes[4 * p + 3] = t1 + 0.040 + 0.002 * (n % 3);
            }
            // The test current, and the least current while switching, in whole mA as the
            // waveform holds it.
            QVector<TCell> cells;
            for (int c = 0; c < 3; ++c)
                cells += {{1, c, settings->Current},
                    {25, c, std::round(Spread(0.88 * settings->Current, c, n, 0.05) * 1000) / 1000}};
            cells += {{27, 0, Spread(1.2, 0, n, 0.05)}, {32, 0, 380}, {26, 0, 33}, {33, 0, 1.4}, {34, 0, 0.97}};
            SetCells(step, cells);
            // The jump and the differences of the start times as the analysis gives them from
            // the switching's waveform.
            TGraphFile graph;
            if (graph.LoadBytes(DrmWaveformBytes(*step)))
                RecalcDrmParams(&graph, step);
        }
        break;
    }
    case 10: {
        TTestStep* step = AddMeasured(program, *settings, start);
        QVector<TCell> cells;
        for (int c = 0; c < 3; ++c)
            cells += {{23, c, Spread(64, c, 0, 0.1)}, {24, c, Spread(1.5, c, 0, 0.2)}};
        if (step)
            SetCells(step, cells);
        break;
    }
    default:
        break;
    }
}

} // namespace

void FillReportDemoProgram(int testMode, TTestsScheduler* program, TMeasurementSettingsStruct* settings,
    const TObjectParams* object, int positions, bool frsl, const QDateTime& begin,
    const std::function<void(TMeasurementSettingsStruct*)>& settle)
{
    program->ClearSteps();
    positions = qBound(1, positions, TTestsScheduler::MaxProgramSteps - 4);
    SetDemoSettings(testMode, settings, positions, frsl);
    if (settle)
        settle(settings);
    const QDateTime start = begin.isValid() ? begin : QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    AddDemoSteps(testMode, program, settings, object, positions, start);
    NameMeasuredSteps(program, object);
}

void FillReportDemoProgram(int testMode, TTestsScheduler* program, TMeasurementSettingsStruct* settings,
    const TObjectParams* object, int positions, bool frsl, const QDateTime& begin)
{
    *settings = TMeasurementSettingsStruct();
    FillReportDemoProgram(testMode, program, settings, object, positions, frsl, begin, {});
}

bool WriteReportDemoWaveforms(TTestsScheduler* program, const QString& testDir, const QDateTime& saved)
{
    int index = 0;
    for (int i = 0; i < program->GetStepCount(); ++i) {
        TTestStep* step = program->GetStep(i);
        if (!step || step->Kind != TTestStep::StepKind_Measured)
            continue;
        step->GraphFileName = MakeGraphFileName(saved, ++index);
        QFile file(QDir(testDir).filePath(step->GraphFileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(DrmWaveformBytes(*step)) < 0)
            return false;
    }
    return true;
}
