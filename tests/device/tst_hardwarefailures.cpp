// The link when a request fails against a loopback unit: errors, time-outs, replies without
// their record, a unit away and back, and commands the unit did not carry out.

#include "devparamstruct.h"
#include "linktestrig.h"
#include "oltcparamstruct.h"

#include <QSignalSpy>
#include <QThread>

namespace {
// An answer that trickles in, a byte every 100 ms, for longer than any wait of these tests: Qt's
// transfer time-out (700 ms of real time) never ends it, and the link's no-reply limit (its own
// clock) passes first however slowly a busy machine ticks the link.
TFakeUnitReply EndlessTrickle()
{
    return TFakeUnitReply::Throttled(QByteArray(1000, 'x'), 1, 100);
}

// Ticks enough for the link to give up a request at its no-reply limit and send the next one.
constexpr int PastTheReplyLimit
    = THardwareInterface::NoReplyLimitMs / TickMs + 3 * THardwareInterface::TicksPerDispatch;
} // namespace

class TestHardwareFailures : public TLinkTestRig
{
    Q_OBJECT

private slots:
    void initTestCase() { StartTicking(); }

    void init() { SetUp(); }

    void cleanup() { TearDown(); }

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
        Unit->QueueReply("GET", "results", EndlessTrickle());
        QSignalSpy results(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        bool failureNoted = false;
        connect(Unit.get(), &TFakeUnitServer::RequestReceived, this, [&](const TFakeUnitRequest& request) {
            if (request.Name == "status")
                failureNoted = Link->NoAnswerSince.has_value();
        });
        Link->RequestResults();
        Link->RequestStatus();
        QVERIFY(WaitForRequestsWithinTicks(2, PastTheReplyLimit));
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

    // ---- a run never counts what the unit did not do ----

    // One switching, one command at the unit: a command that was written counts as carried out,
    // answered or not; one the unit refused did not move the changer; one asked while the unit is
    // away waits for a read to find it back and goes out then.
    void tapChangerCommandReachesTheUnitOnce_data()
    {
        QTest::addColumn<int>("refusedAttempts");
        QTest::addColumn<TFakeUnitReply>("reply");
        QTest::addColumn<int>("expectedConfirmed");
        QTest::addColumn<int>("expectedFailed");
        QTest::addColumn<int>("expectedErrors");
        QTest::addColumn<QStringList>("expectedRequests");
        const TFakeUnitReply ok = TFakeUnitReply::Ok();
        const QStringList switchingFirst{"POST ltcswitchdn", "GET status"};
        QTest::newRow("answered at once") << 0 << ok << 1 << 0 << 0 << switchingFirst;
        // -1: none within the transfer time-out, one if the machine stalls past it.
        QTest::newRow("answered after 300 ms") << 0 << TFakeUnitReply::Late(ok, 300) << 1 << 0 << -1 << switchingFirst;
        QTest::newRow("answered after 1000 ms") << 0 << TFakeUnitReply::Late(ok, 1000) << 1 << 0 << 1 << switchingFirst;
        QTest::newRow("answered after 2500 ms") << 0 << TFakeUnitReply::Late(ok, 2500) << 1 << 0 << 1 << switchingFirst;
        QTest::newRow("written, never answered") << 0 << TFakeUnitReply::NoReply() << 1 << 0 << 1 << switchingFirst;
        QTest::newRow("answer trickles past the reply limit") << 0 << EndlessTrickle() << 1 << 0 << 0 << switchingFirst;
        QTest::newRow("refused: the changer stayed") << 0 << TFakeUnitReply::HttpError(500) << 0 << 1 << 1 << switchingFirst;
        QTest::newRow("unit away twice, then answers")
            << 2 << ok << 1 << 0 << 2 << QStringList{"GET status", "POST ltcswitchdn"};
    }

    void tapChangerCommandReachesTheUnitOnce()
    {
        QFETCH(int, refusedAttempts);
        QFETCH(TFakeUnitReply, reply);
        Unit->SetReply("POST", "ltcswitchdn", reply);
        if (refusedAttempts == 0)
            HearTheUnit();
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
        // The poll queued behind the command goes out once the command is settled (or before it,
        // to find the unit).
        Link->RequestStatus();
        QVERIFY(WaitForRequestsWithinTicks(2, PastTheReplyLimit));
        QTRY_VERIFY(Link->Queue.empty() && Link->CurrentRequest == 0);
        WaitTicks(2 * THardwareInterface::TicksPerDispatch);
        QTEST(Unit->RequestNames(), "expectedRequests");
        QTEST(int(confirmed.count()), "expectedConfirmed");
        QTEST(int(failed.count()), "expectedFailed");
        QFETCH(int, expectedErrors);
        if (expectedErrors >= 0)
            QCOMPARE(int(errors.count()), expectedErrors);
        else
            QVERIFY(errors.count() <= 1);
    }

    // A switching is the operator's only within its switching time-out: while the unit is away it
    // waits, and once the unit is heard again it goes out once; one the link could not hand over
    // by then is given up (and said), and never goes out once the unit is back. One handed to a
    // unit that vanished meanwhile is never sent again: written, it counts as carried out, and
    // otherwise nobody can tell whether the changer moved.
    void tapChangerCommandIsGivenUpAtItsSwitchingTimeOut_data()
    {
        QTest::addColumn<bool>("heard");   // a read was answered just before the unit went away
        QTest::addColumn<QString>("away"); // how the unit is away: "refusing", "unreachable", or ""
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("awayMs"); // on the link's clock, from the command on
        QTest::addColumn<TFakeUnitReply>("reply");
        QTest::addColumn<int>("expectedAtUnit"); // -1: at most one
        QTest::addColumn<int>("expectedConfirmed");
        QTest::addColumn<int>("expectedGivenUp");
        QTest::addColumn<int>("expectedUncertain");
        const TFakeUnitReply ok = TFakeUnitReply::Ok();
        QTest::newRow("refusing connections past the time-out") << false << "refusing" << 1000 << 3000 << ok << 0 << 0 << 1 << 0;
        QTest::newRow("unreachable past the time-out") << false << "unreachable" << 1000 << 3000 << ok << 0 << 0 << 1 << 0;
        QTest::newRow("back within the time-out") << false << "refusing" << 1000 << 400 << ok << 1 << 1 << 0 << 0;
        QTest::newRow("unreachable, back just before the time-out") << false << "unreachable" << 4000 << 2500 << ok << 1 << 1 << 0 << 0;
        QTest::newRow("unreachable, back just after the time-out") << false << "unreachable" << 4000 << 4500 << ok << 0 << 0 << 1 << 0;
        QTest::newRow("heard, then unreachable at the press") << true << "unreachable" << 4000 << 3000 << ok << -1 << 0 << 0 << 1;
        QTest::newRow("heard, then refusing at the press") << true << "refusing" << 4000 << 3000 << ok << 0 << 0 << 0 << 1;
        QTest::newRow("written, never answered") << false << "" << 1000 << 0 << TFakeUnitReply::NoReply() << 1 << 1 << 0 << 0;
    }

    void tapChangerCommandIsGivenUpAtItsSwitchingTimeOut()
    {
        QFETCH(bool, heard);
        QFETCH(QString, away);
        QFETCH(int, timeoutMs);
        QFETCH(int, awayMs);
        QFETCH(TFakeUnitReply, reply);
        QFETCH(int, expectedAtUnit);
        Unit->SetReply("POST", "ltcswitchdn", reply);
        QSignalSpy confirmed(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy givenUp(Link.get(), &THardwareInterface::onLTCCommandGivenUp);
        QSignalSpy uncertain(Link.get(), &THardwareInterface::onLTCCommandUncertain);
        if (heard) {
            Link->RequestStatus();
            QTRY_VERIFY_WITH_TIMEOUT(Link->UnitHeard, 10000);
        }
        if (away == "refusing")
            QVERIFY(Unit->SetRefusing(true));
        else if (away == "unreachable")
            QVERIFY(Unit->SetUnreachable(true));
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        down.SwitchTimeout = timeoutMs;
        const qint64 sent = Clock.Now();
        QVERIFY(Link->SendLTCCommand(&down));
        QVERIFY(Link->IsLTCCommandUnwritten());
        QTRY_VERIFY_WITH_TIMEOUT(Clock.Now() >= sent + awayMs, 60000);
        QVERIFY(Unit->SetUnreachable(false));
        QVERIFY(Unit->SetRefusing(false));
        // Past the time-out, and three dispatch steps more with the unit answering.
        QTRY_VERIFY_WITH_TIMEOUT(Clock.Now() >= sent + down.SwitchTimeout, 60000);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QTRY_VERIFY_WITH_TIMEOUT(Link->CurrentRequest == 0, 10000);
        QVERIFY(!Link->IsLTCCommandUnwritten());
        if (expectedAtUnit >= 0)
            QCOMPARE(Unit->Count("POST", "ltcswitchdn"), expectedAtUnit);
        else
            QVERIFY(Unit->Count("POST", "ltcswitchdn") <= 1);
        QTEST(int(confirmed.count()), "expectedConfirmed");
        QTEST(int(givenUp.count()), "expectedGivenUp");
        QTEST(int(uncertain.count()), "expectedUncertain");
    }

    // A switching handed to the network is written there, in Qt's network thread, whatever the
    // program's main thread is doing: held busy (a busy machine), the main thread hears of the
    // writing only after the link has judged the attempt. Here the unit takes the command while
    // the main thread is held, and the link judges it before the report of its writing arrives:
    // the command is never sent a second time, and the link says it cannot tell whether the unit
    // has it.
    void tapChangerCommandIsHandedOverOnce_data()
    {
        QTest::addColumn<bool>("replyLimitFirst"); // the link's no-reply limit, else Qt's transfer time-out
        QTest::newRow("the link's reply limit passes first") << true;
        QTest::newRow("the transfer time-out passes first") << false;
    }

    void tapChangerCommandIsHandedOverOnce()
    {
        QFETCH(bool, replyLimitFirst);
        Unit->SetReply("POST", "ltcswitchup", TFakeUnitReply::NoReply());
        HearTheUnit();
        QSignalSpy confirmed(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy uncertain(Link.get(), &THardwareInterface::onLTCCommandUncertain);
        QSignalSpy givenUp(Link.get(), &THardwareInterface::onLTCCommandGivenUp);
        QSignalSpy failed(Link.get(), &THardwareInterface::onLTCCommandFailed);
        Ticker.stop();
        // Ticking again on every way out, so that a failed check here holds up no later test.
        const auto restart = qScopeGuard([this] {
            if (!Ticker.isActive())
                Ticker.start();
        });
        TOLTCParamStruct up;
        QVERIFY(Link->SendLTCCommand(&up));
        for (int i = 0; i <= THardwareInterface::TicksPerDispatch && Link->CurrentRequest == 0; ++i) {
            Clock.Advance(TickMs);
            Link->Tick();
        }
        QCOMPARE(Link->CurrentRequest, int(THardwareInterface::Request_LTCSwitchUp));

        // From here on the main thread is held: it only hands the request to Qt's network thread
        // (posted calls; no socket of this thread is served, so the unit takes nothing through the
        // event loop), the unit takes the command there, the link is ticked.
        for (int i = 0; i < 2000 && !Unit->TakeRequestWithoutEventLoop(10); ++i)
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), 1);
        if (replyLimitFirst) {
            Clock.Advance(THardwareInterface::NoReplyLimitMs);
            for (int i = 0; i < THardwareInterface::TicksPerDispatch; ++i) {
                Clock.Advance(TickMs);
                Link->Tick();
            }
        } else {
            // Qt's transfer time-out runs on real time: it is due when the main thread is free.
            QThread::msleep(THardwareInterface::TransferTimeoutMs + 300);
        }
        Ticker.start();

        QTRY_VERIFY_WITH_TIMEOUT(confirmed.count() + uncertain.count() == 1, 10000);
        WaitTicks(5 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), 1);
        QCOMPARE(confirmed.count() + uncertain.count(), 1);
        if (replyLimitFirst)
            QCOMPARE(uncertain.count(), 1);
        QCOMPARE(givenUp.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!Link->IsLTCCommandUnwritten());
    }

