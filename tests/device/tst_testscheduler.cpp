/*
 * Takes a scheduler through whole runs and checks how its state machine answers ticks, device
 * records, button presses and silence. Most tests play the unit by hand: they call TimerTick, emit
 * records on the link and look at the state and at the requests waiting in the link's queue;
 * others let a TSignalUnit answer until the run is over. A run needs a built program,
 * StartMeasurement, a confirmation and a tick for each new step. A stop ends it once the link
 * reports the unit stopped or, in the cases tested, when a time limit passes.
 */
#include "appconfigstruct.h"
#include "deviceseams.h"
#include "emulatedstop.h"
#include "fakewaveform.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "schedulertestkit.h"
#include "seamscope.h"
#include "standingnotice.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsscheduler.h"

#include <QBuffer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using TState = TTestsScheduler::TStateMachineStep;

class TestTestScheduler : public QObject
{
    Q_OBJECT

    std::unique_ptr<THardwareInterface> Link;
    // The link reads its time from this clock, so limits are passed by advancing it and not by
    // waiting. It has to outlive the link, which cleanup destroys before each test is over.
    TManualClock Clock;
    TObjectParams Object = MakeTransformer();

    // Plays a status reply. The emit is a plain call within one thread: the scheduler has dealt
    // with the record when it returns, so a test can check the state on the next line, and the
    // record may live on the stack.
    void Status(int status, int errors = 0)
    {
        TStatusStruct record;
        record.Status = status;
        record.Errors = errors;
        emit Link->onGetStatusStruct(&record);
    }

    // Results carry the unit's status and faults too, so this moves the state machine as Status
    // does. The id decides whether the values belong to the current step.
    void Results(quint16 id, int status, int averages, int errors = 0)
    {
        TMeasurementResultsStruct record;
        record.Status = status;
        record.Errors = errors;
        record.M_ID = id;
        record.Averages = averages;
        emit Link->onGetMeasurementResultsStruct(&record);
    }

    // Asks for exactly one such request. A request queued twice fails the check as well, so it
    // also guards against duplicates.
    bool Queued(int kind) const { return Link->Queue.count(kind) == 1; }

    static QList<int> States(const QSignalSpy& spy)
    {
        QList<int> states;
        // The new state is the first argument of the signal recorded by the spy.
        for (const QList<QVariant>& call : spy)
            states << call.at(0).toInt();
        return states;
    }

    // Starts the run and answers the start confirmation; the next tick begins the first measurement.
    static void StartAndConfirm(TTestsScheduler& scheduler)
    {
        // Expects a TSchedulerOperator on the scheduler to answer the confirmation window. A
        // failing check here leaves only this helper; the calling test goes on with its next line.
        QVERIFY(scheduler.StartMeasurement());
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 0);
        QVERIFY(!scheduler.Busy);
    }

    // Runs the program against the signal-level unit until it ends.
    static void RunToEnd(TTestsScheduler& scheduler, TSignalUnit& unit)
    {
        // After each tick the unit answers until its queue is empty. Both loops are bounded, so a
        // run that gets stuck fails the check below instead of hanging the test.
        for (int tick = 0; tick < 400 && scheduler.IsRunning(); ++tick) {
            scheduler.TimerTick();
            for (int round = 0; round < 20 && unit.Pump(); ++round) { }
        }
        QVERIFY(!scheduler.IsRunning());
    }

    static TMeasurementSettingsStruct Single(int testMode)
    {
        TMeasurementSettingsStruct s;
        s.TestMode = testMode;
        return s;
    }

