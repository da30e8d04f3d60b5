/*
 * Drives the hardware link with hardware emulation switched on and checks what it delivers:
 * status, a whole measurement from start to stop, masked records, identity and settings, and the
 * demonstration waveform. A test queues a request, makes one dispatch step by hand and reads the
 * answer from a signal that fires inside that step, so it needs no waiting. Each test gets a new
 * link, while the global AppConfig is shared and is set before the link is built. The last test
 * leaves the stepping to the link's own timer.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "deviceseams.h"
#include "devparamstruct.h"
#include "emulatedunit.h"
#include "fakewaveform.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "measurementdatastruct.h"
#include "measurementresultsstruct.h"
#include "seamscope.h"
#include "statusstruct.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Clears the standby bits and asks that nothing is left, so a unit that rests in standby counts as
// idle just like a stopped one, while any other flag makes it busy.
bool IsIdle(int status)
{
    return (status & ~DeviceState_Standby) == 0; // what the scheduler waits for before a start
}
} // namespace

class TestEmulatedUnit : public QObject
{
    Q_OBJECT

    std::unique_ptr<THardwareInterface> Link;

    // One dispatch step, as every eleventh tick makes it.
    void Dispatch()
    {
        // Zero is where the divider stands when the next tick is due to dispatch; the step is then
        // made directly, so no test depends on elapsed time.
        Link->DispatchDivider = 0;
        Link->SendNextRequest();
        QCOMPARE(Link->CurrentRequest, 0); // nothing stays in flight between steps
    }

    // Fetches one status record through the signal. The handler copies the record, because the
    // pointer is only known to be good during the signal, and it is disconnected before the return
    // because it writes to a local. If no answer comes within the step, the caller gets a default
    // record. A check that fails in Dispatch leaves that helper only, and the caller runs on.
    TStatusStruct Status()
    {
        TStatusStruct copy;
        const auto connection = connect(
            Link.get(), &THardwareInterface::onGetStatusStruct, this, [&copy](TStatusStruct* s) { copy = *s; });
        Link->RequestStatus();
        Dispatch();
        disconnect(connection);
        return copy;
    }

private slots:
    void init()
    {
        AppConfig.EmulateHardware = 1;
        AppConfig.Url = QStringLiteral("http://127.0.0.1:1/api/v1/"); // never reached
        Link = std::make_unique<THardwareInterface>(nullptr, nullptr, 0);
    }

    void cleanup()
    {
        // The link goes first, while the emulation flag it was built under still holds.
        Link.reset();
        AppConfig.EmulateHardware = 0;
    }

    // The link was given no pin object (the null second argument), so the level read back comes
    // from pins it provides for itself.
    void emulatedRunDrivesInMemoryPins()
    {
        Link->PressVirtualStartButton(true);
        QCOMPARE(Link->GpioRead(15), 1);
    }

    void statusIsAnsweredInTheStepThatTakesIt()
    {
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QVERIFY(!Link->StatusReceived);
        const TStatusStruct status = Status();
        QVERIFY(Link->StatusReceived);
        QCOMPARE(status.Status, int(DeviceState_Stopped));
        QCOMPARE(status.Errors, 0);
        QCOMPARE(status.VerA, 1);
        // An empty queue and no pending failure time show that the request was finished in this
        // step and not merely sent.
        QVERIFY(Link->Queue.empty());
        QVERIFY(!Link->NoAnswerSince.has_value());
        QCOMPARE(errors.count(), 0);
    }

    // The busy and idle columns hold the status expected during the measurement and after it; the
    // last row ends in standby instead of stopped.
    void measurementRunsFromStartToResults_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("busy");
        QTest::addColumn<int>("idle");
        QTest::newRow("winding resistance") << 3 << int(DeviceState_Measuring) << int(DeviceState_Stopped);
        QTest::newRow("vibration") << 7 << int(DeviceState_Vibration) << int(DeviceState_Stopped);
        QTest::newRow("DRM keeps its sources on") << 8 << int(DeviceState_Measuring) << int(DeviceState_Standby);
    }

    void measurementRunsFromStartToResults()
    {
        QFETCH(int, testMode);
        QFETCH(int, busy);
        QFETCH(int, idle);

        // Wait for an idle unit, as the scheduler does, then start it.
        QVERIFY(IsIdle(Status().Status));
        TMeasurementSettingsStruct settings;
        settings.TestMode = testMode;
        settings.M_ID = 4711;
        Link->SetStartErrorMask();
        QSignalSpy started(Link.get(), &THardwareInterface::onStartMeasurementHardware);
        QVERIFY(Link->StartMeasurementHardware(&settings));
        Link->RequestResults();
        // A step takes one request: the start goes now and the results request stays queued. Had
        // results been answered here as well, the first count seen by the handler below would be 2
        // and not the expected 1.
        Dispatch();
        QCOMPARE(started.count(), 1);
        QCOMPARE(Link->ErrorMask, -1);

        // Follow it through results replies: busy first, then idle again, results all along.
        QList<int> states;
        int lastAverages = 0;
        connect(
            Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this, [&](TMeasurementResultsStruct* r) {
                // Noted before the checks, since a failed check leaves the handler at once and the
                // number of answers must still be right.
                states << r->Status;
                QCOMPARE(int(r->M_ID), 4711);
                QCOMPARE(r->Averages, lastAverages + 1);
                QCOMPARE(r->Avrgs, r->Averages);
                lastAverages = r->Averages;
                for (int channel = 0; channel < 6; ++channel) {
                    QVERIFY(r->ChannelPresent[channel]);
                    QCOMPARE(r->Values[channel][2].TYPE, 12);
                    QCOMPARE(r->Values[channel][2].VALUE, 20.9);
                }
                QCOMPARE(r->HVVALUES, 3);
                QVERIFY(r->counter > 0);
            });
        // Eight answers exceed the five busy ones allowed, so a passing run shows at least three
        // idle ones.
        for (int answer = 0; answer < 8; ++answer) {
            Link->RequestResults();
            Dispatch();
        }
        QCOMPARE(states.size(), 8);
        // The number of busy answers also fixes their place: with 3 of them, answers 0 to 2 must
        // be busy and 3 to 7 idle, so a unit that turned busy again would fail.
        const int busyAnswers = int(states.count(busy));
        QVERIFY2(busyAnswers >= 1 && busyAnswers <= 5, "the scheduler gives up after five busy answers");
        for (int i = 0; i < states.size(); ++i)
            QCOMPARE(states.at(i), i < busyAnswers ? busy : idle);
        QVERIFY(IsIdle(states.last()));
        // On is expected only after a run that ends in a non-zero idle state, and mode 7 expects
        // off whatever its idle state.
        QCOMPARE(Link->LedState[THardwareInterface::Led_Red], testMode == 7 || idle == 0 ? LedState_Off : LedState_On);

        // A stop ends it: the unit reports "stopped" and keeps its last count.
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        Link->RequestStop();
        Dispatch();
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
        const TStatusStruct after = Status();
        QCOMPARE(after.Status, int(DeviceState_Stopped));
        QCOMPARE(after.Avrgs, lastAverages);
    }

    // The link masks the emulated unit's records as it masks the real unit's: the idle and the
    // start mask hide the count of the last measurement, which the unit keeps after it.
    void recordsPassTheLinksMask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("countShown");
        QTest::newRow("no mask") << 0 << true;
        QTest::newRow("while measuring") << -1 << true;
        QTest::newRow("idle") << int(ErrorMask_Idle) << false;
        QTest::newRow("before a start") << int(ErrorMask_Start) << false;
    }

    void recordsPassTheLinksMask()
    {
        QFETCH(int, mask);
        QFETCH(bool, countShown);
        TMeasurementSettingsStruct settings;
        settings.TestMode = 3;
        QVERIFY(Link->StartMeasurementHardware(&settings));
        Dispatch(); // the start
        // Each results answer raises the count by one, so four of them leave the 4 that is
        // expected below where the mask shows it.
        for (int answer = 0; answer < 4; ++answer) {
            Link->RequestResults();
            Dispatch();
        }
        Link->RequestStop();
        Dispatch();

        // Set after the run, because a start changes the mask itself: the test above finds -1 once
        // its start is taken.
        Link->ErrorMask = mask;
        // Starting at -1, which is neither 0 nor 4, makes a results record that never arrives fail
        // in the hidden case too.
        int resultsCount = -1;
        int resultsAverages = -1;
        connect(
            Link.get(), &THardwareInterface::onGetMeasurementResultsStruct, this, [&](TMeasurementResultsStruct* r) {
                resultsCount = r->Avrgs;
                resultsAverages = r->Averages;
            });
        Link->RequestResults();
        Dispatch();
        const int kept = countShown ? 4 : 0;
        QCOMPARE(Status().Avrgs, kept);
        QCOMPARE(resultsCount, kept);
        QCOMPARE(resultsAverages, kept);
    }

    void identityParametersSettingsAndData()
    {
        QSignalSpy devices(Link.get(), &THardwareInterface::onGetDeviceStruct);
        double ltcv = 0;
        connect(Link.get(), &THardwareInterface::onGetDevParam, this, [&ltcv](TDevParamStruct* p) { ltcv = p->LTCV; });
        int averages = 0;
        connect(Link.get(), &THardwareInterface::onGetSettings, this,
            [&averages](TMeasurementSettingsStruct* s) { averages = s->Averages; });
        int counter = 0;
        connect(Link.get(), &THardwareInterface::onGetMeasurementDataStruct, this,
            [&counter](TMeasurementDataStruct* d) { counter = d->counter; });
        // Four different kinds are queued and a step takes one, so four steps are needed. The
        // locals start at 0, which none of the checks accepts, so a missing answer shows.
        Link->RequestDevice();
        Link->RequestDevParam();
        Link->RequestSettings();
        Link->Enqueue(THardwareInterface::Request_Data, nullptr);
        for (int step = 0; step < 4; ++step)
            Dispatch();
        QCOMPARE(devices.count(), 1);
        QCOMPARE(Link->DeviceStruct.DEVICETYPE, ProductName);
        QCOMPARE(Link->DeviceStruct.VER, QString("0.98 7 2.48 2.48 2.48 42.00"));
        QCOMPARE(Link->DeviceStruct.SERIAL, 11);
        QCOMPARE(ltcv, 141.0);
        QCOMPARE(averages, 10);
        QVERIFY(counter > 0);
    }

    void graphIsTheWaveformStoresDemonstration()
    {
        // A start value that no delivery produces tells an empty graph from a signal that never
        // came.
        QByteArray received = "untouched";
        connect(Link.get(), &THardwareInterface::onGetGraphResult, this, [&received](QIODevice* device) {
            // The device may arrive open or closed; opening it a second time would fail, so it is
            // opened only when needed.
            received = device->isOpen() || device->open(QIODevice::ReadOnly) ? device->readAll() : QByteArray();
        });
        TSeamScope seams;
        seams.Fill<TWaveformStore>(TDeviceSeams::Waveforms, nullptr);
        Link->RequestGraph();
        Dispatch();
        QCOMPARE(received, QByteArray()); // no store: an empty device, still delivered

        TFakeWaveformStore store;
        store.DemoBytes = QByteArray("\x01\x02\x03", 3);
        seams.Fill<TWaveformStore>(TDeviceSeams::Waveforms, &store);
        Link->RequestGraph();
        Dispatch();
        QCOMPARE(received, store.DemoBytes);
    }

    // Uses a link of its own, built with 5 where the others pass 0, and makes no step by hand: the
    // waiting macro runs the event loop until the answer arrives or its time is up.
    void runsOnItsOwnTimer()
    {
        // The README's emulated run: a status poll through the real tick.
        auto timed = std::make_unique<THardwareInterface>(nullptr, nullptr, 5);
        QSignalSpy statuses(timed.get(), &THardwareInterface::onGetStatusStruct);
        timed->RequestStatus();
        QTRY_COMPARE(statuses.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEmulatedUnit)
#include "tst_emulatedunit.moc"
