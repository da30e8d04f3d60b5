#include "testsscheduler.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "deviceseams.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "objectparams.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsschedulerwin.h"

#include <QDebug>
#include <QTimerEvent>

#include <cmath>
#include <initializer_list>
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

int SelectedWinding(int windings)
{
    return windings == 1 ? 1 : windings == 2 ? 2 : 0;
}

// The first and second winding under test whose nominal voltages a step carries (-1 none).
void TestedWindings(const TMeasurementSettingsStruct& s, int* a, int* b)
{
    *a = -1;
    *b = -1;
    if (IsPairTest(s.TestMode)) {
        if (!WindingPairWindings(s.Windings, a, b)) {
            *a = 0;
            *b = 2;
        }
    } else if (s.TestMode == 3 || s.TestMode == 8) {
        const int w = SelectedWinding(s.Windings);
        if (s.HVLVTest == 0)
            *a = w;
        else if (s.HVLVTest == 1)
            *b = w;
    } else if (s.TestMode == 5) {
        *b = s.Windings == 1 ? 1 : 2;
    } else if (s.TestMode == 10) {
        *a = s.Windings == 1 ? 1 : 0;
    }
}

int CurrentPositionOf(const TMeasurementSettingsStruct& s)
{
    return s.LTCChange == 2 ? s.PBVPos : s.LTCPos;
}

void SetCurrentPositionOf(TMeasurementSettingsStruct& s, int position)
{
    if (s.LTCChange == 2)
        s.PBVPos = position;
    else
        s.LTCPos = position;
}

// Sources off or on in standby: nothing but bit 4 set.
bool IsIdle(const TStatusStruct* status)
{
    return (status->Status & ~int(DeviceState_Standby)) == 0;
}

// Keeps the last step a builder appended.
struct TLastStep {
    TTestStep* Step = nullptr;
    TTestStep* operator()(TTestStep* step)
    {
        if (step)
            Step = step;
        return step;
    }
};
} // namespace

TTestsScheduler::TTestsScheduler(QWidget* parent, TObjectParams* object, int tickIntervalMs)
    : QWidget(parent)
    , ObjectParams(object)
    , TickMs(tickIntervalMs)
{
    setVisible(false);
    ClearSteps();
    if (HardwareInterface) {
        connect(
            HardwareInterface, &THardwareInterface::onStartButtonPressed, this, &TTestsScheduler::onStartButtonPressed);
        connect(HardwareInterface, &THardwareInterface::onStartMeasurementHardware, this,
            &TTestsScheduler::onStartMeasurementHardware);
        connect(HardwareInterface, &THardwareInterface::onStopMeasurement, this, &TTestsScheduler::onStopMeasurement);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
            &TTestsScheduler::onGetMeasurementResultsStruct);
        connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TTestsScheduler::onGetStatusStruct);
        connect(HardwareInterface, &THardwareInterface::downloadProgress, this, &TTestsScheduler::onDownloadProgress);
        connect(HardwareInterface, &THardwareInterface::onGetGraphResult, this, &TTestsScheduler::onGetGraphResult);
        connect(HardwareInterface, &THardwareInterface::onLTCCommandFailed, this, [this]() {
            StopForFault(QStringLiteral("Переключатель отпаек не выполнил команду. Испытание остановлено."));
        });
        connect(HardwareInterface, &THardwareInterface::onStartRefused, this, [this](int errors) {
            const TDeviceFaultTexts* texts = TDeviceSeams::FaultTexts.RequireQuietly();
            const QString faults = texts ? texts->DeviceErrorsText(unsigned(errors))
                                         : QStringLiteral("0x") + QString::number(errors, 16);
            StopForFault(QStringLiteral("Измерение не запущено.\n") + faults);
        });
    }
}

TTestsScheduler::~TTestsScheduler()
{
    if (TimerId != 0)
        killTimer(TimerId);
    // The control window shows this program; it does not outlive it.
    delete Frame.data();
}

TTemplateWin* TTestsScheduler::WindowFrame() const
{
    return Frame;
}