private slots:
    void init()
    {
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        // Schedulers are constructed without being told of the link; they find it through this
        // global, which must therefore be set before a test makes one.
        HardwareInterface = Link.get();
    }

    void cleanup()
    {
        // Some tests leave a message standing on the screen, and the next test must not find it
        // there.
        CloseNotices();
        // Cleared before the link is destroyed, so the global does not point at a dead object in
        // between.
        HardwareInterface = nullptr;
        Link.reset();
    }

    // The plain course of one measurement. The program is 0 confirmation, 1 and 2 empty, 3
    // measurement, 4 final stop.
    void oneMeasurementWalksThroughTheStates()
    {
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        // The spies are attached before the start, so the counts at the end cover the entire run.
        QSignalSpy states(&scheduler, &TTestsScheduler::onStateMachineStepChanged);
        QSignalSpy started(&scheduler, &TTestsScheduler::onStartScheduler);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QSignalSpy results(&scheduler, &TTestsScheduler::onGetResult);
        QSignalSpy statuses(&scheduler, &TTestsScheduler::onGetStatus);

        StartAndConfirm(scheduler);
        QCOMPARE(started.count(), 1);
        QVERIFY(scheduler.WindowFrame());
        QCOMPARE(Link->ErrorMask, ErrorMask_Start);

        // The tick passes over the empty entries 1 and 2 straight to the measurement. Before
        // starting anything the scheduler asks for the unit's status, since it must find it idle.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 3);
        QCOMPARE(scheduler.GetState(), TState::StartState_WaitStoped);
        QVERIFY(Queued(THardwareInterface::Request_Status));

        Status(DeviceState_Standby); // idle with sources on counts as idle
        QCOMPARE(scheduler.GetState(), TState::StartState_StartCommand);
        QVERIFY(Queued(THardwareInterface::Request_Start));
        TTestStep* step = scheduler.GetStep(3);
        // The id is given when the start is sent, and the same one goes out in the link's
        // settings; results are matched to the step by it.
        const quint16 id = step->Settings().M_ID;
        QVERIFY(id != 0);
        QCOMPARE(Link->CurrentSettings.M_ID, id);

        // The link's word that the start got through moves the state on; no status is needed for
        // that.
        emit Link->onStartMeasurementHardware();
        QCOMPARE(scheduler.GetState(), TState::StartState_WaitStarted);
        // While measuring, the tick asks for results, which carry the status too.
        Link->Queue.clear();
        scheduler.TimerTick();
        QVERIFY(Queued(THardwareInterface::Request_Results));

        // One record does two things here: its status shows that the unit is measuring, and its
        // averages make the step a measured one with a time.
        Results(id, DeviceState_Measuring, 3);
        QCOMPARE(scheduler.GetState(), TState::StartState_WaitStopedMeas);
        QVERIFY(scheduler.MeasurementInProcess);
        QCOMPARE(results.count(), 1);
        QCOMPARE(step->Kind, int(TTestStep::StepKind_Measured));
        QCOMPARE(step->Results().Averages, 3);
        QVERIFY(step->Add_DateTime.isValid());

        // Two idle statuses are needed: the first completes the sequence, the second clears Busy
        // so that the next tick may move on.
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::StartState_Completed);
        QVERIFY(scheduler.Busy);
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::StartStopState_None);
        QVERIFY(!scheduler.Busy);

        // The final stop goes to the link in the same tick, without waiting for a record.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 4);
        QCOMPARE(scheduler.GetState(), TState::StopState_WaitStoped);
        QVERIFY(Queued(THardwareInterface::Request_Stop));
        QCOMPARE(stopped.count(), 0);
        // A status alone ends no stop sequence: the link does, once the unit has the stop.
        Status(DeviceState_Stopped);
        QCOMPARE(stopped.count(), 0);
        // This plays the link finishing its stop, and that is what ends the run.
        AnswerStopAsTheEmulatedUnit(Link.get());
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!scheduler.IsRunning());
        // The states passed, in order: waiting for idle 2, start sent 3, waiting for the start 4,
        // measuring 5, completed 8, none 0, stopping 10, none 0.
        QCOMPARE(States(states), (QList<int>{2, 3, 4, 5, 8, 0, 10, 0}));
        // Four status records and the one results record, which counts as a status as well.
        QCOMPARE(statuses.count(), 5);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }

    // Two kinds of repetition are compared: the scheduler itself sends a start again, whereas a
    // stop, once handed over, is left to the link.
    void startIsRepeatedUntilTheUnitFollowsAndTheStopIsTheLinks()
    {
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        StartAndConfirm(scheduler);
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::StartState_StartCommand);

        // The unit stays idle: five statuses are waited for, the sixth sends the start again.
        for (int i = 0; i < 5; ++i)
            Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::StartState_StartCommand);
        // Emptied so that what is found in the queue afterwards was put there by the sixth status.
        Link->Queue.clear();
        Status(DeviceState_Stopped);
        // The repeat does not send the start blindly: it goes back to waiting for an idle unit,
        // asks for its status, and sends the start on the idle reply.
        QCOMPARE(scheduler.GetState(), TState::StartState_WaitStoped);
        QVERIFY(Queued(THardwareInterface::Request_Status));
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::StartState_StartCommand);
        QVERIFY(Queued(THardwareInterface::Request_Start));

        // The stop goes to the link at once; the link repeats it while the unit does not follow,
        // and the sequence waits for the link to report the unit stopped, whatever the statuses say.
        scheduler.StopMeasurement();
        QCOMPARE(scheduler.GetState(), TState::StopState_WaitStoped);
        QVERIFY(Queued(THardwareInterface::Request_Stop));
        Status(DeviceState_Measuring);
        // Takes the stop out of the queue as if it had been sent. Eight statuses, measuring and
        // stopped in turn, then neither end the sequence nor queue another stop.
        Link->Queue.clear();
        for (int i = 0; i < 8; ++i)
            Status(i % 2 == 0 ? DeviceState_Measuring : DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::StopState_WaitStoped);
        QVERIFY(!Queued(THardwareInterface::Request_Stop));
        QVERIFY(scheduler.IsRunning());
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
    }

    // The status in a record counts for the state machine whoever the results belong to; the
    // values are stored only if the id is that of the current step.
    void resultsAreStoredOnlyIntoTheirOwnStep()
    {
        TMeasurementSettingsStruct s = Single(5);
        s.Phase = 0; // three measurements
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        QSignalSpy results(&scheduler, &TTestsScheduler::onGetResult);
        StartAndConfirm(scheduler);
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        emit Link->onStartMeasurementHardware();
        const quint16 first = scheduler.GetStep(3)->Settings().M_ID;

        // A foreign id with the status "measuring": the state goes on, but the step stays
        // unmeasured and no result is announced.
        Results(quint16(first + 1), DeviceState_Measuring, 2); // another measurement's results
        QCOMPARE(scheduler.GetState(), TState::StartState_WaitStopedMeas);
        QCOMPARE(results.count(), 0);
        QCOMPARE(scheduler.GetStep(3)->Kind, int(TTestStep::StepKind_Measurement));
        Results(first, DeviceState_Stopped, 2);
        QCOMPARE(results.count(), 1);
        // The same record again is the second idle report, which releases the step. As its id
        // fits, it is announced as a result too.
        Results(first, DeviceState_Stopped, 2);
        QCOMPARE(scheduler.GetState(), TState::StartStopState_None);

        // The next step waits for an idle unit; the previous step's results reach it first.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 4);
        // The old results arrive when step 4 is already current. Their idle status lets the step
        // send its start, under a new id, but their values must not enter it.
        Results(first, DeviceState_Stopped, 2);
        QCOMPARE(scheduler.GetState(), TState::StartState_StartCommand);
        QVERIFY(scheduler.GetStep(4)->Settings().M_ID != first);
        QCOMPARE(scheduler.GetStep(4)->Kind, int(TTestStep::StepKind_Measurement));
        QCOMPARE(scheduler.GetStep(4)->Results().Averages, 0);
        // Both announcements came from the two matching records of step 3; the late one added
        // none.
        QCOMPARE(results.count(), 2);
    }

    // The program has nine entries: 0 confirmation, 1 start position, 2 empty, 3, 5 and 7
    // measurements at 3, 2 and 1, 4 and 6 switchings, 8 final stop. The column "visited" lists the
    // entries a run passes; entry 2 is skipped, and a run from entry 5 jumps there from entry 1.
    void runModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<QList<int>>("measured");
        QTest::addColumn<int>("startPosition");
        QTest::newRow("all") << int(TTestsScheduler::RunMode_All) << 0 << QList<int>{0, 1, 3, 4, 5, 6, 7, 8}
                             << QList<int>{3, 5, 7} << 3;
        QTest::newRow("down from the second measurement")
            << int(TTestsScheduler::RunMode_Down) << 5 << QList<int>{0, 1, 5, 6, 7, 8} << QList<int>{5, 7} << 2;
        // A single measurement leaves out the switching after it and goes on to the final stop, so
        // the sources are switched off in this mode too.
        QTest::newRow("single") << int(TTestsScheduler::RunMode_Single) << 5 << QList<int>{0, 1, 5, 8} << QList<int>{5}
                                << 2;
    }

    void runModes()
    {
        QFETCH(int, mode);
        QFETCH(int, index);
        QFETCH(QList<int>, visited);
        QFETCH(QList<int>, measured);
        QFETCH(int, startPosition);
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(scheduler.GetStepCount(), 9);
        TSchedulerOperator operatorAtWindow(&scheduler);
        TSignalUnit unit(Link.get());
        QSignalSpy steps(&scheduler, &TTestsScheduler::onStepChanged);

        // The index means nothing to a run of the whole program; the two other modes take it as
        // the measurement to begin with.
        bool running = false;
        if (mode == TTestsScheduler::RunMode_All)
            running = scheduler.StartMeasurement();
        else if (mode == TTestsScheduler::RunMode_Down)
            running = scheduler.StartMeasurementDown(index);
        else
            running = scheduler.StartMeasurementSingle(index);
        QVERIFY(running);
        // Entry 1 now asks for the position the chosen step is measured at.
        QCOMPARE(scheduler.GetStep(1)->LTCPos, startPosition);
        QCOMPARE(scheduler.GetStep(1)->Kind, int(TTestStep::StepKind_TapSwitchStart));
        RunToEnd(scheduler, unit);

        // The signal can come more than once for a step and can carry a negative index, so each
        // entry is noted at its first appearance and the rest is ignored.
        QList<int> seen;
        for (const QList<QVariant>& call : steps) {
            const int step = call.at(0).toInt();
            if (step >= 0 && !seen.contains(step))
                seen << step;
        }
        QCOMPARE(seen, visited);
        // Covers the entries between the reserved ones and the final stop. Switchings are not in
        // the list of measured ones, so they must not have changed their kind either.
        for (int i = 3; i < 8; ++i) {
            const bool isMeasured = scheduler.GetStep(i)->Kind == TTestStep::StepKind_Measured;
            QCOMPARE(isMeasured, measured.contains(i));
        }
        // The run mode ends with the run.
        QCOMPARE(scheduler.GetRunMode(), TTestsScheduler::RunMode_All);
        // During the run entry 1 asked for the chosen step's position, for instance 2. Afterwards
        // it is back at 3, ready for a run of the whole sweep.
        QCOMPARE(scheduler.GetStep(1)->LTCPos, 3);
    }

    // Entry 4 is a switching, 1 the start position, and 42 lies beyond the program. All are
    // refused before a run begins.
    void onlyMeasurementStepsCanBeChosen()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QVERIFY(!scheduler.StartMeasurementSingle(4)); // a tap switch
        QVERIFY(!scheduler.StartMeasurementDown(1));
        QVERIFY(!scheduler.StartMeasurementDown(42));
        QVERIFY(!scheduler.IsRunning());
    }

    // Three phases over two positions make six measurements. The sweeps alternate, 1 to 2, 2 to 1
    // and 1 to 2 again, so the counted position ends at 2.
    void phasesSweptInTurnWithTheSourcesOffBetween()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 2, 4);
        s.TestMode = 3;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        TSignalUnit unit(Link.get());
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QVERIFY(scheduler.StartMeasurement());
        RunToEnd(scheduler, unit);
        QCOMPARE(scheduler.GetResultStepCount(), 6);
        QCOMPARE(unit.Starts.size(), 6);
        QCOMPARE(unit.Answered.count(THardwareInterface::Request_Stop), 3); // twice between phases, once at the end
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(scheduler.OLTCPosition(), 2);
    }

    // First a stop that goes on with the next step, then a full stop in the same run. The first
    // leaves the window open and keeps KeepRunning set; the second closes the window and ends the
    // run.
    void stopEndsTheRunWhereAsStopAndNextGoesOn()
    {
        TMeasurementSettingsStruct s = Single(5);
        s.Phase = 0;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        StartAndConfirm(scheduler);
        // A full stop rejects the window, so this count tells the two kinds of stop apart.
        QSignalSpy rejected(scheduler.WindowFrame(), &QDialog::rejected);
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        emit Link->onStartMeasurementHardware();

        scheduler.StopMeasurementAndNext();
        QVERIFY(scheduler.Busy);
        QVERIFY(scheduler.KeepRunning);
        QCOMPARE(rejected.count(), 0);
        QVERIFY(Queued(THardwareInterface::Request_Stop));
        Status(DeviceState_Measuring);
        // The link reports the stop as done. With KeepRunning set this frees the scheduler for its
        // next step, and no stop of the whole run is announced.
        emit Link->onStopMeasurement();
        Status(DeviceState_Stopped);
        QVERIFY(scheduler.IsRunning());
        QVERIFY(!scheduler.Busy);
        QCOMPARE(stopped.count(), 0);
        // Step 3 was broken off and is not tried again; the run goes on with the next phase.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 4);

        scheduler.StopMeasurement();
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(scheduler.GetState(), TState::StopState_WaitStoped);
        // No second stop sequence, and the reads queued meanwhile stay; nor does a stop that
        // goes on turn this one back.
        QVERIFY(Link->RequestStatus());
        // Pressed a second time: the window is not rejected anew, and the status request queued
        // just before must still be there.
        scheduler.StopMeasurement();
        QVERIFY(Queued(THardwareInterface::Request_Status));
        // A milder stop after a full one must not restore KeepRunning, or the run would go on once
        // the unit has stopped.
        scheduler.StopMeasurementAndNext();
        QVERIFY(!scheduler.KeepRunning);
        Status(DeviceState_Measuring);
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
        QCOMPARE(stopped.count(), 1);
    }

    // A stop between two steps waits for the unit however long it switches its sources off (a
    // large winding discharges slowly): past the link's no-answer limit it is not overdue and the
    // run goes on at the unit's 0. The operator's Stop meanwhile makes it a full stop whose limit
    // counts from the press: the run ends when the link announces it overdue, not a tick later,
    // and the stop stays in the link.
    void stopAndNextIsNeverEndedByTheLimit_data()
    {
        QTest::addColumn<bool>("operatorStops");
        // This column matters only together with the first: it selects the way by which the
        // operator's stop arrives.
        QTest::addColumn<bool>("panelButton");
        QTest::newRow("the unit stops at last") << false << false;
        QTest::newRow("the operator stops meanwhile") << true << false;
        QTest::newRow("the operator presses the panel button meanwhile") << true << true;
    }

    void stopAndNextIsNeverEndedByTheLimit()
    {
        QFETCH(bool, operatorStops);
        QFETCH(bool, panelButton);
        TMeasurementSettingsStruct s = Single(5);
        s.Phase = 0;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        StartAndConfirm(scheduler);
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        emit Link->onStartMeasurementHardware();
        // The link ticks here only to announce what comes with time: no dispatch step.
        const auto tickLink = [this] {
            Link->DispatchDivider = THardwareInterface::TicksPerDispatch;
            Link->Tick();
        };

        scheduler.StopMeasurementAndNext();
        QCOMPARE(Link->StopState().Kind, TStopState::Kind_BetweenSteps);
        // Five advances of half the limit add up to two and a half times the link's no-answer
        // limit, during which the unit keeps reporting that it is switching its sources off.
        for (int tick = 0; tick < 5; ++tick) {
            Clock.Advance(THardwareInterface::AnswerTimeoutMs / 2);
            Status(DeviceState_SourcesOff);
            tickLink();
            scheduler.TimerTick();
        }
        QVERIFY(!Link->StopState().Overdue);
        // While the stop is one between steps, the long wait gives the operator no message either.
        QCOMPARE(Link->StopState().Notice(), TStopState::Notice_None);
        QVERIFY(scheduler.IsRunning());
        QCOMPARE(stopped.count(), 0);
        if (operatorStops) {
            if (panelButton) {
                // The panel route goes through the link's own button handling, which needs the
                // hardware state of a started measurement here; the other route calls the
                // scheduler directly.
                Link->HardwareState = THardwareInterface::HardwareState_Started;
                Link->HandleStartButton();
            } else {
                scheduler.StopMeasurement();
            }
            QVERIFY(Link->StopState().IsFull());
            // The limit starts anew with the press, although far more time has passed since the
            // first stop. Exactly at the limit the run is still on; one millisecond more makes the
            // stop overdue.
            Clock.Advance(THardwareInterface::AnswerTimeoutMs);
            tickLink();
            scheduler.TimerTick();
            QVERIFY(scheduler.IsRunning());
            Clock.Advance(1);
            // The link's tick alone ends the run: no TimerTick of the scheduler comes between it
            // and the check.
            tickLink();
            QVERIFY(!scheduler.IsRunning());
            QCOMPARE(stopped.count(), 1);
            // The stop is still held by the link, but from now on it does not keep the operator
            // waiting.
            QVERIFY(Link->StopState().LetsOperatorGo());
            return;
        }
        // In the other case the unit does stop at last, and the run continues with the next
        // measurement without a stop being announced.
        AnswerStopAsTheEmulatedUnit(Link.get());
        Status(DeviceState_Stopped);
        scheduler.TimerTick();
        QVERIFY(scheduler.IsRunning());
        QCOMPARE(scheduler.CurrentStep, 4);
        QCOMPARE(stopped.count(), 0);
    }

    // Sets the two flags directly, without a program or a start. In a state other than the DRM
    // wait for the operator, Continue may release the step but must not move the state machine.
    void continueOutsideTheDrmWaitOnlyClearsBusy()
    {
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        QSignalSpy states(&scheduler, &TTestsScheduler::onStateMachineStepChanged);
        scheduler.Running = true;
        scheduler.Busy = true;
        scheduler.Continue();
        QVERIFY(!scheduler.Busy);
        QCOMPARE(states.count(), 0);
        QCOMPARE(scheduler.GetState(), TState::StartStopState_None);
    }

    // The scheduler compares the link's NoAnswerSince with the clock at each tick. The test sets
    // it back by hand, once to just inside the limit and once to just beyond it.
    void answerTimeOutEndsTheRunOnceAndLeavesAStopQueued()
    {
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        StartAndConfirm(scheduler);
        scheduler.TimerTick();
        QCOMPARE(scheduler.GetState(), TState::StartState_WaitStoped);

        Link->NoAnswerSince = Clock.Now() - (THardwareInterface::AnswerTimeoutMs - 500);
        scheduler.TimerTick();
        QVERIFY(scheduler.IsRunning());
        Link->NoAnswerSince = Clock.Now() - (THardwareInterface::AnswerTimeoutMs + 100);
        // Cleared so that the stop found below is one queued at the time-out and not an older
        // request.
        Link->Queue.clear();
        scheduler.TimerTick();
        QVERIFY(!scheduler.IsRunning());
        QCOMPARE(stopped.count(), 1);
        // The stop waits for the unit to answer again: its sources may still be on.
        QVERIFY(Queued(THardwareInterface::Request_Stop));
        // A further tick after the end must not announce the end a second time.
        scheduler.TimerTick();
        QCOMPARE(stopped.count(), 1);

        // A new run starts clean: the interrupted step's sequence does not act on it.
        Link->ResetAnswerTimeout();
        // The silence is cleared in the line above, as the new run would otherwise meet the same
        // expired limit at its first tick.
        QVERIFY(scheduler.StartMeasurement());
        QCOMPARE(scheduler.GetState(), TState::StartStopState_None);
        // An idle status would have sent the start had the old waiting state been kept. With the
        // state reset it does nothing until the new run reaches a measurement.
        Status(DeviceState_Stopped);
        QVERIFY(scheduler.IsRunning());
        QVERIFY(!Queued(THardwareInterface::Request_Start));
    }

    // The rows walk through single fault bits, so each shows the effect of one fault alone: bit 5,
    // for example, is sent as 32. The first list must stop the run, the second must leave it
    // going.
    void faultsOfTheStopMaskEndTheRun_data()
    {
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("stops");
        for (int bit : {1, 2, 3, 5, 8, 9, 10, 12, 13, 18})
            QTest::newRow(qPrintable(QStringLiteral("bit %1").arg(bit))) << (1 << bit) << true;
        for (int bit : {0, 4, 11, 19, 24})
            QTest::newRow(qPrintable(QStringLiteral("bit %1").arg(bit))) << (1 << bit) << false;
    }

    void faultsOfTheStopMaskEndTheRun()
    {
        QFETCH(int, errors);
        QFETCH(bool, stops);
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        StartAndConfirm(scheduler);
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        emit Link->onStartMeasurementHardware();
        const quint16 id = scheduler.GetStep(3)->Settings().M_ID;
        Link->Queue.clear();
        // The fault comes in the first record that shows the unit measuring. A fault of the stop
        // mask takes precedence over the usual step to the measuring state, which is what the
        // harmless bits lead to.
        Results(id, DeviceState_Measuring, 1, errors);
        // The same reply already sends the stop.
        QCOMPARE(scheduler.GetState() == TState::StopState_WaitStoped, stops);
        QCOMPARE(Queued(THardwareInterface::Request_Stop), stops);
        if (!stops) {
            QCOMPARE(scheduler.GetState(), TState::StartState_WaitStopedMeas);
            return;
        }
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
    }

    // A scheduler has its three reserved entries before any program is built. With nothing else to
    // do it refuses to start, opens no window and sends no signal.
    void programOfReservedEntriesDoesNotStart()
    {
        TTestsScheduler scheduler(nullptr, &Object, 0);
        QCOMPARE(scheduler.GetStepCount(), 3);
        QSignalSpy started(&scheduler, &TTestsScheduler::onStartScheduler);
        QVERIFY(!scheduler.StartMeasurement());
        QVERIFY(!scheduler.IsRunning());
        QCOMPARE(started.count(), 0);
        QVERIFY(!scheduler.WindowFrame());
    }

    void panelButtonAbortsARunButNotItsStart()
    {
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        StartAndConfirm(scheduler);
        QVERIFY(scheduler.IsRunning()); // the button at the confirmation only confirms
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        // The same button that confirms at the start stops the run once a measurement is under
        // way.
        emit Link->onStartButtonPressed(0);
        QCOMPARE(scheduler.GetState(), TState::StopState_WaitStoped);
        QVERIFY(Queued(THardwareInterface::Request_Stop));
        // Busy stays set while the stop is on its way, so no tick can begin another step.
        QVERIFY(scheduler.Busy);
    }

    // Once a stop is asked, by whatever source, no later press or record takes it back or lets
    // the run go on: the run ends once, when the link reports the unit stopped.
    // Each of what may follow a stop is tried alone, so that no later call hides what an earlier
    // one let go on.
    void nothingTakesBackAStop_data()
    {
        // An index into the three sources below; the test turns it back into an action, so the
        // order of the list and of the branches there must agree.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("after");
        const QStringList sources{"window Stop", "panel button", "emergency button"};
        for (int source = 0; source < sources.size(); ++source) {
            // Five followers for each of the three sources give fifteen rows. The last one tries
            // all of them in a row.
            for (const char* after : {"panel button", "Continue", "changer stopped", "stop and next", "all"})
                QTest::addRow("%s, then %s", qPrintable(sources[source]), after) << source << QString(after);
        }
    }

    void nothingTakesBackAStop()
    {
        QFETCH(int, source);
        QFETCH(QString, after);
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        StartAndConfirm(scheduler);
        scheduler.TimerTick();
        Status(DeviceState_Stopped);
        // The unit has taken the start, so the stop arrives in the middle of a measurement.
        emit Link->onStartMeasurementHardware();
        Link->Queue.clear();
        if (source == 0)
            scheduler.StopMeasurement();
        else if (source == 1)
            emit Link->onStartButtonPressed(0);
        else
            Status(DeviceState_Measuring, DeviceError_EmergencyButton);
        // Checks both sides: the link has a stop in hand, and the scheduler knows that it is
        // stopping.
        QVERIFY(Link->StopState().Holds());
        QVERIFY(scheduler.IsStopping());
        // Emptied so that a start appearing after the next action would be noticed.
        Link->Queue.clear();

        const bool all = after == "all";
        if (all || after == "panel button")
            emit Link->onStartButtonPressed(0);
        if (all || after == "Continue")
            scheduler.Continue();
        if (all || after == "changer stopped")
            scheduler.LTCStopped();
        if (all || after == "stop and next")
            scheduler.StopMeasurementAndNext();
        // An idle status and three ticks would normally carry the run to its next step. Here the
        // sequence must stay in the stop state at step 3.
        Status(DeviceState_Stopped);
        for (int tick = 0; tick < 3; ++tick)
            scheduler.TimerTick();
        QCOMPARE(scheduler.GetState(), TState::StopState_WaitStoped);
        QCOMPARE(scheduler.CurrentStep, 3);
        QVERIFY(!Queued(THardwareInterface::Request_Start));
        QCOMPARE(stopped.count(), 0);

        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
        // Once ended, the run reacts neither to a tick nor to a second report of the stop: it is
        // announced once, and the step index stays.
        scheduler.TimerTick();
        AnswerStopAsTheEmulatedUnit(Link.get());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(scheduler.CurrentStep, 3);
    }

    // The panel button pressed after a stop at the start confirmation confirms nothing: the run
    // stays at the confirmation and ends once, at the stop's end.
    void panelButtonAfterAStopAtTheConfirmationConfirmsNothing()
    {
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        // Makes the simulated operator decline the start window, which brings about the stop at
        // entry 0.
        operatorAtWindow.RefuseAt(TTestStep::StepKind_StartConfirm);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QVERIFY(scheduler.StartMeasurement());
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 0);
        QVERIFY(scheduler.IsStopping());
        // Outside a stop this press would confirm the start, and the ticks after it would go on to
        // the measurement.
        emit Link->onStartButtonPressed(0);
        for (int tick = 0; tick < 3; ++tick)
            scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 0);
        QVERIFY(!Queued(THardwareInterface::Request_Start));
        QCOMPARE(stopped.count(), 0);
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
        QCOMPARE(stopped.count(), 1);
    }

    // A refusal still sends one stop to the unit, although no start was ever sent, and the run
    // ends at entry 0 without leaving the confirmation.
    void refusalAtTheStartEndsTheRun()
    {
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        operatorAtWindow.RefuseAt(TTestStep::StepKind_StartConfirm);
        TSignalUnit unit(Link.get());
        QVERIFY(scheduler.StartMeasurement());
        RunToEnd(scheduler, unit);
        QVERIFY(unit.Starts.isEmpty());
        QCOMPARE(unit.Answered.count(THardwareInterface::Request_Stop), 1);
        QCOMPARE(scheduler.CurrentStep, 0);
    }

    // Measures, adds a waveform to the result by hand and starts again. The step must lose
    // everything of the first run at the moment of the new start, before any tick.
    void restartMeasuresAgainFromScratch()
    {
        // Declared before the scheduler because a waveform still owned by a step would write to it
        // on destruction.
        int deleted = 0;
        TMeasurementSettingsStruct s = Single(2);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        TSignalUnit unit(Link.get());
        QVERIFY(scheduler.StartMeasurement());
        RunToEnd(scheduler, unit);
        TTestStep* step = scheduler.GetStep(3);
        QCOMPARE(step->Kind, int(TTestStep::StepKind_Measured));
        const quint16 first = step->Settings().M_ID;
        step->GraphFile = new TFakeWaveform(&deleted);
        step->GraphFileName = QStringLiteral("graph_20240101_000000_1.bin");

        QVERIFY(scheduler.StartMeasurement());
        QCOMPARE(step->Kind, int(TTestStep::StepKind_Measurement));
        // The id goes back to 0 along with the results, so late records of the first run find no
        // step with their number.
        QCOMPARE(step->Settings().M_ID, quint16(0));
        QCOMPARE(step->Results().Averages, 0);
        QVERIFY(step->GraphFileName.isEmpty());
        QVERIFY(!step->GraphFile);
        // The step owns its waveform, so preparing the new run destroys it and does not merely
        // drop the pointer.
        QCOMPARE(deleted, 1);
        RunToEnd(scheduler, unit);
        QCOMPARE(step->Kind, int(TTestStep::StepKind_Measured));
        QCOMPARE(unit.Starts.size(), 2);
        // The first start carried the id the step kept; the repeat was sent with a fresh one.
        QVERIFY(first != 0);
        QCOMPARE(unit.Starts.at(0), first);
        QVERIFY(unit.Starts.at(1) != 0);
    }

    // The on-load changer is set to 7 and the off-circuit one to 4, so the number recorded tells
    // which was taken. A changer being stepped decides first; otherwise the one on the windings
    // does, if it is the only one. With both and none stepped the choice is open, and 0 is
    // recorded.
    void resultsTakeThePositionOfTheSteppedChanger_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("adjust");
        QTest::addColumn<int>("position");
        QTest::newRow("on-load changer stepped") << 1 << 3 << 7;
        QTest::newRow("off-circuit changer stepped") << 2 << 3 << 4;
        QTest::newRow("only the off-circuit changer on the windings") << 0 << 2 << 4;
        QTest::newRow("only the on-load changer on the windings") << 0 << 1 << 7;
        QTest::newRow("both, none stepped") << 0 << 3 << 0;
    }

    void resultsTakeThePositionOfTheSteppedChanger()
    {
        QFETCH(int, change);
        QFETCH(int, adjust);
        QFETCH(int, position);
        TMeasurementSettingsStruct s = Single(2);
        s.LTCChange = change;
        s.LTCAdjust = adjust;
        s.LTCPos = 7;
        s.PBVPos = 4;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler);
        TSignalUnit unit(Link.get());
        QVERIFY(scheduler.StartMeasurement());
        RunToEnd(scheduler, unit);
        QCOMPARE(scheduler.GetStep(3)->Add_LTC_Pos, position);
    }

    // The changer stood between the sweep's ends when the test was set up, and the operator brought
    // it to the start first: the preliminary measurement does not move it back, so the first
    // switching starts from the start position.
    void drmPreliminaryKeepsTheStartPosition()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 3);
        s.TestMode = 8;
        s.OLTCReverse = false;
        // Puts the changer inside the range and not at its start, so the count begins at 2 while
        // the sweep begins at 1.
        s.LTCPos = 2;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QVERIFY(scheduler.StartMeasurement());
        scheduler.TimerTick();
        // A DRM run has no window of its own here, so the confirmation comes from the panel button
        // by way of the link.
        Link->HandleStartButton();
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 1);
        QCOMPARE(scheduler.OLTCPosition(), 2);
        scheduler.PutOLTCPosition(scheduler.OLTCPosition() - 1); // one switching down, as the DRM window counts it
        // Reporting the changer as stopped and then continuing finishes the start position, as the
        // DRM window would do it; without Continue the entry stays busy.
        scheduler.LTCStopped();
        scheduler.Continue();
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 2);
        QCOMPARE(scheduler.OLTCPosition(), 1);
        // The preliminary step takes four records: two idle ones lead to its start, then the
        // sources come on, and standby completes it.
        Status(DeviceState_Stopped);
        Status(DeviceState_Stopped);
        Status(DeviceState_SourcesOn);
        Status(DeviceState_Standby);
        QVERIFY(!scheduler.Busy);
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 3);
        // The first switching starts from 1. Had the preliminary step put the position of the
        // settings back, this would be 2.
        QCOMPARE(scheduler.GetStep(3)->Add_Prev_OLTC_Pos, 1);
        QCOMPARE(scheduler.OLTCPosition(), 1);
        scheduler.StopMeasurement();
    }

    // A DRM step's switching is made by the unit within the step's measurement (or by the
    // operator's hand while the unit records): the program counts it only once the unit has
    // measured the step. A run ended before the step's start reached the unit leaves the count
    // where the changer was; one ended after that leaves the position in doubt, which the operator
    // is told, and a new run keeps that count.
    void drmStepCountsItsSwitchingOnceMeasured_data()
    {
        // Names the moment at which the run is cut off; the rows go through the course of one
        // switching from before its start to after its results.
        QTest::addColumn<QString>("endAt");
        // The count expected afterwards: 1 is the position before the switching, 2 the one it
        // leads to.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("told"); // how the message begins; empty: no message
        const QString stop = QStringLiteral("Остановка прервала команду переключения РПН");
        QTest::newRow("stop before the start") << "operator" << 1 << QString();
        QTest::newRow("stop with the start queued") << "queued" << 1 << QString();
        QTest::newRow("stop with the start on its way") << "on its way" << 1 << stop;
        QTest::newRow("stop after the unit took the start") << "taken" << 1 << stop;
        QTest::newRow("stop while the unit measures") << "measuring" << 1 << stop;
        QTest::newRow("unit silent while it measures")
            << "silent" << 1 << QStringLiteral("Связь с прибором прервалась во время команды переключения РПН");
        QTest::newRow("stop after the step was measured") << "measured" << 2 << QString();
    }

    void drmStepCountsItsSwitchingOnceMeasured()
    {
        QFETCH(QString, endAt);
        QFETCH(int, position);
        QFETCH(QString, told);
        const QString url = AppConfig.Url;
        // Restores the address also when a failing check leaves the test early, so later tests do
        // not inherit it.
        const auto restoreUrl = qScopeGuard([url] { AppConfig.Url = url; });
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 3);
        s.TestMode = 8;
        s.OLTCReverse = false;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QVERIFY(scheduler.StartMeasurement());
        scheduler.TimerTick();
        Link->HandleStartButton();
        scheduler.TimerTick(); // the start position: the DRM window finishes it
        scheduler.LTCStopped();
        scheduler.Continue();
        scheduler.TimerTick(); // preliminary
        // The same four records as for any preliminary step; after them the sources are on and the
        // first switching can begin.
        Status(DeviceState_Stopped);
        Status(DeviceState_Stopped);
        Status(DeviceState_SourcesOn);
        Status(DeviceState_Standby);
        scheduler.TimerTick(); // the switching from 1 to 2
        QCOMPARE(scheduler.CurrentStep, 3);
        TTestStep* step = scheduler.GetStep(3);
        QCOMPARE(step->Add_Prev_OLTC_Pos, 1);
        QCOMPARE(scheduler.OLTCPosition(), 1);
        Link->Queue.clear();
        // The changer is moved by hand in this set-up, so an idle unit leads to a wait for the
        // operator and not straight to the start.
        Status(DeviceState_Standby);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitUser);
        // The row "operator" is cut off in that wait. All others continue, and the next idle
        // status queues the start.
        if (endAt != "operator") {
            scheduler.Continue();
            Status(DeviceState_Standby);
            QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStarted);
            QVERIFY(Queued(THardwareInterface::Request_Start));
        }
        if (endAt == "on its way") {
            // Handed to a connection that the stop abandons before anything is heard of it.
            AppConfig.Url = QStringLiteral("http://127.0.0.1:1");
            Link->DispatchDivider = 0;
            // Moves the start out of the queue and makes it the request under way. From here on
            // the unit may have received it, so the position is in doubt.
            Link->SendNextRequest();
            QCOMPARE(Link->CurrentRequest, int(THardwareInterface::Request_Start));
        } else if (endAt == "taken") {
            // The unit has taken the start but has not yet reported measuring; this is already
            // enough for the doubt.
            emit Link->onStartMeasurementHardware();
        } else if (endAt == "measuring" || endAt == "silent") {
            Status(DeviceState_Measuring);
            QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStopedLTC);
        } else if (endAt == "measured") {
            // The full course: measuring, the changer reported as stopped, then an idle unit. The
            // count is still 1 while the results are awaited and becomes 2 with the matching
            // record.
            Status(DeviceState_Measuring);
            scheduler.LTCStopped();
            Status(DeviceState_Stopped);
            QCOMPARE(scheduler.GetState(), TState::DRMState_WaitResult);
            QCOMPARE(scheduler.OLTCPosition(), 1);
            Results(step->Settings().M_ID, DeviceState_Standby, 1);
            QCOMPARE(step->Kind, int(TTestStep::StepKind_Measured));
            QCOMPARE(step->Add_Prev_OLTC_Pos, 1);
            QCOMPARE(step->Add_LTC_Pos, 2);
        }
        if (endAt == "silent") {
            Link->NoAnswerSince = Clock.Now();
            // One millisecond past the limit; the scheduler finds it at its next tick and ends the
            // run by itself.
            Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
            scheduler.TimerTick();
        } else {
            scheduler.StopMeasurement();
        }
        QVERIFY(!scheduler.TakesCommands());
        QCOMPARE(scheduler.OLTCPosition(), position);
        // The doubt and the message go together: one without the other fails one of these checks.
        QCOMPARE(scheduler.IsOLTCPositionInDoubt(), !told.isEmpty());
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
        QCOMPARE(box != nullptr, !told.isEmpty());
        if (box) {
            QVERIFY2(box->text().startsWith(told), qPrintable(box->text()));
            QVERIFY(box->text().contains(QStringLiteral("установите его в поле положения")));
            // The closing sentence tells the operator that the test was stopped. It appears where
            // the run ended by itself, and is left out when the operator gave the stop.
            QCOMPARE(box->text().endsWith(QStringLiteral("Испытание остановлено.")), endAt == "silent");
        }
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
        // The next run starts from the count; only the operator's word ends the doubt.
        scheduler.BuildProgram(&s);
        // Building the program again from the same settings must not reset the count to the
        // position stored in them: after the measured row it stays at 2.
        QCOMPARE(scheduler.OLTCPosition(), position);
        QVERIFY(scheduler.StartMeasurement());
        // Confirming the position lifts the doubt even though the run has already started.
        scheduler.ConfirmOLTCPosition(position);
        QVERIFY(!scheduler.IsOLTCPositionInDoubt());
        scheduler.StopMeasurement();
    }

    // One DRM switching from the start to the final stop, state by state. The five entries are 0
    // confirmation, 1 start position, 2 preliminary, 3 the switching from 1 to 2, and 4 final
    // stop.
    void drmSequence()
    {
        // The store of the result subsystem, standing in: it records what it was given.
        struct TRecordingStore : TFakeWaveformStore {
            TTestStep* Step = nullptr;
            QByteArray Bytes;
            // Reads the stream at once, while the test's buffer is still there, and gives the step
            // a waveform as the real store is expected to.
            void LoadStepGraph(TTestStep* step, QIODevice* data) override
            {
                Step = step;
                Bytes = data->readAll();
                step->GraphFile = new TFakeWaveform(Bytes);
                step->DRMTimesValid = true;
            }
        } store;
        // Declared after the store, so it is destroyed first and the seam is not left pointing at
        // a store that is gone.
        TSeamScope seams;
        seams.Fill<TWaveformStore>(TDeviceSeams::Waveforms, &store);
        TTestStep*& graphStep = store.Step;
        QByteArray& graphBytes = store.Bytes;

        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 2);
        s.TestMode = 8;
        s.OLTCReverse = false;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(scheduler.GetStepCount(), 5);
        QSignalSpy states(&scheduler, &TTestsScheduler::onStateMachineStepChanged);
        QSignalSpy results(&scheduler, &TTestsScheduler::onGetResult);
        QVERIFY(scheduler.StartMeasurement());
        QVERIFY(!scheduler.WindowFrame()); // the DRM window plays that part

        // Start confirmation: only the panel button lets it go on.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 0);
        QVERIFY(scheduler.Busy);
        Link->HandleStartButton();
        QVERIFY(!scheduler.Busy);

        // Tap changer to the start position: the DRM window finishes the step.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 1);
        QVERIFY(scheduler.Busy);
        // A further tick changes nothing while the step is busy; time alone does not finish it.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 1);
        // The changer's report alone does not release the step: outside a measurement it leaves
        // the state at none, and Busy is cleared by Continue.
        scheduler.LTCStopped();
        QCOMPARE(scheduler.GetState(), TState::StartStopState_None);
        scheduler.Continue();
        QVERIFY(!scheduler.Busy);

        // Preliminary: sources on, no results.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 2);
        // For the preliminary step no one needs to press Continue: the first idle status goes
        // straight to that state, and the second sends the start.
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::DRMState_ContinuePressed);
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStarted);
        QVERIFY(Queued(THardwareInterface::Request_Start));
        // Sources that are just coming on are not enough; the step ends with the standby status
        // that follows, and no results are asked for.
        Status(DeviceState_SourcesOn);
        QVERIFY(scheduler.Busy);
        Status(DeviceState_Standby);
        QVERIFY(!scheduler.Busy);

        // The measurement: the operator continues, the unit records while the changer switches.
        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 3);
        TTestStep* step = scheduler.GetStep(3);
        QCOMPARE(step->Add_Prev_OLTC_Pos, 1);
        QCOMPARE(scheduler.OLTCPosition(), 1); // counted once measured
        Link->Queue.clear();
        Status(DeviceState_Standby);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitUser);
        // Repeated idle statuses do not get past the operator.
        Status(DeviceState_Standby);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitUser);
        scheduler.Continue();
        QCOMPARE(scheduler.GetState(), TState::DRMState_ContinuePressed);
        Status(DeviceState_Standby);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStarted);
        QVERIFY(Queued(THardwareInterface::Request_Start));
        const quint16 id = step->Settings().M_ID;
        QVERIFY(id != 0);
        Status(DeviceState_Measuring);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStopedLTC);
        // The unit reports being idle while the changer may still be moving. Taking this for the
        // end would cut the recording short, so the state waits for LTCStopped.
        Status(DeviceState_Stopped);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStopedLTC); // left only by the switching time
        scheduler.LTCStopped();
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitStopedMeas);
        // After the changer has stopped the unit may go on measuring for a while; only its idle
        // status leads on to the results.
        Status(DeviceState_Measuring);
        Status(DeviceState_Standby);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitResult);
        // The number of tries allowed for the results; the waveform further down is given 20.
        QCOMPARE(scheduler.RetryCount, 5);
        Link->Queue.clear();
        scheduler.TimerTick();
        QVERIFY(Queued(THardwareInterface::Request_Results));

        QCOMPARE(scheduler.OLTCPosition(), 1);
        // The matching results make the step a measured one, move the count to 2 and at once ask
        // for the waveform.
        Results(id, DeviceState_Standby, 1);
        QCOMPARE(results.count(), 1);
        QCOMPARE(step->Kind, int(TTestStep::StepKind_Measured));
        QCOMPARE(scheduler.OLTCPosition(), 2);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitGraph);
        QVERIFY(scheduler.IsGraphDownloading());
        QCOMPARE(scheduler.RetryCount, 20);
        QVERIFY(Queued(THardwareInterface::Request_Graph));

        QBuffer graph;
        graph.setData("waveform");
        // The store reads from this device, so it has to be open before the signal hands it over.
        graph.open(QIODevice::ReadOnly);
        emit Link->onGetGraphResult(&graph);
        QCOMPARE(graphStep, step);
        QCOMPARE(graphBytes, QByteArray("waveform"));
        QVERIFY(step->GraphFile);
        QCOMPARE(scheduler.GetState(), TState::DRMState_Completed);
        // The waveform completes the sequence, but the step is released only by the next status,
        // as with other measurements.
        Status(DeviceState_Standby);
        QCOMPARE(scheduler.GetState(), TState::StartStopState_None);
        QVERIFY(!scheduler.Busy);

        scheduler.TimerTick();
        QCOMPARE(scheduler.CurrentStep, 4);
        Status(DeviceState_Standby);
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
        QVERIFY(states.count() > 0);
    }

    // Lets first the results and then the waveform fail to arrive. The transformer is null, so
    // there is no start position entry: the tick after the confirmation goes straight to the
    // preliminary step.
    void drmGivesUpMissingDataAfterItsRetries()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 2);
        s.TestMode = 8;
        s.LTCActive = 1; // switched by the unit: no operator wait
        s.OLTCReverse = false;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        // A run up to the results of its switching's measurement.
        const auto runToResults = [&] {
            QVERIFY(scheduler.StartMeasurement());
            scheduler.TimerTick();
            Link->HandleStartButton();
            scheduler.TimerTick(); // preliminary
            Status(DeviceState_Stopped);
            Status(DeviceState_Stopped);
            Status(DeviceState_Standby);
            scheduler.TimerTick(); // measurement
            QCOMPARE(scheduler.CurrentStep, 3);
            Status(DeviceState_Standby);
            // With a changer switched by the unit, the wait for the operator is passed over and
            // the first idle status leads on at once.
            QCOMPARE(scheduler.GetState(), TState::DRMState_ContinuePressed);
            Status(DeviceState_Standby);
            Status(DeviceState_Measuring);
            scheduler.LTCStopped();
            Status(DeviceState_Stopped);
            QCOMPARE(scheduler.GetState(), TState::DRMState_WaitResult);
        };
        runToResults();
        if (QTest::currentTestFailed())
            return;

        // Replies without matching results: four requests again, then the step ends without them.
        int requests = 0;
        // Twenty-nine foreign records keep the step waiting and the thirtieth ends it. With five
        // tries that makes six records to a try: after four of them the request is sent again, and
        // the fifth gives up.
        for (int i = 1; i < 30; ++i) {
            // Emptied before every record so that each repeated request is counted once.
            Link->Queue.clear();
            Results(quint16(0xbeef), DeviceState_Standby, 1);
            requests += Queued(THardwareInterface::Request_Results) ? 1 : 0;
        }
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitResult);
        QCOMPARE(requests, 4);
        Results(quint16(0xbeef), DeviceState_Standby, 1);
        QCOMPARE(scheduler.GetState(), TState::DRMState_Completed);
        // Completed without results, the step is not marked as measured.
        QCOMPARE(scheduler.GetStep(3)->Kind, int(TTestStep::StepKind_Measurement));
        // Without its results nobody can tell whether the unit switched: the run ends, the count
        // stays and the operator is to set the position.
        Status(DeviceState_Standby);
        QVERIFY(scheduler.IsStopping());
        QCOMPARE(scheduler.OLTCPosition(), 1);
        QVERIFY(scheduler.IsOLTCPositionInDoubt());
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
        QVERIFY(box);
        QVERIFY(box->text().endsWith(QStringLiteral("Испытание остановлено.")));
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!scheduler.IsRunning());
        // Read: the next run's start is the operator's again.
        box->button(QMessageBox::Ok)->click();

        // The waveform: counted once a tick; 19 requests again, unless the download goes on.
        runToResults();
        if (QTest::currentTestFailed())
            return;
        // This time the results carry the right id, so the run reaches the waveform.
        Results(scheduler.GetStep(3)->Settings().M_ID, DeviceState_Standby, 1);
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitGraph);
        // A hundred ticks, with a sign of progress at every third. The last falls on tick 99,
        // after its TimerTick, so the counting that follows begins from a fresh start.
        for (int tick = 0; tick < 100; ++tick) {
            scheduler.TimerTick();
            if (tick % 3 == 0)
                emit Link->downloadProgress(tick, 1000);
        }
        QCOMPARE(scheduler.GetState(), TState::DRMState_WaitGraph);
        int graphRequests = 0;
        int ticks = 0;
        // The limit of 500 ticks keeps a wait that does not end from hanging the test.
        while (scheduler.GetState() == TState::DRMState_WaitGraph && ticks < 500) {
            Link->Queue.clear();
            scheduler.TimerTick();
            graphRequests += Queued(THardwareInterface::Request_Graph) ? 1 : 0;
            ++ticks;
        }
        QCOMPARE(scheduler.GetState(), TState::DRMState_Completed);
        QCOMPARE(graphRequests, 19);
        // Twenty tries of six ticks each. Had progress not restarted the count, the hundred ticks
        // before would have left fewer than 120.
        QCOMPARE(ticks, 120);
    }
};

// As the test class is defined in this source, the generated code included below is needed for its
// slots to be found and linked.
QTEST_MAIN(TestTestScheduler)
#include "tst_testscheduler.moc"
