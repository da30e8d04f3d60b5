/*
 * Drives the button and lamp side of the hardware interface by hand, with pins held in memory. A
 * test sets the level of pin 15, ticks the link and then reads the lamp states, the queued
 * requests and the pins. The debounce, the blinking and the lamp signal advance with these ticks,
 * so results depend on tick counts and not on time. The later tests leave the pins aside: they
 * check which link a frame follows and which GPIO backend is chosen for a host and chip.
 */
#include "appconfigstruct.h"
#include "commandrunner.h"
#include "deviceseams.h"
#include "emulatedstop.h"
#include "gpiocommandline.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "seamscope.h"
#include "standingnotice.h"
#include "statusstruct.h"
#include "templatewin.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using Link = THardwareInterface;

// Exposes how many receivers the lamp signal has.
class TLinkProbe : public THardwareInterface
{
public:
    using THardwareInterface::THardwareInterface;
    // QObject::receivers is protected, hence the subclass. It counts connections, so connecting
    // the same slot twice gives 2, which is how a duplicate connection shows up below.
    int LampReceivers() const { return receivers(SIGNAL(onLedsChanged(const LED_STATE*, bool*))); }
};

// The pins are shared between the test and the backend that the link owns, so they can still be
// read after the link is destroyed. Pins has to be declared before Link, because the initialiser
// of Link already copies the pointer.
struct TPanel {
    std::shared_ptr<TGpioMemory::TPins> Pins = std::make_shared<TGpioMemory::TPins>();
    std::unique_ptr<THardwareInterface> Link;

    TPanel()
        : Link(std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(Pins), 0))
    {
        // Requests that a button press queues therefore stay in Queue, where the tests look at
        // them.
        Link->DispatchDivider = 1000000; // no dispatch steps here
    }

    // Runs one tick per character: '1' the button held, '0' released.
    void Run(const QByteArray& levels)
    {
        for (char level : levels) {
            // The level has to be set before the tick, since the tick is what samples it.
            Pins->Levels[15] = level == '1' ? 1 : 0;
            Link->Tick();
        }
    }
};
} // namespace

class TestHardwareLamps : public QObject
{
    Q_OBJECT
private slots:
    void pinsAreSetUpAndSwitchedOffAtTheEnd()
    {
        TPanel panel;
        QCOMPARE(panel.Pins->Outputs.value(0), true);
        QCOMPARE(panel.Pins->Outputs.value(2), true);
        QCOMPARE(panel.Pins->Outputs.value(7), true);
        // The fallback values true and -1 are the opposite of what is expected, so a pin 15 that
        // was never set up fails here instead of passing by default.
        QCOMPARE(panel.Pins->Outputs.value(15, true), false);
        QCOMPARE(panel.Pins->Pulls.value(15, -1), int(TGpio::Pull_Off));
        panel.Link->SetLedState(Link::Led_Red, LedState_On);
        panel.Link->SetLedState(Link::Led_Blue, LedState_On);
        // One tick carries the lamp states to the pins. Red is pin 0 and blue is pin 7; green on
        // pin 2 stays dark.
        panel.Run("0");
        QCOMPARE(panel.Pins->Levels.value(0), 1);
        QCOMPARE(panel.Pins->Levels.value(7), 1);
        // Destroying the link must drive the lamp pins low. Pins 0 and 7 were just seen at 1, so
        // their 0 afterwards can only come from the destruction.
        panel.Link.reset();
        QCOMPARE(panel.Pins->Levels.value(0), 0);
        QCOMPARE(panel.Pins->Levels.value(2), 0);
        QCOMPARE(panel.Pins->Levels.value(7), 0);
    }

