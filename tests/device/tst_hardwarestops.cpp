// The link's stop against a loopback unit that measures until a stop it acts on: kept until the
// unit reports itself stopped, however its answers are late, lost or errors, sent at the link's
// pace, and ending the run once; what waits behind it.

#include "linktestrig.h"
#include "oltcparamstruct.h"

#include <QSignalSpy>

class TestHardwareStops : public TLinkTestRig
{
    Q_OBJECT

private slots:
    void initTestCase() { StartTicking(); }

    void init() { SetUp(); }

    void cleanup()
    {
        TearDown();
        // A test that stopped the shared ticker and failed midway leaves it to run the next ones.
        Ticker.start(TickMs);
    }

    void stopDiscardsEverythingWaiting()
    {
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->RequestStatus();
        Link->RequestResults();
        Link->RequestGraph();
        Link->RequestStop();
        Link->RequestStop();
        QTRY_COMPARE(stopped.count(), 1);
        WaitTicks(2 * THardwareInterface::TicksPerDispatch);
        // The stop, then the status read that shows the unit stopped: nothing that waited.
        QCOMPARE(Unit->RequestNames(), QStringList({"POST stop", "GET status"}));
        QCOMPARE(Unit->Requests().at(0).Body, QByteArray());
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }

    void stopAbandonsTheRequestInFlight()
    {
        Unit->SetReply("GET", "status", TFakeUnitReply::Late(TFakeUnitReply::Json(StatusReply(0)), 400));
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->RequestStatus();
        QVERIFY(Unit->WaitForRequests(1));
        Link->RequestStop();
        QTRY_COMPARE(stopped.count(), 1);
        QTest::qWait(600); // the late status answer would have arrived by now
        // Only the status read after the stop was taken; it settled the stop.
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(Unit->RequestNames(), QStringList({"GET status", "POST stop", "GET status"}));
    }

    // A stop is kept until the unit reports it stopped, however its answer is late, lost or an
    // error, and however the unit is out of reach meanwhile; then the run ends, once.
    void stopIsKeptUntilTheUnitReportsItStopped_data() { AddStopAnswerRows(); }

