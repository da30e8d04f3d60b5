// The operator's tap on Stop in a DRM run, through a real X server with no window manager, as on
// the instrument. A frame the operator opens over the run (the device status, the manual) that is
// on the server but not drawn yet takes no tap: the run's Stop, which the screen still shows there,
// stops the run at one tap, and a tap elsewhere goes to no window. The run's next page, set in the
// window's own control area, takes no tap before it is painted either.

#include "deviceseams.h"
#include "drmrunrig.h"
#include "drmwindowfixture.h"
#include "frameoverrun.h"
#include "hardwareinterface.h"
#include "resultsservices.h"
#include "x11operator.h"
#include "x11pressestaken.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A safety net for a test that fails, not a measure.
constexpr int LimitMs = 10000;
} // namespace

class TestDrmStopTap : public QObject, public TDrmRunRig
{
    Q_OBJECT

    TX11Operator Operator;

    int StopsAsked() const { return Unit->Answered.count(THardwareInterface::Request_Stop); }

    // The run waiting for the operator at its first switching, its frame on the screen.
    bool RunToTheFirstSwitching()
    {
        OpenRun();
        RunTo(3);
        return !QTest::currentTestFailed() && WaitUntilDrawn(Frame.get(), LimitMs);
    }

    // The unit answers the stop the run asked for.
    void FinishStop()
    {
        Status(DeviceState_Stopped);
        Unit->Pump();
        Status(DeviceState_Stopped);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        // Before the first frame, and with it the program's own filter of the server's input.
        TInputHandedOn::Install();
        QApplication::setQuitOnLastWindowClosed(false);
        InstallResultsServices();
        // The frame's status button opens the device status window, as in the program.
        InstallDeviceProvisions();
    }

