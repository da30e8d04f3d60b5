// The link when a request fails against a loopback unit: errors, time-outs, replies without
// their record, a unit away and back, and commands the unit did not carry out.

#include "devparamstruct.h"
#include "linktestrig.h"
#include "oltcparamstruct.h"

#include <QSignalSpy>

#include <algorithm>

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

    // Stops the link's tick until the returned guard goes: ticking again on every way out, so that
    // a failed check holds up no later test.
    auto StopTicking()
    {
        Ticker.stop();
        return qScopeGuard([this] {
            if (!Ticker.isActive())
                Ticker.start();
        });
    }

    // Asks the link for a request of this kind as the program does; false when the link refused
    // it. devParam: the record a device-parameter write carries (null: none, an empty POST).
    bool Ask(int kind, const TDevParamStruct* devParam = nullptr)
    {
        using H = THardwareInterface;
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        switch (kind) {
        case H::Request_LTCSwitchDown:
            return Link->SendLTCCommand(&down);
        case H::Request_Start:
            return Link->StartMeasurementHardware(&settings);
        case H::Request_WriteDevParam:
            return Link->WriteDevParam(devParam);
        case H::Request_WriteSettings:
            return Link->WriteSettings(&settings);
        case H::Request_Command:
            return Link->SendTextCommand("zero");
        case H::Request_Stop:
            return Link->RequestStop();
        default:
            return Link->Enqueue(kind, nullptr);
        }
    }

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
        QTRY_COMPARE_WITH_TIMEOUT(Unit->PendingConnectionAttempts(), 1, 60000);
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

    // ---- a switching: sent once, counted only on the unit's answer ----

    // No request reaches the unit twice through the network layer: a unit that reads a request
    // whole and closes the connection before answering gets it once, and the link hears of a
    // failure. (Qt would send a rewindable body again on such a connection.)
    void noRequestIsSentTwiceByTheNetworkLayer_data()
    {
        QTest::addColumn<int>("kind");
        using H = THardwareInterface;
        for (int kind : {H::Request_LTCSwitchDown, H::Request_Start, H::Request_WriteDevParam, H::Request_WriteSettings,
                 H::Request_Command, H::Request_Stop})
            QTest::newRow(qPrintable(H::RequestPath(kind))) << kind;
    }

    void noRequestIsSentTwiceByTheNetworkLayer()
    {
        QFETCH(int, kind);
        const QString name = THardwareInterface::RequestPath(kind);
        Unit->SetReply("POST", name, TFakeUnitReply::CutOff());
        HearTheUnit();
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QVERIFY(Ask(kind));
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 10000);
        // Within the stop's repeat time, so that only a resend of the network layer could add one.
        WaitTicks(5 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", name), 1);
    }

    // The same against a unit that keeps its connections alive and closes the kept one just as the
    // request arrives on it: Qt takes such a close for an idle connection the server dropped and
    // would send the request again on a new one. The writes go on the connection the reads kept; a
    // switching and a stop go on a connection of their own. Each arrives once, and a switching is
    // in doubt (it was written).
    void noRequestIsSentTwiceOnAKeptConnection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("onTheKeptConnection");
        using H = THardwareInterface;
        for (int kind : {H::Request_LTCSwitchDown, H::Request_Start, H::Request_WriteDevParam, H::Request_WriteSettings,
                 H::Request_Command, H::Request_Stop}) {
            const bool ownConnection = kind == H::Request_LTCSwitchDown || kind == H::Request_Stop;
            QTest::newRow(qPrintable(H::RequestPath(kind))) << kind << !ownConnection;
        }
    }

    void noRequestIsSentTwiceOnAKeptConnection()
    {
        QFETCH(int, kind);
        QFETCH(bool, onTheKeptConnection);
        const QString name = THardwareInterface::RequestPath(kind);
        Unit->SetKeepAlive(true);
        Unit->SetReply("POST", name, TFakeUnitReply::CutOff());
        TDevParamStruct devParam;
        HearTheUnit();
        // The read came on the unit's first connection, which both sides keep.
        QCOMPARE(Unit->OpenConnections(), 1);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QVERIFY(Ask(kind, &devParam));
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 10000);
        WaitTicks(5 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", name), 1);
        const auto requests = Unit->Requests();
        const auto request = std::find_if(requests.begin(), requests.end(),
            [&](const TFakeUnitRequest& r) { return r.Method == "POST" && r.Name == name; });
        QCOMPARE(request->Connection == 1, onTheKeptConnection);
        if (kind == THardwareInterface::Request_LTCSwitchDown) {
            QCOMPARE(ended.count(), 1);
            QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), int(TLTCSwitching::State_InDoubt));
        }
    }

    // What the switching's own connection is for: to a unit gone behind the connection the reads
    // kept, the command written there would go into nothing and be in doubt, where a connection
    // that cannot be made holds it, unwritten, until the unit is back; it then arrives once and
    // is taken.
    void switchingToAUnitGoneBehindAKeptConnectionIsHeld()
    {
        Unit->SetKeepAlive(true);
        HearTheUnit();
        QCOMPARE(Unit->OpenConnections(), 1);
        QVERIFY(Unit->SetUnreachable(true));
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        down.SwitchTimeout = 15000;
        const qint64 sent = Clock.Now();
        QVERIFY(Link->SendLTCCommand(&down));
        QTRY_VERIFY_WITH_TIMEOUT(Clock.Now() >= sent + 3000, 60000);
        QVERIFY(ended.isEmpty());
        QVERIFY(Link->IsLTCCommandUnwritten());
        QVERIFY(Unit->SetUnreachable(false));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), int(TLTCSwitching::State_Taken));
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchdn"), 1);
        QCOMPARE(ended.count(), 1);
    }

    // Only the unit's answer counts a switching, and it is awaited as long as the switching is
    // allowed: a late answer counts, a late refusal refuses, and a command written and then left
    // unanswered or cut off is in doubt. Each ends in one outcome, with one command at the unit.
    void switchingIsCountedOnlyOnTheUnitsAnswer_data()
    {
        QTest::addColumn<TFakeUnitReply>("reply");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("expected"); // TLTCSwitching::TState
        QTest::addColumn<int>("error");    // the link reports a failed request; -1: either
        const TFakeUnitReply ok = TFakeUnitReply::Ok();
        QTest::newRow("answered at once") << ok << 15000 << int(TLTCSwitching::State_Taken) << 0;
        QTest::newRow("answered 3 s late")
            << TFakeUnitReply::Late(ok, 3000) << 15000 << int(TLTCSwitching::State_Taken) << 0;
        QTest::newRow("refused at once") << TFakeUnitReply::HttpError(500) << 15000 << int(TLTCSwitching::State_Refused)
                                         << 1;
        QTest::newRow("refused 1.5 s late") << TFakeUnitReply::Late(TFakeUnitReply::HttpError(500), 1500) << 15000
                                            << int(TLTCSwitching::State_Refused) << 1;
        QTest::newRow("cut off after reading it")
            << TFakeUnitReply::CutOff() << 15000 << int(TLTCSwitching::State_InDoubt) << 1;
        QTest::newRow("cut off 1 s later")
            << TFakeUnitReply::CutOff(1000) << 15000 << int(TLTCSwitching::State_InDoubt) << 1;
        // The link's answer limit (its clock) ends it, which reports no failed request of its own.
        QTest::newRow("never answered within its time")
            << TFakeUnitReply::NoReply() << 2000 << int(TLTCSwitching::State_InDoubt) << 0;
        QTest::newRow("success trickling past its time")
            << EndlessTrickle() << 2000 << int(TLTCSwitching::State_Taken) << 0;
    }

    void switchingIsCountedOnlyOnTheUnitsAnswer()
    {
        QFETCH(TFakeUnitReply, reply);
        QFETCH(int, timeoutMs);
        QFETCH(int, expected);
        QFETCH(int, error);
        Unit->SetReply("POST", "ltcswitchdn", reply);
        HearTheUnit();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QSignalSpy taken(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        down.SwitchTimeout = timeoutMs;
        quint32 id = 0;
        QVERIFY(Link->SendLTCCommand(&down, &id));
        QVERIFY(Unit->WaitForRequests(1));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
        const TLTCSwitching outcome = ended.at(0).at(0).value<TLTCSwitching>();
        QCOMPARE(outcome.Id(), id);
        QCOMPARE(int(outcome.State()), expected);
        QCOMPARE(taken.count(), expected == TLTCSwitching::State_Taken ? 1 : 0);
        QCOMPARE(Link->LTCSwitching(), nullptr);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchdn"), 1);
        QCOMPARE(ended.count(), 1);
        if (error >= 0)
            QCOMPARE(int(errors.count() > 0), error);
    }

    // A redirect is the unit refusing a switching: it is never followed (a GET to wherever it
    // points would answer 200), and the switching is refused, with one command at the unit.
    void redirectRefusesASwitching_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {300, 301, 302, 303, 304, 307, 308})
            QTest::addRow("%d", status) << status;
    }

    void redirectRefusesASwitching()
    {
        QFETCH(int, status);
        Unit->SetReply("POST", "ltcswitchdn", TFakeUnitReply::Redirect(status, "status"));
        HearTheUnit();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QSignalSpy taken(Link.get(), &THardwareInterface::onSendLTCCommand);
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        QVERIFY(Link->SendLTCCommand(&down));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), int(TLTCSwitching::State_Refused));
        QCOMPARE(taken.count(), 0);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->RequestNames(), QStringList{"POST ltcswitchdn"});
    }

    // No request to the unit follows a redirect, and none takes a redirect for success: a read
    // delivers no record, a command is not confirmed, a stop counts as refused by the unit.
    void noRequestFollowsARedirect_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        using H = THardwareInterface;
        for (int kind : {H::Request_Status, H::Request_Results, H::Request_Graph, H::Request_Device,
                 H::Request_ReadSettings, H::Request_Start, H::Request_WriteDevParam, H::Request_WriteSettings,
                 H::Request_Command, H::Request_Stop}) {
            for (int status : {302, 307})
                QTest::addRow(
                    "%s %s, %d", H::IsPostRequest(kind) ? "POST" : "GET", qPrintable(H::RequestPath(kind)), status)
                    << kind << status;
        }
    }

    void noRequestFollowsARedirect()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        using H = THardwareInterface;
        const QByteArray method = H::IsPostRequest(kind) ? "POST" : "GET";
        const QString name = H::RequestPath(kind);
        // Wherever the redirect points, the unit would answer as if asked there.
        Unit->SetReply("GET", "elsewhere", TFakeUnitReply::Json(StatusReply(0)));
        Unit->SetReply("POST", "elsewhere", TFakeUnitReply::Ok());
        Unit->SetReply(method, name, TFakeUnitReply::Redirect(status, "elsewhere"));
        int successes = 0;
        const auto count = [&] { ++successes; };
        connect(Link.get(), &H::onGetStatusStruct, this, count);
        connect(Link.get(), &H::onGetMeasurementResultsStruct, this, count);
        connect(Link.get(), &H::onGetDeviceStruct, this, count);
        connect(Link.get(), &H::onGetSettings, this, count);
        connect(Link.get(), &H::onGetGraphResult, this, count);
        connect(Link.get(), &H::onStartMeasurementHardware, this, count);
        connect(Link.get(), &H::onWriteDevparam, this, count);
        connect(Link.get(), &H::onWriteSettings, this, count);
        connect(Link.get(), &H::onSendTextCommand, this, count);
        QList<TUnitRun::TAttempt> stopAttempts;
        QSignalSpy errors(Link.get(), &H::onError);
        connect(Link.get(), &H::onError, this, [&] { stopAttempts << Link->UnitRun().LastAttempt(); });
        const TDevParamStruct params;
        QVERIFY(Ask(kind, &params));
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 10000);
        WaitTicks(2 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("GET", "elsewhere") + Unit->Count("POST", "elsewhere"), 0);
        QVERIFY(Unit->Count(method, name) >= 1);
        if (kind == H::Request_Stop) {
            // Refused, not answered: it goes out again at the next step (and a read between its
            // attempts may settle it).
            QCOMPARE(stopAttempts.first(), TUnitRun::Attempt_NotCarriedOut);
        } else {
            QCOMPARE(Unit->Count(method, name), 1);
            QCOMPARE(successes, 0);
        }
    }

    // A switching none of which went out was not written: held, it goes once the unit is heard
    // again, or is given up at its switching time-out; it is never in doubt. The unit away as the
    // switching is due (connections refused, or unanswered as behind a pulled cable), and the
    // switching handed over at once or after a failed read.
    void switchingThatNeverWentOutIsHeld_data()
    {
        QTest::addColumn<bool>("heard");   // a read was answered just before the unit went away
        QTest::addColumn<QString>("away"); // "refusing" or "unreachable"
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("awayMs"); // on the link's clock, from the command on
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("keptAlive"); // the unit keeps its connections alive
        const int taken = TLTCSwitching::State_Taken;
        const int givenUp = TLTCSwitching::State_GivenUp;
        QTest::newRow("refusing for 3 s, heard just before") << true << "refusing" << 15000 << 3000 << taken << false;
        QTest::newRow("unreachable for 3 s, heard just before")
            << true << "unreachable" << 15000 << 3000 << taken << false;
        QTest::newRow("unreachable for 4 s, heard just before")
            << true << "unreachable" << 15000 << 4000 << taken << false;
        // Not over the connection the read kept: written there, into nothing, it would be in doubt.
        QTest::newRow("unreachable for 3 s, heard just before over a kept connection")
            << true << "unreachable" << 15000 << 3000 << taken << true;
        QTest::newRow("refusing for 3 s") << false << "refusing" << 15000 << 3000 << taken << false;
        QTest::newRow("unreachable, back just before the time-out")
            << false << "unreachable" << 4000 << 2500 << taken << false;
        QTest::newRow("refusing past the time-out, heard just before")
            << true << "refusing" << 2000 << 3000 << givenUp << false;
        QTest::newRow("unreachable past the time-out, heard just before")
            << true << "unreachable" << 2000 << 3000 << givenUp << false;
        QTest::newRow("unreachable, back just after the time-out")
            << false << "unreachable" << 4000 << 4500 << givenUp << false;
    }

    void switchingThatNeverWentOutIsHeld()
    {
        QFETCH(bool, heard);
        QFETCH(QString, away);
        QFETCH(int, timeoutMs);
        QFETCH(int, awayMs);
        QFETCH(int, expected);
        QFETCH(bool, keptAlive);
        Unit->SetKeepAlive(keptAlive);
        if (heard)
            HearTheUnit();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QVERIFY(away == "refusing" ? Unit->SetRefusing(true) : Unit->SetUnreachable(true));
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        down.SwitchTimeout = timeoutMs;
        const qint64 sent = Clock.Now();
        QVERIFY(Link->SendLTCCommand(&down));
        QTRY_VERIFY_WITH_TIMEOUT(Clock.Now() >= sent + awayMs || !ended.isEmpty(), 60000);
        // Nothing ends it while the unit is away but its time-out.
        QCOMPARE(ended.isEmpty(), awayMs < timeoutMs);
        QVERIFY(Unit->SetUnreachable(false));
        QVERIFY(Unit->SetRefusing(false));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), expected);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchdn"), expected == TLTCSwitching::State_Taken ? 1 : 0);
        QCOMPARE(ended.count(), 1);
    }

    // A read that failed after the unit was heard holds the next switching: none is handed over
    // until a read finds the unit again.
    void aFailedReadHoldsTheNextSwitching()
    {
        HearTheUnit();
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QVERIFY(Unit->SetRefusing(true));
        Link->RequestStatus();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() == 1, 10000);
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        Sends.clear();
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        QVERIFY(Link->SendLTCCommand(&down));
        WaitTicks(5 * THardwareInterface::TicksPerDispatch);
        for (const auto& send : Sends)
            QCOMPARE(send.second, int(THardwareInterface::Request_Status));
        QVERIFY(Link->IsLTCCommandUnwritten());
        QVERIFY(Unit->SetRefusing(false));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), int(TLTCSwitching::State_Taken));
        QCOMPARE(Unit->RequestNames(), (QStringList{"GET status", "POST ltcswitchdn"}));
    }

    // A switching handed over just before its give-up time to a unit that answers slowly is never
    // given up: its answer decides it.
    void aSwitchingOnItsWayIsNeverGivenUp()
    {
        Unit->SetReply("POST", "ltcswitchdn", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 1000));
        QVERIFY(Unit->SetRefusing(true));
        TOLTCParamStruct down;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        down.SwitchTimeout = 2000;
        const qint64 sent = Clock.Now();
        // The unit answers again from 1.5 s on: a read finds it, and the switching goes at the
        // next dispatch step, short of its give-up time.
        connect(Link.get(), &THardwareInterface::onError, this, [&] {
            if (Clock.Now() >= sent + 1500)
                QVERIFY(Unit->SetRefusing(false));
        });
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QVERIFY(Link->SendLTCCommand(&down));
        QVERIFY(Unit->WaitForRequests(2, 30000));
        const qint64 handedOver = Link->SentAt;
        QVERIFY(handedOver < sent + down.SwitchTimeout);
        QVERIFY(handedOver + THardwareInterface::TicksPerDispatch * TickMs > sent + down.SwitchTimeout - 500);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
        QVERIFY(Clock.Now() > sent + down.SwitchTimeout);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), int(TLTCSwitching::State_Taken));
        QCOMPARE(Unit->Count("POST", "ltcswitchdn"), 1);
    }

    // A switching handed to the network is written there, in Qt's network thread, whatever the
    // program's main thread is doing: held busy (a busy machine), the main thread hears of the
    // writing only after the link has judged the attempt. Here the unit takes the command while
    // the main thread is held, and the link's answer limit passes before the report of its writing
    // arrives: the command is never sent a second time, and it is in doubt.
    void tapChangerCommandIsHandedOverOnce()
    {
        Unit->SetReply("POST", "ltcswitchup", TFakeUnitReply::NoReply());
        HearTheUnit();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        const auto restart = StopTicking();
        TOLTCParamStruct up;
        up.SwitchTimeout = 1000;
        QVERIFY(Link->SendLTCCommand(&up));
        for (int i = 0; i <= THardwareInterface::TicksPerDispatch && Link->CurrentRequest == 0; ++i) {
            Clock.Advance(TickMs);
            Link->Tick();
        }
        QCOMPARE(Link->CurrentRequest, int(THardwareInterface::Request_LTCSwitchUp));

        // From here on the main thread is held: it only serves Qt's network thread (posted calls;
        // no socket of this thread is served, so the unit takes nothing through the event loop),
        // the unit takes the command there, the link is ticked.
        for (int i = 0; i < 2000 && !Unit->TakeRequestWithoutEventLoop(10); ++i)
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), 1);
        Clock.Advance(up.SwitchTimeout);
        for (int i = 0; i < THardwareInterface::TicksPerDispatch; ++i) {
            Clock.Advance(TickMs);
            Link->Tick();
        }
        Ticker.start();

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        WaitTicks(5 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), int(TLTCSwitching::State_InDoubt));
        QCOMPARE(Link->LTCSwitching(), nullptr);
    }

    // A switching's answer is awaited its whole switching time from the moment its body went to
    // the network, however long its connection took: taken when the unit answers just before
    // that time, in doubt from then on. Only the link's clock decides: the network layer's own
    // time-out (real time, from before the writing) does not cut the wait short.
    void switchingAnswerIsAwaitedItsTimeFromTheWriting_data()
    {
        QTest::addColumn<int>("answerAfterWritingMs"); // on the link's clock
        QTest::addColumn<int>("expected");
        QTest::newRow("answered 1 ms before its time") << 999 << int(TLTCSwitching::State_Taken);
        QTest::newRow("no answer at its time") << 1000 << int(TLTCSwitching::State_InDoubt);
    }

    void switchingAnswerIsAwaitedItsTimeFromTheWriting()
    {
        QFETCH(int, answerAfterWritingMs);
        QFETCH(int, expected);
        Unit->SetReply("POST", "ltcswitchup", TFakeUnitReply::HeldBack());
        HearTheUnit();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        const auto restart = StopTicking();
        const auto tick = [this] {
            Clock.Advance(TickMs);
            Link->Tick();
        };
        TOLTCParamStruct up;
        up.SwitchTimeout = 1000;
        QVERIFY(Link->SendLTCCommand(&up));
        for (int i = 0; i <= THardwareInterface::TicksPerDispatch && Link->CurrentRequest == 0; ++i)
            tick();
        QCOMPARE(Link->CurrentRequest, int(THardwareInterface::Request_LTCSwitchUp));
        // The connection takes half a second of the link's time to stand; then the body goes.
        Clock.Advance(500);
        QVERIFY(Unit->WaitForRequests(1));
        QElapsedTimer sinceWriting;
        sinceWriting.start();
        const qint64 writtenAt = Clock.Now();

        // The link's next dispatch step falls on the time of the answer.
        const int ticksToStep = Link->DispatchDivider + 1;
        Clock.Advance(writtenAt + answerAfterWritingMs - ticksToStep * TickMs - Clock.Now());
        for (int i = 0; i < ticksToStep; ++i)
            tick();
        QCOMPARE(Clock.Now(), writtenAt + answerAfterWritingMs);
        QCOMPARE(Link->DispatchDivider, THardwareInterface::TicksPerDispatch - 1);
        if (expected == TLTCSwitching::State_Taken) {
            QVERIFY(ended.isEmpty());
            // Longer in real time than the switching time, with the link's clock standing.
            while (sinceWriting.elapsed() < up.SwitchTimeout + 300)
                QTest::qWait(20);
            QVERIFY(ended.isEmpty());
        }
        Unit->ReleaseHeld(TFakeUnitReply::Ok());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(int(ended.at(0).at(0).value<TLTCSwitching>().State()), expected);
        Ticker.start();
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), 1);
    }

    // A stop ends the switching it finds: one held or on its way with none of it written did not
    // move the changer; one whose command went out is in doubt, at the stop. Exactly one outcome,
    // and nothing of it goes out afterwards.
    void aStopEndsTheSwitchingItFinds_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("expectedAtUnit");
        QTest::newRow("held: the unit refuses connections") << "held" << int(TLTCSwitching::State_Dropped) << 0;
        QTest::newRow("queued behind a read on its way") << "queued" << int(TLTCSwitching::State_Dropped) << 0;
        QTest::newRow("on its way, its connection not made") << "connecting" << int(TLTCSwitching::State_Dropped) << 0;
        QTest::newRow("on its way, written") << "written" << int(TLTCSwitching::State_InDoubtAtStop) << 1;
    }

    void aStopEndsTheSwitchingItFinds()
    {
        QFETCH(QString, where);
        QFETCH(int, expectedAtUnit);
        Unit->SetReply("POST", "ltcswitchup", TFakeUnitReply::NoReply());
        Unit->SetReply("GET", "status", TFakeUnitReply::Late(TFakeUnitReply::Json(StatusReply(0)), 300));
        if (where != "held")
            HearTheUnit();
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        TOLTCParamStruct up;
        if (where == "held") {
            QVERIFY(Unit->SetRefusing(true));
        } else if (where == "queued") {
            Link->RequestStatus();
            QTRY_COMPARE_WITH_TIMEOUT(Link->CurrentRequest, int(THardwareInterface::Request_Status), 10000);
        } else if (where == "connecting") {
            QVERIFY(Unit->SetUnreachable(true));
        }
        QVERIFY(Link->SendLTCCommand(&up));
        if (where == "held")
            WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        else if (where == "connecting")
            QTRY_COMPARE_WITH_TIMEOUT(Link->CurrentRequest, int(THardwareInterface::Request_LTCSwitchUp), 10000);
        else if (where == "written")
            QTRY_COMPARE_WITH_TIMEOUT(Unit->Count("POST", "ltcswitchup"), 1, 10000);
        QVERIFY(ended.isEmpty());
        QVERIFY(Link->RequestStop());
        QCOMPARE(ended.count(), 1);
        QTEST(int(ended.at(0).at(0).value<TLTCSwitching>().State()), "expected");
        QVERIFY(Unit->SetUnreachable(false));
        QVERIFY(Unit->SetRefusing(false));
        QTRY_VERIFY_WITH_TIMEOUT(Unit->Count("POST", "stop") >= 1, 10000);
        WaitTicks(3 * THardwareInterface::TicksPerDispatch);
        QCOMPARE(Unit->Count("POST", "ltcswitchup"), expectedAtUnit);
        QCOMPARE(ended.count(), 1);
    }

    // What the link does with each kind of request that fails in one of three ways: how often it
    // reaches the unit and whether the kind is left queued.
    void failedRequestByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("expectedAtUnit");
        using H = THardwareInterface;
        const QList<QPair<int, const char*>> kinds = {{H::Request_Status, "status"}, {H::Request_Results, "results"},
            {H::Request_Data, "data"}, {H::Request_Graph, "graph"}, {H::Request_Start, "start"},
            {H::Request_Stop, "stop"}, {H::Request_WriteDevParam, "device parameters, write"},
            {H::Request_ReadDevParam, "device parameters, read"}, {H::Request_Device, "device"}};
        for (const auto& kind : kinds) {
            // A stop is kept until confirmed, and one that met no connection goes again at the next
            // step, before any read: it reaches the unit once it is back. (A switching has tests of
            // its own above.)
            const bool sentAgain = kind.first == H::Request_Stop;
            QTest::addRow("%s, refused connection", kind.second) << kind.first << "refused" << (sentAgain ? 1 : 0);
            // -1: at most once. An attempt whose connection the system completes after the
            // link gave it up may still arrive; for a stop that is harmless.
            const int unreachableAtUnit = kind.first == H::Request_Stop ? -1 : 0;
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
        const TDevParamStruct params;
        QVERIFY(Ask(kind, &params));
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
