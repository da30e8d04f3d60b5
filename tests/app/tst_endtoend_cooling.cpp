// End to end, in process and offscreen, on the emulated unit: an operator adds a cooling test
// from the main menu, starts it with the main menu's start button, types the two cooling extras
// into the result window, stops the run after two results, saves it and opens it again from the
// database, where the extras come back with the first result.

#include "constants.h"
#include "databaselevel.h"
#include "endtoendkit.h"
#include "mainmenuwin.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "resultstable.h"
#include "resultwin_cooling.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"
#include "teststep.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {
// A run on the emulated unit follows the real timers; the limits only keep a broken run from
// hanging the test.
constexpr int RunLimitMs = 240000;
constexpr int StepLimitMs = 60000;
// The shortest interval the set-up page offers, so that the run waits as little as it can.
constexpr int IntervalSeconds = 10;

const QString PlantName = QStringLiteral("Подстанция Южная");
const QString ObjectName = QStringLiteral("Т-1");
const QString Comment = QStringLiteral("Проверка e2e");

// Replaces a spin box's text by keystrokes, as the operator types on the screen keyboard.
void Type(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Enter);
}

QJsonObject ResultAdd(const QJsonObject& file, int result)
{
    return file.value(QStringLiteral("RESULTS_%1").arg(result))
        .toObject()
        .value(QStringLiteral("RESULTSADD"))
        .toObject();
}
} // namespace

