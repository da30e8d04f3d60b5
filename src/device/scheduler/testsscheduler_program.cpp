/*
 * Builds the list of steps that a run later works through, and answers questions about it. The
 * list opens with three reserved entries, then holds what the builder chosen by test mode appends,
 * and closes with the final stop. Builders pass copies of the settings down to AddMeasurement, and
 * a null from AddStep tells them that the list is full. NumberingBase is shared between them: a
 * base of 1000 marks step numbers as group numbers, which NumberSteps turns into result rows at
 * the end, so numbering must follow the builders.
 */
#include "testsscheduler.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "deviceseams.h"
#include "objectparams.h"
#include "testsschedulerwin.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {
bool In(int value, std::initializer_list<int> set)
{
    for (int v : set) {
        if (v == value)
            return true;
    }
    return false;
}

// Keeps the last step a builder appended.
struct TLastStep {
    TTestStep* Step = nullptr;
    // Passes its argument through, null included, so a builder can test for a full program in the
    // same expression while Step still holds the last entry that got in.
    TTestStep* operator()(TTestStep* step)
    {
        if (step)
            Step = step;
        return step;
    }
};
} // namespace

// A null test leaves just the three empty reserved entries; the timer is restarted either way.
void TTestsScheduler::BuildProgram(TMeasurementSettingsStruct* test)
{
    ClearSteps();
    if (test) {
        // Changer and DrmTest have to be set before the calls below: SetTapSwitchStart reads the
        // first, SetPreliminary the second.
        Changer = test->LTCChange;
        DrmTest = test->TestMode == TDevice::Test_DRM;
        // Zero stands for a count not set yet. A count that is already there survives a rebuild of
        // the program, so the set-up position does not overwrite where the changer has been moved
        // to.
        if (OwnOLTCPosition == 0)
            OwnOLTCPosition = test->LTCPos;
        if (OwnNLTCPosition == 0)
            OwnNLTCPosition = test->PBVPos;
        Steps[0]->Kind = TTestStep::StepKind_StartConfirm;
        // Goes before the other builders because it may write Prev_OLTC_Pos into the record, and
        // they copy the record into their steps.
        SetTapSwitchStart(test);
        SetPreliminary(*test);
        switch (test->TestMode) {
        case TDevice::Test_TurnsRatio:
            AddTapSweep(*test);
            break;
        case TDevice::Test_VectorGroup:
            AddMeasurement(*test);
            break;
        case TDevice::Test_WindingResistance:
            BuildWindingResistance(*test);
            break;
        case TDevice::Test_ShortCircuitVoltage:
        case TDevice::Test_FRSL:
        case TDevice::Test_ShortCircuitVoltageHighSCC:
            BuildShortCircuit(*test);
            break;
        case TDevice::Test_LossesAndNoLoadCurrent:
        case TDevice::Test_Demagnetization:
            BuildPhases(*test);
            break;
        case TDevice::Test_DRM:
            BuildDrm(*test);
            break;
        case TDevice::Test_Cooling:
            BuildCooling(*test);
            break;
        default:
            break;
        }
        AddStep(TTestStep::StepKind_FinalStop);
        NumberSteps();
        // Asked for once the list is complete; AsShown compares a recorded position with these
        // limits.
        TTestsSchedulerWin::ProgramMaxima(this, &OLTCMaximum, &NLTCMaximum);
    }
    RestartTimer();
}

// Destroys the steps, so pointers got earlier from AddStep or GetStep are dangling afterwards. The
// three entries put back let BuildProgram and the builders index Steps[0] to Steps[2] without a
// check, and are why the loops over measurements start at 3.
void TTestsScheduler::ClearSteps()
{
    Steps.clear();
    NumberingBase = 0;
    for (int i = 0; i < 3; ++i)
        Steps.push_back(std::make_unique<TTestStep>(TTestStep::StepKind_None));
}