    void stopIsKeptUntilTheUnitReportsItStopped()
    {
        QFETCH(TFakeUnitReply, reply);
        QFETCH(int, actingStop);
        QFETCH(int, unreachableMs);
        TMeasuringUnit unit(&Clock);
        QList<qint64> arrivals;
        UseMeasuringUnit(unit, &arrivals);
        unit.ActingStop = actingStop;
        unit.Server.QueueReply("POST", "stop", reply);
        JumpOverRepeatWaits();
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        qint64 stoppedAt = -1;
        connect(Link.get(), &THardwareInterface::onStopMeasurement, this, [&] { stoppedAt = Clock.Now(); });
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->SetLedState(THardwareInterface::Led_Blue, LedState_Blink);
        if (unreachableMs > 0)
            QVERIFY(unit.Server.UnreachableFor(unreachableMs));
        Link->RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        QVERIFY(!Link->StopState().Holds());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop), size_t(0));
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Off);
        // Nothing more goes out but what is asked for.
        const int sentStops = unit.Stops;
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(stopped.count(), 1);
        QVERIFY2(unit.Stops == sentStops, qPrintable(unit.Server.RequestNames().join(", ")));

        QVERIFY(!unit.Measuring);
        QVERIFY2(unit.StopsWhileMeasuring <= actingStop + 1, qPrintable(unit.Server.RequestNames().join(", ")));
        // Settled by a status read after the unit acted, within a few steps of it.
        QVERIFY(unit.Server.Count("GET", "status") >= 1);
        QVERIFY2(stoppedAt - unit.ActedAt <= 3 * StepMs + THardwareInterface::TransferTimeoutMs,
            qPrintable(QString::number(stoppedAt - unit.ActedAt)));
        if (unreachableMs > 0) {
            // Out of reach, not refused: the attempts timed out, and none arrived.
            QVERIFY(errors.count() >= 1);
            QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
        }
        // While the stop was pending the unit heard of the link every two seconds at most.
        for (int i = 1; unreachableMs == 0 && i < arrivals.size(); ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] <= 2000, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
    }

    // A stop the unit certainly did not carry out (it answered with an error, or the attempt met no
    // connection) goes out again at the next dispatch step, while the unit keeps measuring.
    void stopNotCarriedOutGoesOutAgainAtTheNextStep_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("answered with HTTP 500") << "http";
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("connection never made") << "unreachable";
    }

    void stopNotCarriedOutGoesOutAgainAtTheNextStep()
    {
        QFETCH(QString, failure);
        TMeasuringUnit unit(&Clock);
        QList<qint64> arrivals;
        UseMeasuringUnit(unit);
        connect(&unit.Server, &TFakeUnitServer::RequestReceived, this, [&](const TFakeUnitRequest& request) {
            if (request.Name == QLatin1String("stop"))
                arrivals << Link->SentAt; // when the link sent it
        });
        if (failure == "http") {
            unit.Server.QueueReply("POST", "stop", TFakeUnitReply::HttpError(500));
            unit.ActingStop = 2;
        } else if (failure == "refused") {
            QVERIFY(unit.Server.SetRefusing(true));
        } else {
            QVERIFY(unit.Server.SetUnreachable(true));
        }
        qint64 failedAt = -1;
        connect(Link.get(), &THardwareInterface::onError, this, [&] {
            if (failedAt < 0)
                failedAt = Clock.Now();
            QVERIFY(unit.Server.SetUnreachable(false));
            QVERIFY(unit.Server.SetRefusing(false));
        });
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_VERIFY_WITH_TIMEOUT(!unit.Measuring, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        QVERIFY(failedAt >= 0);
        QVERIFY(!arrivals.isEmpty());
        // The acting stop went out at the step after the failed attempt, with no read between.
        QVERIFY2(arrivals.last() - failedAt <= StepMs, qPrintable(QString::number(arrivals.last() - failedAt)));
        QCOMPARE(unit.Stops, failure == "http" ? 2 : 1);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(unit.Stops, failure == "http" ? 2 : 1);
    }

    // One request per dispatch step around a stop too: after its answer the read between two
    // attempts takes a step of its own; a stop the unit certainly did not carry out goes again at
    // the very next step, and a read follows that attempt.
    void oneRequestPerDispatchStepAroundAStop_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("answered, not acted on") << "answered";
        QTest::newRow("answered with HTTP 500") << "http";
        QTest::newRow("connection refused") << "refused";
    }

    void oneRequestPerDispatchStepAroundAStop()
    {
        QFETCH(QString, failure);
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.ActingStop = failure == "refused" ? 1 : 2;
        if (failure == "http")
            unit.Server.QueueReply("POST", "stop", TFakeUnitReply::HttpError(500));
        if (failure == "refused") {
            QVERIFY(unit.Server.SetRefusing(true));
            connect(Link.get(), &THardwareInterface::onError, this, [&] { QVERIFY(unit.Server.SetRefusing(false)); });
        }
        JumpOverRepeatWaits();
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        WaitTicks(2 * THardwareInterface::TicksPerDispatch);
        QVERIFY(!unit.Measuring);
        QString sends;
        for (const auto& send : std::as_const(Sends))
            sends += QStringLiteral("%1@%2 ").arg(THardwareInterface::RequestPath(send.second)).arg(send.first);
        for (int i = 1; i < Sends.size(); ++i)
            QVERIFY2(Sends[i].first - Sends[i - 1].first >= StepMs, qPrintable(sends));
        QVERIFY2(Sends.size() >= 3, qPrintable(sends));
        QCOMPARE(Sends[0].second, int(THardwareInterface::Request_Stop));
        if (failure != "answered") {
            // Met no connection, or refused: the unit did not take it, there is nothing to read first.
            QCOMPARE(Sends[1].second, int(THardwareInterface::Request_Stop));
            QVERIFY2(Sends[1].first - Sends[0].first == StepMs, qPrintable(sends));
            QCOMPARE(Sends[2].second, int(THardwareInterface::Request_Status));
            return;
        }
        QVERIFY2(Sends.size() >= 4, qPrintable(sends));
        QCOMPARE(Sends[1].second, int(THardwareInterface::Request_Status));
        QCOMPARE(Sends[2].second, int(THardwareInterface::Request_Stop));
    }

    // A unit that refuses every stop still hears a read between two refused attempts after the
    // first one, so that the windows keep seeing it.
    void stopsRefusedAgainLetReadsBetween()
    {
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.ActingStop = 1000;
        unit.Server.SetReply("POST", "stop", TFakeUnitReply::HttpError(500));
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_VERIFY_WITH_TIMEOUT(unit.Stops >= 4, 60000);
        QStringList kinds;
        for (const auto& send : std::as_const(Sends))
            kinds << THardwareInterface::RequestPath(send.second);
        QCOMPARE(kinds.mid(0, 6), (QStringList{"stop", "stop", "status", "stop", "status", "stop"}));
        QVERIFY(Link->StopState().Holds());
    }

    // The unit carries the stop out, switching its sources off (Status 3 or 7) for several polls:
    // the stop goes once, the windows are told nothing is wrong, and the run ends once, at the 0.
    void unitSwitchingOffGetsOneStop_data()
    {
        QTest::addColumn<int>("switchingOff");
        QTest::newRow("sources off (3)") << int(DeviceState_SourcesOff);
        QTest::newRow("stopping (7)") << int(DeviceState_Stopping);
    }

    void unitSwitchingOffGetsOneStop()
    {
        QFETCH(int, switchingOff);
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.ActingStop = 1000;
        int pollsSwitchingOff = 0;
        connect(&unit.Server, &TFakeUnitServer::RequestReceived, this, [&](const TFakeUnitRequest& request) {
            if (request.Name == QLatin1String("stop"))
                unit.MeasuringState = switchingOff;
            // The eighth poll's answer is made before the unit stops: the ninth reads 0.
            if (request.Name == QLatin1String("status") && unit.Measuring && unit.MeasuringState == switchingOff
                && ++pollsSwitchingOff == 8)
                unit.Measuring = false;
        });
        JumpOverRepeatWaits();
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        bool unconfirmedShown = false;
        connect(Link.get(), &THardwareInterface::onStopStateChanged, this,
            [&] { unconfirmedShown = unconfirmedShown || Link->StopState().Unconfirmed; });
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        QCOMPARE(pollsSwitchingOff, 8);
        QVERIFY(unit.Server.Count("GET", "status") >= 9);
        QCOMPARE(unit.Stops, 1);
        QVERIFY(!unconfirmedShown);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(unit.Stops, 1);
    }

    // The link tells of every change of its stop's state as it happens: unconfirmed at the first
    // failed attempt, overdue once pending past the no-answer limit (by its own clock), and
    // neither once the unit reports it stopped.
    void stopStateIsAnnouncedAsItChanges()
    {
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.ActingStop = 1000;
        unit.Server.QueueReply("POST", "stop", TFakeUnitReply::HttpError(500));
        QList<int> failedAtTick;
        QList<int> unconfirmedAtTick;
        connect(Link.get(), &THardwareInterface::onError, this, [&] { failedAtTick << Ticks; });
        connect(Link.get(), &THardwareInterface::onStopStateChanged, this, [&] {
            if (Link->StopState().Unconfirmed)
                unconfirmedAtTick << Ticks;
        });
        QSignalSpy changed(Link.get(), &THardwareInterface::onStopStateChanged);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QCOMPARE(changed.count(), 1);
        QVERIFY(Link->StopState().Holds());
        QTRY_VERIFY_WITH_TIMEOUT(!failedAtTick.isEmpty(), 20000);
        QVERIFY(!unconfirmedAtTick.isEmpty());
        QCOMPARE(unconfirmedAtTick.first(), failedAtTick.first());

        // The unit then switches off for good.
        unit.MeasuringState = DeviceState_Stopping;
        QTRY_VERIFY_WITH_TIMEOUT(!Link->StopState().Unconfirmed, 20000);
        QVERIFY(!Link->StopState().Overdue);
        const int before = changed.count();
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > before, 20000);
        QVERIFY(Link->StopState().Overdue);
        QVERIFY(Link->StopState().Holds());
        QVERIFY(!Link->IsAnswerTimeout());

        unit.Measuring = false;
        QTRY_VERIFY_WITH_TIMEOUT(!Link->StopState().Holds(), 20000);
        QVERIFY(!Link->StopState().Overdue);
        QVERIFY(changed.count() > before + 1);
    }

    // Overdue comes with time alone, so the link's own tick announces it, with no request or
    // reply between; a stop between two steps has no limit and nothing to announce. The
    // operator's stop during one between steps makes it full, its limit counted from then.
    void overdueIsAnnouncedOnTheLinksTick_data()
    {
        QTest::addColumn<bool>("betweenSteps");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("full stop") << false << true;
        QTest::newRow("stop between steps") << true << false;
    }

    void overdueIsAnnouncedOnTheLinksTick()
    {
        QFETCH(bool, betweenSteps);
        Ticker.stop(); // this test alone ticks the link
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop(betweenSteps ? TStopState::Kind_BetweenSteps : TStopState::Kind_Full);
        Link->DispatchDivider = THardwareInterface::TicksPerDispatch; // no dispatch step on the next ticks
        QSignalSpy changed(Link.get(), &THardwareInterface::onStopStateChanged);
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        QCOMPARE(changed.count(), 0);
        const qint64 sent = Link->SentAt;
        Link->Tick();
        QCOMPARE(Link->SentAt, sent);
        QTEST(changed.count() == 1, "overdue");
        QTEST(Link->StopState().LetsOperatorGo(), "overdue");
        QVERIFY(Link->StopState().Holds());

        if (betweenSteps) {
            Link->RequestStop();
            QCOMPARE(changed.count(), 1);
            QVERIFY(Link->StopState().IsFull());
            QVERIFY(!Link->StopState().Overdue);
            Clock.Advance(THardwareInterface::AnswerTimeoutMs);
            Link->DispatchDivider = THardwareInterface::TicksPerDispatch;
            Link->Tick();
            QVERIFY(!Link->StopState().Overdue);
            Clock.Advance(1);
            Link->Tick();
            QCOMPARE(changed.count(), 2);
            QVERIFY(Link->StopState().LetsOperatorGo());
        }
    }

    // A stop that may have reached the unit goes again after the repeat wait while the unit's
    // records leave their Status out: they hold nothing back, and settle nothing. The run ends
    // once a record reports the unit stopped.
    void stopIsRepeatedWhileRecordsSayNoStatus()
    {
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.RecordsSayNoStatus = true;
        unit.ActingStop = 2;
        unit.Server.QueueReply("POST", "stop", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 1000));
        JumpOverRepeatWaits();
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_VERIFY_WITH_TIMEOUT(!unit.Measuring, 60000);
        QCOMPARE(unit.Stops, 2);
        QTRY_VERIFY_WITH_TIMEOUT(unit.Stops >= 3, 60000);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(Link->StopState().Holds());
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);

        unit.RecordsSayNoStatus = false;
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        const int stops = unit.Stops;
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(unit.Stops, stops);
    }

    // A record that does not carry the unit's state as a number never settles a stop: the run goes
    // on until one does.
    void recordWithoutANumericStatusNeverSettlesAStop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        const QJsonObject results{{"M_ID", 1}};
        QTest::newRow("status without Status") << "status" << QJsonObject{{"STATUS", QJsonObject{{"Errors", 0}}}};
        QTest::newRow("Status as text") << "status" << QJsonObject{{"STATUS", QJsonObject{{"Status", "0"}}}};
        QTest::newRow("Status as a fraction") << "status" << QJsonObject{{"STATUS", QJsonObject{{"Status", 0.5}}}};
        QTest::newRow("Status as null") << "status" << QJsonObject{{"STATUS", QJsonObject{{"Status", QJsonValue()}}}};
        QTest::newRow("results without STATUS") << "results" << QJsonObject{{"RESULTS", results}};
        QTest::newRow("results with a STATUS without Status")
            << "results" << QJsonObject{{"RESULTS", results}, {"STATUS", QJsonObject{{"Errors", 0}}}};
    }

    void recordWithoutANumericStatusNeverSettlesAStop()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        Unit->SetReply("GET", kind, TFakeUnitReply::Json(record));
        if (kind == "results") {
            // The results are all the link reads meanwhile.
            Unit->SetReply("GET", "status", TFakeUnitReply::HttpError(503));
            connect(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this,
                [this] { Link->RequestResults(); });
            Link->RequestResults();
        }
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        if (kind == "results")
            Link->RequestResults();
        QTRY_VERIFY_WITH_TIMEOUT(Unit->Count("GET", kind) >= 3, 20000);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(Link->StopState().Holds());
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        // A record that says the unit stopped settles it.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Stopped)));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(1, 0, DeviceState_Stopped)));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    }

    // A run begun after a stop is the new run's own: the stop's end is announced first and never
    // resets it; the link stays started, the lamp blinks and the panel button stops it.
    void runBegunAfterAPendingStopIsNotEndedByIt_data()
    {
        QTest::addColumn<bool>("beganWhilePending"); // else on the status that settles the stop
        QTest::newRow("started on the status that settles the stop") << false;
        QTest::newRow("armed and started while the stop is pending") << true;
    }

    void runBegunAfterAPendingStopIsNotEndedByIt()
    {
        QFETCH(bool, beganWhilePending);
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        QList<bool> endOfEarlierRun;
        connect(Link.get(), &THardwareInterface::onStopMeasurement, this,
            [&] { endOfEarlierRun << Link->IsEndOfEarlierRun(); });
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        if (beganWhilePending) {
            // The unit is away as the stop is asked; a new run is armed and started meanwhile.
            QVERIFY(unit.Server.SetRefusing(true));
            Link->RequestStop();
            QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), 10000);
            QVERIFY(Link->StartMeasurement(&settings));
            Link->HandleStartButton();
            QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
            QVERIFY(unit.Server.SetRefusing(false));
        } else {
            // As a window that starts when the unit reports itself stopped.
            connect(Link.get(), &THardwareInterface::onGetStatusStruct, this, [&](TStatusStruct* status) {
                if (status->ReportsStopped() && Link->HardwareState == THardwareInterface::HardwareState_Idle)
                    QVERIFY(Link->StartMeasurementHardware(&settings));
            });
            Link->RequestStop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QCOMPARE(endOfEarlierRun, QList<bool>{beganWhilePending});
        // The new run's start reaches the unit after the stop, and nothing ends the run.
        QTRY_VERIFY_WITH_TIMEOUT(unit.Measuring, 20000);
        const QStringList posts = unit.Server.RequestNames().filter("POST");
        QCOMPARE(posts, (QStringList{"POST stop", "POST start"}));
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Blink);
        // The panel button stops it.
        Link->HandleStartButton();
        QVERIFY(Link->StopState().Holds());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop), size_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 2, 20000);
        QVERIFY(!unit.Measuring);
    }

    // A switching asked while a stop is pending is refused at once and never reaches the unit,
    // however late the stop settles; a switching that was never asked has no outcome.
    void tapChangerCommandWhileAStopIsPendingIsRefused()
    {
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.Server.SetReply("POST", "stop", TFakeUnitReply::NoReply());
        unit.ActingStop = 2;
        JumpOverRepeatWaits();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(unit.Stops, 1, 10000);
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        QVERIFY(!Link->SendLTCCommand(&down));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(unit.Server.Count("POST", "ltcswitchdn"), 0);
        QCOMPARE(ended.count(), 0);
    }

    // A pending stop lets reads through between its attempts but no command: a start waits.
    void pendingStopHoldsCommandsBack()
    {
        Unit->SetReply("POST", "stop", TFakeUnitReply::NoReply());
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Measuring)));
        JumpOverRepeatWaits();
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("POST", "stop"), 1, 10000);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        Link->RequestResults();
        // Sent again at the link's own pace, reads going out meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("POST", "stop"), 2, 60000);
        QVERIFY(Unit->Count("GET", "status") + Unit->Count("GET", "results") >= 2);
        QCOMPARE(Unit->Count("POST", "start"), 0);
        QVERIFY(Unit->Count("GET", "results") >= 1);
        QVERIFY(statuses.count() >= 1);
        // The unit reports it stopped: the start goes out next.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Stopped)));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(1, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("POST", "start"), 1, 60000);
        QVERIFY(!Link->StopState().Holds());
    }

    // The panel's button during a run asks a full stop by the link's rule, and says so (a press of
    // 0 s): when none is pending, of one between steps (it becomes full, its limit counted from the
    // press), and of an earlier run's with a newer run begun behind it (asked anew for that run). A
    // full stop of the run already pending is kept as it was: no press is announced and nothing
    // waiting is dropped.
    void panelButtonAsksAFullStop_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no stop pending") << "" << true;
        QTest::newRow("a stop between steps") << "between" << true;
        QTest::newRow("a full stop") << "full" << false;
        QTest::newRow("a full stop with a newer run behind it") << "newer" << true;
    }

    void panelButtonAsksAFullStop()
    {
        QFETCH(QString, pending);
        QFETCH(bool, asked);
        Ticker.stop(); // nothing goes out, and the link's clock moves only by the test
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        const qint64 firstAsked = Clock.Now();
        if (pending == QLatin1String("between"))
            Link->RequestStop(TStopState::Kind_BetweenSteps);
        else if (!pending.isEmpty())
            Link->RequestStop();
        if (pending == QLatin1String("newer")) {
            TMeasurementSettingsStruct settings;
            settings.TestMode = 1;
            QVERIFY(Link->StartMeasurementHardware(&settings));
            QVERIFY(Link->UnitRun().HasNewerRun());
        }
        Clock.Advance(5000);
        const qint64 pressedAt = Clock.Now();
        Link->RequestStatus();
        QSignalSpy pressed(Link.get(), &THardwareInterface::onStartButtonPressed);
        Link->HandleStartButton();
        QCOMPARE(pressed.count(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(pressed.at(0).at(0).toInt(), 0);
        QVERIFY(Link->StopState().IsFull());
        QVERIFY(!Link->UnitRun().HasNewerRun());
        const qint64 askedAt = asked ? pressedAt : firstAsked;
        QVERIFY(!Link->UnitRun().StopOverdue(askedAt + TUnitRun::OverdueAfterMs));
        QVERIFY(Link->UnitRun().StopOverdue(askedAt + TUnitRun::OverdueAfterMs + 1));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Status), size_t(asked ? 0 : 1));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop), size_t(1));
    }

    void startButtonWhileStartedStopsAfterTheReply()
    {
        Unit->SetReply("POST", "stop", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 300));
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->SetLedState(THardwareInterface::Led_Blue, LedState_Blink);
        QSignalSpy pressed(Link.get(), &THardwareInterface::onStartButtonPressed);
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->RequestStatus();
        Link->HandleStartButton();
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 0);
        QCOMPARE(Link->Queue.size(), size_t(1));
        QVERIFY(Unit->WaitForRequests(1));
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Blink);
        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Off);
    }
};

QTEST_GUILESS_MAIN(TestHardwareStops)
#include "tst_hardwarestops.moc"