    void buttonDebounce_data()
    {
        QTest::addColumn<QByteArray>("levels");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("ticksAtPress");
        QTest::addColumn<int>("ticksAtEnd");
        // A press needs two high ticks in a row. This row has one, so no press is counted, yet the
        // tick counter still ends at 1.
        QTest::newRow("one-tick pulse is ignored") << QByteArray("0100000") << 0 << 0 << 1;
        QTest::newRow("two ticks press once") << QByteArray("0110000") << 1 << 2 << 2;
        QTest::newRow("held for a second") << QByteArray("01111111111100") << 1 << 2 << 11;
        // Four high ticks, one low, three high. The expected 6 is more than either group alone, so
        // a single low tick neither ends the press nor restarts the count.
        QTest::newRow("bounce inside a press") << QByteArray("01111011100") << 1 << 2 << 6;
        // The count ends at 2 and not 4: after a real release the next press counts from the
        // beginning.
        QTest::newRow("two presses") << QByteArray("0110001100") << 2 << 2 << 2;
    }

    void buttonDebounce()
    {
        QFETCH(QByteArray, levels);
        TPanel panel;
        int presses = 0;
        int ticksAtPress = 0;
        LED_STATE previous = LedState_Off;
        for (char level : levels) {
            panel.Run(QByteArray(1, level));
            // The state of the button lamp is the debounced button, so its change to on marks a
            // press. It is sampled after each single tick in order not to miss one.
            const LED_STATE now = panel.Link->LedState[Link::Led_Button];
            if (now == LedState_On && previous != LedState_On) {
                ++presses;
                ticksAtPress = panel.Link->ButtonTicks;
            }
            previous = now;
            // LedOn follows the raw level in the same tick, while LedState waits for the debounce.
            // A one-tick pulse thus lights the lamp without being a press.
            QCOMPARE(panel.Link->LedOn[Link::Led_Button], level == '1');
        }
        QTEST(presses, "presses");
        QTEST(ticksAtPress, "ticksAtPress");
        QTEST(panel.Link->ButtonTicks, "ticksAtEnd");
        // The rows all end with at least two low ticks, enough for the debounced state to be off
        // again.
        QCOMPARE(panel.Link->LedState[Link::Led_Button], LedState_Off);
    }

    void buttonConfirmsOrStartsByState()
    {
        TPanel panel;
        QSignalSpy pressed(panel.Link.get(), &Link::onStartButtonPressed);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 0); // idle: the button does nothing

