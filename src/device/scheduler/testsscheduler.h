#pragma once

#include "changerpositions.h"
#include "teststep.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QIODevice;
class TObjectParams;
class TStatusStruct;
class TTemplateWin;
class TTestsSchedulerWin;

// Runs a test as a program of steps against the measuring unit: builds the program from the
// test's settings, moves on once a tick when the current step is done, and drives every
// measurement step through a state machine fed by the unit's status and result replies.
// A widget only so that it can own its control window's frame through its parent; never shown.
class TTestsScheduler : public QWidget
{
    Q_OBJECT
public:
    enum TRunMode : int {
        RunMode_All = 0,    // the whole program
        RunMode_Down = 1,   // from a chosen measurement step to the end
        RunMode_Single = 2, // one chosen measurement step
    };

    enum TStateMachineStep : int {
        StartStopState_None = 0,
        StartState_WaitUser = 1, // the vibration window's own sequence only
        StartState_WaitStoped = 2,
        StartState_StartCommand = 3,
        StartState_WaitStarted = 4,
        StartState_WaitStopedMeas = 5,
        StartState_WaitResult = 6, // the vibration window's own sequence only
        StartState_WaitGraph = 7,  // the vibration window's own sequence only
        StartState_Completed = 8,
        StopState_WaitStoped = 10, // a stop asked: the link has it; wait for its onStopMeasurement
        DRMState_WaitUser = 11,
        DRMState_ContinuePressed = 12,
        DRMState_WaitStarted = 13,
        DRMState_WaitStopedLTC = 14,
        DRMState_WaitStopedMeas = 15,
        DRMState_WaitResult = 16,
        DRMState_WaitGraph = 17,
        DRMState_Completed = 18,
    };
    Q_ENUM(TStateMachineStep)

    static constexpr int DefaultTickIntervalMs = 1000;
    // Rows of the results table: a program never holds more entries.
    static constexpr int MaxProgramSteps = 400;

    // object: the tested transformer's nameplate data (a transformer node converts), or null.
    // tickIntervalMs: period of the scheduler's tick and of its control window; 0 starts no
    // timers, and the owner calls TimerTick itself.
    TTestsScheduler(QWidget* parent, TObjectParams* object, int tickIntervalMs = DefaultTickIntervalMs);
    ~TTestsScheduler() override;

    // ---- the program ----
    // Builds the program for a test's settings record (a test node converts); the record's
    // Prev_OLTC_Pos is set when the program starts with a tap-changer step.
    void BuildProgram(TMeasurementSettingsStruct* test);
    void ClearSteps();
    // Appends a default step; null once the program is full (the final stop always fits).
    TTestStep* AddStep(int kind);
    TTestStep* GetStep(int index);
    const TTestStep* GetStep(int index) const;
    int GetStepCount() const { return int(Steps.size()); }
    int GetMeasurementStepCount() const;
    int GetResultStepCount() const;
    int GetFirstResultStep() const;
    QDateTime GetFirstMeasurementTime() const;
    bool HasSingleStepNumber() const;
    void NumberSteps();
    void SetNorms(const TMeasurementSettingsStruct& source);
    void SetNominalVoltages();
    void RecalcResistanceToRefTemp();
    // The step the control window lists at a program index, or null.
    TTestStep* GetListedStep(int index);
    TObjectParams* Object() const { return ObjectParams; }
    // The transformer's record of its changers' positions (TChangerPositions), which the program's
    // counts start from and are kept in; empty keeps them in this scheduler alone.
    void SetChangerRecord(const QString& key);
    QString ChangerRecord() const { return ChangerKey; }
    // A change of that record (empty: records moved with the tree) may have moved this program's
    // counts, which its windows show.
    bool CountsOn(const QString& changedRecord) const { return changedRecord.isEmpty() || changedRecord == ChangerKey; }

    // ---- builders ----
    void SetTapSwitchStart(TMeasurementSettingsStruct* settings);
    void SetPreliminary(const TMeasurementSettingsStruct& settings);
    TTestStep* AddMeasurement(const TMeasurementSettingsStruct& settings);
    TTestStep* AddMeasurementAtTap(const TMeasurementSettingsStruct& settings, int tap);
    TTestStep* AddTapSweep(const TMeasurementSettingsStruct& settings);
    TTestStep* AddFrslStep(const TMeasurementSettingsStruct& settings, double frequency);
    // The title of a frequency entry ("FRSL 25,0Гц" under the program's locale).
    static QString FrslStepTitle(double frequency);
    TTestStep* BuildWindingResistance(const TMeasurementSettingsStruct& settings);
    TTestStep* BuildShortCircuit(const TMeasurementSettingsStruct& settings);
    TTestStep* BuildPhases(const TMeasurementSettingsStruct& settings);
    TTestStep* BuildDrm(const TMeasurementSettingsStruct& settings);
    TTestStep* BuildCooling(const TMeasurementSettingsStruct& settings);

