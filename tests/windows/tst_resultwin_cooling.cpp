#include "appconfigstruct.h"
#include "barreading.h"
#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "resultwin_cooling.h"
#include "resultwinrig.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"

#include <QCategoryAxis>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QJsonObject FirstResultAdd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    return json.value(QStringLiteral("RESULTS_1")).toObject().value(QStringLiteral("RESULTSADD")).toObject();
}
} // namespace

// The cooling result window in its frame over a cooling test of a transformer, run against the
// signal-level unit with the scheduler ticked by hand and the pauses timed on a manual clock.
class TestResultWinCooling : public QObject, public TResultWinRig<TResultWin_Cooling>
{
    Q_OBJECT

    TManualClock PauseClock; // the window's

    QString EnabledSet(const TTemplateWin* frame) const
    {
        QStringList ids;
        for (int id : {TemplateButton_Scheme, TemplateButton_TestConfig, TemplateButton_Ok, TemplateButton_Cancel,
                 TemplateButton_Start, TemplateButton_Stop, TemplateButton_Report, TemplateButton_StartSingle,
                 TemplateButton_StartDown, TemplateButton_StopAndNext})
            if (frame->Buttons[id]->isEnabled())
                ids << QString::number(id);
        return ids.join(QLatin1Char(' '));
    }

    void OpenWindow(double interval, double totalMinutes)
    {
        Test->Cooling_Interval = interval;
        Test->Cooling_TotalTime = totalMinutes;
        OpenFrame()->Clock = PauseClock.Function();
        Window->SetTest(Test);
    }

    void SendStatus()
    {
        Link->StatusReceived = true;
        TStatusStruct status;
        status.Status = DeviceState_Stopped;
        emit Link->onGetStatusStruct(&status);
    }

    // Ticks the program against the unit until the run is over; atTick, when given, looks at the
    // run after every tick.
    static void RunToEnd(TTestsScheduler* program, TSignalUnit& unit, const std::function<void()>& atTick = {})
    {
        for (int tick = 0; tick < 400 && program->IsRunning(); ++tick) {
            program->TimerTick();
            for (int round = 0; round < 20 && unit.Pump(); ++round) { }
            if (atTick)
                atTick();
        }
        QVERIFY(!program->IsRunning());
    }

    // The two bars as the operator reads them: each one's text when it is shown and painted.
    QStringList BarsAsRead() const
    {
        return {BarAsRead(Window->progressBar_Pause), BarAsRead(Window->progressBar_Rest)};
    }

    // The live chart's labels in axis order, without the spaces that keep equal ones apart.
    QStringList ChartLabels() const
    {
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(Window->TapChart));
        if (!axis)
            return {QStringLiteral("(no axis)")};
        QStringList labels = axis->categoriesLabels();
        for (QString& label : labels)
            label = label.trimmed();
        return labels;
    }

    // Saves through the frame's Ok button, the dialog confirmed as it stands; the new file.
    QString SaveWithOk()
    {
        const qsizetype before = Test->Children.size();
        TModalScript script({ExpectModalOf<TSaveMeasurementParamsWin>(
            [](TSaveMeasurementParamsWin* page) { page->FrameWin->ui.toolButton_Ok->click(); })});
        Frame->Buttons[TemplateButton_Ok]->click();
        script.Finish();
        if (Test->Children.size() != before + 1)
            return QString();
        return Test->Children.last()->Path;
    }