    // A stop asked while a switching is on its way drops it: the unit may or may not have it.
    void stopDuringASwitchingLeavesItsPositionInDoubt()
    {
        Unit->SetReply("POST", "ltcswitchup", TFakeUnitReply::NoReply());
        QSignalSpy confirmed(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy uncertain(Link.get(), &THardwareInterface::onLTCCommandUncertain);
        TOLTCParamStruct up;
        QVERIFY(Link->SendLTCCommand(&up));
        QTRY_VERIFY_WITH_TIMEOUT(Unit->Count("POST", "ltcswitchup") == 1, 10000);
        Link->RequestStop();
        QCOMPARE(uncertain.count(), 1);
        QVERIFY(Unit->WaitForRequests(Unit->Requests().size() + 1));
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), 1);
        QCOMPARE(confirmed.count(), 0);
        QCOMPARE(uncertain.count(), 1);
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
            // confirmed, and one that met no connection goes again at the next step, before any
            // read: it reaches the unit once it is back.
            const bool untilWritten = kind.first == H::Request_LTCSwitchUp;
            const bool sentAgain = untilWritten || kind.first == H::Request_Stop;
            QTest::addRow("%s, refused connection", kind.second) << kind.first << "refused" << (sentAgain ? 1 : 0);
            // -1: at most once. An attempt whose connection the system completes after the
            // link gave it up may still arrive; for a stop that is harmless.
            const int unreachableAtUnit = untilWritten ? 1 : (kind.first == H::Request_Stop ? -1 : 0);
            QTest::addRow("%s, time-out before the connection stood", kind.second)
                << kind.first << "unreachable" << unreachableAtUnit;
            QTest::addRow("%s, time-out after writing", kind.second) << kind.first << "timeout" << 1;
            // A stop the unit refused goes once more at the next step; refused again, it waits
            // for a read, which here shows the unit stopped.
            QTest::addRow("%s, HTTP error", kind.second)
                << kind.first << "http" << (kind.first == H::Request_Stop ? 2 : 1);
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
        HearTheUnit();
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
};

QTEST_GUILESS_MAIN(TestHardwareFailures)
#include "tst_hardwarefailures.moc"