TTestStep* TTestsScheduler::AddStep(int kind)
{
    // The results table holds one row per entry; the final stop may take the last one.
    const size_t limit = kind == TTestStep::StepKind_FinalStop ? MaxProgramSteps : MaxProgramSteps - 1;
    // With a maximum of 400, other kinds are refused once 399 entries exist, which leaves the
    // 400th for the final stop.
    if (Steps.size() >= limit) {
        qDebug() << "TTestsScheduler::AddStep: the program is full, step of kind" << kind << "left out";
        return nullptr;
    }
    // Each step is allocated on its own, so pointers to earlier steps stay valid while the list
    // grows.
    Steps.push_back(std::make_unique<TTestStep>(kind));
    return Steps.back().get();
}

TTestStep* TTestsScheduler::GetStep(int index)
{
    return const_cast<TTestStep*>(std::as_const(*this).GetStep(index));
}

const TTestStep* TTestsScheduler::GetStep(int index) const
{
    if (index < 0 || index >= int(Steps.size()))
        return nullptr;
    // A partial run puts its own entry in front of the reserved one, and Steps[1] stays as it was
    // built for a later full run.
    if (index == 1 && RunMode != RunMode_All)
        return &RunModeEntry;
    return Steps[size_t(index)].get();
}

int TTestsScheduler::GetMeasurementStepCount() const
{
    int count = 0;
    for (size_t i = 3; i < Steps.size(); ++i) {
        if (Steps[i]->IsMeasurement())
            ++count;
    }
    return count;
}

int TTestsScheduler::GetResultStepCount() const
{
    int count = 0;
    for (size_t i = 3; i < Steps.size(); ++i) {
        const TTestStep& step = *Steps[i];
        if (step.IsMeasured())
            ++count;
    }
    return count;
}

int TTestsScheduler::GetFirstResultStep() const
{
    for (size_t i = 3; i < Steps.size(); ++i) {
        const TTestStep& step = *Steps[i];
        if (step.IsMeasured())
            return int(i);
    }
    return -1;
}

// Takes the earliest valid time, not that of the first measured step, since steps can be run
// singly and out of program order. With no valid time it returns the current one.
QDateTime TTestsScheduler::GetFirstMeasurementTime() const
{
    QDateTime first;
    for (size_t i = 3; i < Steps.size(); ++i) {
        const TTestStep& step = *Steps[i];
        if (!step.IsMeasured() || !step.Add_DateTime.isValid())
            continue;
        if (!first.isValid() || step.Add_DateTime < first)
            first = step.Add_DateTime;
    }
    return first.isValid() ? first : QDateTime::currentDateTime();
}

// True when the numbered measurements share one row, such as three phases at one position, and
// also when no measurement has a number.
bool TTestsScheduler::HasSingleStepNumber() const
{
    int number = 0;
    for (size_t i = 3; i < Steps.size(); ++i) {
        const TTestStep& step = *Steps[i];
        if (!step.IsMeasurement() || step.StepNumber == 0)
            continue;
        if (number == 0)
            number = step.StepNumber;
        else if (step.StepNumber != number)
            return false;
    }
    return true;
}

// Numbers 1 to 999 stay as they are and do not move the counter. Zero takes the next row, and a
// number above 999 is a group key. Keys 1001, 1002, 1002, 1001 become rows 1, 2, 2, 1.
void TTestsScheduler::NumberSteps()
{
    int counter = 0;
    for (size_t i = 3; i < Steps.size(); ++i) {
        TTestStep& step = *Steps[i];
        if (!step.IsMeasurement())
            continue;
        if (step.StepNumber == 0) {
            step.StepNumber = ++counter;
        } else if (step.StepNumber > 999) {
            // Every measurement of the group shares the row.
            const int group = step.StepNumber;
            ++counter;
            // The whole group is renumbered at its first member. Its later members then hold a
            // small number, because the program's size keeps the counter below 1000, and are not
            // taken for a new group.
            for (size_t j = i; j < Steps.size(); ++j) {
                if (Steps[j]->IsMeasurement() && Steps[j]->StepNumber == group)
                    Steps[j]->StepNumber = counter;
            }
        }
    }
}

