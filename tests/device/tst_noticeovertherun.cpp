// The changers' record's notice and a run's control window on a real X server with no window
// manager, as on the instrument: the control window comes on the screen once, when the run first
// shows it; opened after the notice came up on another window, it stands under it and takes no tap
// but its Stop's, and a tap on the notice's OK answers it. Taps go through the server, which gives
// them to the top-most window at their point.

#include "changerdatabase.h"
#include "changerpositions.h"
#include "drawntap.h"
#include "firstpainthold.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "schedulertestkit.h"
#include "schedulerwindow.h"
#include "showwatch.h"
#include "spinboxplus.h"
#include "standingnotice.h"
#include "x11operator.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <functional>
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

    bool Click(QWidget* widget) { return TapDrawn(Operator, widget); }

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

    // The operator taps a page of the run through the server before it is on the screen: the start
    // position's page come into the shown window after the start was confirmed with the panel's
    // button, tapped on its "Начать измерение"; the next position's page in the window shown again
    // after the measurement, tapped on the "+" of its position (its "Начать измерение" waits for
    // the position). The screen still shows what was there, without that page: the page takes
    // nothing of the tap, and the run waits for the operator who has seen it.
    void runsPageNotDrawnYetTakesNoTap_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::newRow("page into the shown window")
            << int(TTestStep::StepKind_TapSwitchStart) << QStringLiteral("toolButton_Run");
        QTest::newRow("window shown again") << int(TTestStep::StepKind_TapSwitch) << QStringLiteral("spinBox_OLTCTap");
        // The window's Stop is seen as ever while the page comes into it: the tap stops the run.
        QTest::newRow("Stop as the page comes into the shown window")
            << int(TTestStep::StepKind_TapSwitchStart) << QStringLiteral("toolButton_Stop");
    }

    void runsPageNotDrawnYetTakesNoTap()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        TSweepRun run;
        TTestsScheduler& scheduler = *run.Scheduler;
        TSignalUnit unit(&run.Link);
        TSchedulerOperator operatorAtWindow(&scheduler);
        QVERIFY(scheduler.StartMeasurement());
        TTemplateWin* frame = scheduler.WindowFrame();
        QVERIFY(frame);
        const auto onThePage = [&] {
            const TTestStep* step = scheduler.GetCurrentStep();
            return step && step->Kind == kind && frame->isVisible();
        };
        // From the moment the page comes (into the shown window, or with the window shown again) its
        // paint is held while the operator taps.
        bool pageCame = false;
        const QMetaObject::Connection pageShown
            = connect(frame, &TTemplateWin::PageShown, frame, [&] { pageCame = pageCame || onThePage(); });
        TShowWatch shownAgain(frame, [&] { pageCame = pageCame || onThePage(); });
        QString failure;
        QPointer<QSpinBox> position;
        int positionAtTap = 0;
        QSignalSpy answered(frame, &QDialog::finished);
        qsizetype answeredAtTap = 0;
        TFirstPaintHold hold([&](QWidget* window) { return window == frame && pageCame; },
            [&](QWidget*) {
                auto* tapped = frame->findChild<QWidget*>(target);
                position = qobject_cast<QSpinBox*>(tapped);
                QPoint at;
                if (tapped && tapped->isVisible() && tapped->isEnabled())
                    at = position ? position->mapToGlobal(PlusOf(position).center())
                                  : tapped->mapToGlobal(tapped->rect().center());
                positionAtTap = position ? position->value() : 0;
                answeredAtTap = answered.count();
                if (at.isNull())
                    failure = QStringLiteral("the page has no %1 to tap").arg(target);
                else if (!Operator.Click(at) || !Operator.Sync())
                    failure = QStringLiteral("no click");
            });
        // The operator answers the pages before once they are on the screen.
        for (int before : {int(TTestStep::StepKind_StartConfirm), int(TTestStep::StepKind_TapSwitchStart)}) {
            if (before == kind)
                break;
            operatorAtWindow.On(before, [&] {
                if (WaitUntilDrawn(frame, 10000))
                    operatorAtWindow.AnswerAsUsual();
            });
        }
        const bool stopTapped = target == QLatin1String("toolButton_Stop");
        QSignalSpy stops(frame->ui.toolButton_Stop, &QToolButton::clicked);
        bool seen = false;
        operatorAtWindow.On(kind, [&] {
            // The tap on Stop ends the run; nobody answers the page, which goes with the run.
            if (stopTapped) {
                if (!QTest::qWaitFor([&] { return stops.count() > 0; }, 10000)) {
                    failure = QStringLiteral("the tap on the Stop the screen showed did not stop the run");
                    frame->reject();
                }
                return;
            }
            if (!seen) {
                seen = true;
                // The tap was made while the page was held undrawn, before the page's mark, which the
                // program has read once it is drawn; its round trip then reads whatever came before.
                if (!QTest::qWaitFor([&] { return hold.Held(); }, 10000))
                    failure = QStringLiteral("the page was not held");
                else if (!WaitUntilDrawn(frame, 10000))
                    failure = QStringLiteral("the page was never drawn");
                QGuiApplication::sync();
                if (!onThePage() || answered.count() != answeredAtTap)
                    failure = QStringLiteral("the page was answered by the tap made before it was drawn");
                else if (position && position->value() != positionAtTap)
                    failure
                        = QStringLiteral("the position went from %1 to %2 at the tap made before the page was drawn")
                              .arg(positionAtTap)
                              .arg(position->value());
            }
            operatorAtWindow.AnswerAsUsual();
        });
        QVERIFY(TickUntil(&scheduler, unit, [&] { return !scheduler.IsRunning(); }));
        disconnect(pageShown);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(hold.Held());
        if (stopTapped) {
            QCOMPARE(stops.count(), 1);
            QCOMPARE(scheduler.GetResultStepCount(), 0);
            return;
        }
        QVERIFY2(seen, "the page was answered before the operator saw it");
        QCOMPARE(scheduler.GetResultStepCount(), 2);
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
