// End to end, in process and offscreen, on the emulated unit: an operator adds a DRM test of the
// on-load tap changer from the main menu, runs it through its steps (the start button, the changer
// brought to its start position, two switchings with their countdowns and waveforms), saves it,
// opens it again from the database, moves a time mark and writes it into the file, and saves the
// report as PDF.

#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "databaselevel.h"
#include "drmgraphcontrol.h"
#include "endtoendkit.h"
#include "mainmenuwin.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "reportwin.h"
#include "resultwin_drm.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QCategoryAxis>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {
// A run on the emulated unit follows the real timers; the limits only keep a broken run from
// hanging the test.
constexpr int RunLimitMs = 240000;
constexpr int StepLimitMs = 60000;

const QString PlantName = QStringLiteral("Подстанция Восточная");
const QString ObjectName = QStringLiteral("Т-3");
const QString Comment = QStringLiteral("Проверка e2e");

QJsonObject ReadJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QJsonObject Result(const QJsonObject& file, int result, const char* part)
{
    return file.value(QStringLiteral("RESULTS_%1").arg(result)).toObject().value(QLatin1String(part)).toObject();
}

QList<double> SavedMarks(const QJsonObject& file, int result)
{
    QList<double> marks;
    for (const QJsonValue& mark : Result(file, result, "RESULTSADD").value(QStringLiteral("DRMTimes")).toArray())
        marks << mark.toDouble();
    return marks;
}

bool Shown(const QWidget* widget)
{
    return widget->isVisibleTo(widget->window()) && widget->isEnabled();
}
} // namespace