void TTestsScheduler::SetNorms(const TMeasurementSettingsStruct& source)
{
    const TNormsStruct& norms = source;
    for (size_t i = 3; i < Steps.size(); ++i) {
        TTestStep& step = *Steps[i];
        if (!step.IsMeasurement())
            continue;
        // Norms with test mode 0 go to every measurement, others only to steps of their own mode,
        // so a short-circuit step and the frequency steps after it can hold different norms. The
        // cast assigns just the norms part and leaves the step's other settings alone.
        if (norms.TestMode == 0 || step.Settings().TestMode == norms.TestMode)
            static_cast<TNormsStruct&>(step) = norms;
    }
}

void TTestsScheduler::SetNominalVoltages()
{
    for (size_t i = 3; i < Steps.size(); ++i) {
        TTestStep& step = *Steps[i];
        if (!step.IsMeasurement())
            continue;
        // Without nameplate data the voltages are zeroed, so that none are left from an earlier
        // object.
        if (!ObjectParams) {
            step.HVV = 0;
            step.LVV = 0;
            continue;
        }
        int a = -1;
        int b = -1;
        step.TestedWindings(&a, &b);
        const auto voltage = [&](int winding) -> double {
            if (winding < 0)
                return 0;
            // A non-zero Add_LTC_Pos takes precedence. Otherwise the tap comes from the changer on
            // this winding, the on-load one being checked first, and a winding with no changer is
            // looked up at tap 0.
            int tap = step.Add_LTC_Pos;
            if (tap == 0) {
                if (ObjectParams->OLTC == winding)
                    tap = step.LTCPos;
                else if (ObjectParams->NLTC == winding)
                    tap = step.PBVPos;
            }
            return ObjectParams->GetTapVoltage(winding, tap);
        };
        step.HVV = voltage(a);
        step.LVV = voltage(b);
    }
}

void TTestsScheduler::RecalcResistanceToRefTemp()
{
    for (size_t i = 3; i < Steps.size(); ++i) {
        TTestStep& step = *Steps[i];
        if (!step.IsMeasurement() || step.Settings().TestMode != TDevice::Test_WindingResistance || step.T0 == 0)
            continue;
        const double denominator = double(step.T0) + step.Add_TempObj;
        if (denominator == 0)
            continue; // no finite conversion factor
        // Scales by (T0 + reference) / (T0 + object). With T0 = 235, an object at 20 and a
        // reference of 75, k is 310 / 255, about 1.216, so 2.0 becomes about 2.43.
        const double k = (double(step.T0) + step.Add_TempRef) / denominator;
        TMeasurementResultsStruct& results = step.Results();
        const auto convert = [&](int channel, int count, int from, int to) {
            // The count comes with the results, so it is held within the array before it is used
            // as a loop limit.
            count = qBound(0, count, TMeasurementResultsStruct::MaxValues);
            int source = -1;
            int target = -1;
            for (int v = 0; v < count; ++v) {
                if (results.Values[channel][v].TYPE == from)
                    source = v;
                else if (results.Values[channel][v].TYPE == to)
                    target = v;
            }
            // Only an existing target entry is overwritten and the source is left as it was, so
            // the conversion can be repeated after a temperature changes without the factor piling
            // up.
            if (source >= 0 && target >= 0)
                results.Values[channel][target].VALUE = results.Values[channel][source].VALUE * k;
        };
        for (int channel = 0; channel < TMeasurementResultsStruct::ResultChannels; ++channel) {
            if (!results.ChannelPresent[channel])
                continue;
            convert(channel, results.HVVALUES, 6, 7);
            convert(channel, results.LVVALUES, 8, 9);
        }
    }
}

