#include "appconfigstruct.h"
#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "devicelocker.h"
#include "devicetexts.h"
#include "gpiomemory.h"
#include "gridtexts.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "resultwin_cooling.h"
#include "resultwin_measurement.h"
#include "resultwinparts.h"
#include "resultwinrig.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QXYSeries>
#include <QtTest>

#include <functional>
#include <memory>

// The generic result window in its frame over a turns-ratio sweep of three tap positions.
class TestResultWinMeasurement : public QObject, public TResultWinRig<TResultWin_Measurement>
{
    Q_OBJECT

    std::unique_ptr<TSignalUnit> Unit;

    // The ids of the window's buttons that are enabled, ascending.
    static QString EnabledSet(const TTemplateWin& frame)
    {
        QStringList ids;
        for (int id : {TemplateButton_Scheme, TemplateButton_TestConfig, TemplateButton_Ok, TemplateButton_Cancel,
                 TemplateButton_Start, TemplateButton_Stop, TemplateButton_Database, TemplateButton_Lock,
                 TemplateButton_Report, TemplateButton_StartSingle, TemplateButton_StartDown,
                 TemplateButton_StopAndNext})
            if (frame.Buttons[id]->isEnabled())
                ids << QString::number(id);
        return ids.join(QLatin1Char(' '));
    }
    QString EnabledSet() const { return EnabledSet(*Frame); }

    TTestsScheduler* Program() const { return Window->Scheduler(); }
    bool Running() const { return Program()->IsRunning(); }
    // The program index the scheduler is at while it measures, else -1.
    int MeasuringEntry() const
    {
        const TTestStep* step = Program()->GetCurrentStep();
        return Running() && step && step->IsMeasurement() ? Program()->CurrentStep : -1;
    }

    // Starts the whole program with the frame's button, the unit having reported itself idle.
    void Start(QToolButton* button = nullptr)
    {
        if (!Link->StatusReceived)
            SendStatus(DeviceState_Stopped);
        (button ? button : Frame->Buttons[TemplateButton_Start])->click();
    }

    // Clicks the results-grid row of a parameter, as the operator picks what the charts draw.
    bool PickParam(int id)
    {
        QTableWidget* grid = Window->tableWidget_Results;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->item(row, 0)->data(GridIdRole).toInt() == id) {
                grid->setCurrentCell(row, 0);
                emit grid->cellClicked(row, 0);
                return true;
            }
        }
        return false;
    }

    // The operator's click on a row of the step grid.
    void ClickStep(int row)
    {
        Window->tableWidget_LTC->setCurrentCell(row, 0);
        emit Window->tableWidget_LTC->cellClicked(row, 0);
    }

    void OpenWindow() { OpenFrame()->SetTest(Test); }

    // What the scheduler's timer does, with the unit answering everything queued in between,
    // until the condition holds; the operator answers the control window meanwhile.
    bool TickUntil(const std::function<bool()>& done) { return ::TickUntil(Window->Scheduler(), *Unit, done); }

    void SendStatus(int state)
    {
        Link->StatusReceived = true;
        TStatusStruct status;
        status.Status = state;
        emit Window->Scheduler()->onGetStatus(&status);
    }