        // Arming without settings makes the link wait for a mere confirmation. Steady blue shows
        // the waiting, and the press turns it to blinking and returns the link to idle.
        panel.Link->ArmStartButton();
        QCOMPARE(panel.Link->LedState[Link::Led_Blue], LedState_On);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 1);
        // The signal's argument tells presses apart: 2 for this confirmation, 0 for the press
        // further down that asks for a stop.
        QCOMPARE(pressed.at(0).at(0).toInt(), 2);
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Idle);
        QCOMPARE(panel.Link->LedState[Link::Led_Blue], LedState_Blink);
        QVERIFY(panel.Link->Queue.empty()); // a confirmation starts nothing

        TMeasurementSettingsStruct settings;
        settings.TestMode = 21;
        QSignalSpy armed(panel.Link.get(), &Link::onStartMeasurement);
        // This gives the settings an M_ID and arms the link, but the start request is queued by
        // the press that follows, not here.
        panel.Link->StartMeasurement(&settings);
        QCOMPARE(armed.count(), 1);
        QVERIFY(settings.M_ID != 0);
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Armed);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Started);
        QCOMPARE(panel.Link->Queue.count(Link::Request_Start), size_t(1));
        const QJsonObject body = panel.Link->Queue.at(Link::Request_Start).object();
        // The queued body must carry the same M_ID that was written back to the caller, or results
        // could not be matched to this measurement.
        QCOMPARE(body.value("SETTINGS").toObject().value("MEAS").toObject().value("M_ID").toInt(), int(settings.M_ID));

        // Started: the button asks for the stop, before it announces the press, so that a
        // receiver sees that the press stopped the run. The run stays started until the unit
        // reports it stopped, and a second press meanwhile asks nothing new.
        bool stopAskedAtPress = false;
        // Sender and receiver live in one thread, so the lambda runs inside the emit and sees the
        // link exactly as it is when the press is announced.
        connect(panel.Link.get(), &Link::onStartButtonPressed, this,
            [&] { stopAskedAtPress = panel.Link->StopState().Holds(); });
        panel.Run("0110");
        QCOMPARE(pressed.count(), 3);
        QCOMPARE(pressed.at(2).at(0).toInt(), 0);
        QVERIFY(stopAskedAtPress);
        // The start request was still queued, as nothing is dispatched here. A size of 1 with a
        // stop in it shows that the stop has displaced the unsent start.
        QCOMPARE(panel.Link->Queue.size(), size_t(1));
        QCOMPARE(panel.Link->Queue.count(Link::Request_Stop), size_t(1));
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Started);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 3);
        AnswerStopAsTheEmulatedUnit(panel.Link.get());
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Idle);
        QCOMPARE(panel.Link->LedState[Link::Led_Blue], LedState_Off);

        // Arming resets the debounce: a button still held counts as a new press two ticks later.
        panel.Run("11111");
        panel.Link->ArmStartButton();
        panel.Run("11");
        QCOMPARE(pressed.count(), 4);
    }

    // A notice standing holds the screen's start, and the panel's starts nothing either, neither
    // a confirmation nor an armed measurement, until its OK; a press during a run still stops it.
    void panelStartWaitsForTheNotice()
    {
        TPanel panel;
        QSignalSpy pressed(panel.Link.get(), &Link::onStartButtonPressed);
        QWidget window;
        window.show();
        // The QPointer turns null when the box is destroyed, which is what the waits after each
        // click on OK look for.
        QPointer<QMessageBox> box = OpenNotice(&window);
        QVERIFY(box && box->isVisible());

        panel.Link->ArmStartButton();
        panel.Run("0110");
        QCOMPARE(pressed.count(), 0);
        // The blocked press is not used up: the link still waits, and likewise stays armed below.
        // After the OK a fresh press starts the measurement without arming it again.
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_WaitButton);

        TMeasurementSettingsStruct settings;
        settings.TestMode = 21;
        panel.Link->StartMeasurement(&settings);
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Armed);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Armed);
        QVERIFY(panel.Link->Queue.empty());

        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(panel.Link->HardwareState, Link::HardwareState_Started);

        box = OpenNotice(&window);
        QVERIFY(box);
        panel.Run("0110");
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(pressed.at(1).at(0).toInt(), 0);
        QCOMPARE(panel.Link->Queue.count(Link::Request_Stop), size_t(1));
        AnswerStopAsTheEmulatedUnit(panel.Link.get());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box);
    }

    void virtualButtonPressesThroughTheDebounce()
    {
        TPanel panel;
        QSignalSpy pressed(panel.Link.get(), &Link::onStartButtonPressed);
        panel.Link->ArmStartButton();
        QVERIFY(panel.Link->PressVirtualStartButton(true));
        // Two ticks with the button down satisfy the debounce; the third tick then samples the
        // release.
        panel.Link->Tick();
        panel.Link->Tick();
        QVERIFY(panel.Link->PressVirtualStartButton(false));
        panel.Link->Tick();
        QCOMPARE(pressed.count(), 1);
        // The command-line backend refuses a level set from software, unlike the memory backend
        // used by the panel.
        QVERIFY(!TGpioCommandLine().SetInputLevel(15, 1));
    }

    void blinkingFollowsTheSharedPhase()
    {
        TPanel panel;
        panel.Link->SetLedState(Link::Led_Red, LedState_Blink);
        for (int tick = 0; tick < 20; ++tick) {
            // Green joins at tick 5, in the middle of a cycle, and must match red from that very
            // tick. This works because the phase belongs to the link and not to a single lamp.
            if (tick == 5)
                panel.Link->SetLedState(Link::Led_Green, LedState_Blink);
            panel.Run("0");
            const int phase = panel.Link->BlinkPhase;
            QVERIFY(phase >= 0 && phase <= 8);
            QCOMPARE(panel.Link->LedOn[Link::Led_Red], phase >= 4);
            QCOMPARE(panel.Pins->Levels.value(0), phase >= 4 ? 1 : 0);
            if (tick >= 5)
                QCOMPARE(panel.Link->LedOn[Link::Led_Green], panel.Link->LedOn[Link::Led_Red]);
        }
        // Outputs are written only on a change: twice per cycle.
        int redWrites = 0;
        // Each entry in Writes starts with the pin number, and red is pin 0. With phases 0 to 8 a
        // cycle takes nine ticks, with one edge at 4 and one at the wrap to 0, so 20 ticks give
        // four edges.
        for (const auto& write : panel.Pins->Writes)
            redWrites += write.first == 0 ? 1 : 0;
        QCOMPARE(redWrites, 1 + 4); // the set-up write, then two cycles' worth of edges
    }

    void lampSignalOnlyOnChanges()
    {
        TPanel panel;
        QSignalSpy changes(panel.Link.get(), &Link::onLedsChanged);
        panel.Run("0");
        QCOMPARE(changes.count(), 1); // the first tick announces the initial state
        panel.Run("000");
        QCOMPARE(changes.count(), 1);
        panel.Link->SetLedState(Link::Led_Green, LedState_On);
        panel.Run("0");
        QCOMPARE(changes.count(), 2);
        panel.Link->SetLedState(5, LedState_On); // out of range: ignored
        panel.Run("0");
        QCOMPARE(changes.count(), 2);
        // An explicit call announces the lamps even though nothing has changed, which a newly
        // shown frame needs to get its first state.
        panel.Link->EmitLedsChanged();
        QCOMPARE(changes.count(), 3);
    }

    void lampsFromStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        // A source fault overrides the state: status 2 alone would give steady red, but with 0x4
        // both lamps blink.
        QTest::newRow("source fault blinks both") << 2 << 0x4 << int(LedState_Blink) << int(LedState_Blink);
        QTest::newRow("source fault while stopped") << 0 << 0x2 << int(LedState_Blink) << int(LedState_Blink);
        QTest::newRow("vibration, no fault") << 8 << 0 << int(LedState_Off) << int(LedState_On);
        QTest::newRow("stopped, no fault") << 0 << 0 << int(LedState_Off) << int(LedState_On);
        QTest::newRow("measuring") << 2 << 0 << int(LedState_On) << int(LedState_On);
        // 0x200 is no source fault, so red keeps showing the state (steady in standby) and green
        // alone blinks.
        QTest::newRow("standby, emergency button") << 4 << 0x200 << int(LedState_On) << int(LedState_Blink);
    }

    void lampsFromStatus()
    {
        QFETCH(int, status);
        QFETCH(int, errors);
        TPanel panel;
        // The first tick gets the initial announcement out of the way, so that LedsDirty at the
        // end can be put down to UpdateLeds.
        panel.Run("0");
        panel.Link->UpdateLeds(status, errors);
        QTEST(int(panel.Link->LedState[Link::Led_Red]), "red");
        QTEST(int(panel.Link->LedState[Link::Led_Green]), "green");
        QCOMPARE(panel.Link->LedsDirty, true);
    }

    void hotspotSwitchesTheLampsOff()
    {
        TPanel panel;
        // Status 2 without faults lights red and green, and blue is added by hand, so finding the
        // lamps off later means something.
        panel.Link->UpdateLeds(2, 0);
        panel.Link->SetLedState(Link::Led_Blue, LedState_On);
        // No command runs here: only the lamp part is looked at, with a runner that does nothing.
        struct TSilentRunner : TCommandRunner {
            TCommandResult Run(const QString&, const QStringList&, int, int, const QStringList&) override { return {}; }
        } runner;
        TCommandRunner::SetInstance(&runner);
        QVERIFY(!panel.Link->ConfigureHotspot("ssid", "key"));
        // The runner is a local object, so the instance pointer has to be cleared before it goes
        // out of scope.
        TCommandRunner::SetInstance(nullptr);
        for (int lamp = Link::Led_Red; lamp <= Link::Led_Blue; ++lamp)
            QCOMPARE(panel.Link->LedState[lamp], LedState_Off);
    }

    void framesShowTheLampsOfTheLatestLink()
    {
        TSeamScope seams;
        InstallDeviceProvisions();
        TFrameLamps* lamps = TFrameSeams::Lamps.Get();
        QVERIFY(lamps);
        TTemplateWin frame;
        lamps->ConnectLamps(&frame); // no link yet: nothing to show, nothing breaks
        {
            // ConnectLamps gets the frame alone and finds the link by itself. The nested scopes
            // decide which links exist: first one, then a newer one that must take over, and at
            // the end none.
            TLinkProbe link(nullptr, std::make_unique<TGpioMemory>(), 0);
            lamps->ConnectLamps(&frame);
            lamps->ConnectLamps(&frame); // installing another page adds no second connection
            QCOMPARE(link.LampReceivers(), 1);
            QSignalSpy changes(&link, &Link::onLedsChanged);
            lamps->ConnectLamps(&frame);
            QCOMPARE(changes.count(), 1); // the frame is shown the current state at once
            {
                TLinkProbe newer(nullptr, std::make_unique<TGpioMemory>(), 0);
                lamps->ConnectLamps(&frame);
                QCOMPARE(newer.LampReceivers(), 1);
            }
        }
        // Both links are destroyed by now, so this call must cope with their absence just as the
        // first one did.
        lamps->ConnectLamps(&frame);
    }

    void gpioBackendByConfigurationAndHost_data()
    {
        QTest::addColumn<bool>("emulated");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("backend");
        // Where no GPIO device opens, the board falls back on the tool.
        const QString fallback = TGpio::LibraryAvailable() ? "library" : "tool";
        // Emulation wins over the host name: even on the board's own name the memory backend is
        // chosen.
        QTest::newRow("emulated run") << true << TGpio::BoardHostName << ""
                                      << "memory";
        QTest::newRow("other host") << false << "workstation"
                                    << ""
                                    << "tool";
        // The expected value is worked out at run time, because it depends on whether the machine
        // running the test has the library or can open the chip.
        QTest::newRow("board") << false << TGpio::BoardHostName << TGpio::BoardChip
                               << (TGpio::LibraryAvailable() || TGpio::OpenChip(TGpio::BoardChip) ? "library" : "tool");
        QTest::newRow("board, no such chip") << false << TGpio::BoardHostName << "/nonexistent/gpiochip9" << fallback;
        QTest::newRow("board, a file that is no chip") << false << TGpio::BoardHostName << "<file>" << fallback;
        QTest::newRow("board, a directory") << false << TGpio::BoardHostName << "<dir>" << fallback;
    }

    void gpioBackendByConfigurationAndHost()
    {
        QFETCH(bool, emulated);
        QFETCH(QString, host);
        QFETCH(QString, chip);
        QFETCH(QString, backend);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The data rows hold markers, since the temporary directory exists only while the test
        // function runs.
        if (chip == "<dir>") {
            chip = dir.path();
        } else if (chip == "<file>") {
            chip = dir.filePath("gpiochip0");
            QFile file(chip);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A regular file can be opened without error, so OpenChip has to check that it really
            // is a chip.
            QVERIFY(!TGpio::OpenChip(chip));
        }
        const std::unique_ptr<TGpio> gpio = TGpio::Create(emulated, host, chip);
        // The library backend is recognised by elimination, when neither cast matches.
        QString kind = QStringLiteral("library");
        if (dynamic_cast<TGpioMemory*>(gpio.get()))
            kind = QStringLiteral("memory");
        else if (dynamic_cast<TGpioCommandLine*>(gpio.get()))
            kind = QStringLiteral("tool");
        QCOMPARE(kind, backend);
    }
};

// The notice and frame tests create widgets, so a full QApplication is needed.
QTEST_MAIN(TestHardwareLamps)
#include "tst_hardwarelamps.moc"
