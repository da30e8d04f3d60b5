#include "appconfigstruct.h"
#include "devparamstruct.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "measuringunit.h"
#include "oltcparamstruct.h"
#include "statusstruct.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Every log line of the test program, to prove that no secret reaches the log.
QStringList LogLines;
QtMessageHandler PreviousHandler = nullptr;

void CaptureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogLines << message;
    if (PreviousHandler)
        PreviousHandler(type, context, message);
}

constexpr int TickMs = 10; // a dispatch step every 110 ms of the link's clock
const int StepMs = TickMs * THardwareInterface::TicksPerDispatch;

QJsonObject StatusReply(int status, int errors = 0, int averages = 0)
{
    return QJsonObject{{"STATUS", QJsonObject{{"Status", status}, {"Errors", errors}, {"Avrgs", averages}}}};
}

QJsonObject ResultsReply(quint16 id, int averages, int status = DeviceState_Measuring)
{
    TMeasurementResultsStruct results;
    results.M_ID = id;
    results.Averages = averages;
    results.Avrgs = averages;
    results.Errors = 0x202;
    results.Status = status;
    QJsonObject reply;
    results.SaveToJSON(reply);
    return reply;
}
} // namespace

class TestHardwareLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<TFakeUnitServer> Unit;
    std::unique_ptr<THardwareInterface> Link;
    // The link runs no timer of its own: the test ticks it and moves its clock one tick a time, so
    // its time-outs count ticks whatever the machine's load.
    TManualClock Clock;
    QTimer Ticker;
    int Ticks = 0;
    qint64 Jumped = 0;    // how far the test moved the link's clock on top of its ticks
    QList<qint64> SentAt; // the link's clock when it sent each request the unit received
    // Every request the link sent, reached the unit or not: its clock then, and the kind.
    QList<QPair<qint64, int>> Sends;

    void Create(bool noRetries = true)
    {
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        Link->NoRetries = noRetries;
    }

    // Runs the event loop for this many ticks of the link.
    void WaitTicks(int count)
    {
        const int until = Ticks + count;
        QTRY_VERIFY_WITH_TIMEOUT(Ticks >= until, 60000);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TStatusStruct*>();
        qRegisterMetaType<TMeasurementResultsStruct*>();
        qRegisterMetaType<TDeviceStruct*>();
        qRegisterMetaType<QIODevice*>();
        PreviousHandler = qInstallMessageHandler(CaptureLog);
        connect(&Ticker, &QTimer::timeout, this, [this]() {
            if (!Link)
                return;
            Clock.Advance(TickMs);
            ++Ticks;
            const qint64 sentBefore = Link->SentAt;
            Link->Tick();
            if (Link->SentAt != sentBefore)
                Sends.append({Link->SentAt, Link->CurrentRequest});
        });
        Ticker.start(TickMs);
    }

    void init()
    {
        Unit = std::make_unique<TFakeUnitServer>();
        SentAt.clear();
        Sends.clear();
        Jumped = 0;
        connect(Unit.get(), &TFakeUnitServer::RequestReceived, this,
            [this](const TFakeUnitRequest&) { SentAt << (Link ? Link->SentAt : 0); });
        QVERIFY(Unit->Start());
        Unit->RequireBasicAuth("admin", "8093");
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(0)));
        Unit->SetReply("GET", "device", TFakeUnitReply::Json(QJsonObject{{"DEVICE", QJsonObject{{"SERIAL", 77}}}}));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(1, 1)));
        Unit->SetReply("GET", "graph", TFakeUnitReply::Raw("GRAPHDATA"));
        for (const char* post : {"stop", "start", "devparam", "ltcswitchup", "ltcswitchdn", "command"})
            Unit->SetReply("POST", post, TFakeUnitReply::Ok());
        AppConfig.EmulateHardware = 0;
        AppConfig.Url = Unit->BaseUrl();
        Create();
    }

    void cleanup()
    {
        Link.reset();
        Unit.reset();
    }

    void lowerKindsGoFirstOneRequestPerStep()
    {
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Link->RequestStatus();
        Link->RequestStatus();
        Link->RequestResults();
        Link->RequestGraph();
        Link->RequestDevice();
        Link->RequestStatus();
        QVERIFY(Unit->WaitForRequests(4));
        QTRY_COMPARE(statuses.count(), 1);
        QCOMPARE(Unit->RequestNames(), QStringList({"GET device", "GET graph", "GET results", "GET status"}));
        for (int i = 1; i < SentAt.size(); ++i)
            QVERIFY2(SentAt[i] - SentAt[i - 1] >= StepMs, "one request per step");
        QCOMPARE(Link->DeviceStruct.SERIAL, 77);
        QVERIFY(Link->StatusReceived);
        QVERIFY(Link->Queue.empty());
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Requests().size(), 4);
    }

    void newerBodyReplacesQueuedOne()
    {
        TDevParamStruct first;
        first.LTCI = 1;
        TDevParamStruct second;
        second.LTCI = 2;
        QSignalSpy written(Link.get(), &THardwareInterface::onWriteDevparam);
        Link->WriteDevParam(&first);
        Link->WriteDevParam(&second);
        QTRY_COMPARE(written.count(), 1);
        QCOMPARE(Unit->Count("POST", "devparam"), 1);
        QCOMPARE(Unit->Requests().at(0).Json(), QJsonObject({{"DEVPARAM", QJsonObject{{"LTCI", 2}, {"LTCV", 141}}}}));
    }

    void bodyQueuedWhileTheOldOneIsInFlightIsSentAfterwards()
    {
        Unit->QueueReply("POST", "devparam", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 300));
        TDevParamStruct first;
        first.LTCI = 1;
        TDevParamStruct second;
        second.LTCI = 2;
        QSignalSpy written(Link.get(), &THardwareInterface::onWriteDevparam);
        Link->WriteDevParam(&first);
        QVERIFY(Unit->WaitForRequests(1));
        Link->WriteDevParam(&second);
        QTRY_COMPARE(written.count(), 2);
        QCOMPARE(Unit->Count("POST", "devparam"), 2);
        QCOMPARE(Unit->Requests().at(1).Json().value("DEVPARAM").toObject().value("LTCI").toDouble(), 2.0);
        // A poll asked for while one is in flight is answered by that one.
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Unit->QueueReply("GET", "status", TFakeUnitReply::Late(TFakeUnitReply::Json(StatusReply(0)), 300));
        Link->RequestStatus();
        QVERIFY(Unit->WaitForRequests(3));
        Link->RequestStatus();
        QTRY_COMPARE(statuses.count(), 1);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("GET", "status"), 1);
    }

    void requestHeadersBodiesAndAuthorization()
    {
        LogLines.clear();
        TMeasurementSettingsStruct settings;
        settings.TestMode = 3;
        Link->SetStartErrorMask();
        QSignalSpy started(Link.get(), &THardwareInterface::onStartMeasurementHardware);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QVERIFY(settings.M_ID != 0); // a new identifier is written back
        QCOMPARE(Link->CurrentSettings.M_ID, settings.M_ID);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Blink);
        Link->RequestStatus();
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(Link->ErrorMask, -1); // every fault passes from the start reply on
        QVERIFY(Unit->WaitForRequests(2));
        QTRY_VERIFY(Link->Queue.empty() && Link->CurrentRequest == 0);

        const TFakeUnitRequest start = Unit->Requests().at(0);
        QCOMPARE(start.Method, QByteArray("POST"));
        QCOMPARE(start.Path, QByteArray("/api/v1/start"));
        QCOMPARE(start.Header("Accept"), QByteArray("application/json"));
        QCOMPARE(start.Header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(start.HeaderCount("Content-Length"), 1);
        QCOMPARE(start.Header("Content-Length").toInt(), start.Body.size());
        QCOMPARE(start.Header("Authorization"), QByteArray("Basic YWRtaW46ODA5Mw=="));
        // The unit's parser knows only its own keys: the fields kept in the test's files stay out.
        QJsonObject expected;
        Link->CurrentSettings.SaveToJSON(expected);
        QJsonObject meas = expected.value("SETTINGS").toObject().value("MEAS").toObject();
        QVERIFY(meas.contains("Cooling_Interval") && meas.contains("Cooling_TotalTime"));
        meas.remove("Cooling_Interval");
        meas.remove("Cooling_TotalTime");
        QJsonObject settingsJson = expected.value("SETTINGS").toObject();
        settingsJson.insert("MEAS", meas);
        expected.insert("SETTINGS", settingsJson);
        QCOMPARE(start.Body, QJsonDocument(expected).toJson(QJsonDocument::Indented));
        QCOMPARE(start.Json().value("SETTINGS").toObject().value("MEAS").toObject().value("M_ID").toInt(),
            int(settings.M_ID));

        const TFakeUnitRequest status = Unit->Requests().at(1);
        QCOMPARE(status.Method, QByteArray("GET"));
        QCOMPARE(status.Header("Accept"), QByteArray("application/*"));
        QCOMPARE(status.Body, QByteArray());

        // Other credentials: the unit refuses, and neither credentials nor header reach the log.
        Link->SetHttpPassword(QStringLiteral("1234"));
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Link->RequestStatus();
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(statuses.count(), 0);
        QCOMPARE(Unit->Requests().last().Header("Authorization"), QByteArray("Basic YWRtaW46MTIzNA=="));
        for (const QString& line : LogLines) {
            QVERIFY2(!line.contains("YWRtaW4"), qPrintable(line));
            QVERIFY2(!line.contains("Authorization", Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains("admin:"), qPrintable(line));
        }
    }

    void commandBodies()
    {
        TOLTCParamStruct up;
        up.NMS = 100;
        up.FMS = 200;
        TOLTCParamStruct down = up;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        QSignalSpy ltc(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy text(Link.get(), &THardwareInterface::onSendTextCommand);
        Link->SendLTCCommand(&down);
        Link->SendLTCCommand(&up);
        Link->SendTextCommand(QStringLiteral("CALIBRATE \"x\""));
        QTRY_COMPARE(text.count(), 1);
        QCOMPARE(ltc.count(), 2);
        QCOMPARE(Unit->RequestNames(), QStringList({"POST ltcswitchup", "POST ltcswitchdn", "POST command"}));
        QCOMPARE(Unit->Requests().at(0).Json(),
            QJsonObject({{"SETTINGS", QJsonObject{{"CONTROL", QJsonObject{{"NMS", 100}, {"FMS", 200}}}}}}));
        QCOMPARE(Unit->Requests().at(2).Json(),
            QJsonObject({{"SETTINGS", QJsonObject{{"CONTROL", QJsonObject{{"Command", "CALIBRATE \"x\""}}}}}}));
    }

    // A write without a record goes out as a POST with an empty body, which is no fault to log.
    void postWithoutBodyIsNoFault()
    {
        LogLines.clear();
        Link->WriteSettings(nullptr);
        QVERIFY(Unit->WaitForRequests(1));
        QCOMPARE(Unit->RequestNames(), QStringList({"POST SETTINGS.json"}));
        QCOMPARE(Unit->Requests().at(0).Body, QByteArray());
        for (const QString& line : LogLines)
            QVERIFY2(!line.contains("request_data"), qPrintable(line));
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

    void lowerKindTakesOverFromStatusInFlight()
    {
        // The first status answer comes late; the results queued meanwhile go out at the next step.
        Unit->QueueReply("GET", "status", TFakeUnitReply::Late(TFakeUnitReply::Json(StatusReply(4)), 500));
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        QSignalSpy results(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct);
        Link->RequestStatus();
        QVERIFY(Unit->WaitForRequests(1));
        Link->RequestResults();
        QTRY_COMPARE(statuses.count(), 1);
        QCOMPARE(results.count(), 1);
        QCOMPARE(Unit->RequestNames(), QStringList({"GET status", "GET results", "GET status"}));
        QCOMPARE(SentAt.at(1) - SentAt.at(0), qint64(StepMs)); // at the next step
        QTest::qWait(700);
        QCOMPARE(statuses.count(), 1); // the abandoned answer never counts
    }

    void unansweredRequestIsGivenUpAfterTwoSeconds_data()
    {
        QTest::addColumn<bool>("noRetries");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("no retries: next kind in the same step") << true << QStringList({"GET results", "GET status"});
        QTest::newRow("retries: sent again") << false << QStringList({"GET results", "GET results"});
    }

    void unansweredRequestIsGivenUpAfterTwoSeconds()
    {
        QFETCH(bool, noRetries);
        QFETCH(QStringList, requests);
        Link->NoRetries = noRetries;
        // Data trickles in, so the transfer never times out, but the answer never completes.
        Unit->QueueReply("GET", "results", TFakeUnitReply::Throttled(QByteArray(40, 'x'), 1, 250));
        QSignalSpy results(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        bool failureNoted = false;
        connect(Unit.get(), &TFakeUnitServer::RequestReceived, this, [&](const TFakeUnitRequest& request) {
            if (request.Name == "status")
                failureNoted = Link->NoAnswerSince.has_value();
        });
        Link->RequestResults();
        Link->RequestStatus();
        QVERIFY(Unit->WaitForRequests(2, 5000));
        QCOMPARE(Unit->RequestNames().mid(0, 2), requests);
        const qint64 waited = SentAt.at(1) - SentAt.at(0);
        // Given up at the first step after the limit, not before.
        QVERIFY2(waited >= THardwareInterface::NoReplyLimitMs && waited <= THardwareInterface::NoReplyLimitMs + StepMs,
            qPrintable(QString::number(waited)));
        if (noRetries) {
            QCOMPARE(results.count(), 0);
            QVERIFY(failureNoted);
            QCOMPARE(errors.count(), 0);
        }
    }

    void slowDownloadIsNotGivenUpWhileDataComes()
    {
        const QByteArray graph(3000, 'g');
        Unit->SetReply("GET", "graph", TFakeUnitReply::Throttled(graph, 150, 150, true));
        QByteArray received;
        connect(Link.get(), &THardwareInterface::onGetGraphResult, this,
            [&received](QIODevice* device) { received = device->readAll(); });
        QSignalSpy progress(Link.get(), &THardwareInterface::downloadProgress);
        Link->RequestGraph();
        Link->RequestStatus();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), graph.size(), 10000);
        QCOMPARE(received, graph);
        QVERIFY(progress.count() >= 5);
        QCOMPARE(Unit->Count("GET", "graph"), 1);
        QTRY_COMPARE(Unit->Count("GET", "status"), 1);
    }

    // A reply longer than any the unit sends is aborted as it comes, not kept growing in memory.
    void replyAboveTheBoundIsCutOff_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("chunked, no length given") << true;
        QTest::newRow("declared length above the bound") << false;
    }

    void replyAboveTheBoundIsCutOff()
    {
        QFETCH(bool, chunked);
        Link->ReplySizeLimit = 16 * 1024;
        Unit->SetReply("GET", "graph", TFakeUnitReply::Throttled(QByteArray(1024 * 1024, 'g'), 4096, 5, chunked));
        bool delivered = false;
        connect(
            Link.get(), &THardwareInterface::onGetGraphResult, this, [&delivered](QIODevice*) { delivered = true; });
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        Link->RequestGraph();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
        QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
        QVERIFY(!delivered);
        QVERIFY(Link->Queue.empty());
        // The link goes on with the next request.
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Link->RequestStatus();
        QTRY_COMPARE(statuses.count(), 1);
        QVERIFY(THardwareInterface::MaxReplySize >= qint64(32) * 1024 * 1024);
    }

    // Serves the stop tests from a unit that measures until a stop it acts on, in place of the
    // standing unit; arrivals gets the link's clock at each request the unit receives, less the
    // time the test jumped over (below).
    void UseMeasuringUnit(TMeasuringUnit& unit, QList<qint64>* arrivals = nullptr)
    {
        unit.Measuring = true;
        QVERIFY(unit.Server.Start());
        AppConfig.Url = unit.Server.BaseUrl();
        if (arrivals) {
            connect(&unit.Server, &TFakeUnitServer::RequestReceived, this,
                [this, arrivals](const TFakeUnitRequest&) { *arrivals << Link->SentAt - Jumped; });
        }
    }

    // Where the link only waits out the repeat time of a stop the unit may have, the clock jumps
    // to its end at once.
    void JumpOverRepeatWaits()
    {
        connect(Link.get(), &THardwareInterface::onGetStatusStruct, this, [this] {
            const TUnitRun& run = Link->UnitRun();
            const bool waiting = run.LastAttempt() == TUnitRun::Attempt_MayHaveReached
                || run.LastAttempt() == TUnitRun::Attempt_Answered;
            if (run.StopPending() && waiting && !run.StopDue(Clock.Now())) {
                Clock.Advance(TUnitRun::RepeatAfterMs);
                Jumped += TUnitRun::RepeatAfterMs;
            }
        });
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
        QVERIFY(!Link->IsStopPending());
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
        // The acting stop went out at the step after the failed attempt (a read going between).
        QVERIFY2(arrivals.last() - failedAt <= 2 * StepMs, qPrintable(QString::number(arrivals.last() - failedAt)));
        QCOMPARE(unit.Stops, failure == "http" ? 2 : 1);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(unit.Stops, failure == "http" ? 2 : 1);
    }

    // One request per dispatch step around a stop too: after its answer, or after a failed attempt,
    // the read between two attempts takes a step of its own, and a stop the unit certainly did not
    // carry out goes again at the step after that read.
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
        QVERIFY2(Sends.size() >= 4, qPrintable(sends));
        QCOMPARE(Sends[0].second, int(THardwareInterface::Request_Stop));
        QCOMPARE(Sends[1].second, int(THardwareInterface::Request_Status));
        QCOMPARE(Sends[2].second, int(THardwareInterface::Request_Stop));
        if (failure != "answered")
            QVERIFY2(Sends[2].first - Sends[0].first == 2 * StepMs, qPrintable(sends));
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
        QVERIFY(Link->IsStopPending());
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
        QVERIFY(Link->IsStopPending());
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        // A record that says the unit stopped settles it.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Stopped)));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(1, 0, DeviceState_Stopped)));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    }

    // A record without a numeric Status tells nothing of the unit's state: the lamps stay as the
    // last state and faults set them, and the record is handed on with the state reported last.
    void recordWithoutAStatusKeepsTheLampsAndTheReportedState_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        const QJsonObject results{{"M_ID", 1}};
        const QJsonObject status{{"Avrgs", 3}};
        QTest::newRow("status without Status") << "status" << QJsonObject{{"STATUS", status}};
        QTest::newRow("results with a STATUS without Status")
            << "results" << QJsonObject{{"RESULTS", results}, {"STATUS", status}};
        QTest::newRow("results without STATUS") << "results" << QJsonObject{{"RESULTS", results}};
    }

    void recordWithoutAStatusKeepsTheLampsAndTheReportedState()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Measuring, DeviceError_Scheme)));
        QList<int> handedOn; // the Status of every record handed on
        connect(Link.get(), &THardwareInterface::onGetStatusStruct, this,
            [&](TStatusStruct* status) { handedOn << status->Status; });
        connect(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this,
            [&](TMeasurementResultsStruct* results) { handedOn << results->Status; });
        Link->RequestStatus();
        QTRY_COMPARE(handedOn.size(), 1);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Red], LedState_On);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green], LedState_Blink);

        Unit->SetReply("GET", kind, TFakeUnitReply::Json(record));
        Link->Enqueue(
            kind == "status" ? THardwareInterface::Request_Status : THardwareInterface::Request_Results, nullptr);
        QTRY_COMPARE(handedOn.size(), 2);
        QCOMPARE(handedOn.at(1), int(DeviceState_Measuring));
        QCOMPARE(Link->LastReportedStatus(), int(DeviceState_Measuring));
        QCOMPARE(Link->LedState[THardwareInterface::Led_Red], LedState_On);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green], LedState_Blink);

        // The unit's next word counts again.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Stopped)));
        Link->RequestStatus();
        QTRY_COMPARE(handedOn.size(), 3);
        QCOMPARE(handedOn.at(2), int(DeviceState_Stopped));
        QCOMPARE(Link->LedState[THardwareInterface::Led_Red], LedState_Off);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green], LedState_On);
    }

    // A connection attempt begun while the unit was away ends with the request the link gave up:
    // none is left for the system to retry, so the first request after the unit's return connects
    // anew instead of waiting behind one.
    void connectionAttemptEndsWithItsRequest()
    {
        QVERIFY(Unit->SetUnreachable(true));
        QCOMPARE(Unit->PendingConnectionAttempts(), 0);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        // A few seconds away: the system retries an attempt left behind ever more seldom.
        for (int failed = 1; failed <= 4; ++failed) {
            Link->RequestStatus();
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), failed, 10000);
            QCOMPARE(errors.last().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
            QTRY_COMPARE_WITH_TIMEOUT(Unit->PendingConnectionAttempts(), 0, 5000);
        }
        // A stop asked while a read is on its way to the absent unit drops its attempt too. (The
        // dispatch pauses meanwhile, so that the stop goes out only once the unit is back.)
        Link->RequestStatus();
        QTRY_COMPARE_WITH_TIMEOUT(Unit->PendingConnectionAttempts(), 1, 10000);
        Link->DispatchDivider = 1000000;
        Link->RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(Unit->PendingConnectionAttempts(), 0, 5000);

        QVERIFY(Unit->SetUnreachable(false));
        const int failedBefore = int(errors.count());
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->DispatchDivider = 0;
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, 10000);
        QCOMPARE(int(errors.count()), failedBefore);
        QCOMPARE(Unit->RequestNames(), (QStringList{"POST stop", "GET status"}));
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
        QVERIFY(Link->IsStopPending());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop), size_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 2, 20000);
        QVERIFY(!unit.Measuring);
    }

    // A switching asked while a stop is pending is refused at once and never reaches the unit,
    // however late the stop settles.
    void tapChangerCommandWhileAStopIsPendingIsRefused()
    {
        TMeasuringUnit unit(&Clock);
        UseMeasuringUnit(unit);
        unit.Server.SetReply("POST", "stop", TFakeUnitReply::NoReply());
        unit.ActingStop = 2;
        JumpOverRepeatWaits();
        QSignalSpy failed(Link.get(), &THardwareInterface::onLTCCommandFailed);
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(unit.Stops, 1, 10000);
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        QVERIFY(!Link->SendLTCCommand(&down));
        QCOMPARE(failed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 60000);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(unit.Server.Count("POST", "ltcswitchdn"), 0);
        QCOMPARE(failed.count(), 1);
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
        QVERIFY(!Link->IsStopPending());
    }

    void replyThatIsNoJsonObjectIsAnError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("garbage") << QByteArray("<html>{not json");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("string") << QByteArray("\"STATUS\"");
    }

    void replyThatIsNoJsonObjectIsAnError()
    {
        QFETCH(QByteArray, body);
        Unit->SetReply("GET", "status", TFakeUnitReply::Raw(body, "application/json"));
        Unit->SetReply("GET", "device", TFakeUnitReply::Raw(body, "application/json"));
        Link->DeviceStruct.SERIAL = 5;
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        QSignalSpy devices(Link.get(), &THardwareInterface::onGetDeviceStruct);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        Link->RequestStatus();
        Link->RequestDevice();
        QTRY_COMPARE(errors.count(), 2);
        QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ProtocolFailure);
        QCOMPARE(statuses.count(), 0);
        QCOMPARE(devices.count(), 0);
        QVERIFY(!Link->StatusReceived);
        QCOMPARE(Link->DeviceStruct.SERIAL, 5);
        QVERIFY(Link->NoAnswerSince.has_value());
        QVERIFY(Link->Queue.empty());
    }

    void httpErrorDropsTheRequest()
    {
        Unit->QueueReply("GET", "status", TFakeUnitReply::HttpError(500));
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Link->RequestStatus();
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::InternalServerError);
        QVERIFY(Link->Queue.empty());
        QVERIFY(Link->NoAnswerSince.has_value());
        QVERIFY(!Link->IsAnswerTimeout());
        Link->RequestStatus();
        QTRY_COMPARE(statuses.count(), 1);
        QVERIFY(!Link->NoAnswerSince.has_value());
        QCOMPARE(Unit->Count("GET", "status"), 2);

        Link->RequestStatus();
        Unit->QueueReply("GET", "status", TFakeUnitReply::HttpError(500));
        QTRY_COMPARE(errors.count(), 2);
        QVERIFY(Link->NoAnswerSince.has_value());
        Clock.Advance(*Link->NoAnswerSince + THardwareInterface::AnswerTimeoutMs - Clock.Now());
        QVERIFY(!Link->IsAnswerTimeout());
        Clock.Advance(1);
        QVERIFY(Link->IsAnswerTimeout());
        Link->ResetAnswerTimeout();
        QVERIFY(!Link->IsAnswerTimeout());
    }

    void unreachableUnitIsAnError()
    {
        AppConfig.Url = QStringLiteral("http://127.0.0.1:1/api/v1/");
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        Link->RequestStatus();
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(Link->Queue.empty());
        QVERIFY(Link->NoAnswerSince.has_value());
    }

    void faultMask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("averages");
        QTest::newRow("idle mask") << ErrorMask_Idle << 0x200 << 0;
        QTest::newRow("start mask") << ErrorMask_Start << 0x200 << 0;
        QTest::newRow("all faults") << -1 << 0x20e << 5;
        QTest::newRow("no mask") << 0 << 0x20e << 5;
    }

    void faultMask()
    {
        QFETCH(int, mask);
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(2, 0x20e, 5)));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(9, 5)));
        Link->ErrorMask = mask;
        QList<QPair<int, int>> seen;
        connect(Link.get(), &THardwareInterface::onGetStatusStruct, this, [&seen](TStatusStruct* s) {
            seen.append({s->Errors, s->Avrgs});
        });
        int resultsAverages = -1;
        connect(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this,
            [&resultsAverages](TMeasurementResultsStruct* r) { resultsAverages = r->Averages; });
        Link->RequestStatus();
        Link->RequestResults();
        QTRY_COMPARE(seen.size(), 1);
        QTEST(seen.at(0).first, "errors");
        QTEST(seen.at(0).second, "averages");
        QTEST(resultsAverages, "averages");
        // Red and green follow the (masked) status.
        const bool sourceFault = seen.at(0).first & ErrorMask_Sources;
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green],
            sourceFault || seen.at(0).first ? LedState_Blink : LedState_On);
    }

    void startWithoutTestTypeSendsNothing()
    {
        TMeasurementSettingsStruct settings;
        QVERIFY(!Link->StartMeasurementHardware(&settings));
        QVERIFY(!Link->StartMeasurementHardware(nullptr));
        QVERIFY(Link->Queue.empty());
        // With no mask the start reply leaves the mask alone.
        settings.TestMode = 1;
        QSignalSpy started(Link.get(), &THardwareInterface::onStartMeasurementHardware);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(Link->ErrorMask, 0);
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

    // ---- a run never counts what the unit did not do ----

    // One switching, one command at the unit: a command that was written counts as carried out,
    // answered or not; one the unit refused did not move the changer; one that reached no unit
    // goes out when the unit is back.
    void tapChangerCommandReachesTheUnitOnce_data()
    {
        QTest::addColumn<int>("refusedAttempts");
        QTest::addColumn<TFakeUnitReply>("reply");
        QTest::addColumn<int>("expectedConfirmed");
        QTest::addColumn<int>("expectedFailed");
        QTest::addColumn<int>("expectedErrors");
        const TFakeUnitReply ok = TFakeUnitReply::Ok();
        QTest::newRow("answered at once") << 0 << ok << 1 << 0 << 0;
        // -1: none within the transfer time-out, one if the machine stalls past it.
        QTest::newRow("answered after 300 ms") << 0 << TFakeUnitReply::Late(ok, 300) << 1 << 0 << -1;
        QTest::newRow("answered after 1000 ms") << 0 << TFakeUnitReply::Late(ok, 1000) << 1 << 0 << 1;
        QTest::newRow("answered after 2500 ms") << 0 << TFakeUnitReply::Late(ok, 2500) << 1 << 0 << 1;
        QTest::newRow("written, never answered") << 0 << TFakeUnitReply::NoReply() << 1 << 0 << 1;
        QTest::newRow("answer trickles past the reply limit")
            << 0 << TFakeUnitReply::Throttled(QByteArray(40, 'x'), 1, 250) << 1 << 0 << 0;
        QTest::newRow("refused: the changer stayed") << 0 << TFakeUnitReply::HttpError(500) << 0 << 1 << 1;
        QTest::newRow("unit away twice, then answers") << 2 << ok << 1 << 0 << 2;
    }

    void tapChangerCommandReachesTheUnitOnce()
    {
        QFETCH(int, refusedAttempts);
        QFETCH(TFakeUnitReply, reply);
        Unit->SetReply("POST", "ltcswitchdn", reply);
        QSignalSpy confirmed(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy failed(Link.get(), &THardwareInterface::onLTCCommandFailed);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        if (refusedAttempts > 0) {
            QVERIFY(Unit->SetRefusing(true));
            connect(Link.get(), &THardwareInterface::onError, this, [&]() {
                if (errors.count() == refusedAttempts)
                    QVERIFY(Unit->SetRefusing(false));
            });
        }
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        Link->SendLTCCommand(&down);
        // The poll queued behind the command goes out once the command is settled.
        Link->RequestStatus();
        QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("GET", "status"), 1, 10000);
        QTRY_VERIFY(Link->Queue.empty() && Link->CurrentRequest == 0);
        WaitTicks(2 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->RequestNames(), QStringList({"POST ltcswitchdn", "GET status"}));
        QTEST(int(confirmed.count()), "expectedConfirmed");
        QTEST(int(failed.count()), "expectedFailed");
        QFETCH(int, expectedErrors);
        if (expectedErrors >= 0)
            QCOMPARE(int(errors.count()), expectedErrors);
        else
            QVERIFY(errors.count() <= 1);
    }

    // What the link does with each kind of request that fails in one of three ways: how often it
    // reaches the unit and whether the kind is left queued.
    void failedRequestByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("expectedAtUnit");
        using H = THardwareInterface;
        const QList<QPair<int, const char*>> kinds
            = {{H::Request_Status, "status"}, {H::Request_Results, "results"}, {H::Request_Data, "data"},
                {H::Request_Graph, "graph"}, {H::Request_Start, "start"}, {H::Request_Stop, "stop"},
                {H::Request_LTCSwitchUp, "tap changer"}, {H::Request_WriteDevParam, "device parameters, write"},
                {H::Request_ReadDevParam, "device parameters, read"}, {H::Request_Device, "device"}};
        for (const auto& kind : kinds) {
            // A switching is sent again only when it never left the link. A stop is kept until
            // confirmed: the unit here is idle, so the status read after the failed stop settles
            // it, and a stop that never reached the unit is not needed any more.
            const bool untilWritten = kind.first == H::Request_LTCSwitchUp;
            QTest::addRow("%s, refused connection", kind.second) << kind.first << "refused" << (untilWritten ? 1 : 0);
            // -1: at most once. An attempt whose connection the system completes after the
            // link gave it up may still arrive; for a stop that is harmless.
            const int unreachableAtUnit = untilWritten ? 1 : (kind.first == H::Request_Stop ? -1 : 0);
            QTest::addRow("%s, time-out before the connection stood", kind.second)
                << kind.first << "unreachable" << unreachableAtUnit;
            QTest::addRow("%s, time-out after writing", kind.second) << kind.first << "timeout" << 1;
            QTest::addRow("%s, HTTP error", kind.second) << kind.first << "http" << 1;
        }
    }

    void failedRequestByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, failure);
        QFETCH(int, expectedAtUnit);
        const QByteArray method = THardwareInterface::IsPostRequest(kind) ? "POST" : "GET";
        const QString name = THardwareInterface::RequestPath(kind);
        if (failure == "timeout")
            Unit->SetReply(method, name, TFakeUnitReply::NoReply());
        else if (failure == "http")
            Unit->SetReply(method, name, TFakeUnitReply::HttpError(503));
        else if (failure == "unreachable")
            QVERIFY(Unit->SetUnreachable(true));
        else
            QVERIFY(Unit->SetRefusing(true));
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        // The unit is back as soon as the first attempt has failed.
        connect(Link.get(), &THardwareInterface::onError, this, [&] {
            QVERIFY(Unit->SetUnreachable(false));
            QVERIFY(Unit->SetRefusing(false));
        });
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        TDevParamStruct params;
        TOLTCParamStruct up;
        switch (kind) {
        case THardwareInterface::Request_Stop:
            Link->RequestStop();
            break;
        case THardwareInterface::Request_Start:
            QVERIFY(Link->StartMeasurementHardware(&settings));
            break;
        case THardwareInterface::Request_LTCSwitchUp:
            Link->SendLTCCommand(&up);
            break;
        case THardwareInterface::Request_WriteDevParam:
            Link->WriteDevParam(&params);
            break;
        default:
            Link->Enqueue(kind, nullptr);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 10000);
        if (failure == "unreachable")
            QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
        // Three dispatch steps with the unit answering: what is still queued goes out meanwhile.
        // (Connections the system was still making when the unit came back may fail a few more
        // attempts of a stop.)
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QTRY_VERIFY_WITH_TIMEOUT(Link->CurrentRequest == 0 && Link->Queue.empty(), 10000);
        if (expectedAtUnit >= 0)
            QCOMPARE(Unit->Count(method, name), expectedAtUnit);
        else
            QVERIFY(Unit->Count(method, name) <= 1);
    }

    void startNeverOvertakesATapChangerCommand()
    {
        // Queued together: the switching goes first although a start is the lower kind.
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        Link->SendLTCCommand(&down);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QVERIFY(Unit->WaitForRequests(2));
        QCOMPARE(Unit->RequestNames(), QStringList({"POST ltcswitchdn", "POST start"}));

        // In flight: the start waits for its answer instead of abandoning it.
        Unit->ClearRequests();
        Unit->QueueReply("POST", "ltcswitchup", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 300));
        QSignalSpy confirmed(Link.get(), &THardwareInterface::onSendLTCCommand);
        TOLTCParamStruct up;
        Link->SendLTCCommand(&up);
        QVERIFY(Unit->WaitForRequests(1));
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QVERIFY(Unit->WaitForRequests(2));
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(Unit->RequestNames(), QStringList({"POST ltcswitchup", "POST start"}));
    }

    void resultsOfTheStartedMeasurementCountWhenTheStartAnswerIsLost()
    {
        // The unit starts, but its answer comes after the link has given the start up.
        Unit->SetReply("POST", "start", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 1500));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(4711, 3)));
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        settings.M_ID = 4711;
        Link->SetStartErrorMask();
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QSignalSpy started(Link.get(), &THardwareInterface::onStartMeasurementHardware);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QCOMPARE(started.count(), 0);
        TMeasurementResultsStruct received;
        connect(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this,
            [&received](TMeasurementResultsStruct* r) { received = *r; });
        Link->RequestResults();
        QTRY_COMPARE(received.M_ID, quint16(4711));
        QCOMPARE(received.Averages, 3);
        QCOMPARE(received.Errors, 0x202);
        QCOMPARE(Link->ErrorMask, -1);

        // Results of another measurement do not lift the start mask.
        Link->SetStartErrorMask();
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(99, 3)));
        received = TMeasurementResultsStruct();
        Link->RequestResults();
        QTRY_COMPARE(received.M_ID, quint16(99));
        QCOMPARE(received.Averages, 0);
        QCOMPARE(Link->ErrorMask, ErrorMask_Start);
    }

    void replyWithoutItsRecordIsAFailedRequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("busy status") << "status" << QByteArray(R"({"error":"busy"})");
        QTest::newRow("status not an object") << "status" << QByteArray(R"({"STATUS":3})");
        QTest::newRow("results without RESULTS") << "results" << QByteArray(R"({"STATUS":{"Status":0}})");
        QTest::newRow("device") << "device" << QByteArray(R"({"error":"busy"})");
    }

    void replyWithoutItsRecordIsAFailedRequest()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, body);
        Unit->SetReply("GET", name, TFakeUnitReply::Raw(body, "application/json"));
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        QSignalSpy results(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct);
        QSignalSpy devices(Link.get(), &THardwareInterface::onGetDeviceStruct);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        if (name == "status")
            Link->RequestStatus();
        else if (name == "results")
            Link->RequestResults();
        else
            Link->RequestDevice();
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ProtocolFailure);
        QCOMPARE(statuses.count() + results.count() + devices.count(), 0);
        QVERIFY(Link->NoAnswerSince.has_value());
    }

    void faultBeforeTheStartRefusesIt()
    {
        // Source 1 has failed; the start mask hides it from the status the run sees.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(0, DeviceError_Source1)));
        Link->SetStartErrorMask();
        QList<int> seenErrors;
        connect(Link.get(), &THardwareInterface::onGetStatusStruct, this,
            [&seenErrors](TStatusStruct* status) { seenErrors << status->Errors; });
        QSignalSpy refused(Link.get(), &THardwareInterface::onStartRefused);
        Link->RequestStatus();
        QTRY_COMPARE(seenErrors, QList<int>{0});
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        QVERIFY(!Link->StartMeasurementHardware(&settings));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toInt(), int(DeviceError_Source1));
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
        QVERIFY(Link->Queue.empty());

        // Once the fault is gone the start goes out.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(0)));
        Link->RequestStatus();
        QTRY_COMPARE(seenErrors.size(), 2);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QTRY_COMPARE(Unit->Count("POST", "start"), 1);
    }
};

QTEST_GUILESS_MAIN(TestHardwareLink)
#include "tst_hardwarelink.moc"
