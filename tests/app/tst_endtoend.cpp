// End to end, in process and offscreen: the real main menu with every seam installed, the
// emulated unit and a fixture database. An operator adds a turns-ratio test over three tap
// positions, checks its settings, runs it with the scheduler windows answered by their buttons,
// saves it after the save dialog, opens it again from the database read-only and saves its report
// as PDF.

#include "appconfigstruct.h"
#include "chart.h"
#include "constants.h"
#include "databaselevel.h"
#include "endtoendkit.h"
#include "gridtexts.h"
#include "hardwareinterface.h"
#include "mainmenuwin.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectparams.h"
#include "reportwin.h"
#include "resultgrids.h"
#include "resultwin_measurement.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "setupmeasurementwintemplate.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"
#include "teststep.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {
// A run on the emulated unit follows the real timers (a request every 1.1 s, a scheduler tick a
// second); the limit only keeps a broken run from hanging the test.
constexpr int RunLimitMs = 240000;
constexpr int StepLimitMs = 60000;

const QString PlantName = QStringLiteral("Подстанция Северная");
const QString ObjectName = QStringLiteral("Т-2");
const QString Comment = QStringLiteral("Проверка e2e");
const QString TestComment = QStringLiteral("Три ответвления РПН");
} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void turnsRatioOverThreeTapsFromTheMainMenu()
    {
        TEndToEndProgram program;
        QVERIFY(program.Start(PlantName, ObjectName, MakeOnLoadChangerTransformer()));
        TTemplateWin* menu = program.Frame;

        // ---- a new test: the type menu, then its set-up page ----
        QString testName;
        TTestLevel* test = program.AddTest(
            "btMm12", // turns ratio
            [](QWidget* page) {
                Find<QRadioButton>(page, "radioButton_OLTCManual")->setChecked(true);
                Find<QSpinBox>(page, "spinBox_OLTCTap")->setValue(3);
                Find<QSpinBox>(page, "spinBox_OLTCStart")->setValue(3);
                Find<QSpinBox>(page, "spinBox_OLTCEnd")->setValue(5);
                Find<QPlainTextEdit>(page, "plainTextEdit_Comment")->setPlainText(TestComment);
                Find<QToolButton>(page, "toolButton_OLTCParams")->click();
            },
            {TapChangerTimes(1000)}, &testName); // each switching counts down one tick
        QVERIFY(test);
        QCOMPARE(test->LevelName, testName);
        QCOMPARE(test->Comment, TestComment);
        QCOMPARE(test->TestMode, 1);
        QCOMPARE(QList<int>({test->OLTC0, test->OLTC1, test->LTCPos, test->LTCChange, test->LTCSwitch}),
            QList<int>({3, 5, 3, 1, 1000}));

        // ---- its settings through the main menu's settings button ----
        {
            QList<int> shown;
            TModalScript script({ExpectModal(
                [&shown](QWidget* frame) {
                    shown = {Find<QSpinBox>(frame, "spinBox_OLTCStart")->value(),
                        Find<QSpinBox>(frame, "spinBox_OLTCEnd")->value()};
                    qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->click();
                },
                QStringLiteral("set-up page"))});
            menu->ui.toolButton_TestConfig->click();
            script.Finish();
            QCOMPARE(shown, QList<int>({3, 5}));
        }

        // ---- the run, followed live, and the save ----
        TResultWin_Measurement* window = nullptr;
        QStringList live;        // the results grid of each step after the run
        QList<bool> followed;    // the step grid stood on the measuring entry at each result
        QStringList statusLines; // the status line at each result
        QStringList dataCells;   // HV A voltage of the data table at each result
        QList<int> barSeries;    // bars drawn at each result
        bool remoteAsked = false;
        bool busyDuringRun = false;
        QStringList positionsSwitched;
        const auto answerControlWindow = [&](TTestsSchedulerWin* page) {
            TTestsScheduler* scheduler = window->Scheduler();
            const TTestStep* step = scheduler->GetCurrentStep();
            if (step->Kind == TTestStep::StepKind_StartConfirm) {
                // The emulated unit has no panel button: the window offers one on screen.
                auto* start = Find<QToolButton>(page, "toolButton_StartStop");
                QVERIFY(start->isVisible());
                start->click();
                return;
            }
            auto* position = Find<QSpinBox>(page, "spinBox_OLTCTap");
            auto* up = Find<QToolButton>(page, "toolButton_OLTCUp");
            auto* run = Find<QToolButton>(page, "toolButton_Run");
            while (position->value() < step->LTCPos) {
                const int before = position->value();
                QVERIFY(QTest::qWaitFor([&] { return up->isEnabled() && up->isVisibleTo(page); }, StepLimitMs));
                up->click();
                // The position moves once the unit has confirmed the switching.
                QVERIFY(QTest::qWaitFor([&] { return position->value() == before + 1; }, StepLimitMs));
                positionsSwitched << QString::number(position->value());
            }
            QVERIFY(QTest::qWaitFor([&] { return run->isEnabled(); }, StepLimitMs));
            run->click();
        };
        {
            QObject watch;
            TModalScript script(
                {ExpectModalOf<TResultWin_Measurement>([&](TResultWin_Measurement* shown) {
                     window = shown;
                     TTemplateWin* frame = window->Host;
                     TTestsScheduler* scheduler = window->Scheduler();
                     connect(scheduler, &TTestsScheduler::onGetResult, &watch, [&, scheduler] {
                         const TTestStep* step = scheduler->GetCurrentStep();
                         if (!scheduler->IsRunning() || !step || !step->IsMeasurement())
                             return;
                         followed << (window->CurrentStepIndex() == scheduler->CurrentStep);
                         statusLines << window->label_Status->text();
                         dataCells << window->tableWidget_Data->item(0, 1)->text();
                         barSeries << int(window->BarChart->series().size());
                         // The remote side asks for the instrument while the run goes on.
                         if (!remoteAsked) {
                             remoteAsked = true;
                             program.SendRemote(QStringLiteral("LOCK, E2E-PC"));
                         }
                     });
                     // The unit's first status offers the start.
                     QVERIFY(QTest::qWaitFor([frame] { return frame->ui.toolButton_Start->isEnabled(); }, StepLimitMs));
                     frame->ui.toolButton_Start->click();
                     QVERIFY(scheduler->IsRunning());
                     QVERIFY(QTest::qWaitFor(
                         [&] {
                             if (!program.RemoteReplies.isEmpty() && scheduler->IsRunning())
                                 busyDuringRun = program.RemoteReplies.first() == QLatin1String("BUSY");
                             return !scheduler->IsRunning();
                         },
                         RunLimitMs));
                     QVERIFY(scheduler->LastFault().isEmpty());
                     QCOMPARE(scheduler->GetResultStepCount(), 3);
                     QVERIFY(frame->ui.toolButton_Ok->isEnabled());
                     frame->ui.toolButton_Ok->click(); // save
                     QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                     live = ResultsPerStep(window);
                     frame->ui.toolButton_Cancel->click();
                 }),
                    ExpectModalOf<TTestsSchedulerWin>(answerControlWindow), // start confirmation
                    ExpectModalOf<TTestsSchedulerWin>(answerControlWindow), // the start position
                    ExpectModalOf<TTestsSchedulerWin>(answerControlWindow), // to position 4
                    ExpectModalOf<TTestsSchedulerWin>(answerControlWindow), // to position 5
                    ExpectModalOf<TSaveMeasurementParamsWin>([](TSaveMeasurementParamsWin* page) {
                        QTableWidget* table = page->tableWidgetAdd;
                        QCOMPARE(table->rowCount(), 3);
                        table->item(0, 1)->setText(AppLocale.toString(17.5, 'f', 1));
                        table->setCurrentCell(0, 1);
                        emit table->horizontalHeader()->sectionClicked(1); // copied down
                        page->plainTextEdit_Comment->setPlainText(Comment);
                        page->doubleSpinBox_Norms0->setValue(0.5); // hand-entered norms
                        page->doubleSpinBox_Norms1->setValue(1.5);
                        QCOMPARE(page->comboBox_Norms->currentIndex(), 1);
                        page->FrameWin->ui.toolButton_Ok->click();
                    })});
            menu->ui.toolButton_TestSingle->click();
            script.Finish();
        }
        QCOMPARE(positionsSwitched, QStringList({"4", "5"}));
        QCOMPARE(followed.count(false), 0);
        QVERIFY(followed.size() >= 3);
        QVERIFY(!statusLines.filter(QStringLiteral("Измерение")).isEmpty());
        QVERIFY(!dataCells.contains(QString()));
        QCOMPARE(barSeries.count(6), barSeries.size()); // one bar per channel of the emulated unit
        QVERIFY(busyDuringRun);
        QVERIFY(!MeasurementBusy);

        // ---- the file ----
        QCOMPARE(test->Children.size(), 1);
        auto* saved = dynamic_cast<TMeasurementLevel*>(test->Children.last());
        QVERIFY(saved);
        QVERIFY(QRegularExpression(QStringLiteral("^measurement_\\d{8}_\\d{6}_turnsratio\\.json$"))
                    .match(QFileInfo(saved->Path).fileName())
                    .hasMatch());
        QFile file(saved->Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(json.value(QStringLiteral("RESULTS_COUNT")).toInt(), 3);
        QCOMPARE(json.value(QStringLiteral("Comment")).toString(), Comment);
        const QJsonObject norms = json.value(QStringLiteral("NORMS")).toObject();
        QCOMPARE(norms.value(QStringLiteral("Name")).toString(), QStringLiteral("Заданные пользователем"));
        QCOMPARE(norms.value(QStringLiteral("TurnsRatio_Calculated")).toDouble(), 0.5);
        QCOMPARE(norms.value(QStringLiteral("TurnsRatio_Phases")).toDouble(), 1.5);
        QList<int> positions;
        for (int i = 1; i <= 3; ++i) {
            const QJsonObject result = json.value(QStringLiteral("RESULTS_%1").arg(i)).toObject();
            const QJsonObject added = result.value(QStringLiteral("RESULTSADD")).toObject();
            QCOMPARE(added.value(QStringLiteral("Add_TempAir")).toDouble(), 17.5);
            positions << added.value(QStringLiteral("Add_LTC_Pos")).toInt();
        }
        QCOMPARE(positions, QList<int>({3, 4, 5}));

        // ---- opened again from the database, read-only, with its settings and its report ----
        const QString pdf = program.WorkFile(QStringLiteral("rep_turnsratio.pdf"));
        QStringList reopened;
        QList<int> settingsShown;
        QStringList nameShown; // the test's name and comment
        program.ViewMeasurement(saved,
            {ExpectModalOf<TResultWin_Measurement>([&](TResultWin_Measurement* shown) {
                 TTemplateWin* frame = shown->Host;
                 QVERIFY(!frame->ui.toolButton_Start->isEnabled());
                 QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                 QVERIFY(!MeasurementBusy);
                 reopened = ResultsPerStep(shown);
                 frame->ui.toolButton_TestConfig->click();
                 frame->ui.toolButton_Report->click();
                 frame->ui.toolButton_Cancel->click();
             }),
                ExpectModal(
                    [&settingsShown, &nameShown](QWidget* frame) {
                        settingsShown = {Find<QSpinBox>(frame, "spinBox_OLTCStart")->value(),
                            Find<QSpinBox>(frame, "spinBox_OLTCEnd")->value()};
                        nameShown = {Find<QLineEdit>(frame, "lineEdit_Name")->text(),
                            Find<QPlainTextEdit>(frame, "plainTextEdit_Comment")->toPlainText()};
                        QVERIFY(!qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->isEnabled());
                        qobject_cast<TTemplateWin*>(frame)->reject();
                    },
                    QStringLiteral("settings, read-only")),
                ExpectModalOf<TReportWin>([](TReportWin* report) { report->Frame->ui.toolButton_Ok->click(); }),
                SavePdfAs(pdf)});
        QCOMPARE(settingsShown, QList<int>({3, 5}));
        QCOMPARE(nameShown, QStringList({testName, TestComment}));
        QCOMPARE(live.size(), 3);
        QCOMPARE(reopened, live);

        const QString text = PdfText(pdf);
        QVERIFY2(!text.isEmpty(), qPrintable(pdf));
        QVERIFY2(text.contains(PlantName) && text.contains(ObjectName), qPrintable(text));
        QVERIFY2(text.contains(testName), qPrintable(text));
        // The emulated unit answers currents and voltages but no ratio: the report has no measured
        // ratio to judge against either norm, and says so instead of a verdict.
        QCOMPARE(text.count(QStringLiteral("Нет данных измерения.")), 2);
        QVERIFY2(!text.contains(QStringLiteral("превышает"), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Максимальное отклонение")), qPrintable(text));

        program.Keep(QStringLiteral("turnsratio"), {pdf});
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