class TestEndToEndDrm : public QObject
{
    Q_OBJECT

private slots:
    void drmThroughTheTapChangerSteps()
    {
        TEndToEndProgram program;
        QVERIFY(program.Start(PlantName, ObjectName, MakeOnLoadChangerTransformer()));
        TTemplateWin* menu = program.Frame;

        // ---- a new DRM test: the changer stands at 6, the switchings go from 5 to 7 ----
        QString testName;
        TTestLevel* test = program.AddTest(
            "btMm32", // DRM
            [](QWidget* page) {
                Find<QRadioButton>(page, "radioButton_OLTCManual")->setChecked(true);
                Find<QSpinBox>(page, "spinBox_OLTCStart")->setValue(5);
                Find<QSpinBox>(page, "spinBox_OLTCEnd")->setValue(7);
                Find<QSpinBox>(page, "spinBox_OLTCTap")->setValue(6);
                Find<QRadioButton>(page, "radioButton_OLTCDirectionOff")->setChecked(true);
                Find<QToolButton>(page, "toolButton_OLTCParams")->click();
            },
            {TapChangerTimes(1000)}, &testName); // each switching counts down one tick
        QVERIFY(test);
        QCOMPARE(test->LevelName, testName);
        QCOMPARE(test->TestMode, int(TDevice::Test_DRM));
        QCOMPARE(QList<int>({test->OLTC0, test->OLTC1, test->LTCPos, test->LTCSwitch}), QList<int>({5, 7, 6, 1000}));

        // ---- the run through the window's own step controls, and the save ----
        QList<int> positions;    // the position box after each switching by hand
        QStringList switchings;  // the instruction at each switching
        QList<int> countdowns;   // the countdown shown at each switching
        QList<int> phaseCurves;  // phase curves drawn once the run is over
        int marksPage = -1;      // the control page then
        bool marksFound = false; // every switching has its marks
        int savedFiles = 0;      // waveform files beside the measurement
        {
            TModalScript script(
                {ExpectModalOf<TResultWin_DRM>([&](TResultWin_DRM* window) {
                     TTemplateWin* frame = window->Host;
                     const TEndFrameOnFailure guard(frame);
                     TTestsScheduler* scheduler = window->Scheduler;
                     QVERIFY(QTest::qWaitFor([frame] { return frame->ui.toolButton_Start->isEnabled(); }, StepLimitMs));
                     frame->ui.toolButton_Start->click();
                     QVERIFY(scheduler->IsRunning());

                     // The emulated unit has no panel button: the window offers one on screen.
                     QVERIFY(QTest::qWaitFor([&] { return Shown(window->toolButton_StartStop); }, StepLimitMs));
                     window->toolButton_StartStop->click();

                     // The changer to its start position, one switching down, then confirmed.
                     QVERIFY(QTest::qWaitFor([&] { return Shown(window->frame_OLTCPos); }, StepLimitMs));
                     positions << window->spinBox_OLTCTap->value();
                     QVERIFY(!window->toolButton_Continue->isEnabled());
                     window->toolButton_OLTCDown->click();
                     QVERIFY(!window->frame_OLTCPos->isEnabled()); // while the changer switches
                     // The position counts once the unit has taken the command and the switching is over.
                     QVERIFY(QTest::qWaitFor(
                         [&] {
                             return Shown(window->frame_OLTCPos) && window->frame_OLTCPos->isEnabled()
                                 && window->toolButton_Continue->isEnabled();
                         },
                         StepLimitMs));
                     positions << window->spinBox_OLTCTap->value();
                     window->toolButton_Continue->click();

                     // Each switching: started by the operator, counted down, measured.
                     QObject watch;
                     connect(scheduler, &TTestsScheduler::onStateMachineStepChanged, &watch,
                         [&](TTestsScheduler::TStateMachineStep step) {
                             if (step == TTestsScheduler::DRMState_WaitStopedLTC)
                                 countdowns << window->progressBar_Pause->value();
                         });
                     while (scheduler->IsRunning()) {
                         QVERIFY(QTest::qWaitFor(
                             [&] {
                                 return !scheduler->IsRunning()
                                     || (Shown(window->toolButton_Continue)
                                         && window->toolButton_Continue->text().startsWith(QStringLiteral("Начать")));
                             },
                             RunLimitMs));
                         if (!scheduler->IsRunning())
                             break;
                         QVERIFY(switchings.size() < 2);
                         switchings << window->label_Title2->text();
                         window->toolButton_Continue->click();
                     }
                     QVERIFY(scheduler->LastFault().isEmpty());
                     QCOMPARE(scheduler->GetResultStepCount(), 2);
                     marksFound = true;
                     for (int index = 3; index < scheduler->GetStepCount(); ++index) {
                         const TTestStep* entry = scheduler->GetStep(index);
                         if (entry->Kind == TTestStep::StepKind_Measured)
                             marksFound = marksFound && entry->GraphFile && entry->DRMTimesValid;
                     }
                     marksPage = window->stackedWidget_Control->currentIndex();
                     for (int phase = 0; phase < 3; ++phase)
                         if (window->WaveSeries[phase] && window->WaveSeries[phase]->count() > 0)
                             phaseCurves << phase;

                     QVERIFY(frame->ui.toolButton_Ok->isEnabled());
                     frame->ui.toolButton_Ok->click(); // save
                     QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                     QVERIFY(window->Measurement);
                     const QDir dir = QFileInfo(window->Measurement->Path).dir();
                     const QJsonObject json = ReadJson(window->Measurement->Path);
                     for (int result = 1; result <= 2; ++result) {
                         const QString name
                             = Result(json, result, "RESULTS").value(QStringLiteral("GraphFileName")).toString();
                         savedFiles += !name.isEmpty() && QFileInfo(dir.filePath(name)).size() > 0;
                     }
                     frame->ui.toolButton_Cancel->click();
                 }),
                    ExpectModalOf<TSaveMeasurementParamsWin>([](TSaveMeasurementParamsWin* page) {
                        page->plainTextEdit_Comment->setPlainText(Comment);
                        page->FrameWin->ui.toolButton_Ok->click();
                    })});
            menu->ui.toolButton_TestSingle->click();
            script.Finish();
        }
        QCOMPARE(positions, QList<int>({6, 5}));
        QCOMPARE(switchings,
            QStringList({QStringLiteral("Измерение на\nпереключении РПН\nиз положения 5\nв положение 6"),
                QStringLiteral("Измерение на\nпереключении РПН\nиз положения 6\nв положение 7")}));
        QCOMPARE(countdowns, QList<int>({1, 1}));
        QVERIFY(marksFound);
        QCOMPARE(marksPage, 3);
        QCOMPARE(phaseCurves, QList<int>({0, 1, 2}));
        QCOMPARE(savedFiles, 2);
        QVERIFY(!MeasurementBusy);

        // ---- the file ----
        QCOMPARE(test->Children.size(), 1);
        auto* saved = dynamic_cast<TMeasurementLevel*>(test->Children.last());
        QVERIFY(saved);
        QVERIFY(QRegularExpression(QStringLiteral("^measurement_\\d{8}_\\d{6}_drm\\.json$"))
                    .match(QFileInfo(saved->Path).fileName())
                    .hasMatch());
        const QJsonObject before = ReadJson(saved->Path);
        QCOMPARE(before.value(QStringLiteral("RESULTS_COUNT")).toInt(), 2);
        QCOMPARE(before.value(QStringLiteral("Comment")).toString(), Comment);
        QList<int> switched; // from and to of each result
        for (int result = 1; result <= 2; ++result) {
            const QJsonObject added = Result(before, result, "RESULTSADD");
            QVERIFY(added.value(QStringLiteral("DRMTimesValid")).toVariant().toBool());
            QCOMPARE(SavedMarks(before, result).size(), 12);
            switched << added.value(QStringLiteral("Add_Prev_OLTC_Pos")).toInt()
                     << added.value(QStringLiteral("Add_LTC_Pos")).toInt();
        }
        QCOMPARE(switched, QList<int>({5, 6, 6, 7}));

        // ---- opened again: a mark moved and written, the report as PDF ----
        const QString pdf = program.WorkFile(QStringLiteral("rep_drm.pdf"));
        double movedFrom = 0;
        double movedTo = 0;
        bool writable = false; // Ok offered once the mark moved
        QList<double> written; // the marks of the first switching in the file after Ok
        QStringList tapLabels;
        program.ViewMeasurement(saved,
            {ExpectModalOf<TResultWin_DRM>([&](TResultWin_DRM* shown) {
                 TTemplateWin* frame = shown->Host;
                 const TEndFrameOnFailure guard(frame);
                 QVERIFY(!frame->ui.toolButton_Start->isEnabled());
                 QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                 if (auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(shown->TapChart)))
                     tapLabels = axis->categoriesLabels();

                 // The waveform of the first switching on screen, its time-mark panel beside it.
                 shown->tableWidget_LTC->setCurrentCell(0, 0);
                 shown->tabWidget_Data->setCurrentIndex(2);
                 QCOMPARE(shown->stackedWidget_Control->currentIndex(), 3);
                 ChartView* view = shown->WaveView;
                 QVERIFY(QTest::qWaitFor([view] { return view->chart()->plotArea().width() > 10; }, StepLimitMs));
                 TTestStep* entry = shown->CurrentEntry();
                 QVERIFY(entry);
                 movedFrom = entry->DRMTimes[0];
                 // Phase A's T1 chosen by its link, then put where the operator touches the curve.
                 emit shown->GraphControl->MarkLabels.at(0)->linkActivated(QStringLiteral("."));
                 const QRectF plot = view->chart()->plotArea();
                 const QPoint at = view->mapFromScene(
                     view->chart()->mapToScene(QPointF(plot.left() + plot.width() / 4, plot.center().y())));
                 QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                 movedTo = entry->DRMTimes[0];
                 writable = frame->ui.toolButton_Ok->isEnabled();
                 frame->ui.toolButton_Ok->click(); // writes the marks
                 written = SavedMarks(ReadJson(saved->Path), 1);
                 QVERIFY(!frame->ui.toolButton_Ok->isEnabled());

                 frame->ui.toolButton_Report->click();
                 frame->ui.toolButton_Cancel->click(); // nothing left to write: no question
             }),
                ExpectModalOf<TReportWin>([](TReportWin* report) { report->Frame->ui.toolButton_Ok->click(); }),
                SavePdfAs(pdf)});
        QCOMPARE(tapLabels, QStringList({QStringLiteral("5►6"), QStringLiteral("6►7")}));
        QVERIFY(writable);
        QVERIFY2(std::abs(movedTo - movedFrom) > 1e-6, qPrintable(QStringLiteral("%1 %2").arg(movedFrom).arg(movedTo)));
        QList<double> expected = SavedMarks(before, 1);
        expected[0] = movedTo;
        QCOMPARE(written, expected);
        // The rest of the file stays as it was saved.
        const QJsonObject after = ReadJson(saved->Path);
        QCOMPARE(SavedMarks(after, 2), SavedMarks(before, 2));
        QCOMPARE(after.value(QStringLiteral("Comment")).toString(), Comment);
        QCOMPARE(after.value(QStringLiteral("RESULTS_COUNT")).toInt(), 2);

        const QString text = PdfText(pdf);
        QVERIFY2(!text.isEmpty(), qPrintable(pdf));
        QVERIFY2(text.contains(PlantName) && text.contains(ObjectName), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("5►6")) && text.contains(QStringLiteral("6►7")), qPrintable(text));
        // The report follows the mark as written: phase A's difference of the first switching.
        const auto difference = [](const QJsonObject& file) {
            const double seconds = Result(file, 1, "RESULTSADD")
                                       .value(QStringLiteral("DifferenceSwitchingStartTime"))
                                       .toArray()
                                       .at(0)
                                       .toDouble();
            return QString::number(seconds * 1000, 'f', 1);
        };
        QVERIFY(difference(after) != difference(before));
        QVERIFY2(text.contains(difference(after)), qPrintable(text));

        program.Keep(QStringLiteral("drm"), {pdf});
    }
};

QTEST_MAIN(TestEndToEndDrm)
#include "tst_endtoend_drm.moc"
