// End to end, in process and offscreen: the real main menu with every seam installed, the
// emulated unit (its demonstration waveform carries the vibration channel), the real diagnosis
// library and report template. An operator adds a four-point vibration test of a single-phase
// transformer, measures every point, saves the run at no load, opens it again beside a
// measurement made under load and saves the diagnosis report as PDF.

#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "endtoendkit.h"
#include "mainmenuwin.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementsettingsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "reportwin.h"
#include "resultwin_vibration.h"
#include "savevibrationparamswin.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsmenuwin.h"
#include "vibrationpoint.h"
#include "vibrationpointlist.h"
#include "vibrationpoints.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

namespace {
// The window polls the emulated unit on its real 1 s timer; a point takes a handful of answers.
// The limit only keeps a broken run from hanging the test.
constexpr int PointLimitMs = 120000;

// The plant and object names serve twice: they build the database entry at the start and are
// searched for in the text of the PDF at the end.
const QString PlantName = QStringLiteral("Подстанция Восточная");
const QString ObjectName = QStringLiteral("ОМ-1");
// This is both the name written for the loaded test and the last part of the display path by which
// the test is found again, so the two uses must stay the same text.
const QString LoadedTestName = QStringLiteral("Под нагрузкой");
const QString Comment = QStringLiteral("Проверка e2e");
// The count is used by the loaded file, the set-up page check and the loops, but the expected
// point order {0, 1, 2, 3} and the four expected values of the second measurement are written out.
// Changing it means changing those lists too.
constexpr int PointCount = 4;

// A single-phase transformer: its vibration test has four points.
QJsonObject Nameplate()
{
    // Phases = 1 is what the set-up page must turn into its single-phase choice with four points.
    // The brand and the factory number come back as literals in the list of texts looked for in
    // the PDF, so a change here needs the same change there.
    TObjectParams p;
    p.Phases = 1;
    p.Brand = QStringLiteral("ОМ-1250/10");
    p.FactoryNumber = QStringLiteral("4711");
    return NameplateJson(p);
}

// The measurement under full load the operator made earlier, written by the program's own writer
// into a vibration test of its own; its path.
QString WriteLoadedMeasurement(const TDbFixture& db, const QString& testRelative)
{
    // One fixed date goes to the test, the file name and the file's content, so the three agree
    // and the path is the same in each run.
    const QDateTime date(QDate(2026, 6, 2), QTime(11, 30, 0));
    db.WriteTest(testRelative, LoadedTestName, 7, date);
    TMeasurementSettingsStruct settings;
    settings.TestMode = 7;
    // The cast writes the TestMode found through TNormsStruct, besides the one that
    // settings.TestMode names, so both hold 7 when the file is written.
    static_cast<TNormsStruct&>(settings).TestMode = 7;
    settings.TransformerConstruction = 0;
    settings.Vibration_Points = PointCount;
    settings.Vibration_L1 = 1;
    settings.Vibration_L2 = 4;
    settings.Averages = 1;
    TVibrationPointList points;
    points.Resize(PointCount);
    // The load tells the two measurements apart in the report: 100 here must appear as "(Под
    // нагрузкой 100%)", while the run saved at 0 must appear as "(Холостой ход)".
    points.LoadPercent = 100;
    for (int i = 0; i < PointCount; ++i) {
        TVibrationPoint* point = points.Point(i);
        point->Readed = true;
        point->Averages = 1;
        // Points 0 to 3 get 2.0, 2.1, 2.2 and 2.3. The values differ so that swapped or shifted
        // points show up when the second row of boxes is compared with this list.
        point->RMS = 2.0 + 0.1 * i;
        // The first 16 spectrum entries rise by 0.01 with the point and with the index: point 0
        // runs from 0.30 to 0.45 and point 3 from 0.33 to 0.48, so no two points have the same
        // spectrum.
        for (int k = 0; k < 16; ++k)
            point->Spectrum[k] = 0.3 + 0.01 * (i + k);
    }
    const QString path = QDir(db.Path(testRelative)).filePath(MakeMeasurementFileName(date, 7));
    // A failed write gives an empty path, which the caller's check turns into a test failure
    // before the program is started.
    return SaveVibrationMeasurementFile(path, &settings, &points, QStringLiteral("Нагрузка 100%"), date) ? path
                                                                                                         : QString();
}

QStringList PointTexts(const TResultWin_Vibration* window, bool second = false)
{
    QStringList texts;
    for (int i = 0; i < PointCount; ++i) {
        const QLineEdit* box = second ? window->SecondPointEdits[i] : window->PointEdits[i];
        texts << (box ? box->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// Finds the tree node of a file already on disk. The children are loaded before the walk, and null
// is returned when none of them is a measurement with that file.
TMeasurementLevel* ChildMeasurement(TTestLevel* test, const QString& path)
{
    test->EnsureLoaded();
    for (TDBLevel* child : std::as_const(test->Children)) {
        auto* measurement = dynamic_cast<TMeasurementLevel*>(child);
        // QFileInfo compares the location of the files and not the spelling of the paths, so a
        // path put together differently by the tree and by the test still matches.
        if (measurement && QFileInfo(measurement->Path) == QFileInfo(path))
            return measurement;
    }
    return nullptr;
}
} // namespace

// One slot holds the whole scenario because each stage feeds the next: the box texts from the run
// are compared after reopening, the file of the run is the one opened in the browser, and the
// window showing it makes the PDF.
class TestEndToEndVibration : public QObject
{
    Q_OBJECT

private slots:
    void fourPointsSavedReopenedAndReported()
    {
        TEndToEndProgram program;
        const QString objectPath = program.AddSelectedTransformer(PlantName, ObjectName, Nameplate());
        QVERIFY(!objectPath.isEmpty());
        const QString loadedPath = WriteLoadedMeasurement(program.Db, objectPath + QStringLiteral("/loaded"));
        QVERIFY(!loadedPath.isEmpty());
        // The loaded test is written before the start, so the database the program opens already
        // contains it.
        QVERIFY(program.Start());
        TTemplateWin* menu = program.Frame;

        // ---- a new vibration test: the type menu, then its set-up page at "Averages" 1 ----
        bool singlePhase = false;
        {
            // The answers are prepared before the click below, because the click brings up modal
            // windows that have to be dealt with while it is still running. The entries stand in
            // the order in which the windows appear.
            TModalScript script({ExpectModalOf<TTestsMenuWin>([](TTestsMenuWin* types) {
                                     Find<QToolButton>(types, "btMm33")->click(); // vibration
                                 }),
                ExpectModal(
                    [&singlePhase](QWidget* frame) {
                        // The page's own proposal is read before anything on it is changed. The
                        // result goes into a variable of the slot and is verified after the
                        // script, where a failure ends the slot and not just this handler.
                        singlePhase = Find<QRadioButton>(frame, "radioButton_Phase1")->isChecked()
                            && Find<QSpinBox>(frame, "spinBox_Points")->value() == PointCount;
                        Find<QRadioButton>(frame, "radioButton_Measure")->click();
                        // The value is followed through the program: it must come back as the
                        // Averages of the new test and, after the run, as the Averages of each
                        // point in the saved file.
                        Find<QSpinBox>(frame, "spinBox_Avg")->setValue(1);
                        qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->click();
                    },
                    QStringLiteral("vibration set-up page"))});
            menu->ui.toolButton_TestList->click();
            script.Finish();
        }
        QVERIFY(singlePhase);
        TTestLevel* test = DatabaseRoot->CurrentTest;
        QVERIFY(test);
        QCOMPARE(test->TestMode, 7);
        QCOMPARE(test->Averages, 1);
        QCOMPARE(test->Vibration_Points, PointCount);

        // ---- the run: every point started by the window's button, then the save ----
        QStringList measured;      // the point boxes after the run
        QList<int> pointsFollowed; // the current point when each point was started
        // A list and not a single number, so that comparing it with {0} also fails when the save
        // page did not open at all or opened twice.
        QList<int> loadOffered;
        {
            TModalScript script({ExpectModalOf<TResultWin_Vibration>([&](TResultWin_Vibration* window) {
                                     TTemplateWin* frame = window->Frame;
                                     // A QVERIFY inside a handler returns from that handler only.
                                     // The failure is still recorded, but the window is then left
                                     // without the clicks that follow.
                                     QVERIFY(QTest::qWaitFor(
                                         [frame] { return frame->ui.toolButton_Start->isEnabled(); }, PointLimitMs));
                                     // There are two start buttons: the one on the frame starts
                                     // the run, and the window's own button in the loop starts a
                                     // single point.
                                     frame->ui.toolButton_Start->click();
                                     for (int point = 0; point < PointCount; ++point) {
                                         pointsFollowed << window->CurrentPoint;
                                         QVERIFY(window->toolButton_Start->isEnabled());
                                         window->toolButton_Start->click();
                                         // One unit measurement finishes the point at "Averages" 1; after the
                                         // last one the window stops the unit and offers the save.
                                         const bool last = point == PointCount - 1;
                                         // Points 0 to 2 end with the window waiting for the user
                                         // again, while point 3 ends the run, so its end is seen
                                         // by the save button becoming available.
                                         QVERIFY(QTest::qWaitFor(
                                             [&] {
                                                 return last ? frame->ui.toolButton_Ok->isEnabled()
                                                             : window->Step == TTestsScheduler::StartState_WaitUser;
                                             },
                                             PointLimitMs));
                                         // The point is checked before the Next button moves on,
                                         // so a failure belongs to the point just measured.
                                         QVERIFY(window->Points.Point(point)->Readed);
                                         if (!last)
                                             window->toolButton_Next->click();
                                     }
                                     measured = PointTexts(window);
                                     // The save page opens inside this click and is answered by
                                     // the next entry of the script while this handler is still
                                     // running. When the click returns, the save is over, and the
                                     // disabled button then shows that the same run is not offered
                                     // for saving again.
                                     frame->ui.toolButton_Ok->click(); // save
                                     QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                                     frame->ui.toolButton_Cancel->click();
                                 }),
                ExpectModalOf<TSaveVibrationParamsWin>([&loadOffered](TSaveVibrationParamsWin* page) {
                    // The offered load is recorded before the page is changed. Otherwise the check
                    // for 0 would only see the value set on the next line.
                    loadOffered << page->spinBox_Load->value();
                    page->spinBox_Load->setValue(0);
                    page->plainTextEdit_Comment->setPlainText(Comment);
                    page->FrameWin->ui.toolButton_Ok->click();
                })});
            menu->ui.toolButton_TestSingle->click();
            script.Finish();
        }
        QCOMPARE(pointsFollowed, QList<int>({0, 1, 2, 3}));
        QCOMPARE(loadOffered, QList<int>{0});
        QVERIFY(!measured.contains(QString()));
        QVERIFY(!MeasurementBusy);

        // ---- the file ----
        test->EnsureLoaded();
        // Exactly one child means that one run with one press of the save button made one
        // measurement in the new test.
        QCOMPARE(test->Children.size(), 1);
        auto* saved = dynamic_cast<TMeasurementLevel*>(test->Children.last());
        QVERIFY(saved);
        // Only the shape of the name is checked: eight digits, six digits and the word for the
        // test type. The digits themselves are left open.
        QVERIFY(QRegularExpression(QStringLiteral("^measurement_\\d{8}_\\d{6}_vibration\\.json$"))
                    .match(QFileInfo(saved->Path).fileName())
                    .hasMatch());
        {
            TMeasurementSettingsStruct settings;
            TVibrationPointList points;
            QString comment;
            // The file is read into fresh structures, so the comparisons below see what reached
            // the disk and not what the run left in memory.
            QVERIFY(LoadVibrationMeasurementFile(saved->Path, &settings, &points, &comment, nullptr));
            QCOMPARE(comment, Comment);
            QCOMPARE(points.LoadPercent, 0);
            QCOMPARE(settings.Vibration_Points, PointCount);
            QCOMPARE(points.Count(), PointCount);
            for (int i = 0; i < PointCount; ++i) {
                QVERIFY(points.Point(i)->Readed);
                QCOMPARE(points.Point(i)->Averages, 1);
            }
        }

        // ---- opened again beside the loaded measurement; the diagnosis report as PDF ----
        auto* loadedTest = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(
            DatabaseRoot->CurrentObject->DisplayPath() + QStringLiteral(" \u00BB ") + LoadedTestName));
        QVERIFY(loadedTest);
        TMeasurementLevel* loaded = ChildMeasurement(loadedTest, loadedPath);
        QVERIFY(loaded);
        const QString pdf = program.WorkFile(QStringLiteral("rep_vibration.pdf"));
        QStringList reopened;
        QStringList beside;
        QString reportShown;
        {
            // The windows are nested. While the vibration window's handler runs, its clicks bring
            // up the second browser, the report and the PDF dialog, which the following entries
            // answer. When the vibration window closes, the first browser is in front again and
            // has to be rejected before the menu's click returns.
            TModalScript script(
                {OpenInBrowser(saved), ExpectModalOf<TResultWin_Vibration>([&](TResultWin_Vibration* shown) {
                     TTemplateWin* frame = shown->Frame;
                     QCOMPARE(shown->Mode, int(TResultWin_Vibration::VibrationMode_View));
                     QVERIFY(!frame->ui.toolButton_Start->isEnabled());
                     // The report compares two measurements, so its button must be off while one
                     // is shown and on once the second has been picked.
                     QVERIFY(!frame->ui.toolButton_Report->isEnabled());
                     reopened = PointTexts(shown);
                     frame->ui.toolButton_ViewMeasurement->click(); // the second measurement
                     QCOMPARE(shown->Mode, int(TResultWin_Vibration::VibrationMode_Compare));
                     beside = PointTexts(shown, true);
                     QVERIFY(frame->ui.toolButton_Report->isEnabled());
                     frame->ui.toolButton_Report->click();
                     frame->ui.toolButton_Cancel->click();
                 }),
                    OpenInBrowser(loaded), // the second measurement, picked read-only
                    ExpectModalOf<TReportWin>([&reportShown](TReportWin* report) {
                        reportShown = report->textBrowser->toPlainText();
                        report->Frame->ui.toolButton_Ok->click();
                    }),
                    SavePdfAs(pdf), ExpectModalOf<TDatabaseWin>([](TDatabaseWin* browser) { browser->reject(); })});
            menu->ui.toolButton_ViewMeasurement->click();
            script.Finish();
        }
        // The texts seen after the run and those seen after loading must be equal, so neither the
        // file nor the formatting may change a value.
        QCOMPARE(reopened, measured);
        QCOMPARE(beside,
            QStringList({FormatVibrationValue(2.0), FormatVibrationValue(2.1), FormatVibrationValue(2.2),
                FormatVibrationValue(2.3)}));
        QVERIFY2(reportShown.contains(QStringLiteral("Состояние прессовки обмоток:")), qPrintable(reportShown));

        const QString text = PdfText(pdf);
        QVERIFY2(!text.isEmpty(), qPrintable(pdf));
        for (const QString& piece : {QStringLiteral("Контроль прессовки обмоток"), PlantName, ObjectName,
                 QStringLiteral("Марка: ОМ-1250/10"), QStringLiteral("Заводской номер: 4711"),
                 QStringLiteral("(Холостой ход)"), QStringLiteral("(Под нагрузкой 100%)"),
                 // the points' values of both measurements
                 measured.first(), beside.last()})
            QVERIFY2(text.contains(piece), qPrintable(piece + QLatin1Char('\n') + text));
        // The verdict is the one the report's own overall coefficient and norm levels give; every
        // point was measured in both runs, so every point is rated.
        const auto number = [](const QString& written) {
            return QString(written).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        };
        const QRegularExpressionMatch overall
            = QRegularExpression(QStringLiteral("Коэффициенты состояния\\D*(-?\\d+[.,]\\d\\d)\\s")).match(text);
        const QRegularExpressionMatch levels = QRegularExpression(
            QStringLiteral("Коэффициент (\\d+[.,]\\d\\d) и выше: состояние хорошее; от (\\d+[.,]\\d\\d):"))
                                                   .match(text);
        QVERIFY2(overall.hasMatch() && levels.hasMatch(), qPrintable(text));
        const double coefficient = number(overall.captured(1));
        // A coefficient equal to a level belongs to the better state, as the report's words "и
        // выше" say. If the report gave the levels 0,90 and 0,80, a coefficient of 0,85 would miss
        // the first, reach the second and give "удовлетворительное".
        const QString state = coefficient >= number(levels.captured(1))
            ? QStringLiteral("хорошее")
            : (coefficient >= number(levels.captured(2)) ? QStringLiteral("удовлетворительное")
                                                         : QStringLiteral("недопустимое"));
        // The line break after the state makes the whole rest of the line match, so a longer
        // verdict that merely begins with the same word does not pass.
        QVERIFY2(text.contains(QStringLiteral("Состояние прессовки обмоток: ") + state + QLatin1Char('\n')),
            qPrintable(state + QLatin1Char('\n') + text));
        // MultilineOption lets ^ and $ match at each line of the text. Without it the pattern
        // would find a dash only if it were the entire document.
        QVERIFY2(!QRegularExpression(QStringLiteral("^—$"), QRegularExpression::MultilineOption).match(text).hasMatch()
                && !text.contains(QStringLiteral("Нет данных измерения.")),
            qPrintable(text));
        // Every placeholder of the template was filled.
        QVERIFY2(!QRegularExpression(QStringLiteral("\\{[A-Z0-9_]+\\}")).match(text).hasMatch(), qPrintable(text));

        // Reached only when the checks in the slot's own body have passed, since a failed one
        // returns from the slot.
        program.Keep(QStringLiteral("vibration"), {pdf});
    }
};

QTEST_MAIN(TestEndToEndVibration)
#include "tst_endtoend_vibration.moc"
