// The stop of a window whose run the scheduler drives, against the loopback unit: a unit that
// answers the stop but never reports itself stopped does not lock the operator in.

#include "appconfigstruct.h"
#include "loopbackunit.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "resultwin_measurement.h"
#include "resultwinrig.h"
#include "schedulertestkit.h"
#include "standingnotice.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"
#include "windowpress.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestSteppedStop : public QObject, public TResultWinRig<TResultWin_Measurement>
{
    Q_OBJECT

    TTestsScheduler* Program() const { return Window->Scheduler(); }

    // Starts the loopback unit and, through the window's Start, a run answered by an operator;
    // returns once the unit measures the first entry. The operator goes with the returned object.
    std::unique_ptr<TSchedulerOperator> StartRunOn(TLoopbackUnit& unit)
    {
        if (!unit.Start())
            return nullptr;
        auto operatorAtWindow = std::make_unique<TSchedulerOperator>(Program());
        if (!QTest::qWaitFor([this] { return Enabled(TemplateButton_Start); }, 10000))
            return nullptr;
        Frame->Buttons[TemplateButton_Start]->click();
        if (!QTest::qWaitFor([&] { return unit.Measuring && Program()->MeasurementInProcess; }, 20000))
            return nullptr;
        return operatorAtWindow;
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        TResultWin_Measurement::SchedulerTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("Ratio")));
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        TurnsRatioSweep(3, 3).CopyTo(Test);
    }

    void cleanup()
    {
        TearDownRig();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
        AppConfig.Url.clear();
    }

    // A notice over the measuring window (the changers' record's on its frame, the run's fault's on
    // its program) takes nothing from its Stop: one tap reaches the unit, which stops, and the
    // notice stays to be read; the keys wait for the notice.
    void stopAnswersUnderANotice_data()
    {
        QTest::addColumn<bool>("onProgram");
        QTest::newRow("on the frame") << false;
        QTest::newRow("on the program") << true;
    }

    void stopAnswersUnderANotice()
    {
        QFETCH(bool, onProgram);
        OpenFrame()->SetTest(Test);
        Frame->show();
        TLoopbackUnit unit(Link.get(), &Clock, [this] {
            if (Window)
                Program()->TimerTick();
        });
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);
        const std::unique_ptr<TSchedulerOperator> operatorAtWindow = StartRunOn(unit);
        QVERIFY(operatorAtWindow);
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        const QString name = QStringLiteral("messageBox_Notice");
        OpenWarning(onProgram ? static_cast<QWidget*>(Program()) : static_cast<QWidget*>(Frame.get()), name,
            QStringLiteral("Не удалось сохранить положение переключателя отпаек."));
        QPointer<QMessageBox> box = StandingNotice(name);
        QVERIFY(box && box->isVisible());

        // Escape, which would close the window and so stop the run, waits.
        QTest::keyClick(Frame->windowHandle(), Qt::Key_Escape);
        QVERIFY(!Link->StopState().Holds());
        PressThroughWindow(Frame->Buttons[TemplateButton_Stop]);
        QVERIFY(Link->StopState().Holds());
        QTRY_VERIFY_WITH_TIMEOUT(!unit.Measuring, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QCOMPARE(unit.Stops, 1);
        QVERIFY(box && box->isVisible());
        box->close();
    }

    // The unit answers every stop and keeps reporting a state other than stopped: past the
    // link's no-answer limit after the Stop (on the link's clock) the run ends once, the window
    // says so and may be closed, its starts stay off, and the stop stays in the link. Before that,
    // closing only asks for the stop again. A unit switching off hears one stop.
    void stopNeverCarriedOutLetsTheWindowClose_data()
    {
        QTest::addColumn<int>("statusAfterStop");
        QTest::newRow("reports stopping for good") << int(DeviceState_Stopping);
        QTest::newRow("keeps measuring") << int(DeviceState_Measuring);
    }

    void stopNeverCarriedOutLetsTheWindowClose()
    {
        QFETCH(int, statusAfterStop);
        OpenFrame()->SetTest(Test);
        Frame->show();
        TLoopbackUnit unit(Link.get(), &Clock, [this] {
            if (Window)
                Program()->TimerTick();
        });
        unit.ActingStop = 1000;
        connect(&unit.Server, &TFakeUnitServer::RequestReceived, &unit, [&](const TFakeUnitRequest& request) {
            if (request.Name == QLatin1String("stop"))
                unit.MeasuringState = statusAfterStop;
        });
        QSignalSpy stopped(Program(), &TTestsScheduler::onStopScheduler);
        const std::unique_ptr<TSchedulerOperator> operatorAtWindow = StartRunOn(unit);
        QVERIFY(operatorAtWindow);

        Frame->Buttons[TemplateButton_Stop]->click();
        QVERIFY(Link->StopState().Holds());
        QTRY_VERIFY_WITH_TIMEOUT(unit.Stops >= 1, 10000);
        const int polls = unit.Server.Count("GET", QStringLiteral("results"));
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("GET", QStringLiteral("results")) >= polls + 2, 10000);
        QVERIFY(!Frame->close());
        QVERIFY(Program()->IsRunning());
        QVERIFY(!Enabled(TemplateButton_Cancel));

        if (statusAfterStop == DeviceState_Stopping)
            QCOMPARE(unit.Stops, 1);
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!Program()->IsRunning(), 10000);
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!Link->IsAnswerTimeout());
        QVERIFY(Link->StopState().Holds());
        QVERIFY(unit.Measuring);
        QVERIFY(Enabled(TemplateButton_Cancel));
        QTRY_COMPARE_WITH_TIMEOUT(Window->label_Status->text(), StopOverdueText(), 10000);
        for (int id : {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle})
            QVERIFY2(!Enabled(id), qPrintable(QString::number(id)));
        AnswerMessage(QStringLiteral("Да"), [this] { Frame->Buttons[TemplateButton_Cancel]->click(); });
        QVERIFY(Frame->isHidden());
        QCOMPARE(stopped.count(), 1);
    }

    // Winding resistance phase by phase: between two phases the unit switches its sources off
    // (Status 3) for longer than the link's no-answer limit. That stop is no stop to the operator:
    // no notice over the unit's state, Cancel stays off, and the run goes on at the unit's 0. The
    // operator's Stop meanwhile ends the run at the limit counted from the press, the notice and
    // Cancel coming together.
    void stopBetweenPhasesIsNoStopToTheOperator_data()
    {
        QTest::addColumn<bool>("operatorStops");
        QTest::newRow("the unit reports 0 at last") << false;
        QTest::newRow("the operator stops meanwhile") << true;
    }

    void stopBetweenPhasesIsNoStopToTheOperator()
    {
        QFETCH(bool, operatorStops);
        TMeasurementSettingsStruct settings = TurnsRatioSweep(3, 3, 4);
        settings.TestMode = TDevice::Test_WindingResistance;
        settings.CopyTo(Test);
        OpenFrame()->SetTest(Test);
        Frame->show();
        TLoopbackUnit unit(Link.get(), &Clock, [this] {
            if (Window)
                Program()->TimerTick();
        });
        // The unit takes every stop and keeps switching its sources off.
        unit.ActingStop = 1000;
        connect(&unit.Server, &TFakeUnitServer::RequestReceived, &unit, [&unit](const TFakeUnitRequest& request) {
            if (request.Name == QLatin1String("stop")) {
                unit.Measuring = true;
                unit.MeasuringState = DeviceState_SourcesOff;
            }
        });
        const std::unique_ptr<TSchedulerOperator> operatorAtWindow = StartRunOn(unit);
        QVERIFY(operatorAtWindow);
        unit.Measuring = false; // the first phase is measured
        QTRY_VERIFY_WITH_TIMEOUT(Link->StopState().Kind == TStopState::Kind_BetweenSteps && unit.Stops == 1, 20000);
        const int stepBetween = Program()->CurrentStep;

        const auto readsSoFar = [&unit] {
            return unit.Server.Count("GET", QStringLiteral("status"))
                + unit.Server.Count("GET", QStringLiteral("results"));
        };
        const auto noStopForTheOperator = [&] {
            const int reads = readsSoFar();
            QTRY_VERIFY_WITH_TIMEOUT(readsSoFar() >= reads + 3, 10000);
            QVERIFY(Program()->IsRunning());
            QVERIFY(!Enabled(TemplateButton_Cancel));
            QVERIFY(!Link->StopState().LetsOperatorGo());
            for (const QString& notice : {StopOverdueText(), StopUnconfirmedText()})
                QVERIFY2(Window->label_Status->text() != notice, qPrintable(notice));
        };
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        noStopForTheOperator();
        QCOMPARE(unit.Stops, 1);

        if (!operatorStops) {
            unit.Measuring = false;
            QTRY_VERIFY_WITH_TIMEOUT(Program()->CurrentStep > stepBetween && unit.Measuring, 20000);
            QVERIFY(!Link->StopState().Holds());
            return;
        }

        // What the window shows the moment the link says the stop is overdue.
        qint64 letGoAt = -1;
        QString textAtLetGo;
        bool cancelAtLetGo = false;
        connect(Link.get(), &THardwareInterface::onStopStateChanged, &unit, [&] {
            if (letGoAt < 0 && Link->StopState().LetsOperatorGo()) {
                letGoAt = Clock.Now();
                textAtLetGo = Window->label_Status->text();
                cancelAtLetGo = Enabled(TemplateButton_Cancel);
            }
        });
        const qint64 pressedAt = Clock.Now();
        Frame->Buttons[TemplateButton_Stop]->click();
        QVERIFY(Link->StopState().IsFull());
        Clock.Advance(THardwareInterface::AnswerTimeoutMs / 2);
        noStopForTheOperator();
        Clock.Advance(THardwareInterface::AnswerTimeoutMs / 2);
        QTRY_VERIFY_WITH_TIMEOUT(letGoAt >= 0, 20000);
        QVERIFY(letGoAt - pressedAt > THardwareInterface::AnswerTimeoutMs);
        QCOMPARE(textAtLetGo, StopOverdueText());
        QVERIFY(cancelAtLetGo);
        QVERIFY(!Program()->IsRunning());
        QVERIFY(Link->StopState().Holds());
    }

    // The notice that the stop waits for the unit comes with the link's first failed attempt, not
    // with a tick of the scheduler.
    void stopNoticeFollowsTheLink()
    {
        OpenFrame()->SetTest(Test);
        Frame->show();
        bool polling = true;
        TLoopbackUnit unit(Link.get(), &Clock, [this, &polling] {
            if (Window && polling)
                Program()->TimerTick();
        });
        const std::unique_ptr<TSchedulerOperator> operatorAtWindow = StartRunOn(unit);
        QVERIFY(operatorAtWindow);

        CheckStopNoticeFollowsTheLink(
            unit, Link.get(), Frame.get(), Window->label_Status, &polling, [this] { return !Program()->IsRunning(); });
    }
};

QTEST_MAIN(TestSteppedStop)
#include "tst_steppedstop.moc"
