// The changers' record's notice and a run's control window on a real X server with no window
// manager, as on the instrument: the control window comes on the screen once, when the run first
// shows it; opened after the notice came up on another window, it stands under it and takes no tap
// but its Stop's, and a tap on the notice's OK answers it. Taps go through the server, which gives
// them to the top-most window at their point.

#include "changerdatabase.h"
#include "changerpositions.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "schedulertestkit.h"
#include "schedulerwindow.h"
#include "standingnotice.h"
#include "x11operator.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// A turns-ratio sweep 2 → 3 on the program's scheduler, with a unit link that sends nothing in place
// as the program's link while it lives.
struct TSweepRun {
    THardwareInterface Link{nullptr, std::make_unique<TGpioMemory>(), 0};
    TObjectParams Object = MakeTransformer();
    TMeasurementSettingsStruct Settings = TurnsRatioSweep(2, 3);
    std::unique_ptr<TTestsScheduler> Scheduler;

    TSweepRun()
    {
        HardwareInterface = &Link;
        Scheduler = std::make_unique<TTestsScheduler>(nullptr, &Object, 0);
        Scheduler->BuildProgram(&Settings);
    }
    ~TSweepRun()
    {
        Scheduler.reset();
        HardwareInterface = nullptr;
    }
};

class TestNoticeOverTheRun : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

    bool Click(QWidget* widget) { return Operator.Click(widget->mapToGlobal(widget->rect().center())); }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // From the run's start to its first page, the server makes the control window and maps it once,
    // never unmapping it, and the window stands maximized over the screen as every frame: a window
    // that came and went before would take a tap meant for the page and vanish with it. With no window
    // manager the maximized state sizes nothing (the frame has the screen's size of its own): the
    // state is read from the server and from the toolkit, which sets it again on any window it makes.
    void controlWindowIsMappedOnceAtTheRunsStart()
    {
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct settings = TurnsRatioSweep(2, 3);
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&settings);
        QVERIFY(Operator.WatchMapping());
        QVERIFY(scheduler.StartMeasurement());
        TTemplateWin* frame = scheduler.WindowFrame();
        QVERIFY(frame);
        QStringList mapping;
        QStringList state;
        QRect onScreen;
        TModalScript script({ExpectModalOf<TTestsSchedulerWin>([&](TTestsSchedulerWin*) {
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            QGuiApplication::sync();
            mapping = Operator.Mapping(frame->winId());
            state = Operator.AtomNames(frame->winId(), "_NET_WM_STATE");
            for (const TX11Operator::TWindow& shown : Operator.ShownWindows(TX11Operator::OwnInstance()))
                if (shown.Id == frame->winId())
                    onScreen = shown.Geometry;
            frame->reject();
        })});
        scheduler.TimerTick(); // the start confirmation
        script.Finish();
        QCOMPARE(mapping.join(QStringLiteral(", ")), QStringLiteral("create, map"));
        QCOMPARE(onScreen, frame->screen()->geometry());
        QVERIFY(frame->windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")),
            qPrintable(state.join(QLatin1Char(' '))));
    }

    // From "Начать измерение" to the start position's page the run stays in its one control window:
    // the server neither unmaps nor destroys it, the program makes no new window, and the next page
    // is shown in it. A window that went and came back would leave the results window under it alone
    // on the screen in between, to take a tap meant for the run.
    void runsNextPageComesIntoTheSameWindow()
    {
        TSweepRun run;
        THardwareInterface& link = run.Link;
        TTestsScheduler& scheduler = *run.Scheduler;
        QVERIFY(scheduler.StartMeasurement());
        TTemplateWin* frame = scheduler.WindowFrame();
        QVERIFY(frame);
        unsigned long window = 0;
        unsigned long nextShownIn = 0;
        int nextKind = -1;
        QStringList mapping;
        QList<unsigned long> created;
        TModalScript script({ExpectModalOf<TTestsSchedulerWin>([&](TTestsSchedulerWin*) {
                                 QVERIFY(QTest::qWaitForWindowExposed(frame));
                                 window = frame->winId();
                                 QVERIFY(Operator.WatchMapping());
                                 link.HandleStartButton();
                             }),
            ExpectModalOf<TTestsSchedulerWin>([&](TTestsSchedulerWin*) {
                QVERIFY(QTest::qWaitForWindowExposed(frame));
                QGuiApplication::sync();
                mapping = Operator.Mapping(window);
                created = Operator.Created();
                nextShownIn = frame->winId();
                nextKind = scheduler.GetCurrentStep()->Kind;
                frame->reject();
            })});
        scheduler.TimerTick(); // the start confirmation
        scheduler.TimerTick(); // the start position
        script.Finish();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(nextKind, int(TTestStep::StepKind_TapSwitchStart));
        QCOMPARE(mapping.join(QStringLiteral(", ")), QString());
        QCOMPARE(created, QList<unsigned long>());
        QCOMPARE(nextShownIn, window);
        QVERIFY(frame->isHidden());
    }

    // A whole sweep 2 → 3: the one control window goes away while the run measures, to show the
    // results window under it, and comes back for the next page, over that window; the program
    // makes no other.
    void runsWindowComesBackForEachPageOfTheSweep()
    {
        TSweepRun run;
        THardwareInterface& link = run.Link;
        TTestsScheduler& scheduler = *run.Scheduler;
        TSignalUnit unit(&link);
        TSchedulerOperator operatorAtWindow(&scheduler);
        // The results window, raised while the run measures, as a window raising itself does.
        TTemplateWin results;
        results.SetContent(new QWidget(results.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&results));
        unsigned long topAtSwitch = 0;
        operatorAtWindow.On(TTestStep::StepKind_TapSwitch, [&] {
            QGuiApplication::sync();
            if (!topAtSwitch)
                topAtSwitch = TopWindow();
            operatorAtWindow.AnswerAsUsual();
        });
        QVERIFY(Operator.WatchMapping());
        QVERIFY(scheduler.StartMeasurement());
        TTemplateWin* frame = scheduler.WindowFrame();
        QVERIFY(TickUntil(&scheduler, unit, [&] {
            if (frame->isHidden() && scheduler.IsRunning())
                results.raise();
            return !scheduler.IsRunning();
        }));
        QCOMPARE(operatorAtWindow.Answered,
            (QList<int>{
                TTestStep::StepKind_StartConfirm, TTestStep::StepKind_TapSwitchStart, TTestStep::StepKind_TapSwitch}));
        QCOMPARE(scheduler.GetResultStepCount(), 2);
        const unsigned long window = frame->winId();
        // The page shown again stands over the window raised meanwhile.
        QCOMPARE(topAtSwitch, window);
        QGuiApplication::sync();
        QCOMPARE(Operator.Mapping(window).join(QStringLiteral(", ")), QStringLiteral("create, map, unmap, map, unmap"));
        QCOMPARE(Operator.Created(), QList<unsigned long>{window});
    }

    // Between two pages the window stays with the page answered last; its Stop, tapped before the
    // next page comes, ends the run as on a page.
    void stopTappedBetweenTwoPagesEndsTheRun()
    {
        TSweepRun run;
        THardwareInterface& link = run.Link;
        TTestsScheduler& scheduler = *run.Scheduler;
        QVERIFY(scheduler.StartMeasurement());
        TTemplateWin* frame = scheduler.WindowFrame();
        TModalScript script({ExpectModalOf<TTestsSchedulerWin>([&](TTestsSchedulerWin*) {
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            link.HandleStartButton();
        })});
        scheduler.TimerTick(); // the start confirmation
        script.Finish();
        QVERIFY(scheduler.IsRunning());
        QVERIFY(frame->isVisible());
        QToolButton* stop = frame->Buttons[TemplateButton_Stop];
        QVERIFY(stop->isEnabled());
        QVERIFY(Click(stop));
        QTRY_VERIFY(scheduler.IsStopping());
        QVERIFY(frame->isHidden());
    }

    void controlWindowOpensUnderTheRecordsNotice()
    {
        TChangerDatabase db;
        const QString record = TChangerPositions::KeyFor(db.Transformer());
        QVERIFY(PutFile(db.RecordFile(), "{"));
        TChangerDatabase::Restart();
        TTemplateWin menu;
        menu.SetContent(new QWidget(menu.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        // The run's start reads the record, finds it damaged and says so on the active window.
        QVERIFY(TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad).InDoubt);
        QPointer<QMessageBox> box = StandingNotice(TChangerPositions::UnreadableName);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));

        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct settings = TurnsRatioSweep(2, 3);
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &settings);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 1);
        window.Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_Stop});
        QVERIFY(QTest::qWaitForWindowExposed(window.Frame));
        QGuiApplication::sync();
        QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));

        QToolButton* scheme = window.Frame->Buttons[TemplateButton_Scheme];
        QToolButton* stop = window.Frame->Buttons[TemplateButton_Stop];
        QVERIFY(!box->frameGeometry().contains(scheme->mapToGlobal(scheme->rect().center())));
        QSignalSpy schemes(scheme, &QToolButton::clicked);
        QSignalSpy stops(stop, &QToolButton::clicked);
        QVERIFY(Click(scheme));
        QVERIFY(Click(stop));
        // The server hands the clicks over in order: once the Stop has its, the other came before.
        QTRY_COMPARE(stops.count(), 1);
        QCOMPARE(schemes.count(), 0);
        QVERIFY(box && box->isVisible());

        QVERIFY(Click(box->button(QMessageBox::Ok)));
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestNoticeOverTheRun)
#include "tst_noticeovertherun.moc"
