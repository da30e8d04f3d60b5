#include "appconfigstruct.h"
#include "barreading.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "devicelocker.h"
#include "deviceseams.h"
#include "emulatedstop.h"
#include "filesizelimit.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "messagebox.h"
#include "oltcparamstruct.h"
#include "positionentry.h"
#include "schedulertestkit.h"
#include "schedulerwindow.h"
#include "seamscope.h"
#include "standingnotice.h"
#include "startpicturetap.h"
#include "switchingoutcome.h"
#include "tapswitching.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"
#include "windowpress.h"

#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// A turns-ratio sweep from 3 to 1 whose run is at its switching to 2: an automatic page has asked
// for it by itself, and by hand the operator has pressed -1.
struct TSwitchingToTwo {
    TSwitchingToTwo(bool automatic, int switchMs)
    {
        Settings.LTCActive = automatic ? 1 : 0;
        Settings.LTCSwitch = switchMs;
        Scheduler.BuildProgram(&Settings);
        Window = std::make_unique<TWindowUnderTest>(&Scheduler);
        RunAt(Scheduler, *Window, 4);
        if (!automatic)
            Window->Child<QToolButton>("toolButton_OLTCDown")->click();
    }

    TObjectParams Object = MakeTransformer();
    TMeasurementSettingsStruct Settings = TurnsRatioSweep(3, 1);
    TTestsScheduler Scheduler{nullptr, &Object, 0};
    std::unique_ptr<TWindowUnderTest> Window;
};

class TestSchedulerWin : public QObject
{
    Q_OBJECT

    std::unique_ptr<THardwareInterface> Link;
    TManualClock Clock;

    // The switching command queued for the unit, or an empty record.
    QJsonObject QueuedLtcCommand(int kind) const
    {
        const auto entry = Link->Queue.find(kind);
        return entry == Link->Queue.end() ? QJsonObject() : entry->second.object();
    }

    // One tick of the page's timer, the tick's period after the last one on the link's clock.
    void Tick(TWindowUnderTest& window)
    {
        Clock.Advance(TTestsSchedulerWin::DefaultTickIntervalMs);
        window.Page->TimerTick();
    }

private slots:
    void init()
    {
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
    }

    void cleanup()
    {
        CloseNotices();
        HardwareInterface = nullptr;
        Link.reset();
        DeviceLocker.Unlock();
    }

    // The boxes follow the transformer's own tap count, and reach every position the program asks for.
    void positionRangesFollowTheTransformer_data()
    {
        QTest::addColumn<int>("oltcTaps");
        QTest::addColumn<int>("nltcTaps");
        QTest::addColumn<int>("sweepTo");
        QTest::addColumn<bool>("withObject");
        QTest::addColumn<int>("oltcMaximum");
        QTest::addColumn<int>("nltcMaximum");
        QTest::newRow("27 and 9 positions") << 27 << 9 << 3 << true << 27 << 9;
        QTest::newRow("fewer than before") << 9 << 3 << 3 << true << 9 << 3;
        QTest::newRow("no tap counts") << 0 << 0 << 3 << true << 21 << 5;
        QTest::newRow("no transformer") << 0 << 0 << 3 << false << 21 << 5;
        QTest::newRow("program beyond the count") << 19 << 5 << 25 << true << 25 << 5;
    }

    void positionRangesFollowTheTransformer()
    {
        QFETCH(int, oltcTaps);
        QFETCH(int, nltcTaps);
        QFETCH(int, sweepTo);
        QFETCH(bool, withObject);
        QFETCH(int, oltcMaximum);
        QFETCH(int, nltcMaximum);
        TObjectParams object = MakeTransformer();
        object.CountTaps[0] = oltcTaps;
        object.CountTaps[2] = nltcTaps;
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, sweepTo);
        TTestsScheduler scheduler(nullptr, withObject ? &object : nullptr, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        QCOMPARE(window.OLTC()->minimum(), 1);
        QCOMPARE(window.OLTC()->maximum(), oltcMaximum);
        QCOMPARE(window.NLTC()->minimum(), 1);
        QCOMPARE(window.NLTC()->maximum(), nltcMaximum);
    }

