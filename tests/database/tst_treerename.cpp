// Renaming nodes of the tree through their edit operations: a rename moves one directory, and
// everything below keeps its own directory or file name, whatever name it shows.
#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "dbtestkit.h"
#include "filesizelimit.h"
#include "measurementlevel.h"
#include "seamscope.h"
#include "standinpages.h"
#include "treelisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include <memory>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
const QString RatioName = QStringLiteral("Коэффициент трансформации (пример)");
const QString DrmName = QStringLiteral("DRM (пример)");

QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A display path below the program level: the parts after "Quellon".
TDBLevel* Node(const QStringList& parts)
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + parts.join(Sep)) : nullptr;
}

// A database as another instrument writes it: directories named otherwise than the names shown.
// base/Plant R/Sub/Trafo          transformer "Trafo 1"
//   turnsratio                    test "Коэффициент трансформации (пример)", two measurements
//   drm                           test "DRM (пример)", one measurement
//   report_...json                a complex report
void WriteForeignTree(const TDbFixture& db)
{
    const QString object = QStringLiteral("Plant R/Sub/Trafo");
    db.WriteObject(object, QStringLiteral("Trafo 1"));
    const QString ratio = object + QStringLiteral("/turnsratio");
    db.WriteTest(ratio, RatioName, 1, At("2024-05-01T08:00:00"));
    for (const char* date : {"2024-05-01T09:00:00", "2024-05-02T09:00:00"})
        db.WriteMeasurement(
            ratio, At(date), QStringLiteral("turnsratio"), TDbFixture::MultiResultFile(1, {1.0}, At(date)));
    const QString drm = object + QStringLiteral("/drm");
    db.WriteTest(drm, DrmName, 8, At("2024-05-03T08:00:00"));
    db.WriteMeasurement(drm, At("2024-05-03T09:00:00"), QStringLiteral("drm"),
        TDbFixture::MultiResultFile(8, {2.0}, At("2024-05-03T09:00:00")));
    db.WriteReport(object, At("2024-05-04T10:00:00"),
        TDbFixture::ReportFile(QStringLiteral("Report"), {}, At("2024-05-04T10:00:00")));
}

// The names of a node's children with the number of children each one has.
QStringList ChildrenWithCounts(TDBLevel* node)
{
    QStringList list;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        list << QStringLiteral("%1 (%2)").arg(node->Child(i)->LevelName).arg(node->Child(i)->ChildCount());
    list.sort();
    return list;
}

QStringList Entries(const QString& dir, QDir::Filters filters)
{
    return QDir(dir).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

bool RenameByEdit(TDBLevel* node, const QString& name)
{
    RunModalSteps({TypeAndOk(QStringLiteral("lineEdit_Name"), name)});
    return node->Edit();
}

const QDateTime RatioDate = At("2024-05-01T09:00:00");
const QString RatioFile = TDbFixture::MeasurementFileName(RatioDate, QStringLiteral("turnsratio"));
const QString DrmFile = TDbFixture::MeasurementFileName(At("2024-05-03T09:00:00"), QStringLiteral("drm"));
const QString ObjectDir = QStringLiteral("Plant R/Sub/Trafo");

// A report of the foreign tree's transformer with these entries, written at date; its path
// below "base".
QString WriteTrafoReport(const TDbFixture& db, const char* date, const QString& name,
    const QList<QPair<int, QString>>& entries, const QString& comment = QString())
{
    QJsonObject json = TDbFixture::ReportFile(name, entries, At(date));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    db.WriteReport(ObjectDir, At(date), json);
    return ObjectDir + QLatin1Char('/') + TDbFixture::ReportFileName(At(date));
}
} // namespace

class TestTreeRename : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSeamScope> Seams;