// Reserved entries 1 and 2 are listed only when they have been filled. Since GetStep supplies
// entry 1, a partial run is judged by its own tap-switch entry.
TTestStep* TTestsScheduler::GetListedStep(int index)
{
    TTestStep* step = GetStep(index);
    if (!step)
        return nullptr;
    switch (index) {
    case 0:
        return step;
    case 1:
        return step->Kind == TTestStep::StepKind_TapSwitchStart ? step : nullptr;
    case 2:
        return step->Kind == TTestStep::StepKind_Preliminary ? step : nullptr;
    default:
        break;
    }
    switch (RunMode) {
    case RunMode_Down:
        return index >= StartIndex ? step : nullptr;
    case RunMode_Single:
        // A single-step run still lists the last entry, which is the final stop.
        return index == StartIndex || index == GetStepCount() - 1 ? step : nullptr;
    default:
        return step;
    }
}

// ---- builders ----

void TTestsScheduler::SetTapSwitchStart(TMeasurementSettingsStruct* settings)
{
    if (!settings || !ObjectParams
        || !In(settings->TestMode,
            {TDevice::Test_TurnsRatio, TDevice::Test_WindingResistance, TDevice::Test_ShortCircuitVoltage,
                TDevice::Test_LossesAndNoLoadCurrent, TDevice::Test_DRM, TDevice::Test_FRSL,
                TDevice::Test_ShortCircuitVoltageHighSCC}))
        return;
    // An entry for the start position is needed only if one of the changers sits on a winding
    // under test.
    if (!settings->ChangerOnTestedWindings(ObjectParams->OLTC)
        && !settings->ChangerOnTestedWindings(ObjectParams->NLTC))
        return;
    // Written to the caller's record before the copy, so that this entry and the steps built later
    // both carry it.
    settings->Prev_OLTC_Pos = settings->OLTC0;
    TTestStep* entry = Steps[1].get();
    settings->CopyTo(entry);
    // OLTC0 is the start of the sweep for whichever changer is in use, so it goes into that
    // changer's own position field.
    if (Changer == 1)
        entry->LTCPos = settings->OLTC0;
    else if (Changer == 2)
        entry->PBVPos = settings->OLTC0;
    entry->Kind = TTestStep::StepKind_TapSwitchStart;
}

// Fills reserved entry 2 in place, so a second call replaces the first. BuildDrm relies on this to
// repeat the entry with its changed PowerOnMode.
void TTestsScheduler::SetPreliminary(const TMeasurementSettingsStruct& settings)
{
    if (!DrmTest)
        return;
    TTestStep* entry = Steps[2].get();
    settings.CopyTo(entry);
    // Cleared after the copy, which would otherwise bring the test's own values into this entry.
    entry->LTCActive = 0;
    entry->FRSL_FreqTableLen = 0;
    entry->ClearResultCounters();
    entry->Kind = TTestStep::StepKind_Preliminary;
}

TTestStep* TTestsScheduler::AddMeasurement(const TMeasurementSettingsStruct& settings)
{
    TTestStep* step = AddStep(TTestStep::StepKind_Measurement);
    if (!step)
        return nullptr;
    settings.CopyTo(step);
    if (auto describer = TDeviceSeams::Descriptions.RequireQuietly())
        step->Title = describer->MeasurementShortDescription(settings, ObjectParams, settings.Phase);
    step->ClearResultCounters();
    // The step stands for one measurement, so it does not keep the table; BuildShortCircuit makes
    // a separate step for each table frequency.
    step->FRSL_FreqTableLen = 0;
    // These phases are numbered by position, so one position measured in several phases gets equal
    // numbers: position 3 with base 1000 gives 1003 for each phase, and NumberSteps puts them in
    // one row.
    if (In(settings.Phase, {1, 2, 3, 5, 6, 7}))
        step->StepNumber = settings.CurrentPosition() + NumberingBase;
    return step;
}