    // ---- run control ----
    bool StartMeasurement();
    bool StartMeasurementDown(int index);
    bool StartMeasurementSingle(int index);
    // Both do nothing once the run has ended.
    void StopMeasurement();
    void StopMeasurementAndNext();
    // The operator's Continue and the end of a switching's count-down: nothing unless the run
    // takes commands.
    void Continue();
    void LTCStopped();
    bool IsRunning() const { return Running; }
    // Stops the run for a fault and tells the operator why, without blocking the run's loop.
    void StopForFault(const QString& text);
    // A stop is under way (one that ends the run, or one that goes on after it) and the link has
    // not announced its end yet: nothing of the run goes on meanwhile.
    bool IsStopping() const { return State == StopState_WaitStoped; }
    // The one check for a command that a window, a timer or a settled stop gives the run (a
    // switching, Continue, the end of a count-down): the run is on and no stop of it is under way.
    // An ended run takes none, whatever page it ended at.
    bool TakesCommands() const { return Running && !IsStopping(); }
    // The changers' positions as the program counts them: the transformer's record where it has
    // one (a count beyond the program's range shows at its top, in doubt), else the program's own,
    // which start from the test's set-up positions.
    int OLTCPosition() const { return OnLoad().Position; }
    int NLTCPosition() const { return OffCircuit().Position; }
    // The count as it stands, whatever the run (the program's own start, or a caller's fixture).
    void PutOLTCPosition(int position);
    // The on-load changer's position as a window counts it (a switching the unit took, the
    // operator's correction); the count of a run that takes no command does not move.
    void SetOLTCPosition(int position);
    // Nobody can tell where the on-load changer stands (a switching cut on its way, a DRM step's
    // switching cut by a stop, a record that could not be read): no measurement starts until the
    // operator has set its position.
    bool IsOLTCPositionInDoubt() const { return OnLoad().InDoubt; }
    void DoubtOLTCPosition();
    // The operator set the position box: the count, and the answer to a position in doubt, even
    // where the value stays the same.
    void ConfirmOLTCPosition(int position);
    // Nobody can tell where the off-circuit changer stands (a record that could not be read, or a
    // count beyond its positions): no measurement starts until the operator has set its position.
    bool IsNLTCPositionInDoubt() const { return OffCircuit().InDoubt; }
    // The operator set the off-circuit changer's box: the count, and the answer to its doubt.
    void ConfirmNLTCPosition(int position);
    // Either changer's count and its doubt, as told above.
    TChangerPositions::TPosition Position(TChangerPositions::TChanger changer) const
    {
        return changer == TChangerPositions::Changer_OnLoad ? OnLoad() : OffCircuit();
    }
    // The operator set either changer's box: ConfirmOLTCPosition or ConfirmNLTCPosition.
    void ConfirmPosition(TChangerPositions::TChanger changer, int position);
    bool IsGraphDownloading() const { return State == DRMState_WaitGraph; }
    TTestStep* GetCurrentStep();
    TStateMachineStep GetState() const { return State; }
    TRunMode GetRunMode() const { return RunMode; }
    int GetStartIndex() const { return StartIndex; }
    bool IsDrmTest() const { return DrmTest; }
    // Why the last run was stopped by a fault; empty when none was.
    QString LastFault() const { return Fault; }
    int GetChanger() const { return Changer; }
    int TickIntervalMs() const { return TickMs; }
    // The control window's frame once the first run has created it, else null.
    TTemplateWin* WindowFrame() const;
    TTestsSchedulerWin* Window() const;

    // What the timer does once a tick.
    void TimerTick();
    // One step of the program: false when nothing was done that asked the unit already.
    bool Tick();

