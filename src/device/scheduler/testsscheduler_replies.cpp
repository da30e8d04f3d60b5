#include "testsscheduler.h"

#include "deviceseams.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "statusstruct.h"
#include "tapswitching.h"

#include <QDebug>

// ---- replies of the unit ----

void TTestsScheduler::onStartButtonPressed(int aSeconds)
{
    Q_UNUSED(aSeconds)
    if (!Running) {
        Busy = false;
        return;
    }
    // The panel button confirms the start at its confirmation and aborts the run anywhere else;
    // once a stop is under way it only keeps it.
    const TTestStep* step = GetCurrentStep();
    if (!IsStopping() && step && step->Kind == TTestStep::StepKind_StartConfirm) {
        Busy = false;
        return;
    }
    StopRun();
}

void TTestsScheduler::onStartMeasurementHardware()
{
    if (StepSwitchingUnderWay)
        StepStartReached = true;
    if (State == StartState_StartCommand)
        SetState(StartState_WaitStarted, 1, 5);
}

void TTestsScheduler::onStopMeasurement()
{
    MeasurementInProcess = false;
    // The link announces a stop once the unit reports it stopped: the stop sequence is done.
    if (!IsStopping())
        return;
    FinishCommand();
    // A run the scheduler already ended (the unit stopped answering) ends only once.
    if (Running && !KeepRunning)
        EndRun();
}

void TTestsScheduler::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    if (!aStatusStruct)
        return;
    if (Running && (aStatusStruct->Errors & ErrorMask_Stop))
        StopRun();
    // A stop under way waits for the link alone: neither sequence acts in its state.
    if (DrmTest)
        HandleStatusDrm(aStatusStruct);
    else
        HandleStatus(aStatusStruct);
    emit onGetStatus(aStatusStruct);
}

void TTestsScheduler::HandleStatus(const TStatusStruct* status)
{
    const bool idle = status->ReportsIdle();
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
        FinishCommand();
        break;
    default:
        break;
    }
}

void TTestsScheduler::FinishCommand()
{
    SetState(StartStopState_None, 1, -1);
    Busy = false;
}

void TTestsScheduler::HandleStatusDrm(const TStatusStruct* status)
{
    const bool idle = status->ReportsIdle();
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
            AskStop(false);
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
            FinishCommand();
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
        FinishCommand();
        // Without its results nobody can tell where the changer stands: the run cannot go on.
        if (StepSwitchingUnderWay) {
            LeaveUnmeasuredStep(false);
            StopRun();
        }
        break;
    default:
        // 11 is left by Continue, 14 by LTCStopped.
        break;
    }
}

void TTestsScheduler::SendStart()
{
    if (!StepStartSent()) {
        TTapSwitching::TellNotSaved(this, this, true);
        return;
    }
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
    StopRun();
    emit onRunFault(text);
    OpenWarning(this, QStringLiteral("messageBox_RunFault"), text);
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
    StepMeasured(step);
    step->Add_DateTime = QDateTime::currentDateTime();
    if (Changer == 2)
        step->Add_LTC_Pos = NLTCPosition();
    else if (Changer == 1)
        step->Add_LTC_Pos = OLTCPosition();
    else if (step->LTCAdjust == 2)
        step->Add_LTC_Pos = NLTCPosition();
    else if (step->LTCAdjust == 1)
        step->Add_LTC_Pos = OLTCPosition();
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