    void init()
    {
        TResultWin_DRM::SchedulerTickMs = 0;
        TResultWin_DRM::CountdownTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("DRM")));
        Unit = std::make_unique<TSignalUnit>(Link.get());
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        DrmSweep().CopyTo(Test);
    }

    void cleanup()
    {
        if (Frame && Window && Program() && Program()->IsRunning()) {
            Program()->Running = false;
            Program()->CurrentStep = -1;
        }
        Unit.reset();
        TearDownRig();
        TResultWin_DRM::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
        TResultWin_DRM::CountdownTickMs = 1000;
    }

    // The operator taps the frame's status button (or its help) and then the red Stop, which the
    // screen still shows: the frame the first tap opens is on the server, over the run's frame, but
    // not drawn yet when the second reaches the server. The tap stops the run, with one stop asked
    // of the unit.
    void stopTappedOverAFrameNotDrawnYetStopsOnce_data() { AddOpenerRows(); }

    void stopTappedOverAFrameNotDrawnYetStopsOnce()
    {
        QFETCH(int, opener);
        QVERIFY(RunToTheFirstSwitching());
        QSignalSpy stops(Frame->Buttons[TemplateButton_Stop], &QToolButton::clicked);
        Unit->Answered.clear();
        ClickStopOverAFrameNotDrawnYet(Operator, Frame.get(), opener, stops, LimitMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Program()->IsStopping());
        Unit->Pump();
        QCOMPARE(StopsAsked(), 1);
        QCOMPARE(stops.count(), 1);
        FinishStop();
        QVERIFY(!Program()->IsRunning());
    }

    // A tap that reaches the server where the frame opening over the run, not drawn yet, has its
    // Cancel (the run's frame shows no Stop there) is taken by no window: the frame stays, and the
    // run goes on. Once drawn, the frame takes the same tap.
    void tapOnAFrameNotDrawnYetIsTakenByNothing_data() { AddOpenerRows(); }

    void tapOnAFrameNotDrawnYetIsTakenByNothing()
    {
        QFETCH(int, opener);
        QVERIFY(RunToTheFirstSwitching());
        QSignalSpy stops(Frame->Buttons[TemplateButton_Stop], &QToolButton::clicked);
        Unit->Answered.clear();
        TapCancelOfAFrameNotDrawnYet(Operator, Frame.get(), opener, LimitMs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stops.count(), 0);
        QVERIFY(Program()->IsRunning() && !Program()->IsStopping());
        Unit->Pump();
        QCOMPARE(StopsAsked(), 0);
        // The run stops as ever.
        Frame->Buttons[TemplateButton_Stop]->click();
        QVERIFY(Program()->IsStopping());
        FinishStop();
        QVERIFY(!Program()->IsRunning());
    }

    // The finger lands on the Cancel of a frame not drawn yet and is lifted once the frame is drawn:
    // the press was not the frame's, and neither is its lift. The run goes on.
    void pressOnAFrameNotDrawnYetLiftedOnceDrawnIsTakenByNothing_data() { AddOpenerRows(); }

    void pressOnAFrameNotDrawnYetLiftedOnceDrawnIsTakenByNothing()
    {
        QFETCH(int, opener);
        QVERIFY(RunToTheFirstSwitching());
        Unit->Answered.clear();
        PressOnAFrameNotDrawnYetLetGoOnceDrawn(Operator, Frame.get(), opener, LimitMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Program()->IsRunning() && !Program()->IsStopping());
        Unit->Pump();
        QCOMPARE(StopsAsked(), 0);
    }

    // The operator taps the start page's ПУСК picture as the run's next page, the start position's,
    // is set in its place and not painted yet: the screen still shows the start page, and the tap is
    // not the new page's. Neither −1 nor +1, now where the picture was, is pressed, and the changer
    // is not switched. Drawn, the page takes the same tap.
    void startPageTappedAsTheNextPageComesSwitchesNothing_data()
    {
        QTest::addColumn<bool>("up");
        QTest::newRow("+1") << true;
        QTest::newRow("-1") << false;
    }

    void startPageTappedAsTheNextPageComesSwitchesNothing()
    {
        QFETCH(bool, up);
        OpenRun();
        TTestsScheduler* program = Program();
        Window->StartMeasurement();
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 0);
        // The window comes into its frame as the frame runs its events.
        QTRY_VERIFY_WITH_TIMEOUT(Window->widget_Button->isVisible(), LimitMs);
        QVERIFY(WaitUntilDrawn(Frame.get(), LimitMs));
        const int position = program->OLTCPosition();
        QToolButton* tapped = up ? Window->toolButton_OLTCUp : Window->toolButton_OLTCDown;
        TX11PressesTaken presses(Operator);
        bool pageSet = false;
        QString failure;
        TFirstPaintHold hold([&](QWidget* window) { return window == Frame.get() && pageSet; },
            [&](QWidget*) {
                if (!tapped->isVisible() || !tapped->isEnabled())
                    failure = QStringLiteral("the start position's page has no usable %1").arg(tapped->text());
                else if (!Operator.Click(CentreOf(tapped)) || !Operator.Sync())
                    failure = QStringLiteral("no click");
            });
        // The unit's start button, as the panel's: the run goes on to the start position.
        Window->toolButton_StartStop->click();
        program->TimerTick();
        pageSet = true;
        QCOMPARE(program->CurrentStep, 1);
        QTRY_VERIFY_WITH_TIMEOUT(hold.Held(), LimitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(presses.Count(), 1, LimitMs);
        QVERIFY(WaitUntilDrawn(Frame.get(), LimitMs));
        // Whatever the program hands on of the tap has reached the buttons.
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        QVERIFY(!Window->toolButton_OLTCUp->isDown());
        QVERIFY(!Window->toolButton_OLTCDown->isDown());
        Unit->Pump();
        QCOMPARE(Unit->LtcCommands, 0);
        QCOMPARE(program->OLTCPosition(), position);
        QVERIFY(program->IsRunning());
        QVERIFY(TapDrawn(Operator, tapped));
        // A switching sent holds the position's controls until it is over.
        QTRY_VERIFY_WITH_TIMEOUT(!Window->frame_OLTCPos->isEnabled(), LimitMs);
        Unit->Pump();
        QCOMPARE(Unit->LtcCommands, 1);
    }
};

QTEST_MAIN(TestDrmStopTap)
#include "tst_drmstoptap.moc"
