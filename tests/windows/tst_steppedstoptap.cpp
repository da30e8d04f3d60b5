// The operator's tap on Stop in a stepped run, through a real X server with no window manager, as
// on the instrument: one tap stops the run at any moment, with or without a notice standing. That
// holds also for a tap the server gave to the frame's Stop just before the run's next window
// covered the frame, which the program reads only once that window blocks the frame; and for a
// notice whose window made parts of the frame windows of their own on the server; for a tap
// on Stop just after one on a button that opens a window over the frame, both read at once; and
// for a tap on the Stop still seen under a frame that is on the server but not drawn yet.

#include "coveredstoppress.h"
#include "deviceseams.h"
#include "drawntap.h"
#include "frameoverrun.h"
#include "messagebox.h"
#include "resultwin_measurement.h"
#include "resultwinrig.h"
#include "schedulertestkit.h"
#include "showdevicestatuswin.h"
#include "showwatch.h"
#include "standingnotice.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"
#include "teststep.h"
#include "x11operator.h"
#include "x11pressestaken.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString NoticeName = QStringLiteral("messageBox_Notice");

// A safety net for a test that fails, not a measure.
constexpr int LimitMs = 10000;

} // namespace

class TestSteppedStopTap : public QObject, public TResultWinRig<TResultWin_Measurement>
{
    Q_OBJECT

    TX11Operator Operator;
    std::unique_ptr<TSignalUnit> Unit;
    std::unique_ptr<TSchedulerOperator> OperatorAtWindow;

    TTestsScheduler* Program() const { return Window->Scheduler(); }
    TTemplateWin* ControlFrame() const { return Program()->WindowFrame(); }
    bool Running() const { return Program()->IsRunning(); }
    int StopsAsked() const { return Unit->Answered.count(THardwareInterface::Request_Stop); }

    bool Shown(const QWidget* window) const
    {
        for (const TX11Operator::TWindow& shown : Operator.ShownWindows(TX11Operator::OwnInstance()))
            if (shown.Id == window->internalWinId())
                return true;
        return false;
    }

    // Starts the program (on-load changer from 1 to 3) with the frame's Start, the operator
    // answering its windows, up to the first measurement measured: the next tick opens the window
    // of the switching to position 2 over the frame. True once there, with that window hidden on
    // the server.
    bool RunToTheFirstSwitching()
    {
        Link->StatusReceived = true;
        TStatusStruct idle;
        idle.Status = DeviceState_Stopped;
        emit Program()->onGetStatus(&idle);
        Frame->Buttons[TemplateButton_Start]->click();
        if (!Running() || !ControlFrame())
            return false;
        const bool there = ::TickUntil(
            Program(), *Unit,
            [this] {
                const TTestStep* step = Program()->GetCurrentStep();
                const TTestStep* next = Program()->GetStep(Program()->CurrentStep + 1);
                return step && step->Kind == TTestStep::StepKind_Measured && !Program()->Busy && next
                    && next->Kind == TTestStep::StepKind_TapSwitch;
            },
            1000);
        QGuiApplication::sync();
        return there && Unit->Starts.size() == 1 && Program()->OLTCPosition() == 1
            && QTest::qWaitFor([this] { return !Shown(ControlFrame()); }, LimitMs);
    }

    // The run after the one stop: it ended, the unit heard one stop, and neither the switching nor
    // a measurement at the next position went.
    void CheckStoppedAtTheFirstSwitching(const QSignalSpy& stopped)
    {
        QVERIFY(::TickUntil(
            Program(), *Unit, [this] { return !Running(); }, 1000));
        QVERIFY2(Program()->OLTCPosition() == 1 && Unit->Starts.size() == 1,
            qPrintable(QStringLiteral("the run went on after the tap: the changer at %1, %2 measurements started")
                           .arg(Program()->OLTCPosition())
                           .arg(Unit->Starts.size())));
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(StopsAsked(), 1);
        QVERIFY(ControlFrame()->isHidden());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
        // The frame's status button opens the device status window, as in the program.
        InstallDeviceProvisions();
    }