TTestsSchedulerWin* TTestsScheduler::Window() const
{
    return WindowPage;
}

// ---- the program ----

void TTestsScheduler::RestartTimer()
{
    if (TimerId != 0)
        killTimer(TimerId);
    TimerId = TickMs > 0 ? startTimer(TickMs) : 0;
}

void TTestsScheduler::BuildProgram(TMeasurementSettingsStruct* test)
{
    ClearSteps();
    if (test) {
        Changer = test->LTCChange;
        DrmTest = test->TestMode == TDevice::Test_DRM;
        if (OLTCPosition == 0)
            OLTCPosition = test->LTCPos;
        if (NLTCPosition == 0)
            NLTCPosition = test->PBVPos;
        Steps[0]->Kind = TTestStep::StepKind_StartConfirm;
        SetTapSwitchStart(test);
        SetPreliminary(*test);
        switch (test->TestMode) {
        case 1:
            AddTapSweep(*test);
            break;
        case 2:
            AddMeasurement(*test);
            break;
        case 3:
            BuildWindingResistance(*test);
            break;
        case 4:
        case 9:
        case 12:
            BuildShortCircuit(*test);
            break;
        case 5:
        case 10:
            BuildPhases(*test);
            break;
        case 8:
            BuildDrm(*test);
            break;
        default:
            break;
        }
        AddStep(TTestStep::StepKind_FinalStop);
        NumberSteps();
    }
    RestartTimer();
}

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
    if (Steps.size() >= limit) {
        qDebug() << "TTestsScheduler::AddStep: the program is full, step of kind" << kind << "left out";
        return nullptr;
    }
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
        if (step.Kind == TTestStep::StepKind_Measured && step.Results().Averages != 0)
            ++count;
    }
    return count;
}

int TTestsScheduler::GetFirstResultStep() const
{
    for (size_t i = 3; i < Steps.size(); ++i) {
        const TTestStep& step = *Steps[i];
        if (step.Kind == TTestStep::StepKind_Measured && step.Results().Averages != 0)
            return int(i);
    }
    return -1;
}

QDateTime TTestsScheduler::GetFirstMeasurementTime() const
{
    QDateTime first;
    for (size_t i = 3; i < Steps.size(); ++i) {
        const TTestStep& step = *Steps[i];
        if (step.Kind != TTestStep::StepKind_Measured || step.Results().Averages == 0 || !step.Add_DateTime.isValid())
            continue;
        if (!first.isValid() || step.Add_DateTime < first)
            first = step.Add_DateTime;
    }
    return first.isValid() ? first : QDateTime::currentDateTime();
}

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
        if (!ObjectParams) {
            step.HVV = 0;
            step.LVV = 0;
            continue;
        }
        int a = -1;
        int b = -1;
        TestedWindings(step, &a, &b);
        const auto voltage = [&](int winding) -> double {
            if (winding < 0)
                return 0;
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
        const double k = (double(step.T0) + step.Add_TempRef) / denominator;
        TMeasurementResultsStruct& results = step.Results();
        const auto convert = [&](int channel, int count, int from, int to) {
            count = qBound(0, count, TMeasurementResultsStruct::MaxValues);
            int source = -1;
            int target = -1;
            for (int v = 0; v < count; ++v) {
                if (results.Values[channel][v].TYPE == from)
                    source = v;
                else if (results.Values[channel][v].TYPE == to)
                    target = v;
            }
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
        return index == StartIndex || index == GetStepCount() - 1 ? step : nullptr;
    default:
        return step;
    }
}

// ---- builders ----

void TTestsScheduler::SetTapSwitchStart(TMeasurementSettingsStruct* settings)
{
    if (!settings || !ObjectParams || !In(settings->TestMode, {1, 3, 4, 5, 8, 9, 12}))
        return;
    if (!settings->ChangerOnTestedWindings(ObjectParams->OLTC)
        && !settings->ChangerOnTestedWindings(ObjectParams->NLTC))
        return;
    settings->Prev_OLTC_Pos = settings->OLTC0;
    TTestStep* entry = Steps[1].get();
    settings->CopyTo(entry);
    if (Changer == 1)
        entry->LTCPos = settings->OLTC0;
    else if (Changer == 2)
        entry->PBVPos = settings->OLTC0;
    entry->Kind = TTestStep::StepKind_TapSwitchStart;
}