TTestStep* TTestsScheduler::AddMeasurementAtTap(const TMeasurementSettingsStruct& settings, int tap)
{
    TMeasurementSettingsStruct s = settings;
    s.SetCurrentPosition(tap);
    // The voltages depend on the tap, so those copied from the settings are dropped and worked out
    // again for the new position.
    s.HVV = 0;
    s.LVV = 0;
    s.GetNominalVoltages(ObjectParams, &s.HVV, &s.LVV);
    if (s.TestMode == TDevice::Test_WindingResistance && (s.Phase == 4 || s.Phase == 8) && s.LTCChange == 2
        && s.WindingResistance_SerialOrder == 0) {
        // All phases at each position of the off-circuit changer.
        TLastStep last;
        // Phase 4 is split into phases 1, 2, 3 and phase 8 into 5, 6, 7, all at this tap before
        // the sweep moves on.
        const int first = s.Phase == 4 ? 1 : 5;
        for (int i = 0; i < 3; ++i) {
            TMeasurementSettingsStruct phase = s;
            phase.Phase = first + i;
            if (!last(AddMeasurement(phase)))
                break;
        }
        return last.Step;
    }
    return AddMeasurement(s);
}

// Measures at both ends and at each tap between, in either direction. From 1 to 3 the entries are:
// measure 1, switch to 2, measure 2, switch to 3, measure 3.
TTestStep* TTestsScheduler::AddTapSweep(const TMeasurementSettingsStruct& settings)
{
    if (settings.OLTC0 == settings.OLTC1 && settings.OLTC0 == settings.CurrentPosition())
        return AddMeasurementAtTap(settings, settings.OLTC0);
    TLastStep last;
    TMeasurementSettingsStruct c = settings;
    int p = c.OLTC0;
    while (p != c.OLTC1) {
        if (!last(AddMeasurementAtTap(c, p)))
            return last.Step;
        p += p < c.OLTC1 ? 1 : -1;
        // The position moves on before the copy, so the switching step holds the tap it goes to,
        // not the one it leaves.
        c.SetCurrentPosition(p);
        TTestStep* tapSwitch = last(AddStep(TTestStep::StepKind_TapSwitch));
        if (!tapSwitch)
            return last.Step;
        c.CopyTo(tapSwitch);
        tapSwitch->Add_LTC_Pos = p;
    }
    last(AddMeasurementAtTap(c, p));
    return last.Step;
}

TTestStep* TTestsScheduler::AddFrslStep(const TMeasurementSettingsStruct& settings, double frequency)
{
    TMeasurementSettingsStruct f = settings;
    f.Freq = frequency;
    TTestStep* step = AddMeasurement(f);
    if (!step)
        return nullptr;
    step->Title = FrslStepTitle(frequency);
    // Drops the number taken from the position, which would put all frequencies in one row; zero
    // makes NumberSteps give each its own.
    step->StepNumber = 0;
    return step;
}

QString TTestsScheduler::FrslStepTitle(double frequency)
{
    // One decimal is shown, so frequencies less than 0.1 apart can end up with the same title.
    return QStringLiteral("FRSL ") + AppLocale.toString(frequency, 'f', 1) + QStringLiteral("Гц");
}

TTestStep* TTestsScheduler::BuildWindingResistance(const TMeasurementSettingsStruct& settings)
{
    LastTempRef = settings.T1;
    LastTempObj = settings.T2;
    const bool phaseByPhase = settings.Phase == 4 || settings.Phase == 8;
    // Taken for any changer but the off-circuit one, and for that one too when the serial order is
    // 1. Otherwise AddTapSweep goes through the taps once, and AddMeasurementAtTap may measure all
    // three phases at each.
    if (phaseByPhase && (settings.LTCChange != 2 || settings.WindingResistance_SerialOrder == 1)) {
        // Each phase swept in turn, forth, back and forth, the sources off between phases.
        NumberingBase = 1000;
        TLastStep last;
        TMeasurementSettingsStruct c = settings;
        const int first = settings.Phase == 4 ? 1 : 5;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                if (!last(AddStep(TTestStep::StepKind_StopAndNext)))
                    break;
                // The next phase starts at the tap where the last one ended, so no switching is
                // needed between phases: 1 to 3, then 3 to 1, then 1 to 3.
                std::swap(c.OLTC0, c.OLTC1);
            }
            c.Phase = first + i;
            last(AddTapSweep(c));
        }
        return last.Step;
    }
    if (phaseByPhase)
        NumberingBase = 1000;
    return AddTapSweep(settings);
}