class TestEndToEndCooling : public QObject
{
    Q_OBJECT

private slots:
    void coolingFromTheMainMenu()
    {
        TEndToEndProgram program;
        QVERIFY(program.Start(PlantName, ObjectName, MakeOnLoadChangerTransformer()));
        TTemplateWin* menu = program.Frame;

        // ---- a new cooling test: the type menu, then its set-up page ----
        QString testName;
        TTestLevel* test = program.AddTest(
            "btMm31", // cooling
            [](QWidget* page) {
                Find<QDoubleSpinBox>(page, "doubleSpinBox_IntervalTime")->setValue(IntervalSeconds);
                Find<QDoubleSpinBox>(page, "doubleSpinBox_TotalTime")->setValue(10);
            },
            {}, &testName);
        QVERIFY(test);
        QCOMPARE(test->LevelName, testName);
        QCOMPARE(test->TestMode, int(TDevice::Test_Cooling));
        QCOMPARE(test->Cooling_Interval, double(IntervalSeconds));

        // ---- the run: extras typed, two results, stopped, saved ----
        const QString typedTemperature = QLocale().toString(12.5, 'f', 1);
        QList<int> typed;
        double typedLiquid = 0;
        int pauseAtStart = -1; // the pause bar when the pause began
        bool pauseCountedDown = false;
        int restAtPause = -1;     // the minutes bar then
        QList<int> resultsAtStop; // result entries when the stop was pressed
        QStringList live;
        {
            QObject watch;
            TResultWin_Cooling* window = nullptr;
            TModalScript script(
                {ExpectModalOf<TResultWin_Cooling>([&](TResultWin_Cooling* shown) {
                     window = shown;
                     TTemplateWin* frame = window->Host;
                     const TEndFrameOnFailure guard(frame);
                     TTestsScheduler* scheduler = window->Scheduler();
                     Type(window->spinBox_Time, QStringLiteral("300"));
                     Type(window->doubleSpinBox_Temp0, typedTemperature);
                     typed << window->spinBox_Time->value();
                     typedLiquid = window->doubleSpinBox_Temp0->value();
                     // The operator stops the run once the second result is in.
                     connect(scheduler, &TTestsScheduler::onGetResult, &watch, [&, scheduler, frame] {
                         if (!resultsAtStop.isEmpty() || scheduler->GetResultStepCount() < 2)
                             return;
                         resultsAtStop << scheduler->GetResultStepCount();
                         QMetaObject::invokeMethod(
                             frame->ui.toolButton_Stop, &QToolButton::click, Qt::QueuedConnection);
                     });
                     QVERIFY(QTest::qWaitFor([frame] { return frame->ui.toolButton_Start->isEnabled(); }, StepLimitMs));
                     frame->ui.toolButton_Start->click();
                     QVERIFY(scheduler->IsRunning());
                     QVERIFY(QTest::qWaitFor([scheduler] { return !scheduler->IsRunning(); }, RunLimitMs));
                     QVERIFY(scheduler->LastFault().isEmpty());
                     QCOMPARE(scheduler->GetResultStepCount(), 2);
                     QVERIFY(frame->ui.toolButton_Ok->isEnabled());
                     frame->ui.toolButton_Ok->click(); // save
                     QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                     live = ResultsPerStep(window);
                     frame->ui.toolButton_Cancel->click();
                 }),
                    ExpectModalOf<TTestsSchedulerWin>([](TTestsSchedulerWin* page) {
                        // The emulated unit has no panel button: the window offers one on screen.
                        auto* start = Find<QToolButton>(page, "toolButton_StartStop");
                        QVERIFY(start->isVisible());
                        start->click();
                    }),
                    ExpectModalOf<TTestsSchedulerWin>([&](TTestsSchedulerWin*) {
                        // The pause between the two measurements closes itself when it has run out;
                        // the result window's bars count it down meanwhile.
                        pauseAtStart = window->progressBar_Pause->value();
                        restAtPause = window->progressBar_Rest->value();
                        pauseCountedDown = QTest::qWaitFor(
                            [&] { return window->progressBar_Pause->value() < pauseAtStart; }, StepLimitMs);
                    }),
                    ExpectModalOf<TSaveMeasurementParamsWin>([](TSaveMeasurementParamsWin* page) {
                        page->plainTextEdit_Comment->setPlainText(Comment);
                        page->FrameWin->ui.toolButton_Ok->click();
                    })});
            menu->ui.toolButton_TestSingle->click();
            script.Finish();
        }
        QCOMPARE(typed, QList<int>{300});
        QCOMPARE(typedLiquid, 12.5);
        QCOMPARE(resultsAtStop, QList<int>{2});
        QCOMPARE(pauseAtStart, IntervalSeconds);
        QVERIFY(pauseCountedDown);
        QCOMPARE(restAtPause, 600); // the ten minutes of pauses still ahead, in seconds
        QVERIFY(!MeasurementBusy);

        // ---- the file: the extras with the first result ----
        QCOMPARE(test->Children.size(), 1);
        auto* saved = dynamic_cast<TMeasurementLevel*>(test->Children.last());
        QVERIFY(saved);
        QVERIFY(QRegularExpression(QStringLiteral("^measurement_\\d{8}_\\d{6}_cooling\\.json$"))
                    .match(QFileInfo(saved->Path).fileName())
                    .hasMatch());
        QFile file(saved->Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(json.value(QStringLiteral("RESULTS_COUNT")).toInt(), 2);
        QCOMPARE(json.value(QStringLiteral("Comment")).toString(), Comment);
        QCOMPARE(ResultAdd(json, 1).value(QStringLiteral("Add_CoolingStartPeriod")).toInt(), 300);
        QCOMPARE(ResultAdd(json, 1).value(QStringLiteral("Add_CoolingTempLiquid")).toDouble(), 12.5);

        // ---- opened again from the database with both extras ----
        QStringList reopened;
        QString firstLabel;
        QList<int> shownTime;
        double shownLiquid = 0;
        bool barsHidden = false;
        bool stepsShown = false;
        bool chartShown = false;
        program.ViewMeasurement(saved, {ExpectModalOf<TResultWin_Cooling>([&](TResultWin_Cooling* shown) {
            TTemplateWin* frame = shown->Host;
            const TEndFrameOnFailure guard(frame);
            QVERIFY(!frame->ui.toolButton_Start->isEnabled());
            QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
            shownTime << shown->spinBox_Time->value();
            shownLiquid = shown->doubleSpinBox_Temp0->value();
            barsHidden = shown->progressBar_Pause->isHidden() && shown->progressBar_Rest->isHidden();
            const auto* steps = Find<QTableWidget>(shown, "tableWidget_LTC");
            const auto* tabs = Find<QTabWidget>(shown, "tabWidget_Data");
            stepsShown = steps && !steps->isHidden();
            chartShown = tabs && tabs->isTabVisible(tabs->indexOf(Find<QWidget>(shown, "tab_Graph")));
            firstLabel = shown->Results().RowLabel[shown->Scheduler()->GetFirstResultStep()];
            reopened = ResultsPerStep(shown);
            frame->ui.toolButton_Cancel->click();
        })});
        QCOMPARE(shownTime, QList<int>{300});
        QCOMPARE(shownLiquid, 12.5);
        QVERIFY(barsHidden);
        // Both results on every channel the unit measured: the step list and the chart over them.
        QVERIFY(stepsShown);
        QVERIFY(chartShown);
        // The rows count from the switch-off, 300 s before the first measurement.
        QCOMPARE(firstLabel, QStringLiteral("05:00"));
        // The two measured rows, as they were after the run (the program had more to come).
        QCOMPARE(reopened, live.mid(0, 2));

        program.Keep(QStringLiteral("cooling"));
    }
};

QTEST_MAIN(TestEndToEndCooling)
#include "tst_endtoend_cooling.moc"