private slots:
    void init()
    {
        Seams = std::make_unique<TSeamScope>();
        StandInPages.RegisterEditPages(Seams.get());
    }

    void cleanup()
    {
        Seams.reset();
        PageLog = TPageLog();
    }

    // Each row renames one node; the ratio test is renamed after it (again, for the test's own
    // row). Its measurements are loaded before the first rename, the DRM test's are not.
    void renameKeepsTheDirectoriesBelow_data()
    {
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("objectAfter");
        QTest::addColumn<QString>("objectDir");
        const QStringList object{"Plant R", "Sub", "Trafo 1"};
        QTest::newRow("plant") << QStringList{"Plant R"} << "Plant S" << QStringList{"Plant S", "Sub", "Trafo 1"}
                               << "Plant S/Sub/Trafo";
        QTest::newRow("nested plant") << QStringList{"Plant R", "Sub"} << "Sub 2"
                                      << QStringList{"Plant R", "Sub 2", "Trafo 1"} << "Plant R/Sub 2/Trafo";
        QTest::newRow("transformer") << object << "Trafo/2" << QStringList{"Plant R", "Sub", "Trafo/2"}
                                     << "Plant R/Sub/Trafo_2";
        QTest::newRow("test") << (object + QStringList{RatioName}) << "Ratio 1/2" << object << "Plant R/Sub/Trafo";
    }
    void renameKeepsTheDirectoriesBelow()
    {
        QFETCH(QStringList, renamed);
        QFETCH(QString, newName);
        QFETCH(QStringList, objectAfter);
        QFETCH(QString, objectDir);
        TDatabaseEnv env;
        WriteForeignTree(env);
        QVERIFY(env.Open());
        const QStringList object{"Plant R", "Sub", "Trafo 1"};
        TDBLevel* ratio = Node(object + QStringList{RatioName});
        TDBLevel* drm = Node(object + QStringList{DrmName});
        QVERIFY(ratio && drm);
        QCOMPARE(ratio->ChildCount(), 2);
        TDBLevel* node = Node(renamed);
        QVERIFY(node);

        QVERIFY(RenameByEdit(node, newName));
        QCOMPARE(node->LevelName, newName);
        const QString expectedDrmPath = env.Path(objectDir + QStringLiteral("/drm"));
        QCOMPARE(drm->Path, expectedDrmPath);
        QCOMPARE(drm->ChildCount(), 1);
        QCOMPARE(ratio->ChildCount(), 2);
        for (int i = 0; i < ratio->ChildCount(); ++i)
            QVERIFY2(QFileInfo(ratio->Child(i)->Path).isFile(), qPrintable(ratio->Child(i)->Path));

        // A test renamed after its ancestor moves its own directory: no twin beside it.
        QVERIFY(RenameByEdit(ratio, QStringLiteral("Ratio 3")));
        const QString objectPath = env.Path(objectDir);
        QCOMPARE(Entries(objectPath, QDir::Dirs), (QStringList{"Ratio 3", "drm"}));
        QCOMPARE(Entries(objectPath + QStringLiteral("/Ratio 3"), QDir::Files).size(), 3);
        QCOMPARE(Entries(objectPath, QDir::Files).size(), 2);

        // The tree read again from disk shows the same.
        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        TDBLevel* reread = Node(objectAfter);
        QVERIFY(reread);
        QCOMPARE(ChildrenWithCounts(reread), (QStringList{DrmName + " (1)", "Ratio 3 (2)", "Report (0)"}));
    }

    // The reports of the transformer name a test by its directory: a test renamed through its edit
    // page takes their entries along, also one whose measurement is gone, and the tree read again
    // finds them. A report of another transformer with a test directory of the same name stays.
    void renamedTestTakesItsReportEntriesAlong()
    {
        TDatabaseEnv env;
        WriteForeignTree(env);
        const QString gone = QStringLiteral("measurement_20240101_000000_windingresistance.json");
        const QString report = WriteTrafoReport(env, "2024-05-05T10:00:00", QStringLiteral("Two tests"),
            {{1, "turnsratio/" + RatioFile}, {3, "turnsratio/" + gone}, {8, "drm/" + DrmFile}});
        env.WriteObject(QStringLiteral("Plant R/Other"), QStringLiteral("Other"));
        env.WriteTest(QStringLiteral("Plant R/Other/turnsratio"), RatioName, 1, At("2024-05-01T08:00:00"));
        env.WriteMeasurement(QStringLiteral("Plant R/Other/turnsratio"), RatioDate, QStringLiteral("turnsratio"),
            TDbFixture::MultiResultFile(1, {1.0}, RatioDate));
        const QString otherReport = "Plant R/Other/" + TDbFixture::ReportFileName(At("2024-05-05T10:00:00"));
        env.WriteJson(otherReport,
            TDbFixture::ReportFile(
                QStringLiteral("Other report"), {{1, "turnsratio/" + RatioFile}}, At("2024-05-05T10:00:00")));
        const QByteArray otherBefore = env.ReadFile(otherReport);
        QVERIFY(env.Open());
        const QStringList object{"Plant R", "Sub", "Trafo 1"};
        auto loaded = dynamic_cast<TComplexReportLevel*>(Node(object + QStringList{"Two tests"}));
        QVERIFY(loaded);
        QCOMPARE(loaded->Selection.size(), 2);

        QVERIFY(RenameByEdit(Node(object + QStringList{RatioName}), QStringLiteral("Ratio/2")));
        // The report already in the tree tells its missing entry as the file now names it, in the
        // renamed test, and not as an entry of a test that is gone.
        QCOMPARE(loaded->MissingEntries.size(), 1);
        QCOMPARE(loaded->MissingEntries.first().Measurement, "Ratio_2/" + gone);
        const QStringList told = AnswerMessage(QStringLiteral("OK"), [&] { loaded->TellMissingEntries(QString()); });
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("Ratio_2/" + gone + QStringLiteral(": в испытании «Ratio/2» нет измерения")),
            qPrintable(told.first()));
        const QJsonObject json = env.ReadJson(report);
        QCOMPARE(json.value("Count").toInt(), 3);
        QCOMPARE(json.value("Meas_1").toString(), "Ratio_2/" + RatioFile);
        QCOMPARE(json.value("Meas_2").toString(), "Ratio_2/" + gone);
        QCOMPARE(json.value("Meas_3").toString(), "drm/" + DrmFile);
        QCOMPARE(json.value("ReportName").toString(), QStringLiteral("Two tests"));
        QCOMPARE(env.ReadFile(otherReport), otherBefore);

        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        auto reread = dynamic_cast<TComplexReportLevel*>(Node(object + QStringList{"Two tests"}));
        QVERIFY(reread);
        QCOMPARE(reread->Selection.size(), 2);
        QCOMPARE(reread->Selection.value(1)->Path, env.Path(ObjectDir + "/Ratio_2/" + RatioFile));
        QCOMPARE(reread->Selection.value(8)->Path, env.Path(ObjectDir + "/drm/" + DrmFile));
        QCOMPARE(dynamic_cast<TComplexReportLevel*>(Node({"Plant R", "Other", "Other report"}))->Selection.size(), 1);
    }

    // A report that cannot be rewritten fails the rename: the directory keeps its name and every
    // report its content, the one rewritten before the failure included; the page stays until the
    // operator cancels it.
    void renameThatCannotRewriteAReportChangesNone()
    {
        TDatabaseEnv env;
        WriteForeignTree(env);
        const QList<QPair<int, QString>> entries{{1, "turnsratio/" + RatioFile}, {8, "drm/" + DrmFile}};
        const QString small = WriteTrafoReport(env, "2024-05-05T10:00:00", QStringLiteral("Small"), entries);
        const QString large = WriteTrafoReport(
            env, "2024-05-06T10:00:00", QStringLiteral("Large"), entries, QString(4096, QLatin1Char('c')));
        const QByteArray smallBefore = env.ReadFile(small);
        const QByteArray largeBefore = env.ReadFile(large);
        QVERIFY(smallBefore.size() < 2048 && largeBefore.size() > 4096);
        QVERIFY(env.Open());
        TDBLevel* ratio = Node({"Plant R", "Sub", "Trafo 1", RatioName});
        QVERIFY(ratio);

        QStringList messages;
        {
            TFileSizeLimit limit(2048);
            QVERIFY(limit.IsSet());
            RunModalSteps({TypeAndOk(QStringLiteral("lineEdit_Name"), QStringLiteral("Ratio 2")),
                AnswerMessage(&messages), ClickButton(QStringLiteral("toolButton_Cancel"))});
            QVERIFY(!ratio->Edit());
        }
        QCOMPARE(messages.size(), 1);
        QCOMPARE(ratio->LevelName, RatioName);
        QCOMPARE(ratio->Path, env.Path(ObjectDir + "/turnsratio"));
        QCOMPARE(Entries(env.Path(ObjectDir), QDir::Dirs), (QStringList{"drm", "turnsratio"}));
        QCOMPARE(env.ReadFile(small), smallBefore);
        QCOMPARE(env.ReadFile(large), largeBefore);
        QCOMPARE(ratio->ChildCount(), 2);
        QVERIFY(QFileInfo(ratio->Child(0)->Path).isFile());
    }

    // The last step of an edit that renames a transformer or a test puts the file's next content in
    // place; where that fails, the folder goes back under its old name with the changers' record,
    // and the next content does not stay beside the file.
    void editWhoseFileCannotBePutInPlaceChangesNone_data()
    {
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QString>("file"); // below base
        const QStringList object{"Plant R", "Sub", "Trafo 1"};
        QTest::newRow("transformer") << object << ObjectDir + "/" + ObjectFileName;
        QTest::newRow("test") << (object + QStringList{RatioName}) << ObjectDir + "/turnsratio/" + SettingsFileName;
    }
    void editWhoseFileCannotBePutInPlaceChangesNone()
    {
        using namespace TChangerPositions;
        QFETCH(QStringList, renamed);
        QFETCH(QString, file);
        TDatabaseEnv env;
        WriteForeignTree(env);
        QVERIFY(env.Open());
        Forget();
        TDBLevel* node = Node(renamed);
        QVERIFY(node);
        const QString oldName = node->LevelName;
        const QString oldPath = node->Path;
        const QString record = KeyFor(env.Path(ObjectDir));
        QVERIFY(Write(record, Changer_OnLoad, {7, false}));
        // A directory in the file's place, read already: no rename can put a file over it.
        QVERIFY(QFile::remove(env.Path(file)));
        QVERIFY(QDir().mkpath(env.Path(file) + "/kept"));
        const QStringList before = TreeListing(env.DatabaseDir(), true);

        QStringList messages;
        RunModalSteps({TypeAndOk(QStringLiteral("lineEdit_Name"), QStringLiteral("New name")), AnswerMessage(&messages),
            ClickButton(QStringLiteral("toolButton_Cancel"))});
        QVERIFY(!node->Edit());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(node->LevelName, oldName);
        QCOMPARE(node->Path, oldPath);
        QCOMPARE(TreeListing(env.DatabaseDir(), true), before);
        Forget();
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{7, false}));
    }

    // A cut in the middle of an edit may leave the next content of a node's file beside it: the
    // node reads its own file, and the reading takes the leftover away.
    void nextContentLeftByACutGoesAtTheReading()
    {
        TDatabaseEnv env;
        WriteForeignTree(env);
        const QStringList leftovers{ObjectDir + "/object.json.new", ObjectDir + "/turnsratio/settings.json.new"};
        QJsonObject cut;
        cut.insert("DeviceVersion", 100);
        cut.insert("TechnologyIndex", "Cut");
        cut.insert("TestName", "Cut");
        for (const QString& leftover : leftovers)
            env.WriteJson(leftover, cut);
        QVERIFY(env.Open());
        const QStringList object{"Plant R", "Sub", "Trafo 1"};
        QVERIFY(Node(object));
        QVERIFY(Node(object + QStringList{RatioName}));
        for (const QString& leftover : leftovers)
            QVERIFY2(!QFileInfo::exists(env.Path(leftover)), qPrintable(leftover));
    }

    // A rename cut after its directory moved and before the node's new file went into place: the
    // directory has the new name, and the new content (name and edits) stands beside the old file.
    // The reading finishes the rename; new content beside a directory not moved yet goes. Either
    // way the node stands in the directory its name gives it, and the name check agrees.
    void renameCutAtItsLastStepReadsAsBeforeOrAfter_data()
    {
        QTest::addColumn<QString>("oldDir");   // below base, the node's directory before the rename
        QTest::addColumn<QString>("dir");      // where the cut left it
        QTest::addColumn<QString>("fileName"); // the node's file
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("finished");
        const auto row
            = [](const char* tag, const char* oldDir, const char* dir, bool test, const char* newName, bool finished) {
                  QTest::newRow(tag) << QString(oldDir) << QString(dir) << (test ? SettingsFileName : ObjectFileName)
                                     << QString(test ? "TestName" : "TechnologyIndex") << QString(newName) << finished;
              };
        row("transformer, moved", "P/T1", "P/T5", false, "T5", true);
        row("transformer, not moved", "P/T1", "P/T1", false, "T5", false);
        row("transformer, letter case moved", "P/T1", "P/t1", false, "t1", true);
        row("transformer, edit only", "P/T1", "P/T1", false, "T1", false);
        row("test, moved", "P/T1/TR1", "P/T1/TR5", true, "TR5", true);
        row("test, not moved", "P/T1/TR1", "P/T1/TR1", true, "TR5", false);
    }
    void renameCutAtItsLastStepReadsAsBeforeOrAfter()
    {
        QFETCH(QString, oldDir);
        QFETCH(QString, dir);
        QFETCH(QString, fileName);
        QFETCH(QString, nameKey);
        QFETCH(QString, newName);
        QFETCH(bool, finished);
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T1"), QStringLiteral("T1"));
        env.WriteTest(QStringLiteral("P/T1/TR1"), QStringLiteral("TR1"), 1);
        const QString oldName = QFileInfo(oldDir).fileName();
        QJsonObject next = env.ReadJson(oldDir + '/' + fileName);
        next.insert(nameKey, newName);
        next.insert(QStringLiteral("Comment"), QStringLiteral("edited with the rename"));
        if (dir != oldDir)
            QVERIFY(QDir().rename(env.Path(oldDir), env.Path(dir)));
        env.WriteJson(dir + '/' + fileName + ".new", next);

        QVERIFY(env.Open());
        const QStringList parent = QString(QFileInfo(oldDir).path()).split('/');
        const QString shown = finished ? newName : oldName;
        TDBLevel* node = Node(parent + QStringList{shown});
        QVERIFY(node);
        QCOMPARE(node->Path, env.Path(dir));
        QCOMPARE(QFileInfo(node->Path).fileName(), SanitizeName(node->LevelName));
        QCOMPARE(node->Comment, finished ? QStringLiteral("edited with the rename") : QString());
        QCOMPARE(env.ReadJson(dir + '/' + fileName).value(nameKey).toString(), shown);
        QVERIFY(!QFileInfo::exists(env.Path(dir + '/' + fileName + ".new")));
        TDBLevel* parentNode = Node(parent);
        // A change of letter case alone keeps the name, as the name check sees it.
        if (newName.compare(oldName, Qt::CaseInsensitive) != 0) {
            QCOMPARE(parentNode->IsNameAvailable(nullptr, oldName), finished);
            QCOMPARE(parentNode->IsNameAvailable(nullptr, newName), !finished);
        }
        // Read again as a new start reads it: the same.
        QVERIFY(env.Open());
        QVERIFY(Node(parent + QStringList{shown}));
    }

    // What a cut left of the program's own saves goes at the next reading of the card where the
    // program may write: a save's temporary file beside the file it was for, and a node's directory
    // being made aside. Anything else stays, however alike its name.
    void whatACutLeftOfASaveGoesAtTheReadingAndNothingElse()
    {
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        env.WriteTest(QStringLiteral("P/T/Run"), QStringLiteral("Run"), 1);
        const QStringList left{"../changer_positions.json.AbCdEf", "../user_settings.json.QwErTy",
            "P/.new'/object.json", "P/T/.new'/settings.json", "P/T/object.json.ZxCvBn",
            "P/T/report_20240504_100000.json.AsDfGh", "P/T/Run/settings.json.PoIuYt",
            "P/T/Run/measurement_20240501_090000_turnsratio.json.LkJhGf", "P/T/Run/graph_20240501_090000_1.bin.MnBvCx",
            "P/T/object.json.new.QaZwSx", "P/T/Run/settings.json.new.AbCdEf"};
        const QStringList kept{"../changer_positions.json.unreadable", "../notes.json.AbCdEf", "P/notes.txt.AbCdEf",
            "P/T/object.json.bad", "P/T/object.json.abc1ef", "P/T/object.json.Abcdefg", "P/T/.new/settings.json",
            "P/T/Run/other.json.AbCdEf"};
        for (const QString& file : left + kept)
            env.WriteFile(file, "{}");

        QVERIFY(env.Open());
        TDBLevel* run = Node({"P", "T", "Run"});
        QVERIFY(run);
        QCOMPARE(run->ChildCount(), 0);
        for (const QString& file : left)
            QVERIFY2(!QFileInfo::exists(env.Path(file)), qPrintable(file));
        QVERIFY(!QFileInfo::exists(env.Path("P/.new'")));
        QVERIFY(!QFileInfo::exists(env.Path("P/T/.new'")));
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(env.Path(file)), qPrintable(file));
    }

    // Test directories whose names are not valid UTF-8 are reached through the names on disk;
    // those follow a renamed plant too, for measurements listed before the rename and after it.
    void namesThatAreNotUtf8FollowARenamedPlant()
    {
        TDatabaseEnv env;
        const QDateTime date = At("2024-05-01T09:00:00");
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        for (const char* test : {"Listed", "Unlisted"}) {
            const QString dir = QStringLiteral("P/T/") + QLatin1String(test);
            env.WriteTest(dir, QLatin1String(test), 1);
            env.WriteMeasurement(dir, date, QStringLiteral("turnsratio"), TDbFixture::MultiResultFile(1, {1.0}, date));
            const QByteArray path = QFile::encodeName(env.Path(dir));
            QCOMPARE(::rename(path.constData(), (path + "\xff").constData()), 0);
        }
        QVERIFY(env.Open());
        TDBLevel* listed = Node({"P", "T", "Listed"});
        TDBLevel* unlisted = Node({"P", "T", "Unlisted"});
        QVERIFY(listed && unlisted);
        QCOMPARE(listed->ChildCount(), 1);

        QVERIFY(RenameByEdit(Node({"P"}), QStringLiteral("Q")));
        QCOMPARE(unlisted->ChildCount(), 1);
        for (TDBLevel* test : {listed, unlisted})
            QVERIFY2(
                ::access(test->Child(0)->DiskPath().constData(), R_OK) == 0, test->Child(0)->DiskPath().constData());
    }

    // A directory gone from disk behind the tree's back: the rename fails, says so and creates
    // nothing, neither under the old name nor under the new one. The page stays with what was
    // entered, until the operator cancels it.
    void renameOfAMissingDirectoryFails_data()
    {
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QString>("dir");
        QTest::newRow("plant") << QStringList{"Plant R", "Sub"} << "Plant R/Sub";
        QTest::newRow("transformer") << QStringList{"Plant R", "Sub", "Trafo 1"} << "Plant R/Sub/Trafo";
        QTest::newRow("test") << QStringList{"Plant R", "Sub", "Trafo 1", RatioName} << "Plant R/Sub/Trafo/turnsratio";
    }
    void renameOfAMissingDirectoryFails()
    {
        QFETCH(QStringList, renamed);
        QFETCH(QString, dir);
        TDatabaseEnv env;
        WriteForeignTree(env);
        QVERIFY(env.Open());
        TDBLevel* node = Node(renamed);
        QVERIFY(node);
        const QString oldName = node->LevelName;
        const QString parentDir = QFileInfo(env.Path(dir)).path();
        QVERIFY(QDir(env.Path(dir)).removeRecursively());
        const QStringList before = Entries(parentDir, QDir::AllEntries);

        QStringList messages;
        RunModalSteps({TypeAndOk(QStringLiteral("lineEdit_Name"), QStringLiteral("New name")), AnswerMessage(&messages),
            ClickButton(QStringLiteral("toolButton_Cancel"))});
        QVERIFY(!node->Edit());
        QCOMPARE(messages,
            QStringList{
                QStringLiteral("Не удалось переименовать каталог:\n") + QDir::toNativeSeparators(env.Path(dir))});
        QCOMPARE(node->LevelName, oldName);
        QCOMPARE(node->Path, env.Path(dir));
        QCOMPARE(Entries(parentDir, QDir::AllEntries), before);
    }
};

QTEST_MAIN(TestTreeRename)
#include "tst_treerename.moc"