private slots:
    void init()
    {
        TResultWin_Measurement::SchedulerTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("Cooling"), [](TDatabaseEnv& env) {
            env.WriteTest(QStringLiteral("Plant A/T1/Cooling"), QStringLiteral("Cooling"), TDevice::Test_Cooling);
        }));
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
    }

    void cleanup()
    {
        TearDownRig();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
    }

    void formHasTheControlPanelAndNoFrslTab()
    {
        OpenWindow(30, 30);
        QCOMPARE(Window->objectName(), QStringLiteral("TResultWin_Cooling"));
        QCOMPARE(Window->tabWidget_Data->count(), 3);
        QCOMPARE(Window->tabWidget_Data->widget(2)->objectName(), QStringLiteral("tab_Data"));
        QVERIFY(!Window->findChild<QWidget*>(QStringLiteral("tab_FRSL")));
        QCOMPARE(Window->stackedWidget_Control->currentWidget(), Window->page_Params);
        QCOMPARE(Window->tabWidget_Data->currentIndex(), 1);
        QCOMPARE(Window->spinBox_Time->value(), 120);
        QCOMPARE(Window->doubleSpinBox_Temp0->value(), 20.0);
    }

    // The program measures at once and after every interval until the total time is over, a
    // pause between two measurements, and never holds more entries than the results table rows.
    void programFromIntervalAndTotalTime_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("totalMinutes");
        QTest::addColumn<int>("measurements");
        QTest::addColumn<int>("restSeconds");
        QTest::addColumn<QString>("rest");
        QTest::newRow("every 30 s for 30 min") << 30.0 << 30.0 << 61 << 1800 << "Осталось 30 мин";
        QTest::newRow("every 70 s for 10 min, the last interval short")
            << 70.0 << 10.0 << 9 << 560 << "Осталось 9 мин 20 сек";
        QTest::newRow("interval longer than the total time") << 600.0 << 5.0 << 1 << 0 << "Осталось 0 сек";
        QTest::newRow("no interval") << 0.0 << 30.0 << 1 << 0 << "Осталось 0 сек";
        QTest::newRow("every 10 s for 120 min: as many as the table holds")
            << 10.0 << 120.0 << 198 << 1970 << "Осталось 32 мин 50 сек";
    }

    void programFromIntervalAndTotalTime()
    {
        QFETCH(double, interval);
        QFETCH(double, totalMinutes);
        QFETCH(int, measurements);
        QFETCH(int, restSeconds);
        QFETCH(QString, rest);
        OpenWindow(interval, totalMinutes);
        const TTestsScheduler* program = Window->Scheduler();
        QCOMPARE(program->GetStepCount(), 3 + 2 * measurements - 1 + 1);
        QVERIFY(program->GetStepCount() <= TResultsTable::MaxRows);
        QCOMPARE(Window->Results().RowCount, program->GetStepCount());
        QStringList titles;
        for (int i = 0; i < 2 * measurements - 1; ++i) {
            const TTestStep* step = program->GetStep(3 + i);
            if (i % 2 == 0) {
                QCOMPARE(step->Kind, int(TTestStep::StepKind_Measurement));
                QCOMPARE(step->Settings().TestMode, int(TDevice::Test_Cooling));
                titles << step->Title;
            } else {
                QCOMPARE(step->Kind, int(TTestStep::StepKind_Pause));
                QCOMPARE(step->PauseMs, qRound(interval * 1000));
            }
        }
        QCOMPARE(program->GetStep(program->GetStepCount() - 1)->Kind, int(TTestStep::StepKind_FinalStop));
        // Every measurement is a row of its own: none shares another's results.
        QCOMPARE(titles.removeDuplicates(), 0);
        QCOMPARE(program->HasSingleStepNumber(), measurements == 1);

        QCOMPARE(Window->tableWidget_LTC->rowCount(), measurements);
        QCOMPARE(Window->tableWidget_LTC->isHidden(), measurements == 1);
        if (measurements == 1)
            QVERIFY(!Window->tabWidget_Data->isTabVisible(0));
        QCOMPARE(Window->progressBar_Rest->value(), restSeconds);
        QCOMPARE(Window->progressBar_Rest->maximum(), qMax(1, restSeconds));
        QCOMPARE(Window->progressBar_Rest->text(), rest);
        QCOMPARE(Window->progressBar_Pause->value(), 0);
        QCOMPARE(Window->progressBar_Pause->maximum(), measurements > 1 ? qRound(interval) : 1);
    }

    // A measured row lists current, resistance and temperature first, then every other
    // parameter in ascending order, whatever the test type's own priorities would be.
    void resultsGridListsCurrentResistanceTemperatureFirst()
    {
        OpenWindow(30, 1);
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        program->Running = true;
        program->CurrentStep = 3;
        program->GetStep(3)->Settings().M_ID = 7;
        TMeasurementResultsStruct result;
        result.M_ID = 7;
        result.Averages = 1;
        result.HVCH = 1;
        result.HVVALUES = 5;
        result.ChannelPresent[0] = true;
        const int ids[] = {ResultParam_Temperature, 2, ResultParam_ResistanceRk, 12, ResultParam_Current};
        for (int i = 0; i < 5; ++i)
            result.Values[0][i] = {ids[i], 1, 10.0 + i};
        Window->onGetResult(&result);
        program->Running = false;

        QList<int> listed;
        for (int row = 0; row < Window->tableWidget_Results->rowCount(); ++row)
            listed << Window->tableWidget_Results->item(row, 0)->data(Qt::UserRole).toInt();
        QVERIFY(listed.size() > 5);
        QCOMPARE(
            listed.mid(0, 3), (QList<int>{ResultParam_Current, ResultParam_ResistanceRk, ResultParam_Temperature}));
        const QList<int> rest = listed.mid(3);
        QVERIFY(std::is_sorted(rest.begin(), rest.end()));
        QVERIFY(rest.contains(2) && rest.contains(12));
        QCOMPARE(Window->CurrentParam(), int(ResultParam_Current));
    }

    // The pause bar counts the pause under way down by the clock; the other bar shows the
    // minutes and seconds of pauses still ahead, also as they pass within a pause.
    void barsCountThePauseAndTheMinutesLeft()
    {
        OpenWindow(45, 1.5); // three measurements, two pauses of 45 s
        SendStatus();
        QCOMPARE(Window->progressBar_Pause->maximum(), 45);
        QCOMPARE(Window->progressBar_Rest->text(), QStringLiteral("Осталось 1 мин 30 сек"));
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        QStringList seen; // pause and rest at the start of a pause, and 40 s into it
        int lastPause = -1;
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            if (program->CurrentStep == lastPause)
                return;
            lastPause = program->CurrentStep;
            seen << Window->progressBar_Pause->text() << Window->progressBar_Rest->text();
            PauseClock.Advance(40000);
            SendStatus();
            seen << Window->progressBar_Pause->text() << Window->progressBar_Rest->text();
            program->Window()->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click();
        });
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 3);
        QCOMPARE(seen,
            (QStringList{"Пауза 45 сек", "Осталось 1 мин 30 сек", "Пауза 5 сек", "Осталось 50 сек", "Пауза 45 сек",
                "Осталось 45 сек", "Пауза 5 сек", "Осталось 5 сек"}));
        QCOMPARE(Window->progressBar_Pause->value(), 0);
        QCOMPARE(Window->progressBar_Rest->value(), 0);
    }

    // "Stop and next" at the first measurement is a stop between two steps, not the run's end:
    // the run goes on, and the bars go on counting the pauses and the time left.
    void barsCountOnAfterAStopBetweenSteps()
    {
        OpenWindow(45, 1.5); // three measurements, two pauses of 45 s
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        QStringList seen; // pause and rest 40 s into each pause
        int lastPause = -1;
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            if (program->CurrentStep == lastPause)
                return;
            lastPause = program->CurrentStep;
            PauseClock.Advance(40000);
            SendStatus();
            seen << Window->progressBar_Pause->text() << Window->progressBar_Rest->text();
            program->Window()->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click();
        });
        bool pressed = false;
        QObject watch;
        connect(program, &TTestsScheduler::onGetResult, &watch, [&] {
            if (pressed || !Enabled(TemplateButton_StopAndNext))
                return;
            pressed = true;
            Frame->Buttons[TemplateButton_StopAndNext]->click();
        });
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QVERIFY(pressed);
        QCOMPARE(seen, (QStringList{"Пауза 5 сек", "Осталось 50 сек", "Пауза 5 сек", "Осталось 5 сек"}));
    }

    // Stopped 20 s into the first of two pauses of 45 s, the bars say so and keep what was left
    // of the program, however long the window stays open after, where both used to drop to 0.
    // A new run counts down from the whole program again.
    void barsSayTheRunWasStopped()
    {
        OpenWindow(45, 1.5); // three measurements, two pauses of 45 s
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            PauseClock.Advance(20000);
            SendStatus();
            program->WindowFrame()->ui.toolButton_Stop->click();
        });
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 1);
        const auto bars = [this] {
            return QStringList{Window->progressBar_Pause->text(), QString::number(Window->progressBar_Pause->value()),
                Window->progressBar_Rest->text(), QString::number(Window->progressBar_Rest->value())};
        };
        const QStringList stopped{"Остановлено", "25", "Осталось 1 мин 10 сек", "70"};
        QCOMPARE(bars(), stopped);
        PauseClock.Advance(60000);
        SendStatus();
        QCOMPARE(bars(), stopped);

        operatorAtWindow.On(TTestStep::StepKind_Pause,
            [&] { program->Window()->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click(); });
        TModalScript again({ExpectMessage(nullptr, QStringLiteral("Да"))}); // the unsaved result goes
        Frame->Buttons[TemplateButton_Start]->click();
        again.Finish();
        QCOMPARE(bars(), (QStringList{"Пауза 0 сек", "0", "Осталось 1 мин 30 сек", "90"}));
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 3);
        QCOMPARE(bars(), (QStringList{"Пауза 0 сек", "0", "Осталось 0 сек", "0"}));
    }

    // From the Stop on, while the unit has not confirmed it yet, the bars hold where the stop found
    // them and say so; the run's end changes nothing.
    void barsHoldFromTheStop()
    {
        OpenWindow(45, 1.5);
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        const auto bars
            = [this] { return Window->progressBar_Pause->text() + ", " + Window->progressBar_Rest->text(); };
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            PauseClock.Advance(20000);
            program->WindowFrame()->ui.toolButton_Stop->click();
        });
        QStringList seen;
        QObject watch;
        connect(program, &TTestsScheduler::onStateMachineStepChanged, &watch,
            [&](TTestsScheduler::TStateMachineStep state) {
                if (state != TTestsScheduler::StopState_WaitStoped)
                    return;
                seen << bars();
                PauseClock.Advance(15000);
                SendStatus(); // the unit has not confirmed the stop yet
                seen << bars();
            });
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        seen << bars();
        const QString held = QStringLiteral("Остановлено, Осталось 1 мин 10 сек");
        QCOMPARE(seen, (QStringList{held, held, held}));
    }

    // The live chart spans the rows measured so far, labelled by their times, as the saved
    // measurement's does, not every row of the program (61 here), which squeezed two points into
    // the left edge with no label at all.
    void liveChartSpansTheMeasuredRows()
    {
        OpenWindow(10, 10);
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        QCOMPARE(program->GetMeasurementStepCount(), 61);
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        int pauses = 0;
        int lastPause = -1;
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            if (program->CurrentStep == lastPause)
                return;
            lastPause = program->CurrentStep;
            auto* frame = program->WindowFrame();
            if (++pauses == 2)
                frame->ui.toolButton_Stop->click();
            else
                program->Window()->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click();
        });
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 2);
        QList<int> groups;
        for (int row = 3; row < program->GetStepCount(); ++row)
            if (program->GetStep(row)->Kind == TTestStep::StepKind_Measured)
                groups << Window->Results().RowGroup[row];
        QCOMPARE(groups.size(), 2);
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(Window->TapChart));
        QVERIFY(axis);
        QCOMPARE(qMakePair(axis->min(), axis->max()), qMakePair(groups.first() - 1.0, groups.last() + 1.0));
        const QStringList labels = axis->categoriesLabels();
        QCOMPARE(labels.size(), 2);
        for (const QString& label : labels)
            QVERIFY2(
                QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d *$")).match(label).hasMatch(), qPrintable(label));
    }

    // Both bars say where the program stands in every state of a run, and paint what they say.
    void barsReadableInEveryState_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("before the run") << "before" << QStringList{"Пауза 0 сек", "Осталось 1 мин 30 сек"};
        QTest::newRow("20 s into a pause") << "pause" << QStringList{"Пауза 25 сек", "Осталось 1 мин 10 сек"};
        QTest::newRow("measuring after a pause") << "measuring" << QStringList{"Пауза 0 сек", "Осталось 45 сек"};
        QTest::newRow("stopped in a pause") << "stop in pause" << QStringList{"Остановлено", "Осталось 1 мин 10 сек"};
        QTest::newRow("stopped while measuring") << "stop measuring" << QStringList{"Остановлено", "Осталось 45 сек"};
        QTest::newRow("after the end") << "end" << QStringList{"Пауза 0 сек", "Осталось 0 сек"};
    }

    void barsReadableInEveryState()
    {
        QFETCH(QString, moment);
        QFETCH(QStringList, read);
        OpenWindow(45, 1.5); // three measurements at entries 3, 5 and 7, two pauses of 45 s
        SendStatus();
        Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        QStringList seen;
        if (moment == QLatin1String("before"))
            seen = BarsAsRead();

        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        int lastPause = -1;
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            if (program->CurrentStep == lastPause)
                return;
            lastPause = program->CurrentStep;
            PauseClock.Advance(20000);
            SendStatus();
            if (moment == QLatin1String("pause") && seen.isEmpty())
                seen = BarsAsRead();
            if (moment == QLatin1String("stop in pause"))
                program->WindowFrame()->ui.toolButton_Stop->click();
            else
                program->Window()->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click();
        });
        bool measuringSeen = false;
        const auto atTick = [&] {
            const TTestStep* step = program->GetCurrentStep();
            if (measuringSeen || program->CurrentStep != 5 || !step || step->Kind != TTestStep::StepKind_Measurement)
                return;
            measuringSeen = true;
            if (moment == QLatin1String("measuring"))
                seen = BarsAsRead();
            else if (moment == QLatin1String("stop measuring"))
                Frame->Buttons[TemplateButton_Stop]->click();
        };
        if (moment != QLatin1String("before")) {
            Frame->Buttons[TemplateButton_Start]->click();
            RunToEnd(program, unit, atTick);
            if (moment.startsWith(QLatin1String("stop")) || moment == QLatin1String("end"))
                seen = BarsAsRead();
        }
        QCOMPARE(seen, read);
    }

    // A second run's chart spans the rows it measured, labelled by its own times. The rows the
    // first run measured beyond them kept that run's times and stayed on the axis.
    void liveChartAfterASecondRunSpansItsOwnRows()
    {
        OpenWindow(10, 10);
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        int stopAtPause = 3; // the first run measures three rows, the second two
        int pauses = 0;
        int lastPause = -1;
        operatorAtWindow.On(TTestStep::StepKind_Pause, [&] {
            if (program->CurrentStep == lastPause)
                return;
            lastPause = program->CurrentStep;
            if (++pauses == stopAtPause)
                program->WindowFrame()->ui.toolButton_Stop->click();
            else
                program->Window()->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click();
        });
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 3);
        // The first run an hour ago.
        for (int row = 3; row < program->GetStepCount(); ++row)
            if (program->GetStep(row)->Kind == TTestStep::StepKind_Measured)
                program->GetStep(row)->Add_DateTime = program->GetStep(row)->Add_DateTime.addSecs(-3600);

        stopAtPause = 2;
        pauses = 0;
        lastPause = -1;
        TModalScript again({ExpectMessage(nullptr, QStringLiteral("Да"))}); // the unsaved result goes
        Frame->Buttons[TemplateButton_Start]->click();
        again.Finish();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 2);

        QList<int> groups;
        QStringList labels;
        for (int row = 3; row < program->GetStepCount(); ++row) {
            if (program->GetStep(row)->Kind == TTestStep::StepKind_Measured) {
                groups << Window->Results().RowGroup[row];
                labels << Window->Results().RowLabel[row];
            } else {
                QCOMPARE(Window->Results().RowLabel[row], QString());
            }
        }
        QCOMPARE(groups.size(), 2);
        // The switch-off lies the default 120 s before the run's first measurement.
        QCOMPARE(labels.first(), QStringLiteral("02:00"));
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(Window->TapChart));
        QVERIFY(axis);
        QCOMPARE(qMakePair(axis->min(), axis->max()), qMakePair(groups.first() - 1.0, groups.last() + 1.0));
        QCOMPARE(ChartLabels(), labels);
    }

    // A run offers neither StartDown nor StartSingle. Its save writes the operator's extras into
    // the first result, also over a 0 an earlier save stored there; the saved measurement shows
    // them again read-only, without the bars and the status line.
    void extrasSavedWithTheFirstResultAndShownAgain()
    {
        OpenWindow(30, 0.5); // two measurements
        QCOMPARE(EnabledSet(Frame.get()), QStringLiteral("3 10 12"));
        SendStatus();
        QCOMPARE(EnabledSet(Frame.get()), QStringLiteral("3 10 11 12"));
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());

        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 2);
        QCOMPARE(EnabledSet(Frame.get()), QStringLiteral("3 9 10 11 12"));
        Window->spinBox_Time->setValue(0);
        Window->doubleSpinBox_Temp0->setValue(-5.5);
        const QString first = SaveWithOk();
        QVERIFY(!first.isEmpty());
        QVERIFY(!Frame->Buttons[TemplateButton_Ok]->isEnabled());
        QJsonObject add = FirstResultAdd(first);
        QCOMPARE(add.value(QStringLiteral("Add_CoolingStartPeriod")).toInt(-1), 0);
        QCOMPARE(add.value(QStringLiteral("Add_CoolingTempLiquid")).toDouble(), -5.5);

        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QVERIFY(!EnabledSet(Frame.get()).contains(QStringLiteral("22")));
        Window->spinBox_Time->setValue(300);
        Window->doubleSpinBox_Temp0->setValue(12.5);
        const QString second = SaveWithOk();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        add = FirstResultAdd(second);
        QCOMPARE(add.value(QStringLiteral("Add_CoolingStartPeriod")).toInt(), 300);
        QCOMPARE(add.value(QStringLiteral("Add_CoolingTempLiquid")).toDouble(), 12.5);

        auto* node = dynamic_cast<TMeasurementLevel*>(Test->Children.last());
        QVERIFY(node);
        TTemplateWin viewFrame;
        auto* view = new TResultWin_Cooling(viewFrame.ui.widgetBase);
        viewFrame.SetContent(view);
        view->LoadMeasurement(node, nullptr);
        QCOMPARE(view->spinBox_Time->value(), 300);
        QCOMPARE(view->doubleSpinBox_Temp0->value(), 12.5);
        const int firstRow = view->Scheduler()->GetFirstResultStep();
        QCOMPARE(view->Results().RowLabel[firstRow], QStringLiteral("05:00"));
        QVERIFY(view->progressBar_Pause->isHidden());
        QVERIFY(view->progressBar_Rest->isHidden());
        QVERIFY(view->label_Status->isHidden());
        QCOMPARE(EnabledSet(&viewFrame), QStringLiteral("3 8 10"));
    }

    // There is no cooling report: the frame's Report button is not offered, neither after a run
    // nor for a saved measurement (before, it looked usable and did nothing).
    void reportIsNotOffered()
    {
        OpenWindow(30, 0.5);
        SendStatus();
        TTestsScheduler* program = Window->Scheduler();
        TSchedulerOperator operatorAtWindow(program);
        TSignalUnit unit(Link.get());
        Frame->Buttons[TemplateButton_Start]->click();
        RunToEnd(program, unit);
        QCOMPARE(program->GetResultStepCount(), 2);
        QVERIFY(Frame->Buttons[TemplateButton_Ok]->isEnabled());
        QVERIFY(Frame->Buttons[TemplateButton_Report]->isHidden());
        QVERIFY(!Frame->Buttons[TemplateButton_Report]->isEnabled());

        const QDateTime date = QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7));
        const QString path = Env->WriteMeasurement(QStringLiteral("Plant A/T1/Cooling"), date,
            QStringLiteral("cooling"), TDbFixture::MultiResultFile(TDevice::Test_Cooling, {1.0, 2.0}, date));
        TMeasurementLevel node(Test, QFileInfo(path).fileName());
        TTemplateWin viewFrame;
        auto* view = new TResultWin_Cooling(viewFrame.ui.widgetBase);
        viewFrame.SetContent(view);
        view->LoadMeasurement(&node, nullptr);
        QVERIFY(viewFrame.Buttons[TemplateButton_TestConfig]->isEnabled());
        QVERIFY(viewFrame.Buttons[TemplateButton_Report]->isHidden());
        QVERIFY(!viewFrame.Buttons[TemplateButton_Report]->isEnabled());
    }

    // A file whose first result has no start period keeps the boxes at their defaults.
    void measurementWithoutExtrasKeepsTheDefaults()
    {
        const QDateTime date = QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7));
        const QString path = Env->WriteMeasurement(QStringLiteral("Plant A/T1/Cooling"), date,
            QStringLiteral("cooling"), TDbFixture::MultiResultFile(TDevice::Test_Cooling, {1.0, 2.0}, date));
        TMeasurementLevel node(Test, QFileInfo(path).fileName());
        TTemplateWin viewFrame;
        auto* view = new TResultWin_Cooling(viewFrame.ui.widgetBase);
        viewFrame.SetContent(view);
        view->LoadMeasurement(&node, nullptr);
        QCOMPARE(view->Scheduler()->GetResultStepCount(), 2);
        QCOMPARE(view->spinBox_Time->value(), 120);
        QCOMPARE(view->doubleSpinBox_Temp0->value(), 20.0);
        // Closing the view clears the busy flag, as closing a run does.
        MeasurementBusy = true;
        delete view;
        QVERIFY(!MeasurementBusy);
    }
};

QTEST_MAIN(TestResultWinCooling)
#include "tst_resultwin_cooling.moc"