void TTestsScheduler::SetPreliminary(const TMeasurementSettingsStruct& settings)
{
    if (!DrmTest)
        return;
    TTestStep* entry = Steps[2].get();
    settings.CopyTo(entry);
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
    step->FRSL_FreqTableLen = 0;
    if (In(settings.Phase, {1, 2, 3, 5, 6, 7}))
        step->StepNumber = CurrentPositionOf(settings) + NumberingBase;
    return step;
}

TTestStep* TTestsScheduler::AddMeasurementAtTap(const TMeasurementSettingsStruct& settings, int tap)
{
    TMeasurementSettingsStruct s = settings;
    SetCurrentPositionOf(s, tap);
    s.HVV = 0;
    s.LVV = 0;
    s.GetNominalVoltages(ObjectParams, &s.HVV, &s.LVV);
    if (s.TestMode == TDevice::Test_WindingResistance && (s.Phase == 4 || s.Phase == 8) && s.LTCChange == 2
        && s.WindingResistance_SerialOrder == 0) {
        // All phases at each position of the off-circuit changer.
        TLastStep last;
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

TTestStep* TTestsScheduler::AddTapSweep(const TMeasurementSettingsStruct& settings)
{
    if (settings.OLTC0 == settings.OLTC1 && settings.OLTC0 == CurrentPositionOf(settings))
        return AddMeasurementAtTap(settings, settings.OLTC0);
    TLastStep last;
    TMeasurementSettingsStruct c = settings;
    int p = c.OLTC0;
    while (p != c.OLTC1) {
        if (!last(AddMeasurementAtTap(c, p)))
            return last.Step;
        p += p < c.OLTC1 ? 1 : -1;
        SetCurrentPositionOf(c, p);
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
    step->Title = QStringLiteral("FRSL ") + AppLocale.toString(frequency, 'f', 1) + QStringLiteral("Гц");
    step->StepNumber = 0;
    return step;
}

TTestStep* TTestsScheduler::BuildWindingResistance(const TMeasurementSettingsStruct& settings)
{
    LastTempRef = settings.T1;
    LastTempObj = settings.T2;
    const bool phaseByPhase = settings.Phase == 4 || settings.Phase == 8;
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
    f.TestMode = TDevice::Test_FRSL;
    const double f0 = settings.FRSL_StartFreq;
    const double d = settings.FRSL_StepFreq;
    const double f1 = settings.FRSL_StopFreq;
    switch (settings.FRSL_Active) {
    case 1:
        if (d > 0)
            last(AddFrslStep(f, f0 - d));
        last(AddFrslStep(f, f0));
        if (d > 0)
            last(AddFrslStep(f, f0 + d));
        break;
    case 2: {
        if (!last(AddFrslStep(f, f0)) || !(d > 0))
            break;
        // The multiples of the step between start and stop; the program's size ends the walk.
        double k = std::ceil(f0 / d);
        double frequency = k * d;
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
    if (settings.OLTC0 == settings.OLTC1 && settings.OLTC0 == CurrentPositionOf(settings))
        return nullptr;
    TMeasurementSettingsStruct c = settings;
    c.PowerOnMode = 1;
    SetPreliminary(c);
    if (c.OLTC0 == c.OLTC1)
        return nullptr;

    // Each measurement records one switching, from Prev_OLTC_Pos to its position.
    TLastStep last;
    const bool rising = c.OLTC0 < c.OLTC1;
    int p = c.OLTC0;
    do {
        c.Prev_OLTC_Pos = p;
        p += rising ? 1 : -1;
        TTestStep* step = last(AddMeasurementAtTap(c, p));
        if (!step)
            return last.Step;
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
        p += rising ? -1 : 1;
        TTestStep* step = last(AddMeasurementAtTap(c, p));
        if (!step)
            return last.Step;
        if (step->LTCActive != 0)
            step->LTCActive = rising ? 2 : 1;
    } while (p != c.OLTC0);
    return last.Step;
}

// ---- run control ----

void TTestsScheduler::SetState(TStateMachineStep state, int retries, int wait)
{
    State = state;
    RetryCount = retries;
    WaitTicks = wait;
    CurrentStateMachineWaitTimeout = wait;
    emit onStateMachineStepChanged(state);
}

bool TTestsScheduler::CheckWaitTimeout()
{
    if (!Running || State == StartStopState_None || CurrentStateMachineWaitTimeout < 0)
        return false;
    qDebug() << "Timeout " << CurrentStateMachineWaitTimeout;
    if (CurrentStateMachineWaitTimeout == 0) {
        qDebug() << "CurrentStateMachineWaitTimeout retry";
        return true;
    }
    --CurrentStateMachineWaitTimeout;
    return false;
}

bool TTestsScheduler::StartMeasurement()
{
    RunMode = RunMode_All;
    ResetResults();
    StartScheduler();
    return IsRunning();
}

bool TTestsScheduler::StartRun(int mode, int index)
{
    const TTestStep* chosen = index >= 3 ? GetStep(index) : nullptr;
    if (!chosen || !chosen->IsMeasurement())
        return false;
    PrepareRunModeEntry(chosen);
    RunMode = TRunMode(mode);
    StartIndex = index;
    StartScheduler();
    return IsRunning();
}

bool TTestsScheduler::StartMeasurementDown(int index)
{
    return StartRun(RunMode_Down, index);
}

bool TTestsScheduler::StartMeasurementSingle(int index)
{
    return StartRun(RunMode_Single, index);
}

void TTestsScheduler::StopMeasurement()
{
    RequestStop();
}

void TTestsScheduler::StopMeasurementAndNext()
{
    Busy = true;
    KeepRunning = true;
    if (State != StopState_StopCommand && State != StopState_WaitStoped)
        SetState(StopState_StopCommand, 1, 5);
}

void TTestsScheduler::Continue()
{
    if (State == DRMState_WaitUser)
        SetState(DRMState_ContinuePressed, 1, -1);
    else
        Busy = false;
}

void TTestsScheduler::LTCStopped()
{
    const TTestStep* step = GetCurrentStep();
    if (step && step->IsMeasurement())
        SetState(DRMState_WaitStopedMeas, 1, -1);
    else if (step && step->Kind == TTestStep::StepKind_TapSwitchStart)
        SetState(StartStopState_None, 1, -1);
    else
        Busy = false;
}

TTestStep* TTestsScheduler::GetCurrentStep()
{
    return GetStep(CurrentStep);
}

void TTestsScheduler::StartScheduler()
{
    Fault.clear();
    Running = false;
    MeasurementInProcess = false;
    Busy = false;
    // A sequence left over from a run that lost the unit must not act on the new run.
    if (State != StartStopState_None)
        SetState(StartStopState_None, 1, -1);
    if (HardwareInterface)
        HardwareInterface->SetStartErrorMask();
    CurrentStep = -1;
    emit onStepChanged(-1);
    if (Steps.size() > 3) {
        Running = true;
        ShowWindow();
        emit onStartScheduler();
    }
    if (HardwareInterface)
        HardwareInterface->ResetAnswerTimeout();
}

void TTestsScheduler::ResetResults()
{
    for (size_t i = 3; i < Steps.size(); ++i) {
        TTestStep& step = *Steps[i];
        if (step.Kind != TTestStep::StepKind_Measured)
            continue;
        step.DeleteGraphFile();
        step.ClearResultCounters();
        step.GraphFileName.clear();
        step.Kind = TTestStep::StepKind_Measurement;
    }
    MeasurementInProcess = false;
    Busy = false;
    RunMode = RunMode_All;
    StartIndex = -1;
    CurrentStep = -1;
    RefreshWindow();
    emit onStepChanged(CurrentStep);
}

void TTestsScheduler::PrepareRunModeEntry(const TTestStep* chosen)
{
    const TTestStep* entry = nullptr;
    if (Steps.size() > 1)
        entry = RunMode == RunMode_All ? Steps[1].get() : &RunModeEntry;
    if (!chosen || !entry || entry->Kind != TTestStep::StepKind_TapSwitchStart) {
        RunModeEntry.Kind = TTestStep::StepKind_None;
        return;
    }
    if (entry != &RunModeEntry)
        RunModeEntry = *entry;
    RunModeEntry.Kind = TTestStep::StepKind_TapSwitchStart;
    RunModeEntry.LTCPos = chosen->Settings().TestMode == TDevice::Test_DRM ? chosen->Prev_OLTC_Pos : chosen->LTCPos;
    RunModeEntry.PBVPos = chosen->PBVPos;
    RunModeEntry.LTCAdjust = chosen->LTCAdjust;
    RunModeEntry.LTCChange = chosen->LTCChange;
    RunModeEntry.Title = TestStepText(&RunModeEntry);
}

void TTestsScheduler::NextStep()
{
    ++CurrentStep;
    qDebug().noquote() << QStringLiteral("TTestsScheduler::NextStep  CurrentStep = %1").arg(CurrentStep);
    const int count = GetStepCount();
    if (CurrentStep >= count) {
        if (Running)
            RequestStop();
        return;
    }
    if (CurrentStep == 1 && GetStep(1)->Kind == TTestStep::StepKind_None)
        ++CurrentStep;
    if (CurrentStep == 2 && GetStep(2)->Kind == TTestStep::StepKind_None)
        ++CurrentStep;
    if (RunMode == RunMode_Single) {
        if (CurrentStep == 3)
            CurrentStep = StartIndex;
        else if (CurrentStep == StartIndex + 1)
            CurrentStep = count - 1;
    } else if (RunMode == RunMode_Down) {
        if (CurrentStep == 3)
            CurrentStep = StartIndex;
    }
    emit onStepChanged(CurrentStep);
}

void TTestsScheduler::RequestStop()
{
    RejectWindow();
    Busy = true;
    KeepRunning = false;
    if (State != StopState_StopCommand && State != StopState_WaitStoped)
        SetState(StopState_StopCommand, 1, 5);
}

void TTestsScheduler::EndRun()
{
    Running = false;
    RunMode = RunMode_All;
    StartIndex = -1;
    KeepRunning = false;
    RejectWindow();
    emit onStopScheduler();
}

void TTestsScheduler::ShowWindow()
{
    if (DrmTest)
        return;
    if (!WindowPage) {
        delete Frame.data();
        Frame = new TTemplateWin(parentWidget());
        WindowPage = new TTestsSchedulerWin(Frame->ui.widgetBase, TickMs);
        Frame->SetContent(WindowPage);
        Frame->hide();
    }
    WindowPage->SetScheduler(this);
}

void TTestsScheduler::RefreshWindow()
{
    if (WindowPage)
        WindowPage->RefreshStep();
}

void TTestsScheduler::RejectWindow()
{
    if (Frame)
        Frame->reject();
}

bool TTestsScheduler::RunWindow(bool* gone)
{
    QPointer<TTestsScheduler> self(this);
    const int result = Frame->exec();
    if (!self) {
        *gone = true;
        return false;
    }
    // Cancelling the step's window ends the run.
    const bool accepted = result == QDialog::Accepted;
    if (!accepted && Running)
        RequestStop();
    return accepted;
}

void TTestsScheduler::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    TimerTick();
}

void TTestsScheduler::TimerTick()
{
    if (Tick() || !HardwareInterface)
        return;
    const TTestStep* step = GetCurrentStep();
    const bool onMeasurement = Running && step && step->IsMeasurement();
    if (onMeasurement && DrmTest) {
        if (State == DRMState_WaitResult)
            HardwareInterface->RequestResults();
        else if (State == DRMState_WaitGraph)
            RetryRule();
        else
            HardwareInterface->RequestStatus();
    } else if (onMeasurement) {
        // The results reply carries the status too.
        HardwareInterface->RequestResults();
    } else {
        // Also between runs, so that the owning window keeps receiving the status.
        HardwareInterface->RequestStatus();
    }
}

bool TTestsScheduler::Tick()
{
    if (!Running)
        return false;
    if (HardwareInterface && HardwareInterface->IsAnswerTimeout()) {
        // The unit does not answer: the run ends here, and the stop waits in the link's queue
        // until the unit answers again, so that no source stays on unnoticed.
        HardwareInterface->RequestStop();
        Running = false;
        RunMode = RunMode_All;
        StartIndex = -1;
        KeepRunning = false;
        RejectWindow();
        emit onStopScheduler();
        return false;
    }
    if (Busy)
        return false;
    NextStep();
    RefreshWindow();
    TTestStep* step = GetCurrentStep();
    if (!step)
        return false;

    bool gone = false;
    switch (step->Kind) {
    case TTestStep::StepKind_Measurement:
    case TTestStep::StepKind_Measured:
    case TTestStep::StepKind_Preliminary:
        Busy = true;
        SetState(StartState_WaitStoped, 1, -1);
        if (DrmTest) {
            step->Add_Prev_OLTC_Pos = OLTCPosition;
            OLTCPosition = step->LTCPos;
        }
        if (HardwareInterface)
            HardwareInterface->RequestStatus();
        return true;

    case TTestStep::StepKind_StartConfirm:
        Busy = true;
        if (HardwareInterface)
            HardwareInterface->ArmStartButton();
        if (Frame) {
            const bool accepted = RunWindow(&gone);
            if (gone)
                return true;
            if (!accepted)
                return false;
        }
        // In DRM tests the start button's signal clears it.
        if (!DrmTest)
            Busy = false;
        return false;

    case TTestStep::StepKind_FinalStop:
    case TTestStep::StepKind_StopAndNext:
        KeepRunning = step->Kind == TTestStep::StepKind_StopAndNext;
        Busy = true;
        if (State != StopState_StopCommand && State != StopState_WaitStoped)
            SetState(StopState_StopCommand, 1, 5);
        if (HardwareInterface)
            HardwareInterface->RequestStatus();
        return true;

    case TTestStep::StepKind_Pause:
    case TTestStep::StepKind_WaitUser:
        Busy = true;
        if (Frame) {
            const bool accepted = RunWindow(&gone);
            if (gone)
                return true;
            if (!accepted)
                return false;
        }
        if (!DrmTest)
            Busy = false;
        return true;

    case TTestStep::StepKind_TapSwitch:
    case TTestStep::StepKind_TapSwitchStart: {
        Busy = true;
        // DRM: the DRM window and Continue finish the step.
        if (!Frame)
            return false;
        const bool accepted = RunWindow(&gone);
        if (gone)
            return true;
        if (!accepted)
            return false;
        int oltc = 0;
        int nltc = 0;
        if (WindowPage)
            WindowPage->GetPositions(&oltc, &nltc);
        if (Changer == 1)
            OLTCPosition = oltc;
        else if (Changer == 2)
            NLTCPosition = nltc;
        Busy = false;
        return true;
    }

    default:
        return false;
    }
}

// ---- replies of the unit ----

void TTestsScheduler::onStartButtonPressed(int aSeconds)
{
    Q_UNUSED(aSeconds)
    Busy = false;
    if (!Running)
        return;
    // The panel button aborts a run anywhere but at the start confirmation.
    const TTestStep* step = GetCurrentStep();
    if (!step || step->Kind != TTestStep::StepKind_StartConfirm)
        RequestStop();
}

void TTestsScheduler::onStartMeasurementHardware()
{
    if (State == StartState_StartCommand)
        SetState(StartState_WaitStarted, 1, 5);
}

void TTestsScheduler::onStopMeasurement()
{
    MeasurementInProcess = false;
    if (State == StopState_StopCommand)
        SetState(StopState_WaitStoped, 1, 5);
}

void TTestsScheduler::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    if (!aStatusStruct)
        return;
    if (Running && (aStatusStruct->Errors & ErrorMask_Stop))
        RequestStop();
    if (DrmTest)
        HandleStatusDrm(aStatusStruct);
    else
        HandleStatus(aStatusStruct);
    emit onGetStatus(aStatusStruct);
}

void TTestsScheduler::HandleStatus(const TStatusStruct* status)
{
    const bool idle = IsIdle(status);
    switch (State) {
    case StartState_WaitStoped:
        if (idle) {
            SetState(StartState_StartCommand, 1, 5);
            SendStart();
        }
        break;
    case StartState_StartCommand:
    case StartState_WaitStarted:
        if (!idle) {
            SetState(StartState_WaitStopedMeas, 1, -1);
            MeasurementInProcess = true;
        } else if (CheckWaitTimeout()) {
            // The start is sent again at the next idle status.
            SetState(StartState_WaitStoped, 1, 5);
            if (HardwareInterface)
                HardwareInterface->RequestStatus();
        }
        break;
    case StartState_WaitStopedMeas:
        if (idle)
            SetState(StartState_Completed, 1, -1);
        break;
    case StartState_Completed:
        SetState(StartStopState_None, 1, -1);
        Busy = false;
        break;
    case StopState_StopCommand:
    case StopState_WaitStoped:
        HandleStopStates(status);
        break;
    default:
        break;
    }
}

void TTestsScheduler::HandleStopStates(const TStatusStruct* status)
{
    if (State == StopState_StopCommand) {
        SetState(StopState_WaitStoped, 1, 5);
        if (HardwareInterface)
            HardwareInterface->RequestStop();
        return;
    }
    if (State != StopState_WaitStoped)
        return;
    if (status->Status != DeviceState_Stopped) {
        if (CheckWaitTimeout()) {
            // The stop is sent again at the next status.
            SetState(StopState_StopCommand, 1, -1);
            if (HardwareInterface)
                HardwareInterface->RequestStatus();
        }
        return;
    }
    SetState(StartStopState_None, 1, -1);
    Busy = false;
    if (!KeepRunning)
        EndRun();
    if (HardwareInterface)
        HardwareInterface->MeasurementStopped();
}

void TTestsScheduler::HandleStatusDrm(const TStatusStruct* status)
{
    const bool idle = IsIdle(status);
    const TTestStep* step = GetCurrentStep();
    switch (State) {
    case StartState_WaitStoped:
        if (idle) {
            const bool waitForOperator = step && step->IsMeasurement() && step->LTCActive == 0;
            SetState(waitForOperator ? DRMState_WaitUser : DRMState_ContinuePressed, 1, -1);
        }
        break;
    case DRMState_ContinuePressed:
        if (Running) {
            SetState(DRMState_WaitStarted, 1, 5);
            SendStart();
        } else {
            SetState(StopState_StopCommand, 1, -1);
        }
        break;
    case DRMState_WaitStarted:
        if (step && step->Kind == TTestStep::StepKind_Preliminary) {
            if (status->Status == DeviceState_Standby)
                Busy = false; // sources are on; the state stays until the next step
            else if (status->Status != DeviceState_SourcesOn && CheckWaitTimeout())
                SetState(DRMState_ContinuePressed, 1, 5);
        } else if (step && step->IsMeasurement()) {
            if (status->Status == DeviceState_Measuring)
                SetState(DRMState_WaitStopedLTC, 1, -1);
            else if (CheckWaitTimeout())
                SetState(DRMState_ContinuePressed, 1, 5);
        } else {
            SetState(StartStopState_None, 1, -1);
            Busy = false;
        }
        break;
    case DRMState_WaitStopedMeas:
        if (idle)
            SetState(DRMState_WaitResult, 5, 5);
        break;
    case DRMState_WaitResult:
    case DRMState_WaitGraph:
        RetryRule();
        break;
    case DRMState_Completed:
        SetState(StartStopState_None, 1, -1);
        Busy = false;
        break;
    case StopState_StopCommand:
    case StopState_WaitStoped:
        HandleStopStates(status);
        break;
    default:
        // 11 is left by Continue, 14 by LTCStopped.
        break;
    }
}

void TTestsScheduler::SendStart()
{
    // A refusal arrives by the link's signal, which stops the run.
    if (HardwareInterface)
        HardwareInterface->StartMeasurementHardware(GetCurrentStep());
}

void TTestsScheduler::StopForFault(const QString& text)
{
    if (!Running)
        return;
    Fault = text;
    qDebug().noquote() << "TTestsScheduler: run stopped:" << text;
    RequestStop();
    emit onRunFault(text);
    auto box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("messageBox_RunFault"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    StyleMessageBox(box);
    box->open();
}

void TTestsScheduler::RetryRule()
{
    if (!CheckWaitTimeout())
        return;
    if (RetryCount > 0) {
        --RetryCount;
        CurrentStateMachineWaitTimeout = WaitTicks;
    }
    if (RetryCount <= 0) {
        // The step ends without the missing data.
        SetState(DRMState_Completed, 1, -1);
        return;
    }
    if (!HardwareInterface)
        return;
    if (State == DRMState_WaitGraph)
        HardwareInterface->RequestGraph();
    else
        HardwareInterface->RequestResults();
}

void TTestsScheduler::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult)
{
    if (!aResult)
        return;
    const TTestStep* step = GetCurrentStep();
    if (!(Running && Busy && step && step->IsMeasurement())) {
        qDebug() << "TTestsScheduler::onGetMeasurementResultsStruct  call TTestsScheduler::onGetStatusStruct";
        onGetStatusStruct(aResult);
        return;
    }
    onGetStatusStruct(aResult);
    if (!MeasurementInProcess && State != DRMState_WaitResult) {
        qDebug() << "TTestsScheduler::onGetMeasurementResultsStruct  MeasurementInProcess == false";
        return;
    }
    TTestStep* current = GetCurrentStep();
    if (!current || aResult->M_ID != current->Settings().M_ID)
        return; // results of another measurement
    StoreResults(aResult);
    emit onGetResult(aResult);
    if (State == DRMState_WaitResult) {
        current->DeleteGraphFile();
        SetState(DRMState_WaitGraph, 20, 5);
        if (HardwareInterface)
            HardwareInterface->RequestGraph();
    }
}

void TTestsScheduler::StoreResults(const TMeasurementResultsStruct* results)
{
    TTestStep* step = GetCurrentStep();
    if (!step || !step->IsMeasurement() || results->M_ID != step->Settings().M_ID)
        return;
    step->Results() = *results;
    if (results->Averages == 0)
        return;
    if (step->Kind == TTestStep::StepKind_Measurement)
        step->Kind = TTestStep::StepKind_Measured;
    step->Add_DateTime = QDateTime::currentDateTime();
    if (Changer == 2)
        step->Add_LTC_Pos = NLTCPosition;
    else if (Changer == 1)
        step->Add_LTC_Pos = OLTCPosition;
    else if (step->LTCAdjust == 2)
        step->Add_LTC_Pos = NLTCPosition;
    else if (step->LTCAdjust == 1)
        step->Add_LTC_Pos = OLTCPosition;
}

void TTestsScheduler::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    Q_UNUSED(bytesReceived)
    Q_UNUSED(bytesTotal)
    // A waveform that keeps arriving is not given up.
    if (State == DRMState_WaitGraph)
        CurrentStateMachineWaitTimeout = WaitTicks;
}

void TTestsScheduler::onGetGraphResult(QIODevice* aGraphFileData)
{
    qDebug() << "onGetGraphResult";
    TTestStep* step = GetCurrentStep();
    if (!(Running && Busy && DrmTest && step && step->IsMeasurement() && State == DRMState_WaitGraph))
        return;
    // No box here: the run goes on and the window shows the step without its waveform.
    if (auto waveforms = TDeviceSeams::Waveforms.RequireQuietly())
        waveforms->LoadStepGraph(step, aGraphFileData);
    SetState(DRMState_Completed, 1, -1);
}