    bool Running = false;
    bool MeasurementInProcess = false;
    bool Busy = false;
    bool KeepRunning = false;
    int RetryCount = 1;
    int WaitTicks = 5;
    int CurrentStateMachineWaitTimeout = 0;
    int CurrentStep = -1;

signals:
    void onStartScheduler();
    void onStopScheduler();
    void onStepChanged(int current_step);
    void onGetResult(TMeasurementResultsStruct* aResult);
    void onGetStatus(TStatusStruct* aStatusStruct);
    void onStateMachineStepChanged(TTestsScheduler::TStateMachineStep aStep);
    // The run was stopped for this reason, which the operator is shown.
    void onRunFault(const QString& text);

public slots:
    void onStartButtonPressed(int aSeconds);
    void onStartMeasurementHardware();
    void onStopMeasurement();
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onGetGraphResult(QIODevice* aGraphFileData);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SetState(TStateMachineStep state, int retries, int wait);
    bool CheckWaitTimeout();
    void StartScheduler();
    void ResetResults();
    void PrepareRunModeEntry(const TTestStep* chosen);
    void NextStep();
    // The run ends: its window is rejected and the stop asked.
    void StopRun();
    // Hands a stop to the link at once (once per stop); keepRunning: the run goes on after it,
    // unless a stop that ends it is already under way.
    void AskStop(bool keepRunning);
    void EndRun();
    // Ends the run whose full stop the link holds past its limit; true when it did.
    bool EndRunAtOverdueStop();
    void ShowWindow();
    void RefreshWindow();
    // Hides the control window and refuses it, which ends the page it shows.
    void RejectWindow();
    // The run leaves its pages for a measurement or a stop: the results window under the control
    // window shows it from now on.
    void LeavePages();
    // Runs the step's page in the control window, which stays shown for a next page; false when it
    // was not accepted (the run is then stopped) or the scheduler went away meanwhile (then *gone
    // is set).
    bool RunWindow(bool* gone);
    bool StartRun(int mode, int index);
    void HandleStatus(const TStatusStruct* status);
    void HandleStatusDrm(const TStatusStruct* status);
    // The unit has done what was asked: no sequence in progress, the next step may go.
    void FinishCommand();
    void RetryRule();
    void StoreResults(const TMeasurementResultsStruct* results);
    void RestartTimer();
    // Sends the current step's start; a start the link refuses stops the run.
    void SendStart();
    // A DRM step's switching is made by the unit within the step's measurement: the count moves to
    // the step's position only when the step is measured. A step left before that whose start may
    // have reached the unit leaves the position in doubt, which the operator is told. False where
    // the changers' record could not take the step's switching: its start must not go.
    bool StepStartSent();
    void StepMeasured(TTestStep* step);
    // cutByStop: a stop ends the step; else the step ended without its results, and the run ends.
    void LeaveUnmeasuredStep(bool cutByStop);
    // The step's switching is over with the changer at (or, in doubt, about) that position.
    void StepSwitchingOver(const TChangerPositions::TPosition& at);
    TChangerPositions::TPosition OnLoad() const;
    // The count goes to the transformer's record where it has one, else it is the program's own.
    void KeepOLTCPosition(const TChangerPositions::TPosition& position);
    TChangerPositions::TPosition OffCircuit() const;
    void KeepNLTCPosition(const TChangerPositions::TPosition& position);

    std::vector<std::unique_ptr<TTestStep>> Steps;
    TTestStep RunModeEntry;
    TRunMode RunMode = RunMode_All;
    int StartIndex = -1;
    TStateMachineStep State = StartStopState_None;
    int Changer = 0;
    int NumberingBase = 0;
    bool DrmTest = false;
    TObjectParams* ObjectParams = nullptr;
    QString ChangerKey;
    int TickMs = DefaultTickIntervalMs;
    int TimerId = 0;
    QString Fault;
    // The program's own counts, for a transformer without a record.
    int OwnOLTCPosition = 0;
    int OwnNLTCPosition = 0;
    bool OwnOLTCInDoubt = false;
    bool OwnNLTCInDoubt = false;
    // The positions the program's boxes can show.
    int OLTCMaximum = 0;
    int NLTCMaximum = 0;
    // The current DRM step's start may have reached the unit, and its results have not come yet.
    bool StepSwitchingUnderWay = false;
    // An earlier attempt of the current DRM step's start reached the unit, or may have.
    bool StepStartReached = false;
    QPointer<TTemplateWin> Frame;
    // A page of the run is open in the frame.
    bool OnPage = false;
    QPointer<TTestsSchedulerWin> WindowPage;
};
