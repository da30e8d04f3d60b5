/*
 * Drives the life of a complex report: loading from its JSON file, saving, creating, editing,
 * viewing, and what happens when chosen measurements vanish. A test writes a sample tree, opens it
 * through TDatabaseEnv, fetches nodes by display path and compares fields, messages or file bytes.
 * The composer window is replaced through a seam: ComposerReports makes a TComposerPage, and page
 * and test exchange data through the global Composer. Steps for modal windows must be queued with
 * RunModalSteps before the call that opens them, because that call blocks until the window closes.
 */
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "dbtestkit.h"
#include "measurementlevel.h"
#include "objectlevel.h"
#include "plantlevel.h"
#include "seamscope.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testtypes.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");

QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The path starts with Sep itself, so Sep + "Plant A" is looked up as Sep, ProductName, Sep,
// "Plant A". Needs an open database, since the search starts at DatabaseRoot.
TDBLevel* Node(const QString& path)
{
    return DatabaseRoot->FindByDisplayPath(Sep + ProductName + path);
}

// The composer window of later subsystems, standing in: it hands back a name and a choice.
struct TComposer {
    QString Name = QStringLiteral("Composed");
    // Empty by default, and GetReport refuses an empty choice, so a test that expects a report
    // must fill this first.
    TReportSelection Choice;
    bool Accept = true;
    TComplexReportLevel* ShownReport = nullptr;
    std::vector<int> ShownOrder;
    int Builds = 0;
    TReportSelection Built;
};
TComposer Composer;

// The page is created inside the frame, out of the test's reach, so it keeps no state of its own
// and reads and writes Composer instead.
class TComposerPage : public QWidget, public TSelectReportPage
{
public:
    explicit TComposerPage(QWidget* parent)
        : QWidget(parent)
    {
        TTemplateWin::ConnectOkCancel(this);
    }
    QWidget* PageWidget() override { return this; }
    void SetReport(TObjectLevel*, const std::vector<int>& order, TComplexReportLevel* report) override
    {
        Composer.ShownReport = report;
        Composer.ShownOrder = order;
    }
    bool GetReport(TComplexReportLevel* report) override
    {
        // Name and selection are written before the verdict, so a refused report object has been
        // changed already; editSavesUnderTheSameNameOrReturnsFalse relies on this to show that the
        // node itself keeps its old values.
        report->LevelName = Composer.Name;
        report->Selection = Composer.Choice;
        return !report->Selection.isEmpty() && Composer.Accept;
    }
};

class TComposerReports : public TComplexReports
{
public:
    TSelectReportPage* CreateSelectReportWin(QWidget* host) override { return new TComposerPage(host); }
    bool BuildComplexReport(QWidget*, TObjectLevel*, const TReportSelection& selection) override
    {
        // No window is opened here: viewing a report needs queued steps just for messages, and
        // Builds and Built tell the rest.
        ++Composer.Builds;
        Composer.Built = selection;
        return true;
    }
};
TComposerReports ComposerReports;

// The row counts the children of the test node in tree order; in the sample tree Ratio row 1 is
// the measurement of 2024-01-10 10:00. The test node must exist; a child of another kind gives
// null.
TMeasurementLevel* Measurement(const QString& test, int row)
{
    return dynamic_cast<TMeasurementLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + test)->Child(row));
}

// The report of transformer T1 in the file of this name, or null.
TComplexReportLevel* ReportOfT1(const QString& fileName)
{
    TDBLevel* t1 = Node(Sep + "Plant A" + Sep + "T1");
    // A missing T1 ends the loop at once and gives null. The match is on the file name because a
    // report read without "ReportName" has no name to search for.
    for (int i = 0; t1 && i < t1->ChildCount(); ++i) {
        if (QFileInfo(t1->Child(i)->Path).fileName() == fileName)
            return dynamic_cast<TComplexReportLevel*>(t1->Child(i));
    }
    return nullptr;
}
} // namespace