TTestStep* TTestsScheduler::BuildShortCircuit(const TMeasurementSettingsStruct& settings)
{
    TLastStep last;
    if (settings.Phase == 8) {
        // The three phases share a position, so with this base they fall into one group and one
        // result row.
        NumberingBase = 1000;
        for (int phase = 5; phase <= 7; ++phase) {
            TMeasurementSettingsStruct c = settings;
            c.Phase = phase;
            last(AddMeasurement(c));
        }
    } else {
        last(AddMeasurement(settings));
    }
    if (settings.FRSL_Active == 0)
        return last.Step;

    TMeasurementSettingsStruct f = settings;
    // The added steps carry their own test mode, by which SetNorms tells them from the
    // short-circuit measurement.
    f.TestMode = TDevice::Test_FRSL;
    const double f0 = settings.FRSL_StartFreq;
    const double d = settings.FRSL_StepFreq;
    const double f1 = settings.FRSL_StopFreq;
    switch (settings.FRSL_Active) {
    case 1:
        // Up to three points around the start: 50 with a step of 5 gives 45, 50 and 55. Without a
        // positive step only the start is measured.
        if (d > 0)
            last(AddFrslStep(f, f0 - d));
        last(AddFrslStep(f, f0));
        if (d > 0)
            last(AddFrslStep(f, f0 + d));
        break;
    case 2: {
        // The step must be positive before it is divided by below; a zero or negative one would
        // also keep the walk from reaching the stop.
        if (!last(AddFrslStep(f, f0)) || !(d > 0))
            break;
        // The multiples of the step between start and stop; the program's size ends the walk.
        double k = std::ceil(f0 / d);
        // Each frequency is a multiple k * d, not a running sum, so rounding errors do not add up.
        // Start 22, step 10, stop 50 gives 22, 30, 40, 50.
        double frequency = k * d;
        // A start that is itself a multiple of the step has been added already, so the walk begins
        // at the next multiple.
        if (frequency == f0) {
            k += 1;
            frequency = k * d;
        }
        bool full = false;
        while (f1 > frequency) {
            if (!last(AddFrslStep(f, frequency))) {
                full = true;
                break;
            }
            k += 1;
            frequency = k * d;
        }
        // The loop ends short of the stop, which is added here exactly as set, even if it is no
        // multiple of the step.
        if (!full)
            last(AddFrslStep(f, f1));
        break;
    }
    case 3: {
        const int count = settings.UsedFreqTableLen();
        for (int i = 0; i < count; ++i) {
            if (!last(AddFrslStep(f, settings.FRSL_FreqTable[i])))
                break;
        }
        break;
    }
    default:
        break;
    }
    return last.Step;
}

TTestStep* TTestsScheduler::BuildPhases(const TMeasurementSettingsStruct& settings)
{
    // Phases 0 and 4 are expanded into phases 1, 2 and 3, which share a result row; any other
    // phase is a single measurement.
    if (settings.Phase != 0 && settings.Phase != 4)
        return AddMeasurement(settings);
    NumberingBase = 1000;
    TLastStep last;
    for (int phase = 1; phase <= 3; ++phase) {
        TMeasurementSettingsStruct c = settings;
        c.Phase = phase;
        last(AddMeasurement(c));
    }
    return last.Step;
}