    void runAtAPositionBeyondTwentyOneCanContinue()
    {
        TObjectParams object = MakeTransformer();
        object.CountTaps[0] = 33;
        TMeasurementSettingsStruct s = TurnsRatioSweep(30, 31);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        QCOMPARE(window.OLTC()->value(), 30);

        RunAt(scheduler, window, 1); // switch to the start position 30
        QVERIFY(window.Run()->isEnabled());

        RunAt(scheduler, window, 4); // switch to 31
        QVERIFY(!window.Run()->isEnabled());
        window.Child<QToolButton>("toolButton_OLTCUp")->click();
        QCOMPARE(window.OLTC()->value(), 30); // until the unit confirms
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 31);
        QCOMPARE(scheduler.OLTCPosition(), 31);
        for (int tick = 0; tick < 30 && window.Bar()->isVisible(); ++tick)
            Tick(window); // the switching time
        QVERIFY(window.Run()->isEnabled());
        window.Run()->click();
        QVERIFY(window.Accepted());
    }

    void pauseCountsDownInWholeSeconds_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("2500 ms") << 2500 << 2;
        QTest::newRow("below a second") << 999 << 0;
    }

    void pauseCountsDownInWholeSeconds()
    {
        QFETCH(int, pauseMs);
        QFETCH(int, seconds);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.AddStep(TTestStep::StepKind_Pause)->PauseMs = pauseMs;
        scheduler.AddStep(TTestStep::StepKind_FinalStop);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 3);
        QCOMPARE(window.Child<QLabel>("label_Title")->text(), QStringLiteral("Пауза %1 мс").arg(pauseMs));
        QCOMPARE(window.Bar()->value(), seconds);
        QVERIFY(window.Bar()->isVisible());
        QVERIFY(window.Run()->isVisible());
        for (int tick = 1; tick < seconds; ++tick) {
            Tick(window);
            QVERIFY(!window.Accepted());
        }
        Tick(window);
        QVERIFY(window.Accepted());
        QVERIFY(Link->Queue.count(THardwareInterface::Request_Status) == 1);
    }

    // The count-down bar says the seconds left, and paints them, from its full value down to 0; a
    // pause ends the window at 0. From the press until the unit has answered the switching the bar
    // says that it waits for the unit; the switching time runs from the command's writing, a second
    // a tick here.
    void countdownBarIsReadableToItsEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("writtenAfterTicks"); // the link writes the command to the unit
        QTest::addColumn<int>("takenAfterTicks");   // the unit confirms the switching; -1 never
        QTest::addColumn<QStringList>("read");
        const auto seconds = [](int from, int to) {
            QStringList texts;
            for (int second = from; second >= to; --second)
                texts << QStringLiteral("%1 сек").arg(second);
            return texts;
        };
        const QString waiting = QStringLiteral("Ожидание прибора");
        QTest::newRow("pause of 10 s") << "pause" << 10000 << 0 << -1 << seconds(10, 1) + QStringList{"(hidden)"};
        QTest::newRow("pause below a second") << "pause" << 999 << 0 << -1 << QStringList{"0 сек", "(hidden)"};
        // Once the unit has the command the switching time counts on, and the bar says that the
        // answer is awaited until it comes.
        QTest::newRow("manual switching of 7 s, confirmed late")
            << "manual" << 7000 << 0 << 8 << QStringList(9, waiting) + QStringList{"(hidden)"};
        QTest::newRow("automatic switching of 2 s, confirmed late")
            << "automatic" << 2000 << 0 << 3 << QStringList(4, waiting) + QStringList{"(hidden)"};
        QTest::newRow("manual switching of 3 s, confirmed at once")
            << "manual" << 3000 << 0 << 0 << QStringList{waiting} + seconds(2, 1) + QStringList{"(hidden)"};
        QTest::newRow("switching below a second") << "manual" << 500 << 0 << 0 << QStringList{waiting, "(hidden)"};
        QTest::newRow("manual switching of 3 s, the unit away for two ticks")
            << "manual" << 3000 << 2 << 2 << QStringList(3, waiting) + seconds(2, 1) + QStringList{"(hidden)"};
    }

    void countdownBarIsReadableToItsEnd()
    {
        QFETCH(QString, kind);
        QFETCH(int, durationMs);
        QFETCH(int, writtenAfterTicks);
        QFETCH(int, takenAfterTicks);
        QFETCH(QStringList, read);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = kind == QLatin1String("automatic") ? 1 : 0;
        s.LTCSwitch = durationMs;
        TTestsScheduler scheduler(nullptr, &object, 0);
        if (kind == QLatin1String("pause")) {
            scheduler.AddStep(TTestStep::StepKind_Pause)->PauseMs = durationMs;
            scheduler.AddStep(TTestStep::StepKind_FinalStop);
        } else {
            scheduler.BuildProgram(&s);
        }
        TWindowUnderTest window(&scheduler);
        scheduler.PutOLTCPosition(3);
        RunAt(scheduler, window, kind == QLatin1String("pause") ? 3 : 4); // the pause, the switching to 2
        if (kind == QLatin1String("manual"))
            window.Child<QToolButton>("toolButton_OLTCDown")->click();
        QStringList seen{BarAsRead(window.Bar())};
        for (int tick = 0; tick < 30 && window.Bar()->isVisible(); ++tick) {
            if (tick == writtenAfterTicks)
                WriteSwitching(*Link, Clock.Now());
            if (tick == takenAfterTicks)
                TakeSwitching(*Link);
            Tick(window);
            seen << BarAsRead(window.Bar());
        }
        QCOMPARE(seen, read);
    }

    void manualSwitchingEnablesRunAtTheTarget()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCSwitch = 3000;
        s.LTCPulse = 1500;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // switch to position 2
        QCOMPARE(window.Child<QLabel>("label_Title")->text(), QStringLiteral("Переключение РПН в положение: 2"));
        QVERIFY(window.Child<QFrame>("frame_OLTCPos")->isVisible());
        QVERIFY(!window.Child<QFrame>("frame_NLTCPos")->isVisible());
        QVERIFY(window.Child<QToolButton>("toolButton_OLTCDown")->isVisible());
        QCOMPARE(window.OLTC()->value(), 3);
        QVERIFY(!window.Run()->isEnabled());

        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        // The position moves when the unit confirms the switching, not when it is asked for.
        QCOMPARE(window.OLTC()->value(), 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        QVERIFY(!window.Run()->isEnabled());
        const QJsonObject control = QueuedLtcCommand(THardwareInterface::Request_LTCSwitchDown)
                                        .value("SETTINGS")
                                        .toObject()
                                        .value("CONTROL")
                                        .toObject();
        QCOMPARE(control.value("NMS").toInt(), 1500);
        QCOMPARE(control.value("FMS").toInt(), 3000);
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 2);
        QCOMPARE(scheduler.OLTCPosition(), 2);
        QCOMPARE(window.Bar()->value(), 3);
        QVERIFY(!window.Child<QFrame>("frame_OLTCPos")->isEnabled());
        // The changer is still switching: no measurement starts.
        QVERIFY(!window.Run()->isEnabled());

        // The switching time runs out: the controls come back, the window stays for the operator.
        for (int tick = 0; tick < 3; ++tick)
            Tick(window);
        QVERIFY(window.Child<QFrame>("frame_OLTCPos")->isEnabled());
        QVERIFY(!window.Bar()->isVisible());
        QVERIFY(!window.Accepted());
        QVERIFY(window.Run()->isEnabled());

        // Typed positions count too.
        window.OLTC()->setValue(5);
        QVERIFY(!window.Run()->isEnabled());
        window.OLTC()->setValue(2);
        QVERIFY(window.Run()->isEnabled());
        int oltc = 0;
        int nltc = 0;
        window.Page->GetPositions(&oltc, &nltc);
        QCOMPARE(oltc, 2);
    }

    // At the ends of the changer's range there is no position to switch to: the press sends
    // nothing, starts no count-down, and a confirmation that follows counts nothing.
    void positionButtonsRestAtTheEndsOfTheRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("up");
        QTest::newRow("down at the bottom") << 1 << 3 << false;
        QTest::newRow("up at the top") << 19 << 17 << true;
    }

    void positionButtonsRestAtTheEndsOfTheRange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, up);
        TObjectParams object = MakeTransformer(); // 19 positions
        TMeasurementSettingsStruct s = TurnsRatioSweep(from, to);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // the first switching, by hand
        QCOMPARE(window.OLTC()->value(), from);
        QCOMPARE(window.OLTC()->maximum(), 19);
        window.Child<QToolButton>(up ? "toolButton_OLTCUp" : "toolButton_OLTCDown")->click();
        QVERIFY(Link->Queue.empty());
        QVERIFY(!window.Bar()->isVisible());
        QVERIFY(window.Child<QFrame>("frame_OLTCPos")->isEnabled());
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), from);
        QCOMPARE(scheduler.OLTCPosition(), from);
    }

    // One switching at a time: a press while one is on its way sends nothing, and the position
    // moves by the one the unit takes.
    void secondPressWhileASwitchingIsOnItsWaySendsNothing_data()
    {
        QTest::addColumn<bool>("secondUp");
        QTest::newRow("the same direction") << true;
        QTest::newRow("the other direction") << false;
    }

    void secondPressWhileASwitchingIsOnItsWaySendsNothing()
    {
        QFETCH(bool, secondUp);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 5);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // switch to position 4
        window.Child<QToolButton>("toolButton_OLTCUp")->click();
        // The buttons are off meanwhile; the slot is reached all the same by a second source.
        window.Page->OLTCPressed(secondUp ? TOLTCParamStruct::LTCDirection_Up : TOLTCParamStruct::LTCDirection_Down);
        QCOMPARE(Link->Queue.size(), size_t(1));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(1));
        Link->Queue.clear();
        TakeSwitching(*Link);
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 4);
        QCOMPARE(scheduler.OLTCPosition(), 4);
    }

    // While the link holds a stop (an earlier run's, the unit away) the position buttons are off,
    // a press sends nothing and is no changer fault; once the stop settles they work again.
    void positionButtonsRestWhileTheLinkHoldsAStop()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QFrame* buttons = window.Child<QFrame>("frame_OLTCPos");
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        RunAt(scheduler, window, 4); // switch to position 2
        QVERIFY(buttons->isVisible());
        QVERIFY(!buttons->isEnabled());
        window.Page->OLTCPressed(TOLTCParamStruct::LTCDirection_Down);
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        QVERIFY(!window.Bar()->isVisible());
        QCOMPARE(ended.count(), 0);

        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(buttons->isEnabled());
        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(1));
        QVERIFY(!buttons->isEnabled());
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 2);
        // A stop asked during the switching's count-down keeps the buttons off after it.
        Link->RequestStop();
        for (int tick = 0; tick < 5; ++tick)
            Tick(window);
        QVERIFY(!buttons->isEnabled());
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(buttons->isEnabled());
    }

    void automaticSwitching_data()
    {
        QTest::addColumn<int>("believed");
        QTest::addColumn<int>("commandKind");
        QTest::addColumn<int>("ticks");
        QTest::newRow("already there") << 2 << 0 << 1;
        QTest::newRow("one down") << 3 << int(THardwareInterface::Request_LTCSwitchDown) << 2;
        QTest::newRow("one up") << 1 << int(THardwareInterface::Request_LTCSwitchUp) << 2;
    }

    void automaticSwitching()
    {
        QFETCH(int, believed);
        QFETCH(int, commandKind);
        QFETCH(int, ticks);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = 1;
        s.LTCSwitch = 2000;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.PutOLTCPosition(believed);
        RunAt(scheduler, window, 4); // to position 2
        QVERIFY(!window.Child<QToolButton>("toolButton_OLTCDown")->isVisible());
        QVERIFY(!window.Child<QToolButton>("toolButton_OLTCUp")->isVisible());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown)
                + Link->Queue.count(THardwareInterface::Request_LTCSwitchUp),
            size_t(commandKind == 0 ? 0 : 1));
        if (commandKind != 0)
            QCOMPARE(Link->Queue.count(commandKind), size_t(1));
        WriteSwitching(*Link, Clock.Now());
        for (int tick = 1; tick < ticks; ++tick) {
            Tick(window);
            QVERIFY(!window.Accepted());
        }
        if (commandKind != 0) {
            // The switching time is over, but the unit has not confirmed the command yet.
            Tick(window);
            QVERIFY(!window.Accepted());
            QCOMPARE(scheduler.OLTCPosition(), believed);
            TakeSwitching(*Link);
        }
        Tick(window);
        QVERIFY(window.Accepted());
        QCOMPARE(scheduler.OLTCPosition(), 2);
    }

    // An automatic switching reached while the link holds a stop (a run begun behind an earlier
    // run's stop) is not over: the link refused it, so the page waits with the position where it
    // was, and sends the switching once the stop settles; it is over when the unit has taken it.
    void automaticSwitchingWaitsForAPendingStop()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = 1;
        s.LTCSwitch = 2000;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        RunAt(scheduler, window, 4); // to position 2
        for (int tick = 0; tick < 5; ++tick) {
            Tick(window);
            QVERIFY(!window.Accepted());
        }
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        QCOMPARE(scheduler.OLTCPosition(), 3);
        int oltc = 0;
        window.Page->GetPositions(&oltc, nullptr);
        QCOMPARE(oltc, 3);

        AnswerStopAsTheEmulatedUnit(Link.get());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(1));
        WriteSwitching(*Link, Clock.Now());
        for (int tick = 0; tick < 5; ++tick) {
            Tick(window);
            QVERIFY(!window.Accepted());
        }
        TakeSwitching(*Link);
        Tick(window);
        QVERIFY(window.Accepted());
        QCOMPARE(scheduler.OLTCPosition(), 2);
        QVERIFY(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown) == 0);
    }

    // An automatic switching two positions away makes both switchings, one after the other, and
    // is over only at the step's position.
    void automaticSwitchingGoesOnToTheStepsPosition()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = 1;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.PutOLTCPosition(4);
        RunAt(scheduler, window, 4); // to position 2
        for (int position : {3, 2}) {
            QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(1));
            Link->Queue.clear();
            TakeSwitching(*Link);
            QCOMPARE(scheduler.OLTCPosition(), position);
            Tick(window);
            QCOMPARE(window.Accepted(), position == 2);
        }
        QVERIFY(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown) == 0);
    }

    // An automatic switching ends with its run, however the run ended between two of its
    // switchings (the operator's Stop, a stop overdue, the unit's no-answer limit): neither the
    // run's stop settling later, the page's tick nor a press sends the rest of it, and neither a
    // late confirmation nor the position box moves the count.
    void endedRunSwitchesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ended by Stop") << "stop";
        QTest::newRow("ended at its overdue stop") << "overdue";
        QTest::newRow("ended at the no-answer limit") << "no answer";
    }

    void endedRunSwitchesNothing()
    {
        QFETCH(QString, how);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = 1;
        s.LTCSwitch = 2000;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.PutOLTCPosition(4);
        RunAt(scheduler, window, 4); // to position 2: two switchings
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(1));
        Link->Queue.clear(); // the unit has it
        TakeSwitching(*Link);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        if (how == QLatin1String("no answer")) {
            Link->NoAnswerSince = Clock.Now() - THardwareInterface::AnswerTimeoutMs - 1;
            scheduler.Tick();
            Link->ResetAnswerTimeout(); // the unit is back
        } else {
            scheduler.StopMeasurement();
            QVERIFY(scheduler.IsStopping());
        }
        if (how == QLatin1String("overdue")) {
            Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
            Link->DispatchDivider = THardwareInterface::TicksPerDispatch; // no request goes out
            Link->Tick();
        }
        QVERIFY(Link->StopState().Holds());
        QCOMPARE(scheduler.IsRunning(), how == QLatin1String("stop"));
        for (int tick = 0; tick < 3; ++tick)
            Tick(window);
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!Link->StopState().Holds());
        QVERIFY(!scheduler.IsRunning());
        for (int tick = 0; tick < 3; ++tick)
            Tick(window);
        window.Page->OLTCPressed(TOLTCParamStruct::LTCDirection_Down);
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(0));
        TakeSwitching(*Link);
        window.OLTC()->setValue(5);
        QCOMPARE(scheduler.OLTCPosition(), 3);
    }

    // A switching lost to the link: given up, the unit not having received it within its time-out,
    // or in doubt, the link unable to tell whether the unit has it. The page says which, nothing
    // moves, and a late confirmation counts nothing. The operator may press again at a switching
    // by hand, and sets the position box when in doubt; an automatic one ends the run, which
    // cannot go on by itself.
    void switchingLostToTheLinkCountsNothing_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("inDoubt");
        QTest::newRow("given up, by hand") << false << false;
        QTest::newRow("given up, automatic") << true << false;
        QTest::newRow("in doubt, by hand") << false << true;
        QTest::newRow("in doubt, automatic") << true << true;
    }

    void switchingLostToTheLinkCountsNothing()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, inDoubt);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = automatic ? 1 : 0;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // to position 2
        if (!automatic)
            window.Child<QToolButton>("toolButton_OLTCDown")->click();
        QVERIFY(Link->IsLTCCommandUnwritten());
        Tick(window);
        QCOMPARE(window.Bar()->text(), QStringLiteral("Ожидание прибора"));
        if (inDoubt) {
            AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubt);
        } else {
            // The unit stays away (the link dispatches nothing) past the time-out.
            Link->DispatchDivider = 1000000;
            Clock.Advance(TTapSwitching::SwitchTimeoutMs + 1);
            Link->SendNextRequest();
            QVERIFY(!Link->IsLTCCommandUnwritten());
            QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        }
        const QString boxName = inDoubt ? QStringLiteral("messageBox_TapPositionUncertain")
                                        : QStringLiteral("messageBox_TapCommandGivenUp");
        auto* box = StandingNotice(boxName);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text().contains(QStringLiteral("Проверьте положение РПН")), inDoubt);
        QCOMPARE(box->text().endsWith(QStringLiteral("Испытание остановлено.")), automatic);
        QCOMPARE(window.Rejected(), automatic);
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        if (automatic)
            return;
        QVERIFY(!window.Bar()->isVisible());
        QVERIFY(window.Child<QFrame>("frame_OLTCPos")->isEnabled());
        if (inDoubt) {
            // The operator found the changer at 2: the box is the program's count.
            window.OLTC()->setValue(2);
            QCOMPARE(scheduler.OLTCPosition(), 2);
            return;
        }
        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(1));
        QCOMPARE(window.Bar()->text(), QStringLiteral("Ожидание прибора"));
    }

    // A notice over the tap page (a -1 the unit never received) takes nothing from the frame's
    // Stop: one tap ends the run and hands the link its stop, and the notice stays to be read; the
    // page's position buttons wait for it.
    void stopAnswersUnderANotice()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        QVERIFY(scheduler.StartMeasurement());
        QPointer<QMessageBox> box;
        ThroughTheStartPosition(scheduler, [&](TTestsSchedulerWin* page) {
            TTemplateWin* frame = page->Frame();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            auto* down = page->findChild<QToolButton*>(QStringLiteral("toolButton_OLTCDown"));
            down->click();
            // The unit stays away past the switching's time-out.
            Link->DispatchDivider = 1000000;
            Clock.Advance(TTapSwitching::SwitchTimeoutMs + 1);
            Link->SendNextRequest();
            box = StandingNotice(QStringLiteral("messageBox_TapCommandGivenUp"));
            QVERIFY(box && box->isVisible());
            QVERIFY(down->isEnabled() && down->isVisible());
            PressThroughWindow(down);
            QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
            PressThroughWindow(frame->Buttons[TemplateButton_Stop]);
            const bool taken = frame->isHidden();
            // A refused tap fails the test instead of holding it in the page's loop.
            if (!taken)
                frame->reject();
            QVERIFY(taken);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(scheduler.IsStopping());
        QVERIFY(Link->StopState().Holds());
        QVERIFY(box && box->isVisible());
        box->close();
    }

    // No measurement starts while the changer may be moving: the run button rests while a switching
    // waits for the unit and while its switching time counts down, by hand or automatic, and comes
    // back at the step's position once the count-down is over.
    void measurementWaitsForTheSwitching_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("switchMs");
        QTest::addColumn<int>("ticks"); // of the count-down once the unit has taken it
        QTest::newRow("by hand") << false << 2000 << 2;
        QTest::newRow("automatic") << true << 2000 << 2;
        // Under a second the switching time still passes before anything measures.
        QTest::newRow("by hand, under a second") << false << 400 << 1;
        QTest::newRow("automatic, under a second") << true << 400 << 1;
        QTest::newRow("by hand, part of a second") << false << 1500 << 2;
    }

    void measurementWaitsForTheSwitching()
    {
        QFETCH(bool, automatic);
        QFETCH(int, switchMs);
        QFETCH(int, ticks);
        TSwitchingToTwo page(automatic, switchMs);
        TWindowUnderTest& window = *page.Window;
        QVERIFY(Link->IsLTCCommandUnwritten());
        Tick(window);
        QCOMPARE(window.Bar()->text(), QStringLiteral("Ожидание прибора"));
        QVERIFY(!window.Run()->isEnabled());
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 2);
        for (int tick = 0; tick < ticks; ++tick) {
            QVERIFY2(!window.Run()->isEnabled(), qPrintable(window.Bar()->text()));
            QVERIFY(!window.Accepted());
            Tick(window);
        }
        if (automatic) {
            QVERIFY(window.Accepted());
        } else {
            QVERIFY(window.Run()->isEnabled());
            window.Run()->click();
            QVERIFY(window.Accepted());
        }
    }

    // A switching the unit has and has not answered yet is awaited as one still held is: the page
    // says it waits for the unit, while the switching time counts on behind it.
    void switchingAwaitingItsAnswerSaysSo()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCSwitch = 3000;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // to position 2, by hand
        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        WriteSwitching(*Link, Clock.Now());
        QVERIFY(!Link->IsLTCCommandUnwritten());
        Tick(window);
        QCOMPARE(window.Bar()->text(), QStringLiteral("Ожидание прибора"));
        Tick(window);
        QCOMPARE(window.Bar()->text(), QStringLiteral("Ожидание прибора"));
        TakeSwitching(*Link);
        QCOMPARE(window.Bar()->text(), QStringLiteral("1 сек"));
        QVERIFY(!window.Run()->isEnabled());
        Tick(window);
        QVERIFY(window.Run()->isEnabled());
    }

    // A switching is over once the unit has answered it and its switching time has passed since
    // its command was written, on the link's clock, whenever the page's ticks come: a tick just
    // after the writing ends nothing, nor one a millisecond short of the time. From the press until
    // the answer the bar says that it waits for the unit, then the seconds left, rounded up.
    void switchingIsOverOnceItsTimeHasPassed_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("switchMs");
        QTest::addColumn<int>("writtenAtMs"); // from the press, as every time below
        QTest::addColumn<int>("answeredAtMs");
        QTest::addColumn<QList<int>>("ticksAtMs");
        QTest::addColumn<int>("overAtMs");
        QTest::addColumn<QString>("readOnAnswer"); // empty: not read
        QList<int> everySecond;
        for (int ms = 1000; ms < 15000; ms += 1000)
            everySecond << ms;
        QTest::newRow("400 ms by hand") << false << 400 << 0 << 1 << QList<int>{1, 399, 400} << 400 << "1 сек";
        QTest::newRow("400 ms automatic") << true << 400 << 0 << 1 << QList<int>{1, 399, 400} << 400 << "1 сек";
        QTest::newRow("800 ms by hand") << false << 800 << 0 << 100 << QList<int>{100, 500, 799, 800} << 800 << "1 сек";
        QTest::newRow("15 s by hand") << false << 15000 << 0 << 200 << everySecond + QList<int>{14900, 15000} << 15000
                                      << "15 сек";
        QTest::newRow("written a while after the press")
            << false << 1000 << 3000 << 3100 << QList<int>{1000, 2000, 3000, 3999, 4000} << 4000 << "1 сек";
        QTest::newRow("answered after its time, automatic")
            << true << 400 << 0 << 2500 << QList<int>{1000, 2000, 2500} << 2500 << "";
    }

    void switchingIsOverOnceItsTimeHasPassed()
    {
        QFETCH(bool, automatic);
        QFETCH(int, switchMs);
        QFETCH(int, writtenAtMs);
        QFETCH(int, answeredAtMs);
        QFETCH(QList<int>, ticksAtMs);
        QFETCH(int, overAtMs);
        QFETCH(QString, readOnAnswer);
        TSwitchingToTwo page(automatic, switchMs);
        TTestsScheduler& scheduler = page.Scheduler;
        TWindowUnderTest& window = *page.Window;
        QVERIFY(Link->LTCSwitching());
        QCOMPARE(BarAsRead(window.Bar()), QStringLiteral("Ожидание прибора"));
        const qint64 pressed = Clock.Now();
        const auto at = [&](int ms) { Clock.Advance(pressed + ms - Clock.Now()); };
        const auto over = [&] {
            if (automatic)
                return window.Accepted();
            return window.Run()->isEnabled() && window.Child<QFrame>("frame_OLTCPos")->isEnabled()
                && !window.Bar()->isVisible();
        };
        bool written = false;
        bool answered = false;
        for (int tickMs : ticksAtMs) {
            if (!written && writtenAtMs <= tickMs) {
                at(writtenAtMs);
                written = WriteSwitching(*Link, Clock.Now());
            }
            if (!answered && answeredAtMs <= tickMs) {
                at(answeredAtMs);
                answered = TakeSwitching(*Link);
                if (!readOnAnswer.isEmpty())
                    QCOMPARE(BarAsRead(window.Bar()), readOnAnswer);
            }
            QVERIFY(!over());
            at(tickMs);
            window.Page->TimerTick();
            QVERIFY2(over() == (tickMs >= overAtMs), qPrintable(QStringLiteral("tick at %1 ms").arg(tickMs)));
            if (tickMs >= overAtMs)
                break;
        }
        QVERIFY(written && answered);
        QCOMPARE(scheduler.OLTCPosition(), 2);
    }

    // After a switching in doubt no measurement starts, and no automatic switching goes, until the
    // operator has set the position box: an entry of the value it shows is the answer too. The page
    // showing the program's count is no answer.
    void positionInDoubtWaitsForTheOperatorsWord_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("position"); // the program's count at the page
        QTest::newRow("switching by hand, cut at the step's position") << "by hand" << 2;
        QTest::newRow("the next run's start position") << "start" << 3;
        QTest::newRow("the next run's automatic switching") << "automatic" << 3;
        QTest::newRow("the next run's automatic switching, at the step's position") << "automatic" << 2;
    }

    void positionInDoubtWaitsForTheOperatorsWord()
    {
        QFETCH(QString, page);
        QFETCH(int, position);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = page == "automatic" ? 1 : 0;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        const int shown = position;
        scheduler.PutOLTCPosition(shown);
        if (page == "by hand") {
            RunAt(scheduler, window, 4); // to position 2
            QVERIFY(window.Run()->isEnabled());
            window.Child<QToolButton>("toolButton_OLTCUp")->click();
            AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubt);
            auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
            QVERIFY(box);
            box->close();
            TakeSwitching(*Link); // the link's own switching, left by the announcement above
        } else {
            scheduler.DoubtOLTCPosition(); // left by an earlier run
            RunAt(scheduler, window, page == "start" ? 1 : 4);
        }
        QCOMPARE(window.OLTC()->value(), shown);
        QVERIFY(scheduler.IsOLTCPositionInDoubt());
        QVERIFY(!window.Run()->isEnabled());
        window.Page->RefreshStep();
        Tick(window);
        QVERIFY(!window.Run()->isEnabled());
        QVERIFY(!window.Accepted());
        QCOMPARE(Link->LTCSwitching(), nullptr);
        auto* notice = window.Child<QLabel>("label_OLTCInDoubt");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Положение РПН не подтверждено: установите его в поле положения"));
        // Finishing with the box untouched, by Enter or by leaving it, is no entry.
        window.OLTC()->setFocus();
        QTest::keyClick(window.OLTC(), Qt::Key_Return);
        emit window.OLTC()->editingFinished();
        QVERIFY(scheduler.IsOLTCPositionInDoubt());
        QVERIFY(!window.Run()->isEnabled());
        EnterPosition(window.OLTC(), shown);
        QVERIFY(!scheduler.IsOLTCPositionInDoubt());
        QCOMPARE(scheduler.OLTCPosition(), shown);
        QVERIFY(!notice->isVisible());
        if (page == "automatic") {
            Tick(window);
            if (shown == 2) {
                // At the step's position the page goes on, and only now.
                QVERIFY(window.Accepted());
                QCOMPARE(Link->LTCSwitching(), nullptr);
                return;
            }
            QVERIFY(Link->LTCSwitching());
            QVERIFY(Link->LTCSwitching()->Up() == false);
        } else {
            QVERIFY(window.Run()->isEnabled());
        }
    }

    // A run takes no command from the moment its stop is asked: the stop the link announces, and
    // its settling, find the automatic page of a run that is stopping or has ended, and it asks
    // the link for nothing (whatever the link would refuse).
    void stopAtAnAutomaticPageAsksNoSwitching()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = 1;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // to position 2, from 3
        // The unit stays away past the switching time-out: the switching is given up.
        Link->DispatchDivider = 1000000;
        Clock.Advance(TTapSwitching::SwitchTimeoutMs + 1);
        Link->SendNextRequest();
        QVERIFY(window.Rejected());
        QCOMPARE(Link->LTCSwitching(), nullptr);
        static QStringList asked;
        asked.clear();
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
                  if (message.contains(QLatin1String("tap-changer command")))
                      asked << message;
              });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        scheduler.StopMeasurement(); // as the scheduler does for its rejected window
        Tick(window);
        AnswerStopAsTheEmulatedUnit(Link.get());
        Tick(window);
        QVERIFY(!scheduler.IsRunning());
        QCOMPARE(asked, QStringList());
        QCOMPARE(Link->LTCSwitching(), nullptr);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        for (auto* box : window.Frame->findChildren<QMessageBox*>())
            box->close();
    }

    // A stop ends the switching it finds, and the page with it: one that had not gone out moved
    // nothing and is not told; one the stop cut after it went out is in doubt, told as the stop's
    // doing, not the connection's. Nothing is counted either way.
    void switchingEndedByAStop_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("dropped before it went out") << false;
        QTest::newRow("cut on its way") << true;
    }

    void switchingEndedByAStop()
    {
        QFETCH(bool, cut);
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // to position 2, by hand
        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        QVERIFY(Link->LTCSwitching());
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        if (cut)
            AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubtAtStop);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        scheduler.StopMeasurement();
        QCOMPARE(Link->LTCSwitching(), nullptr);
        // (The link still held the one announced by hand: its drop reaches nobody.)
        QCOMPARE(ended.count(), cut ? 2 : 1);
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
        QCOMPARE(box != nullptr, cut);
        if (box) {
            QVERIFY(box->text().startsWith(QStringLiteral("Остановка прервала команду переключения РПН")));
            QVERIFY(box->text().contains(QStringLiteral("Проверьте положение РПН")));
            QVERIFY(!box->text().contains(QStringLiteral("Связь с прибором")));
            box->close();
        }
        QVERIFY(!StandingNotice(QStringLiteral("messageBox_TapCommandGivenUp")));
        QVERIFY(!window.Bar()->isVisible());
        QCOMPARE(window.OLTC()->value(), 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        QCOMPARE(scheduler.IsOLTCPositionInDoubt(), cut);
        AnswerStopAsTheEmulatedUnit(Link.get());
    }

    // The link announces every switching's outcome to every window: one that did not ask for it
    // counts nothing of it, says nothing and goes on awaiting its own.
    void anotherSwitchingsOutcomeIsNotThisWindows_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("recorded"); // the count is the transformer's record
        for (const bool recorded : {false, true}) {
            const char* kept = recorded ? ", the count recorded" : "";
            QTest::addRow("taken%s", kept) << int(TLTCSwitching::State_Taken) << recorded;
            QTest::addRow("in doubt%s", kept) << int(TLTCSwitching::State_InDoubt) << recorded;
            QTest::addRow("cut by a stop%s", kept) << int(TLTCSwitching::State_InDoubtAtStop) << recorded;
            QTest::addRow("given up%s", kept) << int(TLTCSwitching::State_GivenUp) << recorded;
        }
    }

    void anotherSwitchingsOutcomeIsNotThisWindows()
    {
        QFETCH(int, outcome);
        QFETCH(bool, recorded);
        using TChangerPositions::TPosition;
        std::unique_ptr<TChangerDatabase> db;
        QString record;
        if (recorded) {
            db = std::make_unique<TChangerDatabase>();
            record = TChangerPositions::KeyFor(db->Transformer());
        }
        const auto recordedCount = [&] { return TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad); };
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // to position 2, by hand
        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        const TLTCSwitching* mine = Link->LTCSwitching();
        QVERIFY(mine);
        const QString waiting = window.Bar()->text();
        TLTCSwitching other(mine->Id() + 1, false, TTapSwitching::SwitchTimeoutMs, Clock.Now());
        switch (TLTCSwitching::TState(outcome)) {
        case TLTCSwitching::State_Taken:
            other.HandedOver(Clock.Now());
            other.Answered(200);
            break;
        case TLTCSwitching::State_InDoubt:
            other.HandedOver(Clock.Now());
            other.BodyWentOut(Clock.Now());
            other.NoAnswer();
            break;
        case TLTCSwitching::State_InDoubtAtStop:
            other.HandedOver(Clock.Now());
            other.BodyWentOut(Clock.Now());
            other.StopAsked();
            break;
        default:
            other.GiveUp();
            break;
        }
        QCOMPARE(int(other.State()), outcome);
        emit Link->onLTCCommandEnded(other);
        QCOMPARE(window.OLTC()->value(), 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        QVERIFY(!scheduler.IsOLTCPositionInDoubt());
        QVERIFY(window.Frame->findChildren<QMessageBox*>().isEmpty());
        QCOMPARE(window.Bar()->text(), waiting);
        QVERIFY(!window.Child<QFrame>("frame_OLTCPos")->isEnabled());
        if (recorded) {
            QCOMPARE(recordedCount(), (TPosition{3, false}));
            // Its own switching is still on its way.
            QVERIFY(OnLoadIn(db->RecordFile(), record).value(QStringLiteral("Switching")).toBool());
        }
        // Its own still counts.
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 2);
        QCOMPARE(scheduler.OLTCPosition(), 2);
        if (recorded) {
            QCOMPARE(recordedCount(), (TPosition{2, false}));
            QVERIFY(!OnLoadIn(db->RecordFile(), record).contains(QStringLiteral("Switching")));
        }
    }

    // The changer stays where the program left it when the window closes: a window opened anew,
    // and a program started anew (its record read afresh), start from the count and from its
    // doubt, until the operator's entry.
    void positionAndDoubtOutliveTheWindow_data()
    {
        QTest::addColumn<bool>("inDoubt");
        QTest::newRow("counted switching") << false;
        QTest::newRow("switching in doubt") << true;
    }

    void positionAndDoubtOutliveTheWindow()
    {
        QFETCH(bool, inDoubt);
        TChangerDatabase db;
        const QString record = TChangerPositions::KeyFor(db.Transformer());
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = 1; // automatic: the page switches 3 to 2 by itself
        {
            TTestsScheduler scheduler(nullptr, &object, 0);
            BuildRecorded(scheduler, record, &s);
            TWindowUnderTest window(&scheduler);
            RunAt(scheduler, window, 4);
            QVERIFY(Link->LTCSwitching());
            if (inDoubt)
                AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubt);
            else
                TakeSwitching(*Link);
            QCOMPARE(scheduler.IsOLTCPositionInDoubt(), inDoubt);
            scheduler.Running = false;
        }
        if (inDoubt)
            TakeSwitching(*Link); // the link's own, left by the announcement above
        const int counted = inDoubt ? 3 : 2;
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &s);
        QCOMPARE(scheduler.OLTCPosition(), counted);
        QCOMPARE(scheduler.IsOLTCPositionInDoubt(), inDoubt);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 1); // the start position, 3
        QCOMPARE(window.OLTC()->value(), counted);
        QCOMPARE(window.Child<QLabel>("label_OLTCInDoubt")->isVisible(), inDoubt);
        QVERIFY(!window.Run()->isEnabled());
        EnterPosition(window.OLTC(), 3);
        QVERIFY(window.Run()->isEnabled());
        QVERIFY(!window.Child<QLabel>("label_OLTCInDoubt")->isVisible());
        QCOMPARE(TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad),
            (TChangerPositions::TPosition{3, false}));
        for (auto* box : window.Frame->findChildren<QMessageBox*>())
            box->close();
    }

    // A switching goes to the unit only once the record holds it on its way: where the database
    // folder refuses that (a full card), nothing is sent, the count and the controls stay, and the
    // page says why; an automatic run stops for it as for a refused switching.
    void switchingDoesNotGoWithoutItsRecord_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("asked by the operator") << false;
        QTest::newRow("automatic") << true;
    }

    void switchingDoesNotGoWithoutItsRecord()
    {
        QFETCH(bool, automatic);
        using namespace TChangerPositions;
        TChangerDatabase db;
        const QString record = KeyFor(db.Transformer());
        QVERIFY(Write(record, Changer_OnLoad, {3, false}));
        const QByteArray before = FileBytes(db.RecordFile());
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCActive = automatic ? 1 : 0;
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &s);
        TWindowUnderTest window(&scheduler);
        QSignalSpy faults(&scheduler, &TTestsScheduler::onRunFault);
        {
            const TFileSizeLimit full(0);
            QVERIFY(full.IsSet());
            RunAt(scheduler, window, 4); // to position 2
            if (!automatic)
                window.Child<QToolButton>("toolButton_OLTCDown")->click();
        }
        QVERIFY(!Link->LTCSwitching());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{3, false}));
        QCOMPARE(FileBytes(db.RecordFile()), before);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        QCOMPARE(window.OLTC()->value(), 3);
        if (automatic) {
            QCOMPARE(faults.size(), 1);
            QVERIFY(faults.at(0).at(0).toString().startsWith(TTapSwitching::NotSavedText));
            QVERIFY(!scheduler.TakesCommands());
        } else {
            QVERIFY(faults.isEmpty());
            auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionNotSaved"));
            QVERIFY(box);
            QCOMPARE(box->text(), TTapSwitching::NotSavedText);
            QVERIFY(window.Child<QFrame>("frame_OLTCPos")->isEnabled());
            QVERIFY(scheduler.IsRunning());
            // With room again, the same press goes.
            window.Child<QToolButton>("toolButton_OLTCDown")->click();
            QVERIFY(Link->LTCSwitching());
            QVERIFY(OnLoadIn(db.RecordFile(), record).value(QStringLiteral("Switching")).toBool());
        }
        for (auto* box : window.Frame->findChildren<QMessageBox*>())
            box->close();
        for (auto* box : scheduler.findChildren<QMessageBox*>())
            box->close();
        scheduler.Running = false;
    }

    // An accepted tap page leaves in the transformer's record the positions it set, of both
    // changers, where an earlier program's count (in doubt here) stood before.
    void acceptedTapPageKeepsItsPositionsInTheRecord()
    {
        using namespace TChangerPositions;
        TChangerDatabase db;
        const QString record = KeyFor(db.Transformer());
        Write(record, Changer_OnLoad, {5, true});
        Write(record, Changer_OffCircuit, {4, false});
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s; // a short-circuit test with both changers on its windings
        s.TestMode = 4;
        s.Phase = 0;
        s.LTCAdjust = 3;
        s.LTCPos = 1;
        s.PBVPos = 2;
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &s);
        QList<int> shown;
        const bool accepted = RunToTheStartPosition(scheduler, [&](TTestsSchedulerWin* page) {
            auto* oltc = page->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCTap"));
            auto* nltc = page->findChild<QSpinBox*>(QStringLiteral("spinBox_NLTCTap"));
            shown << oltc->value() << nltc->value();
            EnterPosition(oltc, 1);
            nltc->setValue(2);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(accepted);
        QCOMPARE(shown, (QList<int>{5, 4}));
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{1, false}));
        QCOMPARE(Read(record, Changer_OffCircuit), (TPosition{2, false}));
        TChangerDatabase::Restart();
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{1, false}));
        QCOMPARE(Read(record, Changer_OffCircuit), (TPosition{2, false}));
        scheduler.Running = false;
    }

    // A window opened while another window's switching is on its way (that window closed
    // meanwhile) shows the count the switching started from, and the unit's answer moves it: its
    // page goes on from the new count and, accepted or not, never writes the old one back.
    void windowOpenedDuringAnotherWindowsSwitchingTakesItsOutcome_data()
    {
        QTest::addColumn<int>("startPosition"); // of the second window's program
        QTest::newRow("at the new count") << 4;
        QTest::newRow("at the old count") << 3;
    }

    void windowOpenedDuringAnotherWindowsSwitchingTakesItsOutcome()
    {
        QFETCH(int, startPosition);
        using namespace TChangerPositions;
        TChangerDatabase db;
        const QString record = KeyFor(db.Transformer());
        TObjectParams object = MakeTransformer();
        {
            TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
            TTestsScheduler first(nullptr, &object, 0);
            BuildRecorded(first, record, &s);
            TWindowUnderTest window(&first);
            RunAt(first, window, 1); // the start position, 3
            window.Child<QToolButton>("toolButton_OLTCUp")->click();
            QVERIFY(Link->LTCSwitching());
            first.Running = false;
        }
        TMeasurementSettingsStruct s = TurnsRatioSweep(startPosition, 1);
        TTestsScheduler second(nullptr, &object, 0);
        BuildRecorded(second, record, &s);
        QList<int> shown;
        const bool accepted = RunToTheStartPosition(second, [&](TTestsSchedulerWin* page) {
            auto* box = page->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCTap"));
            shown << box->value();
            QVERIFY(TakeSwitching(*Link));
            shown << box->value();
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{4, false}));
        QCOMPARE(shown, (QList<int>{3, 4}));
        QCOMPARE(accepted, startPosition == 4);
        TChangerDatabase::Restart();
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{4, false}));
        second.Running = false;
    }

    // A position typed into the box corrects the program's count: a switching moves on from it.
    void typedPositionIsTheProgramsCount()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 4); // switch to position 2, by hand
        window.OLTC()->setValue(4);
        QCOMPARE(scheduler.OLTCPosition(), 4);
        window.Child<QToolButton>("toolButton_OLTCDown")->click();
        TakeSwitching(*Link);
        QCOMPARE(window.OLTC()->value(), 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
    }

    void startConfirmationWarnsBeforeTheNoLoadTest_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<bool>("warning");
        QTest::newRow("losses and no-load current") << 5 << true;
        QTest::newRow("turns ratio") << 1 << false;
        QTest::newRow("short circuit") << 4 << false;
    }

    void startConfirmationWarnsBeforeTheNoLoadTest()
    {
        QFETCH(int, testMode);
        QFETCH(bool, warning);
        TMeasurementSettingsStruct s;
        s.TestMode = testMode;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.CurrentStep = 0;
        window.Page->RefreshStep();
        QCOMPARE(window.Child<QLabel>("label_Warning")->isVisible(), warning);
        QVERIFY(window.Child<QWidget>("widget_Button")->isVisible());
        QVERIFY(!window.Run()->isVisible());
        QVERIFY(!window.Bar()->isVisible());
        QVERIFY(!window.Child<QFrame>("frame_OLTCPos")->isVisible());
        QVERIFY(!window.Child<QToolButton>("toolButton_StartStop")->isVisible());
        QVERIFY(window.Child<QLabel>("label_Title")->text().startsWith(QStringLiteral("Внимание!\n")));

        // The front-panel button answers it.
        emit Link->onStartButtonPressed(1);
        QVERIFY(window.Accepted());
    }

    // Only the emulated unit, which has no panel button, gets an on-screen one; it presses the button.
    void emulatedUnitOffersAStartButton_data()
    {
        QTest::addColumn<int>("emulate");
        QTest::newRow("real unit") << 0;
        QTest::newRow("emulated unit") << 1;
    }

    void emulatedUnitOffersAStartButton()
    {
        QFETCH(int, emulate);
        AppConfig.EmulateHardware = emulate;
        TMeasurementSettingsStruct s;
        s.TestMode = 1;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.CurrentStep = 0;
        window.Page->RefreshStep();
        auto* button = window.Child<QToolButton>("toolButton_StartStop");
        QCOMPARE(button->isVisible(), emulate != 0);
        if (!emulate)
            return;
        Link->HardwareState = THardwareInterface::HardwareState_WaitButton;
        button->click();
        QVERIFY(window.Accepted());
        AppConfig.EmulateHardware = 0;
    }

    // The on-screen start stands for the panel button pictured: a tap anywhere on the painted
    // picture presses it, not only on a spot of it.
    void onScreenStartCoversThePicture_data() { AddStartPictureTaps(); }

    void onScreenStartCoversThePicture()
    {
        QFETCH(QPointF, where);
        AppConfig.EmulateHardware = 1;
        TMeasurementSettingsStruct s;
        s.TestMode = 1;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.CurrentStep = 0;
        window.Page->RefreshStep();
        QCoreApplication::processEvents(); // the shown start area is laid out
        Link->HardwareState = THardwareInterface::HardwareState_WaitButton;
        QCOMPARE(
            TapStartPicture(window.Child<QWidget>("widget_Button"), where), QStringLiteral("toolButton_StartStop"));
        QVERIFY(window.Accepted());
        AppConfig.EmulateHardware = 0;
    }

    void stepsThatNeedNoWindowCloseIt()
    {
        TMeasurementSettingsStruct s;
        s.TestMode = 2;
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        scheduler.CurrentStep = 3;
        window.Page->RefreshStep();
        QVERIFY(window.Accepted());
    }

    void answerTimeOutRejectsTheFrame()
    {
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        scheduler.AddStep(TTestStep::StepKind_WaitUser);
        TWindowUnderTest window(&scheduler);
        scheduler.CurrentStep = 3;
        window.Page->RefreshStep();
        Tick(window);
        QVERIFY(!window.Rejected());
        Link->NoAnswerSince = Clock.Now() - (THardwareInterface::AnswerTimeoutMs + 100);
        Tick(window);
        QVERIFY(window.Rejected());
    }

    void frameButtonsAndLock()
    {
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        TWindowUnderTest window(&scheduler);
        TTemplateWin* frame = window.Frame;
        QCOMPARE(frame->windowTitle(), QStringLiteral("Управление измерениями"));
        QVERIFY(frame->ui.toolButton_Stop->isEnabled());
        QVERIFY(frame->ui.toolButton_Scheme->isEnabled());
        QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
        QVERIFY(!frame->ui.toolButton_Database->isEnabled());
        QVERIFY(!frame->ui.toolButton_Lock->isEnabled());
        QVERIFY(!window.Child<QListWidget>("listWidget_Steps")->isEnabled());

        DeviceLocker.Lock();
        QVERIFY(!frame->ui.widgetBase->isEnabled());
        DeviceLocker.Unlock();
        QVERIFY(frame->ui.widgetBase->isEnabled());

        frame->ui.toolButton_Stop->click();
        QVERIFY(window.Rejected());
    }

    void lockAtOpeningIsTakenOver()
    {
        DeviceLocker.Lock();
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        TWindowUnderTest window(&scheduler);
        QVERIFY(!window.Frame->ui.widgetBase->isEnabled());
    }

    void schemeOfTheFirstMeasurementFromTheSelectedRow()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        struct TSchemeRecorder : TSchemeView {
            QWidget* Over = nullptr;
            TObjectParams* Object = nullptr;
            int Position = 0;
            void ShowScheme(QWidget* parent, TObjectParams* o, const TMeasurementSettingsStruct* m) override
            {
                Over = parent;
                Object = o;
                Position = m->LTCPos;
            }
        } schemes;
        TSeamScope seams;
        seams.Fill<TSchemeView>(TDeviceSeams::Schemes, &schemes);
        QWidget*& shownOver = schemes.Over;
        TObjectParams*& shownObject = schemes.Object;
        int& shownPosition = schemes.Position;
        scheduler.CurrentStep = 4;
        window.Page->RefreshStep();
        window.Frame->ui.toolButton_Scheme->click();
        QCOMPARE(shownOver, window.Frame);
        QCOMPARE(shownObject, &object);
        QCOMPARE(shownPosition, 2);
    }

    void listShowsTheStepsOfTheRunMode()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        TWindowUnderTest window(&scheduler);
        auto* list = window.Child<QListWidget>("listWidget_Steps");
        QList<int> rows;
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->data(Qt::UserRole).toInt();
        QCOMPARE(rows, (QList<int>{0, 1, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Переключите РПН в положение: 3"));
        QCOMPARE(list->item(7)->text(), QStringLiteral("Остановка"));
        scheduler.CurrentStep = 5;
        window.Page->RefreshStep();
        QCOMPARE(list->currentRow(), 4);

        // A single step: the start entries, that step and the stop.
        QVERIFY(scheduler.StartMeasurementSingle(5));
        window.Page->SetScheduler(&scheduler);
        rows.clear();
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->data(Qt::UserRole).toInt();
        QCOMPARE(rows, (QList<int>{0, 1, 5, 8}));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Переключите РПН в положение: 2"));
        // The scheduler's own window lists the same.
        QVERIFY(scheduler.Window());
        QCOMPARE(scheduler.Window()->findChild<QListWidget*>("listWidget_Steps")->count(), 4);
        QVERIFY(scheduler.WindowFrame()->isHidden());
    }

    void startDialogForm()
    {
        auto* frame = new TTemplateWin(nullptr);
        auto* page = new TTestsSchedulerWin(frame->ui.widgetBase, 0);
        frame->SetContent(page);
        QCoreApplication::processEvents();
        page->ShowStartWarning();
        QCOMPARE(page->findChild<QListWidget*>("listWidget_Steps")->count(), 0);
        QVERIFY(page->findChild<QLabel*>("label_Title")->text().endsWith(QStringLiteral("нажмите кнопку СТАРТ")));
        QVERIFY(page->findChild<QWidget*>("widget_Button")->isVisible());
        QVERIFY(!page->findChild<QToolButton*>("toolButton_Run")->isVisible());
        QVERIFY(!page->findChild<QLabel*>("label_Warning")->isVisible());
        QVERIFY(!page->findChild<QProgressBar*>("progressBar_Pause")->isVisible());
        // Without a scheduler the position buttons only send the command.
        page->OLTCPressed(TOLTCParamStruct::LTCDirection_Up);
        page->ShowSchemeBtn();
        page->TimerTick();
        emit Link->onStartButtonPressed(0);
        QVERIFY(frame->isHidden());
        QCOMPARE(frame->result(), int(QDialog::Accepted));
        delete frame;
    }
};

QTEST_MAIN(TestSchedulerWin)
#include "tst_schedulerwin.moc"