    void init()
    {
        TResultWin_Measurement::SchedulerTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("Ratio")));
        Unit = std::make_unique<TSignalUnit>(Link.get());
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        TurnsRatioSweep(1, 3).CopyTo(Test);
        OpenFrame()->SetTest(Test);
        // Taps below are made at set moments of the run, not when the frame is drawn: it is drawn before.
        QVERIFY(WaitUntilDrawn(Frame.get(), LimitMs));
        OperatorAtWindow = std::make_unique<TSchedulerOperator>(Program());
    }

    void cleanup()
    {
        CloseNotices();
        OperatorAtWindow.reset();
        Unit.reset();
        TearDownRig();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
    }

    // The tap reaches the server on the frame's Stop before the switching's window is mapped.
    // Read by the program only once that window stands over the frame (blocking it), it still stops
    // the run; read before, it stops it through the frame itself, and the window never opens. Once
    // either way: one stop, no switching, no measurement at the next position. A notice opened on
    // the frame before stands meanwhile, or none.
    //
    // The press comes first and is read after: the test's own connection clicks and syncs, so that
    // the server has given the press out; the program, which reads its connection only when it
    // runs its events, then ticks its run at once, and the tick shows the window before its
    // modal loop reads the press.
    void stopTappedAsTheNextWindowOpensStopsOnce_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("readAfterTheWindow");
        QTest::newRow("read as the window stands") << false << true;
        QTest::newRow("read as the window stands, notice on the frame") << true << true;
        QTest::newRow("read before the window") << false << false;
        QTest::newRow("read before the window, notice on the frame") << true << false;
    }

    void stopTappedAsTheNextWindowOpensStopsOnce()
    {
        QFETCH(bool, notice);
        QFETCH(bool, readAfterTheWindow);
        TModalScript noOtherWindow(QList<TModalExpectation>{});
        QVERIFY(RunToTheFirstSwitching());
        if (notice) {
            OpenNotice(Frame.get());
            QVERIFY(StandingNotice(NoticeName));
            QVERIFY(WaitUntilDrawn(StandingNotice(NoticeName), LimitMs));
        }
        QToolButton* stop = Frame->Buttons[TemplateButton_Stop];
        QVERIFY(stop->isVisible() && stop->isEnabled());
        if (notice)
            QVERIFY(!StandingNotice(NoticeName)->frameGeometry().contains(CentreOf(stop)));
        QGuiApplication::sync();

        QSignalSpy stops(stop, &QToolButton::clicked);
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);
        TX11PressesTaken presses(Operator);
        int shows = 0;
        int pressesAtShow = -1;
        TShowWatch watch(ControlFrame(), [&] {
            if (++shows == 1)
                pressesAtShow = presses.Count();
        });
        // The operator who saw no stop answers the switching's window, once the tap has reached
        // the program and it has done with it (or, failing that, at the limit).
        QElapsedTimer sinceWindow;
        OperatorAtWindow->On(TTestStep::StepKind_TapSwitch, [&] {
            if (!sinceWindow.isValid())
                sinceWindow.start();
            if (presses.Count() == 0 && sinceWindow.elapsed() < LimitMs)
                return;
            QCoreApplication::processEvents();
            if (ControlFrame()->isVisible())
                OperatorAtWindow->AnswerAsUsual();
        });

        QVERIFY(Operator.Click(CentreOf(stop)));
        QVERIFY(Operator.Sync());
        if (readAfterTheWindow) {
            Program()->TimerTick();
            QCOMPARE(shows, 1);
            QCOMPARE(pressesAtShow, 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(stops.count(), 1, LimitMs);
        }
        CheckStoppedAtTheFirstSwitching(stopped);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(presses.Count(), 1);
        QCOMPARE(stops.count(), 1);
        QCOMPARE(shows, readAfterTheWindow ? 1 : 0);
        QCOMPARE(bool(StandingNotice(NoticeName)), notice);
        noOtherWindow.Finish();
    }

    // The operator taps the frame's status button and, 20 ms later, its Stop; the server has given
    // out both taps before the program reads either. The status button's click opens the device
    // status window over the frame (and over the run's hidden control window) before the Stop's
    // press is handed on, and the frame, blocked then, would drop it: the press, later than every
    // tap handed on before the window opened, still stops the run, once.
    void stopTappedJustAfterATapThatOpensAWindowStopsOnce()
    {
        QVERIFY(RunToTheFirstSwitching());
        QToolButton* status = Frame->Buttons[TemplateButton_Status];
        QToolButton* stop = Frame->Buttons[TemplateButton_Stop];
        QVERIFY(status->isEnabled() && stop->isEnabled());
        QSignalSpy stops(stop, &QToolButton::clicked);
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);
        TModalScript script({ExpectModalOf<TShowDeviceStatusWin>([&](TShowDeviceStatusWin* page) {
            QTRY_COMPARE_WITH_TIMEOUT(stops.count(), 1, LimitMs);
            static_cast<QDialog*>(page->window())->reject();
        })});
        QGuiApplication::sync();

        // Both clicks and the sync before the program runs its events again.
        QVERIFY(Operator.Click(CentreOf(status)));
        QVERIFY(Operator.Click(CentreOf(stop), 20));
        QVERIFY(Operator.Sync());
        QVERIFY(script.Wait(LimitMs));
        script.Finish();
        CheckStoppedAtTheFirstSwitching(stopped);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stops.count(), 1);
    }

    // The switching's window stands with a notice over it (opened on the frame before, or on that
    // window): a tap on its Stop, beside the notice, ends the run once and leaves the notice
    // standing.
    void stopTappedUnderANoticeOverTheControlWindowStopsOnce_data()
    {
        QTest::addColumn<bool>("onControlWindow");
        QTest::newRow("notice on the frame") << false;
        QTest::newRow("notice on the control window") << true;
    }

    void stopTappedUnderANoticeOverTheControlWindowStopsOnce()
    {
        QFETCH(bool, onControlWindow);
        TModalScript noOtherWindow(QList<TModalExpectation>{});
        QVERIFY(RunToTheFirstSwitching());
        if (!onControlWindow)
            OpenNotice(Frame.get());
        TTemplateWin* control = ControlFrame();
        QToolButton* controlStop = control->ui.toolButton_Stop;
        QSignalSpy controlStops(controlStop, &QToolButton::clicked);
        QSignalSpy frameStops(Frame->Buttons[TemplateButton_Stop], &QToolButton::clicked);
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);

        QString failure;
        bool tapped = false;
        // The operator taps the Stop the screen shows: the control window's, once it is drawn.
        OperatorAtWindow->On(TTestStep::StepKind_TapSwitch, [&] {
            if (tapped)
                return;
            tapped = true;
            if (onControlWindow)
                OpenNotice(control);
            QMessageBox* box = StandingNotice(NoticeName);
            const bool standing = box
                && QTest::qWaitFor(
                    [&] {
                        return Shown(control) && TCoveredStopPress::IsDrawn(control)
                            && Operator.TopWindow(TX11Operator::OwnInstance()) == box->internalWinId();
                    },
                    LimitMs);
            if (!standing)
                failure = QStringLiteral("the notice does not stand over the control window");
            else if (box->frameGeometry().contains(CentreOf(controlStop)))
                failure = QStringLiteral("the notice covers the Stop");
            else if (!TapDrawn(Operator, controlStop, LimitMs))
                failure = QStringLiteral("no click");
            else if (!QTest::qWaitFor([control] { return control->isHidden(); }, LimitMs))
                failure = QStringLiteral("the tap on Stop left the control window standing");
            // Not to stay in the window's loop.
            if (control->isVisible())
                control->reject();
        });
        QVERIFY(::TickUntil(
            Program(), *Unit, [&] { return tapped; }, 10));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        CheckStoppedAtTheFirstSwitching(stopped);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(controlStops.count(), 1);
        QCOMPARE(frameStops.count(), 0);
        QVERIFY(StandingNotice(NoticeName));
        noOtherWindow.Finish();
    }

    // The operator taps the frame's status button (or its help) and then the red Stop, which the
    // screen still shows: the frame the first tap opens is on the server, over the run's frame, but
    // not drawn yet when the second reaches the server. The tap stops the run, once.
    void stopTappedOverAFrameNotDrawnYetStopsOnce_data() { AddOpenerRows(); }

    void stopTappedOverAFrameNotDrawnYetStopsOnce()
    {
        QFETCH(int, opener);
        QVERIFY(RunToTheFirstSwitching());
        QSignalSpy stops(Frame->Buttons[TemplateButton_Stop], &QToolButton::clicked);
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);
        ClickStopOverAFrameNotDrawnYet(Operator, Frame.get(), opener, stops, LimitMs);
        if (QTest::currentTestFailed())
            return;
        CheckStoppedAtTheFirstSwitching(stopped);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stops.count(), 1);
    }

    // A tap that reaches the server where the frame opening over the run, not drawn yet, has its
    // Cancel (the run's frame shows no Stop there) is taken by no window: the frame stays, and
    // the run goes on. Once drawn, the frame takes the same tap.
    void tapOnAFrameNotDrawnYetIsTakenByNothing_data() { AddOpenerRows(); }

    void tapOnAFrameNotDrawnYetIsTakenByNothing()
    {
        QFETCH(int, opener);
        QVERIFY(RunToTheFirstSwitching());
        QSignalSpy stops(Frame->Buttons[TemplateButton_Stop], &QToolButton::clicked);
        TapCancelOfAFrameNotDrawnYet(Operator, Frame.get(), opener, LimitMs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stops.count(), 0);
        QVERIFY(Running() && !Program()->IsStopping());
        QCOMPARE(StopsAsked(), 0);
        // The run stops as ever.
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);
        Frame->Buttons[TemplateButton_Stop]->click();
        CheckStoppedAtTheFirstSwitching(stopped);
    }
};

QTEST_MAIN(TestSteppedStopTap)
#include "tst_steppedstoptap.moc"