class TestComplexReport : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSeamScope> Seams;
    // Called by the tests that need a composer, not by init, so that
    // withoutTheComposerTheOperatorIsTold runs with the seam empty.
    void RegisterComposer() { Seams->Fill<TComplexReports>(TDatabaseSeams::Reports, &ComposerReports); }

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so a seam filled
    // in one does not reach the next.
    void init() { Seams = std::make_unique<TSeamScope>(); }

    void cleanup()
    {
        Seams.reset();
        Composer = TComposer();
    }

    void readsTheSampleReport()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto report = dynamic_cast<TComplexReportLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1"));
        QVERIFY(report);
        QCOMPARE(report->Actions, 92u);
        QCOMPARE(report->TDBLevel::IconName, QStringLiteral("tree_report"));
        QCOMPARE(report->DateTime, At("2024-03-15T10:10:10"));
        QCOMPARE(report->Selection.size(), 2);
        QCOMPARE(report->Selection.value(1), Measurement("Ratio", 1));
        QCOMPARE(report->Selection.value(8), Measurement("DRM", 0));
        QCOMPARE(report->Winding, 1);
        QCOMPARE(report->TransformerConstruction, 2);
        QCOMPARE(report->Phase[0], true);
        QCOMPARE(report->Phase[1], false);
        QCOMPARE(report->Phase[2], true);
        const bool tests[5] = {true, false, false, true, true};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(report->Test[i], tests[i]);
    }

    void readerDropsWhatDoesNotResolve()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        // The one good path is Ratio/ plus this file, and it counts under type 3. The other five
        // entries fail one way each: a level too many, a test that is not there, type 0, a file
        // that is not there, and a path climbing through "..", although that one would lead to the
        // same file on disk.
        const QString ratioFile = TDbFixture::MeasurementFileName(At("2024-01-10T10:00:00"), "turnsratio");
        QJsonObject json = TDbFixture::ReportFile(QString(),
            {{1, "Ratio/extra/" + ratioFile}, {1, "Missing/" + ratioFile}, {0, "Ratio/" + ratioFile},
                {3, "Ratio/" + ratioFile}, {8, "Ratio/nothing.json"}, {7, "../T1/Ratio/" + ratioFile}},
            At("2024-04-01T00:00:00"));
        json.remove("ReportName");
        json.insert("Phase", QJsonArray{false, true, true, true, true});
        // The number 1 is not a JSON boolean and reads as false; the array is also shorter than
        // the five tests.
        json.insert("Test", QJsonArray{1, true});
        env.WriteReport("Plant A/T1", At("2024-04-01T00:00:00"), json);
        QVERIFY(env.Open());
        TComplexReportLevel* report = ReportOfT1("report_20240401_000000.json");
        QVERIFY(report);
        QCOMPARE(report->LevelName, QString());
        QCOMPARE(report->Selection.size(), 1);
        QCOMPARE(report->Selection.value(3), Measurement("Ratio", 1));
        QCOMPARE(report->Phase[0], false);
        QCOMPARE(report->Phase[2], true);
        QCOMPARE(report->Test[0], false);
        QCOMPARE(report->Test[1], true);
    }

    // A count far beyond the entries of the file reads the entries there are, and no more
    // (before, the largest int kept the start-up busy for minutes and overflowed the counter).
    void countBeyondTheEntriesReadsOnlyThem()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        const QString ratioFile = TDbFixture::MeasurementFileName(At("2024-01-10T10:00:00"), "turnsratio");
        QJsonObject json
            = TDbFixture::ReportFile(QStringLiteral("big"), {{3, "Ratio/" + ratioFile}}, At("2024-04-01T00:00:00"));
        json.insert("Count", std::numeric_limits<int>::max());
        env.WriteReport("Plant A/T1", At("2024-04-01T00:00:00"), json);
        QVERIFY(env.Open());
        TComplexReportLevel* report = ReportOfT1("report_20240401_000000.json");
        QVERIFY(report);
        QCOMPARE(report->Selection.size(), 1);
        QCOMPARE(report->Selection.value(3), Measurement("Ratio", 1));
    }

    void writerListsTypesInAscendingOrder()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto object = dynamic_cast<TObjectLevel*>(Node(Sep + "Plant A" + Sep + "T1"));
        TComplexReportLevel report(object, QString(), QString());
        QCOMPARE(report.LevelName, QStringLiteral("Комплексный отчёт"));
        report.Selection.insert(11, Measurement("Ratio", 0));
        report.Selection.insert(8, Measurement("DRM", 0));
        // The entries go in as 11, 8, 7, 7 and must come out as 7, 7, 8, 11. upperBound(7) points
        // at the 8, so each new 7 lands right before it and after an earlier 7: Vibro first, then
        // Ratio. A plain insert would put the newer 7 first.
        report.Selection.insert(report.Selection.upperBound(7), 7, Measurement("Vibro", 0));
        report.Selection.insert(report.Selection.upperBound(7), 7, Measurement("Ratio", 2));
        report.DateTime = At("2024-05-05T05:05:05");
        QJsonObject json;
        report.SaveToJSON(json);
        QCOMPARE(json.value("Count").toInt(), 4);
        QCOMPARE(json.value("Test_1").toInt(), 7);
        QCOMPARE(json.value("Test_2").toInt(), 7);
        QCOMPARE(json.value("Test_3").toInt(), 8);
        QCOMPARE(json.value("Test_4").toInt(), 11);
        // Both measurements of one type stay, in the order they were chosen.
        QVERIFY(json.value("Meas_1").toString().startsWith("Vibro/measurement_"));
        QVERIFY(json.value("Meas_2").toString().startsWith("Ratio/measurement_20240111"));
        QCOMPARE(json.value("Meas_3").toString(), QStringLiteral("DRM/measurement_20240131_235959_drm.json"));
        QCOMPARE(json.value("SaveDateTime").toString(), QStringLiteral("2024-05-05T05:05:05"));
        QVERIFY(!json.contains("Comment"));
        QCOMPARE(json.value("Phase").toArray().size(), 3);
        QCOMPARE(json.value("Test").toArray().size(), 5);

        // And they read back the same way.
        report.LoadFromJSON(json);
        QList<TMeasurementLevel*> sevens;
        // Equal keys stand next to each other in the map, so the walk from the first 7 stops at
        // the first other key. Two results also show that loading replaced the old selection;
        // added to it, there would be four.
        for (auto it = report.Selection.constFind(7); it != report.Selection.cend() && it.key() == 7; ++it)
            sevens.append(it.value());
        QCOMPARE(sevens, (QList<TMeasurementLevel*>{Measurement("Vibro", 0), Measurement("Ratio", 2)}));
    }

    void deletedMeasurementsLeaveTheSelection()
    {
        RegisterComposer();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* t1 = Node(Sep + "Plant A" + Sep + "T1");
        auto report = dynamic_cast<TComplexReportLevel*>(t1->FindChildByName("Report 1"));
        QCOMPARE(report->Selection.size(), 2);
        // Removing the DRM test takes its measurement along, and the open report must drop its
        // pointer to it, leaving type 1.
        QVERIFY(t1->RemoveChild(t1->FindChildByName("DRM")));
        QCOMPARE(report->Selection.size(), 1);
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(report->View());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.at(0).contains("DRM/measurement_20240131_235959_drm.json"), qPrintable(messages.at(0)));
        QCOMPARE(Composer.Built.size(), 1);
        QCOMPARE(Composer.Built.value(1), Measurement("Ratio", 1));
        // The file keeps the entry until the report is saved again.
        QVERIFY(env.ReadFile("Plant A/T1/report_20240315_101010.json").contains("DRM/"));
    }

    // An entry whose test or measurement is not there is named when the report is printed or
    // opened, and stays in the file until the operator, told so, saves the report.
    void missingEntryIsToldAndKeptUntilSaved_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("told");
        QTest::newRow("test directory") << "Plant A/T1/DRM" << QStringLiteral("нет испытания «DRM»");
        QTest::newRow("measurement file") << "Plant A/T1/DRM/measurement_20240131_235959_drm.json"
                                          << QStringLiteral("в испытании «DRM» нет измерения");
    }
    void missingEntryIsToldAndKeptUntilSaved()
    {
        QFETCH(QString, removed);
        QFETCH(QString, told);
        RegisterComposer();
        TDatabaseEnv env;
        env.WriteSampleTree();
        const QString path = env.Path(removed);
        // Deleted before Open, so the entry already fails to resolve while the report is loaded,
        // unlike a removal in the open tree.
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        QVERIFY(env.Open());
        auto report = dynamic_cast<TComplexReportLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1"));
        QVERIFY(report);
        const QString file = "Plant A/T1/report_20240315_101010.json";
        const QByteArray before = env.ReadFile(file);
        QCOMPARE(report->Selection.size(), 1);

        // A failed check in here leaves the lambda, not the test; the size is compared first so
        // that at(0) has an element. The intact Ratio entry must not be named.
        auto checkTold = [&](const QStringList& messages) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.at(0).contains(
                         TestTypeCaption(8) + QStringLiteral(", DRM/measurement_20240131_235959_drm.json: ") + told),
                qPrintable(messages.at(0)));
            QVERIFY2(!messages.at(0).contains("Ratio/"), qPrintable(messages.at(0)));
        };
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(report->View());
        checkTold(messages);
        QCOMPARE(Composer.Builds, 1);
        QCOMPARE(Composer.Built, report->Selection);
        QCOMPARE(env.ReadFile(file), before);

        messages.clear();
        // Edit shows the message before the composer, so the steps are queued in that order.
        RunModalSteps({AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
        QVERIFY(!report->Edit());
        checkTold(messages);
        QCOMPARE(env.ReadFile(file), before);

        // Read again, the entry is still there and still told; saved, it is gone for good.
        QVERIFY(env.Open());
        report = dynamic_cast<TComplexReportLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1"));
        // Hands back what the node holds, like an operator who accepts without changes; the
        // defaults would rename the report to "Composed" and be refused for the empty choice.
        Composer.Name = report->LevelName;
        Composer.Choice = report->Selection;
        messages.clear();
        RunModalSteps({AnswerMessage(&messages), ClickButton("toolButton_Ok")});
        QVERIFY(report->Edit());
        checkTold(messages);
        const QJsonObject json = env.ReadJson(file);
        // Saving writes the resolved selection alone, so one entry is left and the DRM entry is
        // gone.
        QCOMPARE(json.value("Count").toInt(), 1);
        QVERIFY(json.value("Meas_1").toString().startsWith("Ratio/"));
        // This form of AnswerMessage runs the action and returns the messages seen; an empty list
        // means that nothing was told.
        QCOMPARE(AnswerMessage(QString(), [&] { report->View(); }), QStringList());
        QCOMPARE(Composer.Builds, 2);
    }

    void reportKeepsItsFileWhenAnAncestorIsRenamed()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* report = Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1");
        Node(Sep + "Plant A")->SetName("Plant Z");
        QCOMPARE(report->Path, env.Path("Plant Z/T1/report_20240315_101010.json"));
        QVERIFY(QFileInfo(report->Path).isFile());
    }

    void createWritesANewFileEachTime()
    {
        RegisterComposer();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto object = dynamic_cast<TObjectLevel*>(Node(Sep + "Plant A" + Sep + "T1"));
        Composer.Choice.insert(3, Measurement("Ratio", 0));
        RunModalSteps({ClickButton("toolButton_Ok")});
        TComplexReportLevel* first = CreateComplexReport(object, nullptr);
        RunModalSteps({ClickButton("toolButton_Ok")});
        TComplexReportLevel* second = CreateComplexReport(object, nullptr);
        QVERIFY(first);
        QVERIFY(second);
        // The names carry a time in whole seconds, as in report_20240401_000000.json, and both
        // reports are likely made within one second, so the time alone would not keep them apart.
        QVERIFY(first->Path != second->Path);
        QVERIFY(QFileInfo(first->Path).isFile());
        QVERIFY(QFileInfo(second->Path).isFile());
        QVERIFY(QFileInfo(first->Path).fileName().startsWith("report_"));
        QCOMPARE(first->LevelName, QStringLiteral("Composed"));
        QCOMPARE(first->Selection.value(3), Measurement("Ratio", 0));
        QCOMPARE(std::vector<int>(ComplexReportOrder.begin(), ComplexReportOrder.end()), Composer.ShownOrder);
        QVERIFY(!Composer.ShownReport);
        QCOMPARE(object->IndexOf(second), object->ChildCount() - 1);
        const QJsonObject json = env.ReadJson("Plant A/T1/" + QFileInfo(first->Path).fileName());
        QCOMPARE(json.value("DeviceVersion").toInt(), 100);
        QCOMPARE(json.value("ReportName").toString(), QStringLiteral("Composed"));

        // Cancelled, or nothing chosen: no node and no file.
        const int files = QDir(object->Path).entryList({"report_*.json"}).size();
        RunModalSteps({ClickButton("toolButton_Cancel")});
        QVERIFY(!CreateComplexReport(object, nullptr));
        // The first refusal came from Cancel with a valid choice; now OK is clicked and the empty
        // choice alone causes it.
        Composer.Choice.clear();
        RunModalSteps({ClickButton("toolButton_Ok")});
        QVERIFY(!CreateComplexReport(object, nullptr));
        QCOMPARE(QDir(object->Path).entryList({"report_*.json"}).size(), files);
    }

    void addOnAReportStartsFromIt()
    {
        RegisterComposer();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto pattern = dynamic_cast<TComplexReportLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1"));
        const QByteArray patternFile = env.ReadFile("Plant A/T1/report_20240315_101010.json");
        Composer.Choice = pattern->Selection;
        RunModalSteps({ClickButton("toolButton_Ok")});
        TDBLevel* added = pattern->Add();
        QVERIFY(added);
        // Add passes its own node to the composer as the starting point, while the new report gets
        // a file of its own.
        QCOMPARE(Composer.ShownReport, pattern);
        QVERIFY(added->Path != pattern->Path);
        QCOMPARE(env.ReadFile("Plant A/T1/report_20240315_101010.json"), patternFile);
        QVERIFY(pattern->DoAction(TDBLevel::Action_View));
    }

    void editSavesUnderTheSameNameOrReturnsFalse()
    {
        RegisterComposer();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto report = dynamic_cast<TComplexReportLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1"));
        const QString file = "Plant A/T1/report_20240315_101010.json";
        const QByteArray before = env.ReadFile(file);
        const TReportSelection selection = report->Selection;

        RunModalSteps({ClickButton("toolButton_Cancel")});
        QVERIFY(!report->Edit());
        QCOMPARE(env.ReadFile(file), before);

        // Nothing chosen: nothing saved, and the node stays what its file says.
        Composer.Name = QStringLiteral("Renamed");
        RunModalSteps({ClickButton("toolButton_Ok")});
        QVERIFY(!report->Edit());
        QCOMPARE(report->LevelName, QStringLiteral("Report 1"));
        QCOMPARE(report->Selection, selection);
        QCOMPARE(env.ReadFile(file), before);

        Composer.Choice.insert(8, Measurement("DRM", 0));
        // One second of slack, since a time cut to whole seconds can lie up to 999 ms before the
        // call.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        RunModalSteps({ClickButton("toolButton_Ok")});
        QVERIFY(report->Edit());
        QCOMPARE(report->LevelName, QStringLiteral("Renamed"));
        QVERIFY(report->DateTime >= start);
        // Read under the old file name: a new report name does not move the file.
        const QJsonObject json = env.ReadJson(file);
        QCOMPARE(json.value("ReportName").toString(), QStringLiteral("Renamed"));
        QCOMPARE(json.value("Count").toInt(), 1);
        QCOMPARE(json.value("DeviceVersion").toInt(), 100);
    }

    void withoutTheComposerTheOperatorIsTold()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto report = dynamic_cast<TComplexReportLevel*>(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Report 1"));
        // Starts as true so that false afterwards is Edit's own result.
        bool done = true;
        QVERIFY(TellsNotAvailable<bool>([&] { return report->Edit(); }, &done));
        QVERIFY(!done);
        QVERIFY(TellsNotAvailable<bool>([&] { return report->View(); }, &done));
        QVERIFY(!done);
        QVERIFY(TellsNotAvailable<bool>([&] { return report->Add() != nullptr; }, &done));
        QVERIFY(!done);
        QVERIFY(!CreateComplexReport(nullptr, nullptr));
    }
};

QTEST_MAIN(TestComplexReport)
#include "tst_complexreport.moc"