private slots:
    void init()
    {
        TResultWin_Measurement::SchedulerTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("Ratio")));
        Unit = std::make_unique<TSignalUnit>(Link.get());
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        TurnsRatioSweep(3, 1).CopyTo(Test);
    }

    void cleanup()
    {
        Unit.reset();
        TearDownRig();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
    }

    // Before the unit's first status nothing can start; the first status offers the starts,
    // also without a run having stopped before.
    void startsComeWithTheFirstStatus()
    {
        OpenWindow();
        QVERIFY(MeasurementBusy);
        QCOMPARE(Window->label_Status->text(), HardwareInitNotice);
        QCOMPARE(EnabledSet(), QStringLiteral("3 10 12 15"));
        QVERIFY(!Window->tableWidget_LTC->isHidden());
        QCOMPARE(Window->tableWidget_LTC->rowCount(), 3);
        SendStatus(DeviceState_Stopped);
        QCOMPARE(EnabledSet(), QStringLiteral("3 10 11 12 15 22 23"));
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Остановлено"));
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    // The emulated unit keeps the count of its last measurement, as the real one does; a new
    // window's status line shows none of an earlier run all the same.
    void newWindowShowsNoCountOfAnEarlierRun()
    {
        AppConfig.EmulateHardware = 1;
        const auto answer = [this] {
            Link->DispatchDivider = 0;
            Link->SendNextRequest();
        };
        TMeasurementSettingsStruct earlier;
        earlier.TestMode = 1;
        Link->SetStartErrorMask();
        QVERIFY(Link->StartMeasurementHardware(&earlier));
        for (int i = 0; i < 6; ++i) {
            Link->RequestResults();
            answer();
        }
        Link->RequestStop();
        answer();
        Link->ErrorMask = ErrorMask_Idle; // as the closed window of that run left it

        OpenWindow();
        Link->RequestStatus();
        answer();
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Остановлено"));
        AppConfig.EmulateHardware = 0;
    }

    void resultOfAnotherMeasurementIsNotStored()
    {
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        TTestsScheduler* program = Window->Scheduler();
        program->Running = true;
        program->CurrentStep = 3;
        program->GetStep(3)->Settings().M_ID = 7;
        TMeasurementResultsStruct result;
        result.M_ID = 8;
        result.Averages = 1;
        result.Status = DeviceState_Measuring;
        result.Avrgs = 1;
        Window->onGetResult(&result);
        QVERIFY(!Enabled(TemplateButton_StopAndNext));
        // Its status part still reaches the status line.
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Измерение:\tУсреднений: 1 / %1").arg(Test->Averages));
        result.M_ID = 7;
        result.HVCH = 1;
        result.HVVALUES = 1;
        result.ChannelPresent[0] = true;
        result.Values[0][0] = {1, 1, 103.0};
        Window->onGetResult(&result);
        QVERIFY(Enabled(TemplateButton_StopAndNext));
        QCOMPARE(Window->CurrentStepIndex(), 3);
        QVERIFY(Window->tableWidget_Results->rowCount() > 0);
        program->Running = false;
    }

    // A whole sweep of three positions: the buttons of each moment, the step grid selecting each
    // step once its result has come, the results grid and status line following, and the save.
    void wholeRunFollowsEachStepAndSaves()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        QObject watch;
        QStringList atResult;     // the button set at each accepted result
        QStringList atStepChange; // ... and at each step change
        QList<bool> followed;     // the step grid stood on the measuring entry
        QStringList statusLines;
        connect(Program(), &TTestsScheduler::onGetResult, &watch, [&] {
            if (MeasuringEntry() < 0)
                return;
            atResult << EnabledSet();
            followed << (Window->CurrentStepIndex() == MeasuringEntry());
            statusLines << Window->label_Status->text();
        });
        connect(Program(), &TTestsScheduler::onStepChanged, &watch, [&](int step) {
            if (step >= 0 && Running())
                atStepChange << EnabledSet();
        });

        Start();
        QVERIFY(Running());
        QCOMPARE(EnabledSet(), QStringLiteral("3 12"));
        QVERIFY(TickUntil([this] { return !Running(); }));

        QCOMPARE(Program()->GetResultStepCount(), 3);
        QCOMPARE(Unit->Starts.size(), 3);
        QVERIFY(!atResult.isEmpty());
        QCOMPARE(atResult.count(QStringLiteral("3 12 24")), atResult.size());
        QCOMPARE(atStepChange.filter(QStringLiteral("24")), QStringList());
        QVERIFY(!followed.contains(false));
        // The unit's count of averages reaches the status line while it measures.
        QVERIFY(
            !statusLines
                 .filter(QRegularExpression(QStringLiteral("^Измерение:\t(Измерений: \\d+|Усреднений: \\d+ / \\d+)$")))
                 .isEmpty());
        // The grid ends on the last step, with its value in the HV A column.
        QCOMPARE(Window->tableWidget_LTC->currentRow(), 2);
        PickParam(1);
        const int last = Window->CurrentStepIndex();
        QCOMPARE(Window->tableWidget_Results->item(Window->tableWidget_Results->currentRow(), 1)->text(),
            AppLocale.toString(Program()->GetStep(last)->Results().Values[0][0].VALUE, 'f', 3));
        QCOMPARE(EnabledSet(), QStringLiteral("3 9 10 11 12 15 18 22 23"));

        TMeasurementLevel* node = SaveWithOk();
        QVERIFY(node);
        QVERIFY(QFileInfo::exists(node->Path));
        QCOMPARE(EnabledSet(), QStringLiteral("3 10 11 12 15 18 22 23"));
    }

    // A stop the unit has not confirmed shows on the status line; a unit away past the link's
    // no-answer limit ends the run and is said in the error label, as in the windows that drive
    // the unit themselves.
    void unitThatStaysAwayIsSaid()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return MeasuringEntry() >= 0; }));
        CheckUnitAwayIsSaid(Window->label_Status, Window->label_Error, [this] {
            Program()->TimerTick();
            QVERIFY(!Running());
        });
    }

    // Between the unit's measurements of a step the unit is idle, yet the step is still measured:
    // the status line says so until the run is over.
    void statusLineSaysMeasuringThroughTheRun()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        QObject watch;
        QStringList whileMeasuring;
        connect(Program(), &TTestsScheduler::onGetStatus, &watch, [&] {
            if (MeasuringEntry() >= 0)
                whileMeasuring << Window->label_Status->text();
        });
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QVERIFY(!whileMeasuring.isEmpty());
        QCOMPARE(whileMeasuring.filter(QStringLiteral("Остановлено")), QStringList());
    }

    // The operator's pick of a step holds while the run goes on; the next start follows again.
    // StartDown keeps the earlier results, Start clears them.
    void operatorsPickHoldsUntilTheNextStart()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        // The control window of each step is seen by the modal driver before the operator answers
        // it, as on a busy machine: the question's script below must leave it to the operator.
        operatorAtWindow.PollsBeforeAnswer = 1;
        const auto entryOfRow
            = [this](int row) { return Window->tableWidget_LTC->item(row, 0)->data(GridIdRole).toInt(); };
        Start();
        QVERIFY(TickUntil([&] { return MeasuringEntry() == entryOfRow(1); }));
        ClickStep(0);
        QVERIFY(TickUntil([this] { return !Running(); }));
        QCOMPARE(Program()->GetResultStepCount(), 3);
        QCOMPARE(Window->tableWidget_LTC->currentRow(), 0);

        const int first = entryOfRow(0);
        ClickStep(1);
        Start(Frame->Buttons[TemplateButton_StartDown]);
        QVERIFY(Running());
        QVERIFY(Window->Results().Valid[first][1][0]);
        QVERIFY(TickUntil([this] { return !Running(); }));
        QCOMPARE(Unit->Starts.size(), 5);
        QVERIFY(Window->Results().Valid[first][1][0]);

        TModalScript startAgain({ExpectMessage(nullptr, QStringLiteral("Да"))});
        Start();
        startAgain.Finish();
        QVERIFY(Window->Follow);
        QVERIFY(!Window->Results().Valid[first][1][0]);
        // A step not measured in this run shows no values (looked at without a click).
        Window->tableWidget_LTC->setCurrentCell(2, 0);
        for (const QString& row : GridTexts(Window->tableWidget_Results))
            QVERIFY2(row.section(QLatin1Char('|'), 1).remove(QLatin1Char('|')).isEmpty(), qPrintable(row));
        QVERIFY(TickUntil(
            [&] { return MeasuringEntry() == entryOfRow(2) && Window->Results().Valid[entryOfRow(2)][1][0]; }));
        QCOMPARE(Window->tableWidget_LTC->currentRow(), 2);
        QVERIFY(TickUntil([this] { return !Running(); }));
    }

    // Closing during a run stops the unit and keeps the window; closed again it goes.
    void closeDuringARunStopsInstead()
    {
        OpenWindow();
        Frame->show();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return MeasuringEntry() >= 0 && Enabled(TemplateButton_StopAndNext); }));
        QVERIFY(!Frame->close());
        QVERIFY(Frame->isVisible());
        QVERIFY(TickUntil([this] { return !Running(); }));
        QVERIFY(Unit->Answered.contains(THardwareInterface::Request_Stop));
        QCOMPARE(Program()->GetResultStepCount(), 1);
        QCOMPARE(EnabledSet(), QStringLiteral("3 9 10 11 12 15 18 22 23"));
        Link->ErrorMask = 0;
        // The stopped run's result is not saved: closing asks first.
        TModalScript script({ExpectMessage(nullptr, QStringLiteral("Да"))});
        Frame->Buttons[TemplateButton_Cancel]->click();
        script.Finish();
        QVERIFY(!Frame->isVisible());
        QCOMPARE(Link->ErrorMask, ErrorMask_Idle);
    }

    // Closing after a run whose results were not saved asks first; "Нет" keeps the window and
    // its results. A saved run, and a run saved and then measured again, are told apart.
    void closeAfterAnUnsavedRunAsksFirst_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("runAgain");
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::newRow("unsaved, kept") << false << false << "Нет";
        QTest::newRow("unsaved, closed") << false << false << "Да";
        QTest::newRow("saved") << true << false << "";
        QTest::newRow("measured again after the save") << true << true << "Нет";
    }

    void closeAfterAnUnsavedRunAsksFirst()
    {
        QFETCH(bool, save);
        QFETCH(bool, runAgain);
        QFETCH(QString, answer);
        OpenWindow();
        Frame->show();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        if (save)
            QVERIFY(SaveWithOk());
        if (runAgain) {
            Start();
            QVERIFY(TickUntil([this] { return !Running(); }));
        }
        Link->ErrorMask = 0;
        const QStringList texts = AnswerMessage(answer, [this] { Frame->Buttons[TemplateButton_Cancel]->click(); });
        if (!answer.isEmpty())
            QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Закрыть окно?")});
        const bool closes = answer != QStringLiteral("Нет");
        QCOMPARE(Frame->isVisible(), !closes);
        QCOMPARE(Link->ErrorMask, closes ? ErrorMask_Idle : 0);
        QVERIFY(Program()->GetResultStepCount() > 0);
    }

    // Start after a finished run whose results were not saved asks before it clears them: "Нет"
    // keeps every result and starts nothing; "Да" starts afresh, and a run stopped before its
    // first result leaves nothing to ask about on close. A saved run starts without a question.
    void startAgainAfterAnUnsavedRunAsksFirst_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::newRow("unsaved, kept") << false << "Нет";
        QTest::newRow("unsaved, started again") << false << "Да";
        QTest::newRow("saved") << true << "";
    }

    void startAgainAfterAnUnsavedRunAsksFirst()
    {
        QFETCH(bool, save);
        QFETCH(QString, answer);
        Unit->ValueOf = [](int start) { return 100.0 + start; };
        OpenWindow();
        Frame->show();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        if (save)
            QVERIFY(SaveWithOk());
        const int first = Window->tableWidget_LTC->item(0, 0)->data(GridIdRole).toInt();
        QVERIFY(Window->Results().Valid[first][1][0]);

        const QStringList texts = AnswerMessage(answer, [this] { Frame->Buttons[TemplateButton_Start]->click(); });
        if (!answer.isEmpty())
            QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Начать измерение заново?")});
        if (answer == QStringLiteral("Нет")) {
            QVERIFY(!Running());
            QCOMPARE(Unit->Starts.size(), 3);
            QCOMPARE(Program()->GetResultStepCount(), 3);
            QCOMPARE(Window->Results().Value(first, 1, 0), 101.0);
            QVERIFY(Enabled(TemplateButton_Ok));
            // Still unsaved: closing asks as before.
            TModalScript closing({ExpectMessage(nullptr, QStringLiteral("Нет"))});
            Frame->Buttons[TemplateButton_Cancel]->click();
            closing.Finish();
            QVERIFY(Frame->isVisible());
            return;
        }
        QVERIFY(Running());
        QVERIFY(!Window->Results().Valid[first][1][0]);
        // Stopped before a result: nothing is left to lose, closing asks nothing.
        Frame->Buttons[TemplateButton_Stop]->click();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QCOMPARE(Program()->GetResultStepCount(), 0);
        TModalScript closing({});
        Frame->Buttons[TemplateButton_Cancel]->click();
        closing.Finish();
        QVERIFY(!Frame->isVisible());
    }

    // One tap position measured again from the window: StartSingle measures only the chosen
    // step, StopAndNext ends a step after its first result and goes on; the other steps keep
    // their results, which no question asks about, and the charts draw the new values.
    void remeasuringOneStepKeepsTheOthers()
    {
        Unit->ValueOf = [](int start) { return 100.0 + start; };
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        const auto entryOfRow
            = [this](int row) { return Window->tableWidget_LTC->item(row, 0)->data(GridIdRole).toInt(); };
        const auto valueOfRow = [&](int row) {
            const int entry = entryOfRow(row);
            return Window->Results().Valid[entry][1][0] ? Window->Results().Value(entry, 1, 0) : -1.0;
        };
        // The tap chart's HV A points, by position.
        const auto chartPoints = [this] {
            QList<QPointF> points;
            const QList<QAbstractSeries*> series = Window->TapChart->series();
            if (!series.isEmpty())
                points = static_cast<QXYSeries*>(series.first())->points();
            return points;
        };
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QCOMPARE((QList<double>{valueOfRow(0), valueOfRow(1), valueOfRow(2)}), (QList<double>{101, 102, 103}));
        QVERIFY(PickParam(1));

        TModalScript noQuestion({});
        ClickStep(1);
        Frame->Buttons[TemplateButton_StartSingle]->click();
        QVERIFY(Running());
        QVERIFY(TickUntil([this] { return !Running(); }));
        QCOMPARE(Unit->Starts.size(), 4);
        QCOMPARE((QList<double>{valueOfRow(0), valueOfRow(1), valueOfRow(2)}), (QList<double>{101, 104, 103}));
        QVERIFY(PickParam(1));
        QList<QPointF> points = chartPoints();
        QCOMPARE(points.size(), 3);
        QCOMPARE(points[1].y(), 104.0);

        // From the first step down, its measurement cut short after the first result.
        Unit->MeasuringAnswers = 6;
        ClickStep(0);
        Frame->Buttons[TemplateButton_StartDown]->click();
        QVERIFY(TickUntil([&] { return MeasuringEntry() == entryOfRow(0) && Enabled(TemplateButton_StopAndNext); }));
        Frame->Buttons[TemplateButton_StopAndNext]->click();
        QVERIFY(TickUntil([&] { return MeasuringEntry() == entryOfRow(1); }));
        QVERIFY(TickUntil([this] { return !Running(); }));
        noQuestion.Finish();
        QCOMPARE(Unit->Starts.size(), 7);
        QCOMPARE((QList<double>{valueOfRow(0), valueOfRow(1), valueOfRow(2)}), (QList<double>{105, 106, 107}));
        QCOMPARE(Program()->GetResultStepCount(), 3);
        QVERIFY(PickParam(1));
        points = chartPoints();
        QCOMPARE(points.size(), 3);
        QCOMPARE((QList<double>{points[0].y(), points[1].y(), points[2].y()}), (QList<double>{105, 106, 107}));
    }

    // A saved measurement shown again: the same grids, only Scheme, TestConfig, Report and
    // Cancel, no busy flag, and the stored faults in grey.
    void savedMeasurementIsShownReadOnly()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        const unsigned faults = DeviceError_MeasuringBoard | DeviceError_EmergencyButton;
        for (int i = 3; i < Program()->GetStepCount(); ++i)
            Program()->GetStep(i)->Results().Errors = int(faults);
        QStringList live;
        for (int row = 0; row < Window->tableWidget_LTC->rowCount(); ++row) {
            ClickStep(row);
            live << GridTexts(Window->tableWidget_Results).join(QLatin1Char('\n'));
        }
        TMeasurementLevel* node = SaveWithOk();
        QVERIFY(node);
        Frame.reset();
        QVERIFY(!MeasurementBusy);

        TTemplateWin view;
        auto* shown = new TResultWin_Measurement(view.ui.widgetBase);
        view.SetContent(shown);
        shown->LoadMeasurement(node, nullptr);
        QVERIFY(!MeasurementBusy);
        // The lock toggle is the frame's own.
        QCOMPARE(EnabledSet(view), QStringLiteral("3 8 10 15 18"));
        QVERIFY(shown->label_Status->isHidden());
        QVERIFY(!shown->label_Error->isHidden());
        QCOMPARE(shown->label_Error->text(), DeviceErrorsText(faults));
        QCOMPARE(shown->label_Error->palette().color(QPalette::WindowText), QColor(Qt::gray));
        QCOMPARE(shown->tableWidget_LTC->rowCount(), live.size());
        for (int row = 0; row < live.size(); ++row) {
            shown->tableWidget_LTC->setCurrentCell(row, 0);
            QCOMPARE(GridTexts(shown->tableWidget_Results).join(QLatin1Char('\n')), live[row]);
        }
        // Closing the view clears the busy flag, as closing a run does.
        MeasurementBusy = true;
        delete shown;
        QVERIFY(!MeasurementBusy);
    }

    void axisButtonsChooseTheValueScale_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::newRow("tap chart") << QStringLiteral("Graph");
        QTest::newRow("bar chart") << QStringLiteral("Hist");
    }

    // Max_0 (the start) takes zero in, Max_Min spans the data, neither checked spans it too; the
    // buttons are a pair, and the mode holds for later refreshes.
    void axisButtonsChooseTheValueScale()
    {
        QFETCH(QString, chart);
        Unit->ValueOf = [](int start) { return 100.0 + start; };
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QVERIFY(PickParam(1));
        QChart* target = chart == QLatin1String("Graph") ? static_cast<QChart*>(Window->TapChart)
                                                         : static_cast<QChart*>(Window->BarChart);
        auto* maxMin = Window->findChild<QToolButton*>(QStringLiteral("toolButton_%1_Max_Min").arg(chart));
        auto* max0 = Window->findChild<QToolButton*>(QStringLiteral("toolButton_%1_Max_0").arg(chart));
        const auto axis = [target] { return qobject_cast<QValueAxis*>(FirstVerticalAxis(target)); };
        const auto checks = [&] { return QPair<bool, bool>(maxMin->isChecked(), max0->isChecked()); };
        QVERIFY(axis());
        QCOMPARE(checks(), qMakePair(false, true));
        QCOMPARE(axis()->min(), 0.0);
        QVERIFY(axis()->max() >= 101);

        maxMin->click();
        QCOMPARE(checks(), qMakePair(true, false));
        QVERIFY(axis()->min() > 90 && axis()->min() <= 101);
        const QPair<double, double> spanned(axis()->min(), axis()->max());
        maxMin->click();
        QCOMPARE(checks(), qMakePair(false, false));
        QCOMPARE(qMakePair(axis()->min(), axis()->max()), spanned);
        max0->click();
        QCOMPARE(checks(), qMakePair(false, true));
        QCOMPARE(axis()->min(), 0.0);
        maxMin->click();
        ClickStep(1);
        QCOMPARE(checks(), qMakePair(true, false));
        QVERIFY(axis()->min() > 90);
    }

    // A bar's label reads as the results table's cell of the same value: its decimals, no other
    // rounding and no group separator.
    void barLabelsReadAsTheTable()
    {
        Unit->ValueOf = [](int start) { return 1030.0 + 0.477085 * start; };
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QVERIFY(PickParam(1));
        QStringList labels;
        for (QAbstractSeries* series : Window->BarChart->series()) {
            if (auto* bars = qobject_cast<QBarSeries*>(series); bars && !bars->labelsFormat().isEmpty())
                labels << bars->labelsFormat();
        }
        QStringList cells;
        QTableWidget* grid = Window->tableWidget_Results;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->item(row, 0)->data(GridIdRole).toInt() != 1)
                continue;
            for (int column = 1; column < grid->columnCount(); ++column) {
                if (grid->item(row, column) && !grid->item(row, column)->text().isEmpty())
                    cells << grid->item(row, column)->text();
            }
        }
        QVERIFY(!cells.isEmpty());
        QCOMPARE(labels, cells);
    }

    // A cell the grid leaves blank (a derived value whose measured values are missing) has no
    // bar, where it used to get a bar of its placeholder 0; every cell with a value has one.
    void barsOnlyWhereTheGridShowsAValue()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QTableWidget* grid = Window->tableWidget_Results;
        QVERIFY(grid->rowCount() > 0);
        int blanks = 0;
        int values = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const int id = grid->item(row, 0)->data(GridIdRole).toInt();
            QVERIFY(PickParam(id));
            QList<QBarSeries*> sets;
            for (QAbstractSeries* series : Window->BarChart->series())
                if (auto* bars = qobject_cast<QBarSeries*>(series))
                    sets << bars;
            int set = 0;
            for (int column = 1; column < grid->columnCount(); ++column) {
                if (grid->isColumnHidden(column))
                    continue;
                QVERIFY(set < sets.size());
                const QBarSeries* bars = sets[set++];
                const bool hasBar = bars->count() == 1 && bars->barSets().first()->count() > 0;
                const bool hasCell = grid->item(row, column) && !grid->item(row, column)->text().isEmpty();
                const QByteArray where
                    = "parameter " + QByteArray::number(id) + ", column " + QByteArray::number(column);
                QVERIFY2(hasBar == hasCell, where.constData());
                QVERIFY2(hasBar == !bars->labelsFormat().isEmpty(), where.constData());
                (hasCell ? values : blanks) += 1;
            }
            QCOMPARE(set, sets.size());
        }
        QVERIFY(values > 0);
        QVERIFY(blanks > 0);
    }

    // Opening a run tells the lock state to every listener, the window's frame among them, and
    // later changes of the lock reach the frame.
    void runAnnouncesTheLock()
    {
        DeviceLocker.Locked = true;
        OpenFrame();
        QSignalSpy announced(&DeviceLocker, &TDeviceLocker::LockChanged);
        Window->SetTest(Test);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toBool(), true);
        QVERIFY(!Frame->ui.widgetBase->isEnabled());
        DeviceLocker.Locked = false;
        emit DeviceLocker.LockChanged(false);
        QVERIFY(Frame->ui.widgetBase->isEnabled());
    }

    void chartTabsHoldTheirViews_data()
    {
        QTest::addColumn<bool>("cooling");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("generic") << false << QStringList{"Graph", "Hist", "FRSL"};
        QTest::newRow("cooling") << true << QStringList{"Graph", "Hist"};
    }

    // Each chart tab's own layout holds the row the view sits in; the bar chart only shows, while
    // the tap chart pans and zooms.
    void chartTabsHoldTheirViews()
    {
        QFETCH(bool, cooling);
        QFETCH(QStringList, tabs);
        std::unique_ptr<TResultWin_Measurement> window;
        if (cooling)
            window = std::make_unique<TResultWin_Cooling>(nullptr);
        else
            window = std::make_unique<TResultWin_Measurement>(nullptr);
        for (const QString& tab : tabs) {
            auto* page = window->findChild<QWidget*>(QStringLiteral("tab_") + tab);
            QVERIFY(page);
            QVERIFY(page->layout());
            QCOMPARE(page->layout()->objectName(), QStringLiteral("gridLayout_") + tab);
            QLayout* row = page->layout()->itemAt(0)->layout();
            QVERIFY(row);
            QCOMPARE(row->objectName(), QStringLiteral("layout_") + tab);
        }
        QVERIFY(window->TapView->isInteractive());
        QVERIFY(!window->BarView->isInteractive());
    }

    // Max_X gives the tap chart back the full range of the positions after a zoom.
    void fullRangeButtonRestoresTheTapAxis()
    {
        OpenWindow();
        TSchedulerOperator operatorAtWindow(Program());
        Start();
        QVERIFY(TickUntil([this] { return !Running(); }));
        QVERIFY(PickParam(1));
        auto* axis = qobject_cast<QValueAxis*>(FirstHorizontalAxis(Window->TapChart));
        QVERIFY(axis);
        const QPair<double, double> full(axis->min(), axis->max());
        QCOMPARE(full, qMakePair(double(Window->TapFirst - 1), double(Window->TapLast + 1)));
        axis->setRange(full.first + 1, full.first + 1.5);
        Window->toolButton_Graph_Max_X->click();
        QCOMPARE(qMakePair(axis->min(), axis->max()), full);
    }

    void closeWhenIdleRestoresTheIdleMask()
    {
        OpenWindow();
        Link->ErrorMask = 0;
        QCloseEvent event;
        Window->onCloseEvent(&event);
        QVERIFY(event.isAccepted());
        QCOMPARE(Link->ErrorMask, ErrorMask_Idle);
    }
};

QTEST_MAIN(TestResultWinMeasurement)
#include "tst_resultwin_measurement.moc"