TTestStep* TTestsScheduler::BuildDrm(const TMeasurementSettingsStruct& settings)
{
    // The changer already stands at the only position asked for, so there is no switching to
    // record, and the preliminary entry made by BuildProgram stays.
    if (settings.OLTC0 == settings.OLTC1 && settings.OLTC0 == settings.CurrentPosition())
        return nullptr;
    TMeasurementSettingsStruct c = settings;
    c.PowerOnMode = 1;
    SetPreliminary(c);
    // With a one-position range and the changer elsewhere, the program gets the preliminary entry
    // but no measurements.
    if (c.OLTC0 == c.OLTC1)
        return nullptr;

    // Each measurement records one switching, from Prev_OLTC_Pos to its position.
    TLastStep last;
    const bool rising = c.OLTC0 < c.OLTC1;
    int p = c.OLTC0;
    do {
        // Start 1 and end 3 give the switchings 1 to 2 and 2 to 3, so there is one measurement
        // fewer than there are positions. The ends differ here, so the loop can test after its
        // first pass.
        c.Prev_OLTC_Pos = p;
        p += rising ? 1 : -1;
        TTestStep* step = last(AddMeasurementAtTap(c, p));
        if (!step)
            return last.Step;
        // A non-zero LTCActive is replaced by the direction, 1 for rising and 2 for falling; zero
        // is left alone.
        if (step->LTCActive != 0)
            step->LTCActive = rising ? 1 : 2;
    } while (p != c.OLTC1);

    if (!c.OLTCReverse)
        return last.Step;
    p = c.OLTC1;
    do {
        c.Prev_OLTC_Pos = p;
        // Numbers the way back on after the way there.
        NumberingBase += 2;
        // For a range from 1 to 3 the numbers on the way there are 2 and 3. On the way back
        // position 2 with base 2 gives 4 and position 1 with base 4 gives 5, so they do not clash
        // with the first pass.
        p += rising ? -1 : 1;
        TTestStep* step = last(AddMeasurementAtTap(c, p));
        if (!step)
            return last.Step;
        if (step->LTCActive != 0)
            step->LTCActive = rising ? 2 : 1;
    } while (p != c.OLTC0);
    return last.Step;
}

TTestStep* TTestsScheduler::BuildCooling(const TMeasurementSettingsStruct& settings)
{
    // A measurement at once and then one after every interval until the total time is over,
    // a pause of one interval before each; an interval or total time that is not positive
    // leaves the one measurement.
    const double interval = settings.Cooling_Interval;
    // The total is in minutes and the interval in seconds. An interval of 30 with a total of 10
    // gives 600 / 30 = 20 intervals, so 21 measurements with 20 pauses.
    const double total = settings.Cooling_TotalTime * 60;
    // n measurements take 2n - 1 entries beside the three reserved ones and the final stop.
    const int capacity = (MaxProgramSteps - 3) / 2;
    int count = 1;
    int pauseMs = 0;
    if (interval > 0 && total > 0) {
        // The small addend keeps a quotient such as 19.9999999999 from losing a measurement. The
        // limit is applied while the value is still a double, because converting a huge quotient
        // to int would be undefined.
        count = std::min(1 + int(std::min(std::floor(total / interval + 1e-9), double(capacity))), capacity);
        // Held to the largest int for the same reason; longer intervals are cut to that pause.
        pauseMs = int(std::min(std::round(interval * 1000), double(std::numeric_limits<int>::max())));
    }

    TLastStep last;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            TTestStep* pause = last(AddStep(TTestStep::StepKind_Pause));
            if (!pause)
                break;
            pause->PauseMs = pauseMs;
        }
        TTestStep* step = last(AddMeasurement(settings));
        if (!step)
            break;
        // Every measurement is a row of its own, numbered in turn.
        step->StepNumber = 0;
        // Numbers the title from 1. The outer trim leaves just the number when the step has no
        // title.
        step->Title = (step->Title.trimmed() + QLatin1Char(' ') + QString::number(i + 1)).trimmed();
    }
    return last.Step;
}
