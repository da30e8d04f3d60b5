#include "testsscheduler.h"

#include "deviceseams.h"
#include "hardwareinterface.h"
#include "objectparams.h"
#include "tapswitching.h"
#include "templatewin.h"
#include "testsschedulerwin.h"
#include "testtypes.h"

#include <QDebug>
#include <QLayout>
#include <QTimerEvent>

#include <algorithm>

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
        // The moment the link says the stop is overdue, not a tick later: the windows show the
        // notice and let the operator go together.
        connect(HardwareInterface, &THardwareInterface::onStopStateChanged, this, [this] { EndRunAtOverdueStop(); });
        // The unit refused a switching (a command refused behind a pending stop is not reported).
        connect(
            HardwareInterface, &THardwareInterface::onLTCCommandEnded, this, [this](const TLTCSwitching& switching) {
                if (switching.State() == TLTCSwitching::State_Refused)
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
    // Nobody will see the outcome of a step's switching on its way.
    if (StepSwitchingUnderWay)
        StepSwitchingOver({OLTCPosition(), true});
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

void TTestsScheduler::RestartTimer()
{
    if (TimerId != 0)
        killTimer(TimerId);
    TimerId = TickMs > 0 ? startTimer(TickMs) : 0;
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
    // An ended run has nothing to stop: nothing reaches the unit or the ended run's state.
    if (!Running)
        return;
    StopRun();
}

void TTestsScheduler::StopMeasurementAndNext()
{
    if (!Running)
        return;
    AskStop(true);
}

void TTestsScheduler::Continue()
{
    // Nothing takes a stop under way back, and an ended run's wait for the operator would ask the
    // idle unit for a stop.
    if (!TakesCommands())
        return;
    if (State == DRMState_WaitUser)
        SetState(DRMState_ContinuePressed, 1, -1);
    else
        Busy = false;
}

void TTestsScheduler::LTCStopped()
{
    if (!TakesCommands())
        return;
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
    // A step's switching whose outcome nobody saw may have moved the changer.
    if (StepSwitchingUnderWay)
        StepSwitchingOver({OLTCPosition(), true});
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
            StopRun();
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

void TTestsScheduler::StopRun()
{
    RejectWindow();
    AskStop(false);
}

void TTestsScheduler::AskStop(bool keepRunning)
{
    // Judged before the link drops what it has queued.
    LeaveUnmeasuredStep(true);
    Busy = true;
    const bool underway = IsStopping();
    // Once a stop that ends the run is under way, it stays one.
    KeepRunning = keepRunning && (!underway || KeepRunning);
    const TStopState::TKind kind = KeepRunning ? TStopState::Kind_BetweenSteps : TStopState::Kind_Full;
    // From here on the run takes no command: whoever hears of the stop from the link (a window that
    // would switch now that the stop has settled a switching, say) finds it stopping.
    State = StopState_WaitStoped;
    // The link keeps a stop until the unit reports it stopped, and judges whether this one changes
    // it (one between two steps becomes one that ends the run). It holds the stop before the stop
    // sequence is announced: whoever hears of it reads the stop's kind there.
    if (HardwareInterface)
        HardwareInterface->RequestStop(kind);
    if (!underway)
        SetState(StopState_WaitStoped, 1, -1);
}

bool TTestsScheduler::EndRunAtOverdueStop()
{
    // The unit answers but does not confirm the stop that ends the run: the operator is let go as
    // when it does not answer, and the stop stays in the link. A stop between two steps has no
    // such limit: a large winding may take long to discharge.
    if (!Running || !IsStopping() || !HardwareInterface || !HardwareInterface->StopState().LetsOperatorGo())
        return false;
    EndRun();
    return true;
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
        // Shown by the run's first window only.
        Frame = new TTemplateWin(parentWidget(), TFrameSurface::Raster, TFrameShow::Later);
        WindowPage = new TTestsSchedulerWin(Frame->ui.widgetBase, TickMs);
        Frame->SetContent(WindowPage);
        // The window keeps the screen's size whatever its pages need on their way in: one page
        // changed into the next in the shown window would otherwise grow it past the screen.
        Frame->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        // A refused page goes at once, as a refused window does. The window stays shown from a
        // page to the next: its Stop, tapped after one page was answered and before the next came,
        // ends the run as on a page.
        connect(Frame, &QDialog::rejected, this, [this] {
            if (!Frame || Frame->isHidden())
                return;
            Frame->hide();
            if (!OnPage && Running && !IsStopping())
                StopRun();
        });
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
    if (!Frame)
        return;
    Frame->hide();
    Frame->reject();
}

void TTestsScheduler::LeavePages()
{
    // Only now, as the run leaves them: the window under it takes no tap meant for a page.
    if (Frame)
        Frame->hide();
}

bool TTestsScheduler::RunWindow(bool* gone)
{
    QPointer<TTestsScheduler> self(this);
    OnPage = true;
    const int result = Frame->ExecPage();
    if (!self) {
        *gone = true;
        return false;
    }
    OnPage = false;
    // A stop asked while the window was open wins over its accept (the panel button does both).
    if (IsStopping())
        return false;
    // Cancelling the step's window ends the run.
    const bool accepted = result == QDialog::Accepted;
    if (!accepted && Running)
        StopRun();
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
        // until the unit answers again, so that no source stays on unnoticed. The run has ended
        // when the link announces the stop.
        LeaveUnmeasuredStep(false);
        Running = false;
        HardwareInterface->RequestStop();
        EndRun();
        return false;
    }
    if (EndRunAtOverdueStop())
        return false;
    // A stop keeps the run busy until the link announces its end.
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
        LeavePages();
        Busy = true;
        SetState(StartState_WaitStoped, 1, -1);
        // The count moves to a DRM step's position once the unit has measured the switching.
        StepSwitchingUnderWay = false;
        StepStartReached = false;
        if (DrmTest)
            step->Add_Prev_OLTC_Pos = OLTCPosition();
        if (HardwareInterface)
            HardwareInterface->RequestStatus();
        return true;

    case TTestStep::StepKind_FinalStop:
    case TTestStep::StepKind_StopAndNext:
        LeavePages();
        AskStop(step->Kind == TTestStep::StepKind_StopAndNext);
        return true;

    case TTestStep::StepKind_StartConfirm:
    case TTestStep::StepKind_Pause:
    case TTestStep::StepKind_WaitUser: {
        const bool confirm = step->Kind == TTestStep::StepKind_StartConfirm;
        Busy = true;
        if (confirm && HardwareInterface)
            HardwareInterface->ArmStartButton();
        if (Frame) {
            const bool accepted = RunWindow(&gone);
            if (gone)
                return true;
            if (!accepted)
                return false;
        }
        // In DRM tests the start button's signal or Continue clears it.
        if (!DrmTest)
            Busy = false;
        return !confirm;
    }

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
        // Every changer the page set stands where it says; a doubt the operator has not answered
        // there stays.
        const int changers = step->Kind == TTestStep::StepKind_TapSwitch ? step->LTCChange : step->LTCAdjust;
        if (Changer == 1 || (changers & 1))
            KeepOLTCPosition({oltc, IsOLTCPositionInDoubt()});
        if (Changer == 2 || (changers & 2))
            KeepNLTCPosition({nltc, IsNLTCPositionInDoubt()});
        Busy = false;
        return true;
    }

    default:
        return false;
    }
}
