// The link's queue, its requests and replies, against a loopback unit: what goes out when, in
// what form, and what the records handed on carry.

#include "devparamstruct.h"
#include "linktestrig.h"
#include "oltcparamstruct.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Every log line of the test program, to prove that no secret reaches the log.
QStringList LogLines;
QtMessageHandler PreviousHandler = nullptr;

// Keeps each message and then passes it on to the handler that was installed before, so the normal
// test output is not lost. LogLines keeps growing across tests, which is why a test that searches
// it clears it first.
void CaptureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogLines << message;
    if (PreviousHandler)
        PreviousHandler(type, context, message);
}
} // namespace

// Tests the link end to end over the event loop. A test prepares replies on Unit, calls Link,
// waits for a signal or for the requests to arrive, and then compares what the unit received with
// what the link handed on. The waiting macros keep the event loop running; without them no tick
// fires and nothing is sent.
class TestHardwareLink : public TLinkTestRig
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed before the ticking starts, so that messages from the first tick on are
        // captured too.
        PreviousHandler = qInstallMessageHandler(CaptureLog);
        StartTicking();
    }

    // QtTest calls this before each test function and each data row. The tests count requests from
    // zero and index them from 0, so they rely on this fresh start.
    void init() { SetUp(); }

    void cleanup() { TearDown(); }

    void lowerKindsGoFirstOneRequestPerStep()
    {
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        // The kinds are asked for in nearly the reverse of the order they should go out in, and
        // status three times. The queue holds one entry per kind, so six calls become four
        // requests, sorted by kind and not by time of asking.
        Link->RequestStatus();
        Link->RequestStatus();
        Link->RequestResults();
        Link->RequestGraph();
        Link->RequestDevice();
        Link->RequestStatus();
        // The calls above return without running the event loop, so the queue is complete before
        // the first dispatch step picks from it.
        QVERIFY(Unit->WaitForRequests(4));
        QTRY_COMPARE(statuses.count(), 1);
        QCOMPARE(Unit->RequestNames(), QStringList({"GET device", "GET graph", "GET results", "GET status"}));
        for (int i = 1; i < SentAt.size(); ++i)
            QVERIFY2(SentAt[i] - SentAt[i - 1] >= StepMs, "one request per step");
        QCOMPARE(Link->DeviceStruct.SERIAL, 77);
        QVERIFY(Link->StatusReceived);
        QVERIFY(Link->Queue.empty());
        // Three further dispatch steps would reveal a duplicate status request still waiting to be
        // sent.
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
        // The first record has not been sent yet, so the second takes its place: the unit sees a
        // single POST with LTCI 2. LTCV is not set here and comes from the record's default.
        Link->WriteDevParam(&second);
        QTRY_COMPARE(written.count(), 1);
        QCOMPARE(Unit->Count("POST", "devparam"), 1);
        QCOMPARE(Unit->Requests().at(0).Json(), QJsonObject({{"DEVPARAM", QJsonObject{{"LTCI", 2}, {"LTCV", 141}}}}));
    }

    void bodyQueuedWhileTheOldOneIsInFlightIsSentAfterwards()
    {
        // The late answer holds the first write in flight long enough for the second to be queued
        // behind it.
        Unit->QueueReply("POST", "devparam", TFakeUnitReply::Late(TFakeUnitReply::Ok(), 300));
        TDevParamStruct first;
        first.LTCI = 1;
        TDevParamStruct second;
        second.LTCI = 2;
        QSignalSpy written(Link.get(), &THardwareInterface::onWriteDevparam);
        Link->WriteDevParam(&first);
        // This wait is essential: until the first request has reached the unit, a second body
        // would simply replace it in the queue, as in the test above.
        QVERIFY(Unit->WaitForRequests(1));
        Link->WriteDevParam(&second);
        // When the first reply arrives, the link must not clear the queue entry of that kind,
        // because it now holds the newer body. Two signals and two POSTs show that it was kept and
        // sent.
        QTRY_COMPARE(written.count(), 2);
        QCOMPARE(Unit->Count("POST", "devparam"), 2);
        QCOMPARE(Unit->Requests().at(1).Json().value("DEVPARAM").toObject().value("LTCI").toDouble(), 2.0);
        // A poll asked for while one is in flight is answered by that one.
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Unit->QueueReply("GET", "status", TFakeUnitReply::Late(TFakeUnitReply::Json(StatusReply(0)), 300));
        Link->RequestStatus();
        QVERIFY(Unit->WaitForRequests(3));
        // Unlike a write, a poll has no body that could be newer, so asking again while one is in
        // flight adds no request. The extra dispatch steps below confirm the count of 1.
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
        // This start needs no button: the link goes straight to started, and blue blinks before
        // any reply has come.
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QVERIFY(settings.M_ID != 0); // a new identifier is written back
        QCOMPARE(Link->CurrentSettings.M_ID, settings.M_ID);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Blink);
        Link->RequestStatus();
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(Link->ErrorMask, -1); // every fault passes from the start reply on
        QVERIFY(Unit->WaitForRequests(2));
        // The queue being empty is not enough, since a request may still be in flight;
        // CurrentRequest back at 0 means that the last reply was handled. The password is changed
        // after that.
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
        // The expected body is built from the settings the link has kept, which include the new
        // M_ID.
        Link->CurrentSettings.SaveToJSON(expected);
        QJsonObject meas = expected.value("SETTINGS").toObject().value("MEAS").toObject();
        QVERIFY(meas.contains("Cooling_Interval") && meas.contains("Cooling_TotalTime"));
        meas.remove("Cooling_Interval");
        meas.remove("Cooling_TotalTime");
        // QJsonObject values are copies, so removing keys from meas does not touch expected. The
        // changed object has to be inserted again at both levels.
        QJsonObject settingsJson = expected.value("SETTINGS").toObject();
        settingsJson.insert("MEAS", meas);
        expected.insert("SETTINGS", settingsJson);
        // Compared byte for byte, which works because QJsonObject keeps its keys sorted, so equal
        // objects give equal text.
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
        // A refused request ends in onError and hands on no status record.
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(statuses.count(), 0);
        QCOMPARE(Unit->Requests().last().Header("Authorization"), QByteArray("Basic YWRtaW46MTIzNA=="));
        for (const QString& line : LogLines) {
            // The text searched for is the common beginning of both header values expected above,
            // so a leak of either would be found.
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
        // Copying keeps NMS and FMS equal, so the two commands differ in direction alone.
        TOLTCParamStruct down = up;
        down.Direction = TOLTCParamStruct::LTCDirection_Down;
        QSignalSpy ltc(Link.get(), &THardwareInterface::onSendLTCCommand);
        QSignalSpy text(Link.get(), &THardwareInterface::onSendTextCommand);
        HearTheUnit();
        QVERIFY(Link->SendLTCCommand(&down));
        // One switching at a time: the next one switches from where this one leaves the changer.
        QVERIFY(!Link->SendLTCCommand(&up));
        QTRY_COMPARE(ltc.count(), 1);
        // The reply to the first switching has arrived, so the same record that was refused a
        // moment ago is now accepted.
        QVERIFY(Link->SendLTCCommand(&up));
        Link->SendTextCommand(QStringLiteral("CALIBRATE \"x\""));
        QTRY_COMPARE(text.count(), 1);
        QCOMPARE(ltc.count(), 2);
        // Three requests for four calls: the refused switching was dropped, not queued for later.
        QCOMPARE(Unit->RequestNames(), QStringList({"POST ltcswitchdn", "POST ltcswitchup", "POST command"}));
        // The direction is expressed by the path, ltcswitchdn or ltcswitchup, and does not appear
        // in the body.
        QCOMPARE(Unit->Requests().at(0).Json(),
            QJsonObject({{"SETTINGS", QJsonObject{{"CONTROL", QJsonObject{{"NMS", 100}, {"FMS", 200}}}}}}));
        // The quotation marks must survive the JSON encoding and come out of the parser unchanged.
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

    void lowerKindTakesOverFromStatusInFlight()
    {
        // The first status answer comes late; the results queued meanwhile go out at the next step.
        Unit->QueueReply("GET", "status", TFakeUnitReply::Late(TFakeUnitReply::Json(StatusReply(4)), 500));
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        QSignalSpy results(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct);
        Link->RequestStatus();
        // The status request has to be in flight before the results are queued; otherwise the
        // order of kinds alone would send the results first and nothing would be taken over.
        QVERIFY(Unit->WaitForRequests(1));
        Link->RequestResults();
        QTRY_COMPARE(statuses.count(), 1);
        QCOMPARE(results.count(), 1);
        // The status is asked for again after the results, because its first request was given up
        // without an answer. The one status signal therefore belongs to the third request.
        QCOMPARE(Unit->RequestNames(), QStringList({"GET status", "GET results", "GET status"}));
        QCOMPARE(SentAt.at(1) - SentAt.at(0), qint64(StepMs)); // at the next step
        // Longer than the 500 ms delay of the first answer, so by the end of the wait it would
        // have shown up if it still counted.
        QTest::qWait(700);
        QCOMPARE(statuses.count(), 1); // the abandoned answer never counts
    }

    void slowDownloadIsNotGivenUpWhileDataComes()
    {
        const QByteArray graph(3000, 'g');
        Unit->SetReply("GET", "graph", TFakeUnitReply::Throttled(graph, 150, 150, true));
        QByteArray received;
        // The device is read to its end inside the slot, while the signal is being delivered.
        connect(Link.get(), &THardwareInterface::onGetGraphResult, this,
            [&received](QIODevice* device) { received = device->readAll(); });
        QSignalSpy progress(Link.get(), &THardwareInterface::downloadProgress);
        Link->RequestGraph();
        // Status is of a higher kind than the graph, so it must wait for the slow download and not
        // interrupt it. The single graph request below shows that the download was not restarted
        // either.
        Link->RequestStatus();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), graph.size(), 10000);
        QCOMPARE(received, graph);
        // Several progress signals prove that the data really came in pieces, so the test did
        // exercise a slow download.
        QVERIFY(progress.count() >= 5);
        QCOMPARE(Unit->Count("GET", "graph"), 1);
        QTRY_COMPARE(Unit->Count("GET", "status"), 1);
    }

    // A reply longer than any the unit sends is aborted as it comes, not kept growing in memory.
    void replyAboveTheBoundIsCutOff_data()
    {
        QTest::addColumn<bool>("chunked");
        // Without a declared length the link can notice the excess only by counting what has
        // arrived; in the other row the length is known from the header.
        QTest::newRow("chunked, no length given") << true;
        QTest::newRow("declared length above the bound") << false;
    }

    void replyAboveTheBoundIsCutOff()
    {
        QFETCH(bool, chunked);
        // Lowered to 16 KiB so that a reply of 1 MiB, 64 times as long, exceeds it early.
        Link->ReplySizeLimit = 16 * 1024;
        Unit->SetReply("GET", "graph", TFakeUnitReply::Throttled(QByteArray(1024 * 1024, 'g'), 4096, 5, chunked));
        bool delivered = false;
        connect(
            Link.get(), &THardwareInterface::onGetGraphResult, this, [&delivered](QIODevice*) { delivered = true; });
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        Link->RequestGraph();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
        // This is the error Qt reports when a reply is aborted locally, so it tells the link's own
        // cut-off from a network failure.
        QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
        // A truncated graph must not reach receivers, and the empty queue shows that the request
        // is not repeated, which would only hit the bound again.
        QVERIFY(!delivered);
        QVERIFY(Link->Queue.empty());
        // The link goes on with the next request.
        QSignalSpy statuses(Link.get(), &THardwareInterface::onGetStatusStruct);
        Link->RequestStatus();
        QTRY_COMPARE(statuses.count(), 1);
        // Guards the regular bound, which the test replaced by a small one, against being set
        // below 32 MiB.
        QVERIFY(THardwareInterface::MaxReplySize >= qint64(32) * 1024 * 1024);
    }

    // A record without a numeric Status tells nothing of the unit's state: the lamps stay as the
    // last state and faults set them, and the record is handed on with the state reported last.
    void recordWithoutAStatusKeepsTheLampsAndTheReportedState_data()
    {
        // The kind serves both as the path for which the unit's reply is set and as the choice of
        // request to queue.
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
        // Measuring with a scheme fault gives steady red and blinking green. Both differ from the
        // lamps of a stopped unit without faults, so a missing Status mistaken for stopped would
        // be noticed.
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
        // The record itself carries no state; Measuring is filled in from the last report, so
        // receivers do not take the run for ended.
        QCOMPARE(handedOn.at(1), int(DeviceState_Measuring));
        QCOMPARE(Link->LastReportedStatus(), int(DeviceState_Measuring));
        QCOMPARE(Link->LedState[THardwareInterface::Led_Red], LedState_On);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green], LedState_Blink);

        // The unit's next word counts again.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(DeviceState_Stopped)));
        // A real Status must take effect again: the stopped state without faults turns red off and
        // green steady.
        Link->RequestStatus();
        QTRY_COMPARE(handedOn.size(), 3);
        QCOMPARE(handedOn.at(2), int(DeviceState_Stopped));
        QCOMPARE(Link->LedState[THardwareInterface::Led_Red], LedState_Off);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green], LedState_On);
    }

    void faultMask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("averages");
        // The unit reports 0x20e, which is 0x200 + 0x8 + 0x4 + 0x2. This mask lets 0x200 through
        // and hides the other three, and the averages are then handed on as 0 instead of 5.
        QTest::newRow("idle mask") << ErrorMask_Idle << 0x200 << 0;
        QTest::newRow("start mask") << ErrorMask_Start << 0x200 << 0;
        QTest::newRow("all faults") << -1 << 0x20e << 5;
        // A mask of 0 means that no masking takes place, not that all faults are hidden, so it
        // gives the same result as -1.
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
        // Starts at -1, which is no expected value, so a results record that never arrived cannot
        // pass as averages of 0.
        int resultsAverages = -1;
        connect(Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this,
            [&resultsAverages](TMeasurementResultsStruct* r) { resultsAverages = r->Averages; });
        Link->RequestStatus();
        Link->RequestResults();
        // Waiting for the status is enough: results are of a lower kind and go out first, so they
        // have been handled by then.
        QTRY_COMPARE(seen.size(), 1);
        QTEST(seen.at(0).first, "errors");
        QTEST(seen.at(0).second, "averages");
        QTEST(resultsAverages, "averages");
        // Red and green follow the (masked) status.
        const bool sourceFault = seen.at(0).first & ErrorMask_Sources;
        // Each row leaves at least 0x200 in the errors, so green is expected to blink whether or
        // not source faults pass the mask.
        QCOMPARE(Link->LedState[THardwareInterface::Led_Green],
            sourceFault || seen.at(0).first ? LedState_Blink : LedState_On);
    }

    void startWithoutTestTypeSendsNothing()
    {
        TMeasurementSettingsStruct settings;
        // The settings have no test type yet, so the start is refused before anything is queued; a
        // null pointer is refused in the same way.
        QVERIFY(!Link->StartMeasurementHardware(&settings));
        QVERIFY(!Link->StartMeasurementHardware(nullptr));
        QVERIFY(Link->Queue.empty());
        // With no mask the start reply leaves the mask alone.
        settings.TestMode = 1;
        QSignalSpy started(Link.get(), &THardwareInterface::onStartMeasurementHardware);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QTRY_COMPARE(started.count(), 1);
        // The start reply opens the mask to -1 only if one was set. Here it was 0, which already
        // passes all faults, and it must stay so.
        QCOMPARE(Link->ErrorMask, 0);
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
        // The record handed on shows no fault, although the unit reported one. This is the
        // situation in which a start could slip through.
        QTRY_COMPARE(seenErrors, QList<int>{0});
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        // The start is judged by the faults as the unit reported them, before masking. The refusal
        // signal carries the hidden fault, so the receiver can say why.
        QVERIFY(!Link->StartMeasurementHardware(&settings));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toInt(), int(DeviceError_Source1));
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
        QVERIFY(Link->Queue.empty());

        // Once the fault is gone the start goes out.
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(0)));
        Link->RequestStatus();
        QTRY_COMPARE(seenErrors.size(), 2);
        // The refusal left nothing behind that blocks a later start: the same settings go out once
        // a status without faults has come in.
        QVERIFY(Link->StartMeasurementHardware(&settings));
        QTRY_COMPARE(Unit->Count("POST", "start"), 1);
    }
};

// The link needs an event loop and the network but no widgets, so a QCoreApplication is enough and
// the test runs without a display.
QTEST_GUILESS_MAIN(TestHardwareLink)
#include "tst_hardwarelink.moc"
