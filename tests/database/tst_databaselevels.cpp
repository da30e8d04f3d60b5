/*
 * Runs the database tree against real directories and JSON files and checks that nodes and disk
 * agree after each operation. A typical test writes its plants, transformers and tests through a
 * TDatabaseEnv, opens the database, finds nodes by display path, acts on them and then compares
 * node fields with the files. The tree root, PageLog and MeasurementBusy are globals, so init and
 * cleanup bracket every test to keep one from leaking into the next. The dialogs are modal and
 * block their caller, so the operator's answers are queued with RunModalSteps before the call that
 * opens them. Pages and windows must be registered in the seams first; an operation without its
 * window reports that it is not available.
 */
#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "dbtestkit.h"
#include "filesizelimit.h"
#include "measurementlevel.h"
#include "objectlevel.h"
#include "plantlevel.h"
#include "proglevel.h"
#include "seamscope.h"
#include "standinpages.h"
#include "templatewin.h"
#include "testlevel.h"
#include "usersettingsstruct.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QtTest>

#include <cstdio>

namespace {
// Display paths carry this separator before every name, the first included. A transformer is
// therefore Sep + ProductName + Sep + "Plant A" + Sep + "T1", and a path without the leading
// separator is a different text.
const QString Sep = QStringLiteral(" \u00BB ");

// Takes the path below the product level, beginning with Sep: Node(Sep + "P" + Sep + "T") looks
// for transformer T of plant P. With no database open it gives null. The node belongs to the
// present tree, so look it up again after a rebuild instead of keeping the pointer.
TDBLevel* Node(const QString& displayPath)
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(Sep + ProductName + displayPath) : nullptr;
}

// The texts used here carry no zone, so Qt reads them as local time. Expected values and written
// dates both come through this function, which keeps the comparisons independent of the machine's
// time zone.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Stand-in set-up pages on which the operator entered the present position of these changers.
class TEnteringPages : public TSetupPageFactory
{
public:
    // Fill this before the page is opened. Each page gets its own copy when it is made, so a later
    // change reaches only the pages created after it.
    QList<TChangerPositions::TChanger> Entered;

    // The test type is ignored: every type gets the same page, which differs from TNamePage only
    // in what it says about entered positions.
    TSetupPage* CreateSetupWin(int, QWidget* host) override { return new TPage(host, Entered); }

private:
    class TPage : public TNamePage
    {
    public:
        TPage(QWidget* host, const QList<TChangerPositions::TChanger>& entered)
            : TNamePage(host)
            , Entered(entered)
        { }
        // Answers from the list alone, without looking at the settings. A test can so claim an
        // entry whose value equals the stored one, which a comparison of positions could not tell
        // from no entry at all.
        bool PositionEntered(TChangerPositions::TChanger changer) const override { return Entered.contains(changer); }

    private:
        QList<TChangerPositions::TChanger> Entered;
    };
};

// Gives the shown names in tree order. A null node gives an empty list, so a failed lookup shows
// up as a list that differs instead of a crash.
QStringList ChildNames(TDBLevel* node)
{
    QStringList names;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        names.append(node->Child(i)->LevelName);
    return names;
}
} // namespace

// Qt Test runs the private slots in declared order, with init before and cleanup after each. A
// slot with a partner ending in _data runs once for every row, and each of those runs gets its own
// init and cleanup. The functions above the slots are plain helpers and are not run as tests.
class TestDatabaseLevels : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSeamScope> Seams;

    // The Register functions need the scope made by init and must come before the call that opens
    // the window. A test calls just those it needs, because an unregistered window changes what
    // the operation does.
    void RegisterObjectPage() { Seams->Fill<TObjectParamPageFactory>(TDatabaseSeams::ObjectParamPages, &StandInPages); }
    void RegisterSetupPages() { Seams->Fill<TSetupPageFactory>(TDatabaseSeams::SetupPages, &StandInPages); }
    void RegisterTestsMenu() { Seams->Fill<TTestsMenuFactory>(TDatabaseSeams::TestsMenus, &StandInPages); }
    void RegisterResultWindows() { Seams->Fill<TResultWinFactory>(TDatabaseSeams::ResultWins, &StandInPages); }

private slots:
    // A fresh scope for every test and every data row, so a window registered by one test is not
    // there for the next.
    void init() { Seams = std::make_unique<TSeamScope>(); }

    void cleanup()
    {
        Seams.reset();
        // Replaces the whole log, so the counts, the list of result windows, the chosen type and
        // the SetupEntry hook all go back to their defaults together.
        PageLog = TPageLog();
        // A failed QVERIFY leaves its test at once, but cleanup still runs. Without this line a
        // failure while the flag is set would hold up the rebuilds of later tests.
        MeasurementBusy = false;
    }

    void emptyDatabaseGetsTheMetrologyBranch()
    {
        TDatabaseEnv env;
        // The base directory goes before Open, so Open has to make the directory itself and not
        // just list it.
        QDir(env.Base()).removeRecursively();
        QVERIFY(env.Open());
        QVERIFY(QFileInfo(env.Base()).isDir());
        CreateMetrologyBranch();
        const QString test = env.Path(QStringLiteral("Острел/Метрология/Поверка 1"));
        QVERIFY(QFileInfo::exists(env.Path(QStringLiteral("Острел/Метрология/object.json"))));
        const QJsonObject settings = env.ReadJson(QStringLiteral("Острел/Метрология/Поверка 1/settings.json"));
        // The version matters beyond this file: a test whose settings lack it is not listed on the
        // next start, as listingRules checks.
        QCOMPARE(settings.value("DeviceVersion").toInt(), 100);
        QCOMPARE(settings.value("TestName").toString(), QStringLiteral("Поверка 1"));
        QCOMPARE(settings.value("SETTINGS").toObject().value("MEAS").toObject().value("TestMode").toInt(), 21);
        QVERIFY(QFileInfo(test).isDir());
        // Creating the branch also selects it. The first start has no saved selection, so the
        // current transformer and test must be the new ones.
        QVERIFY(DatabaseRoot->CurrentObject);
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, QStringLiteral("Метрология"));
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, QStringLiteral("Поверка 1"));
        QCOMPARE(DatabaseRoot->CurrentTest->TDBLevel::IconName, QStringLiteral("tree_user"));
        // The plant above the selected transformer has to be open, or the selection would sit in a
        // closed branch.
        QVERIFY(DatabaseRoot->CurrentObject->ParentLevel->Expanded);
        QCOMPARE(DatabaseRoot->Child(0)->TDBLevel::IconName, QStringLiteral("tree_ostrel"));
        QCOMPARE(DatabaseRoot->Child(0)->Actions, 3074u);
        QCOMPARE(DatabaseRoot->Child(0)->DisplayPath(), Sep + ProductName);
    }

    void secondStartKeepsTheBranchAndTheSavedSelection()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        CreateMetrologyBranch();
        // The bytes from the first start are compared with those after the second, so even a
        // rewrite with the same values in another layout would fail.
        const QByteArray settings = env.ReadFile(QStringLiteral("Острел/Метрология/Поверка 1/settings.json"));
        CloseDatabase();

        // The selection is set while the database is closed, as it would be at a program start.
        // The test's name is given as "ratio" although the directory tree shows "Ratio": the saved
        // name is matched without regard to letter case.
        UserSettings.SelectedObjectPath = Sep + ProductName + Sep + "Plant A" + Sep + "T1";
        UserSettings.SelectedTestPath = QStringLiteral("ratio");
        QVERIFY(env.Open());
        // The branch exists by now, so this call must neither rewrite its settings nor move the
        // selection from T1 to the metrology transformer.
        CreateMetrologyBranch();
        QCOMPARE(env.ReadFile(QStringLiteral("Острел/Метрология/Поверка 1/settings.json")), settings);
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, QStringLiteral("T1"));
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, QStringLiteral("Ratio"));
        QVERIFY(DatabaseRoot->CurrentObject->Expanded);
        QVERIFY(DatabaseRoot->CurrentObject->ParentLevel->Expanded);
    }

    // Opening an open database again builds a new tree, so the selection can survive only by name.
    // The test removes first the selected test and then its transformer to see how much of the
    // selection is kept each time.
    void rebuildRestoresWhatStillExists()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        RestoreSelection(Sep + ProductName + Sep + "Plant A" + Sep + "T1", QStringLiteral("DRM"));
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, QStringLiteral("DRM"));

        // Nothing changed on disk, so both parts of the selection must come back. They are read
        // through DatabaseRoot again because the nodes from before the rebuild are gone.
        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, QStringLiteral("T1"));
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, QStringLiteral("DRM"));

        QDir(env.Path(QStringLiteral("Plant A/T1/DRM"))).removeRecursively();
        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, QStringLiteral("T1"));
        // The transformer stays selected without a test. No other test, such as Ratio, takes the
        // place of the one that vanished.
        QVERIFY(!DatabaseRoot->CurrentTest);

        QDir(env.Path(QStringLiteral("Plant A/T1"))).removeRecursively();
        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        // A test cannot stay selected without its transformer, so both pointers are null once the
        // directory of T1 is gone.
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
    }

    void rebuildWaitsUntilNodesAreReleased()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* t1 = Node(Sep + "Plant A" + Sep + "T1");
        QVERIFY(t1);
        // Written after Open, so this plant can appear in the tree only through a rebuild. Its
        // presence is the sign that one has taken place.
        env.WritePlant(QStringLiteral("Later"));
        {
            TDatabaseTreeLock lock;
            // While the lock lives the call returns false and notes the request instead of
            // replacing the tree. The pointer t1 depends on that.
            QVERIFY(!OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
            QVERIFY(DatabaseRebuildPending());
            // Gives a rebuild waiting in the event queue its chance to run. If it ignored the
            // lock, the checks that follow would catch it.
            QCoreApplication::processEvents();
            // The window's node is still alive while it holds the tree.
            QCOMPARE(t1->LevelName, QStringLiteral("T1"));
            QVERIFY(!Node(Sep + "Later"));
        }
        // The waiting rebuild runs from the event loop once the lock is gone, not inside its
        // destructor, so the check keeps turning the loop. From here on t1 may point to a deleted
        // node and must not be used.
        QTRY_VERIFY(!DatabaseRebuildPending());
        QVERIFY(Node(Sep + "Later"));

        // A result window that runs a test holds the tree through MeasurementBusy alone.
        env.WritePlant(QStringLiteral("Even later"));
        MeasurementBusy = true;
        QVERIFY(!OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        // Keeps the event loop running for 300 ms with the flag set, so repeated attempts at the
        // rebuild have time to happen and must all be put off.
        QTest::qWait(300);
        QVERIFY(DatabaseRebuildPending());
        MeasurementBusy = false;
        // Nothing is called when the flag falls: the pending request has to notice it by itself
        // while the loop turns.
        QTRY_VERIFY(!DatabaseRebuildPending());
        QVERIFY(Node(Sep + "Even later"));
    }

    void listingRules()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        // A test without "DeviceVersion", one without "TestName", a test that is also a transformer.
        env.WriteTest(QStringLiteral("Plant A/T2/NoVersion"), QStringLiteral("NoVersion"), 3, QDateTime(), 0);
        // A version but no name: this test is listed under the caption of its type, 5, whereas
        // NoVersion is left out altogether.
        QJsonObject unnamed = TDbFixture::SettingsJson(5);
        unnamed.insert(QStringLiteral("DeviceVersion"), 100);
        env.WriteJson(QStringLiteral("Plant A/T2/Unnamed/settings.json"), unnamed);
        env.WriteTest(QStringLiteral("Plant A/T2/Both"), QStringLiteral("Both"), 1);
        // The directory now holds both a settings file and an object file. Below T2 it has to
        // count as a test, and it appears once.
        env.WriteObject(QStringLiteral("Plant A/T2/Both"), QStringLiteral("inner"));
        QJsonObject nameless;
        nameless.insert(QStringLiteral("DeviceVersion"), 100);
        // A transformer without an index is still listed, with an empty name, so an empty name in
        // the tree does not mean a missing file.
        env.WriteJson(QStringLiteral("Plant B/Nameless/object.json"), nameless);
        QVERIFY(env.Open());

        QCOMPARE(ChildNames(DatabaseRoot->Child(0)), (QStringList{"Plant A", "Plant B"}));
        QCOMPARE(ChildNames(Node(Sep + "Plant A")), (QStringList{"Sub 1", "T1", "T2"}));
        QCOMPARE(ChildNames(Node(Sep + "Plant B")), (QStringList{""}));
        TDBLevel* t2 = Node(Sep + "Plant A" + Sep + "T2");
        QCOMPARE(ChildNames(t2), (QStringList{"Both", TestTypeCaption(5)}));
        TDBLevel* t1 = Node(Sep + "Plant A" + Sep + "T1");
        QCOMPARE(t1->Comment, QStringLiteral("main"));
        QCOMPARE(t1->Actions, 3164u);
        QStringList t1Children = ChildNames(t1);
        // The order of tests below a transformer is not what is checked here, so the names are
        // sorted before they are compared.
        t1Children.sort();
        QCOMPARE(t1Children, (QStringList{"DRM", "Ratio", "Report 1", "User", "Vibro"}));
        auto ratio = dynamic_cast<TTestLevel*>(t1->FindChildByName(QStringLiteral("Ratio")));
        QVERIFY(ratio);
        QCOMPARE(ratio->TestMode, 1);
        QCOMPARE(ratio->TDBLevel::IconName, QStringLiteral("tree_kt"));
        QCOMPARE(ratio->Actions, 3160u);
        // Asking for the number of children makes the test read its directory, and this moves its
        // date. The date check below therefore has to come after it.
        QCOMPARE(ratio->ChildCount(), 3);
        // A test shows the date of its file until its measurements are listed, then the latest.
        QCOMPARE(ratio->DateTime, At("2024-01-11T09:00:00"));
        TDBLevel* user = t1->FindChildByName(QStringLiteral("User"));
        QCOMPARE(user->DateTime, At("2024-02-01T11:00:00"));
        // This call lists the measurements and so separates the two date checks: before it the
        // test shows 11:00 from its own file, after it 12:00 from its measurement. An earlier look
        // at the children of this node would make the first check fail.
        QCOMPARE(user->ChildCount(), 1);
        QCOMPARE(user->DateTime, At("2024-02-01T12:00:00"));
        auto report = dynamic_cast<TComplexReportLevel*>(t1->FindChildByName(QStringLiteral("Report 1")));
        QVERIFY(report);
        QCOMPARE(report->SortGroup, 2u);
    }

    // Directories written by another system may carry names that are not valid UTF-8: they are
    // listed with replacement characters, their files are read from where they were listed, and
    // nothing is written to the other path the shown name stands for.
    void namesThatAreNotUtf8AreListedAndRead()
    {
        TDatabaseEnv env;
        // The shown index differs from the directory name T, so finding "T-index" later proves
        // that object.json was really read from the renamed plant.
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T-index"), QStringLiteral("kept comment"));
        env.WriteTest(QStringLiteral("P/T/Test"), QStringLiteral("Test"), 8);
        env.WriteMeasurement(QStringLiteral("P/T/Test"), At("2024-01-31T23:59:59"), QStringLiteral("drm"),
            TDbFixture::SingleResultFile(8, 1.0, At("2024-01-31T23:59:59"), QStringLiteral("measured")));
        env.WriteObject(QStringLiteral("Q/T"), QStringLiteral("Q-index"));
        env.WriteTest(QStringLiteral("Q/T/Test"), QStringLiteral("Odd test"), 8);
        // From here the paths are bytes. A QString could not carry the invalid names to the file
        // system unchanged.
        const QByteArray base = QFile::encodeName(env.Base());
        const QByteArray plantName("Pl\xff\xfe");
        // The bytes FF and FE occur in no valid UTF-8 text. A hexadecimal escape takes in every
        // hex digit that follows, and this one ends because "s" is not one; a letter from a to f
        // in its place would be swallowed.
        const QByteArray testName("Te\xffst");
        // The trees are written under ordinary names first and renamed afterwards, as the fixture
        // takes its paths as QString. A file system that refuses such bytes fails the test here.
        QCOMPARE(::rename((base + "/P").constData(), (base + '/' + plantName).constData()), 0);
        QCOMPARE(::rename((base + "/Q/T/Test").constData(), (base + "/Q/T/" + testName).constData()), 0);
        QVERIFY(env.Open());

        // Decoding loses information: the shown name cannot be turned back into the bytes on disk.
        // Reading therefore has to use the place where the entry was found, not a path rebuilt
        // from this text.
        const QString shownPlant = QFile::decodeName(plantName);
        QVERIFY(shownPlant.contains(QChar::ReplacementCharacter));
        TDBLevel* plant = DatabaseRoot->Child(0)->FindChildByName(shownPlant);
        QVERIFY(plant);
        QCOMPARE(ChildNames(plant), (QStringList{"T-index"}));
        TDBLevel* transformer = plant->Child(0);
        QCOMPARE(transformer->Comment, QStringLiteral("kept comment"));
        // The transformer's own directory name is plain, but its plant's is not. One undecodable
        // name anywhere above a node is enough to make it read-only.
        QVERIFY(!transformer->Writable);
        QCOMPARE(ChildNames(transformer), (QStringList{"Test"}));
        auto test = dynamic_cast<TTestLevel*>(transformer->Child(0));
        QVERIFY(test);
        QCOMPARE(test->TestMode, 8);
        QCOMPARE(test->ChildCount(), 1);
        auto measurement = dynamic_cast<TMeasurementLevel*>(test->Child(0));
        QVERIFY(measurement);
        QCOMPARE(measurement->Comment, QStringLiteral("measured"));

        TDBLevel* other = Node(Sep + "Q" + Sep + "Q-index");
        QVERIFY(other);
        QCOMPARE(ChildNames(other), (QStringList{"Odd test"}));
        // Here the bad name is that of the test itself, below a plain plant and transformer. It is
        // read-only too, and its save returns false.
        QVERIFY(!other->Child(0)->Writable);
        QVERIFY(!other->Child(0)->SaveToDisk());

        // Reading and a refused save left only the directories that were there.
        QVERIFY(!QFileInfo::exists(env.Path(shownPlant)));
        QVERIFY(!QFileInfo::exists(env.Path(QStringLiteral("Q/T/") + QFile::decodeName(testName))));
    }

    void measurementFileNamesDecideTheListing_data()
    {
        QTest::addColumn<QString>("fileName");
        // The type expected in the tree, with 0 for a file that must not be listed at all.
        QTest::addColumn<int>("listedType");
        QTest::newRow("drm") << "measurement_20240131_235959_drm.json" << 8;
        QTest::newRow("user") << "measurement_20240131_235959_user.json" << 21;
        QTest::newRow("unknown word") << "measurement_20240131_235959_xyz.json" << 0;
        QTest::newRow("the word unknown") << "measurement_20240131_235959_unknown.json" << 0;
        // Has the right number of digits but is no date, so checking the pattern alone would not
        // be enough.
        QTest::newRow("month 13") << "measurement_20241331_000000_drm.json" << 0;
        QTest::newRow("extra part") << "measurement_extra_20240131_235959_user.json" << 0;
        // File names are compared with their letter case, unlike the names of plants, transformers
        // and tests, which collide in any case.
        QTest::newRow("capital M") << "Measurement_20240131_235959_drm.json" << 0;
    }
    void measurementFileNamesDecideTheListing()
    {
        QFETCH(QString, fileName);
        QFETCH(int, listedType);
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        env.WriteTest(QStringLiteral("P/T/Test"), QStringLiteral("Test"), 8);
        // The type inside the file does not count: a user-defined 258 is listed as 21.
        env.WriteJson(
            QStringLiteral("P/T/Test/") + fileName, TDbFixture::SingleResultFile(258, 1.0, At("2020-01-01T00:00:00")));
        QVERIFY(env.Open());
        TDBLevel* test = Node(Sep + "P" + Sep + "T" + Sep + "Test");
        // A file that is refused must leave no child at all, not a child without a type.
        QCOMPARE(test->ChildCount(), listedType ? 1 : 0);
        if (listedType) {
            auto measurement = dynamic_cast<TMeasurementLevel*>(test->Child(0));
            QVERIFY(measurement);
            QCOMPARE(measurement->TestMode, listedType);
            QCOMPARE(measurement->DateTime, At("2024-01-31T23:59:59"));
            // Reading the records later keeps what the listing showed.
            QVERIFY(measurement->LoadRecord());
            // The file says 258 and the year 2020, the name says for example drm, which is 8, and
            // 2024-01-31 23:59:59. After loading, the results carry the file's 258 while the node
            // keeps the type and date from the name.
            QCOMPARE(measurement->Results.METHODID, 258);
            QCOMPARE(measurement->TestMode, listedType);
            QCOMPARE(measurement->DateTime, At("2024-01-31T23:59:59"));
        }
    }

    void objectFileRoundTrip()
    {
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("P"));
        QVERIFY(env.Open());
        auto plant = dynamic_cast<TPlantLevel*>(Node(Sep + "P"));
        // The directory name and the shown index are separate arguments, because an index such as
        // "Obj/1" cannot be a directory name. With no file there yet, the index given here is
        // kept.
        auto object = new TObjectLevel(plant, QStringLiteral("Obj"), QStringLiteral("Obj/1"));
        object->Frequency = 60;
        QVERIFY(object->SaveToDisk());
        plant->AppendChild(object);
        QJsonObject json = env.ReadJson(QStringLiteral("P/Obj/object.json"));
        QCOMPARE(json.value("DeviceVersion").toInt(), 100);
        QCOMPARE(json.value("TechnologyIndex").toString(), QStringLiteral("Obj/1"));
        // An empty comment is left out of the file instead of being written as an empty text. The
        // second save shows that the key appears once there is something to store.
        QVERIFY(!json.contains("Comment"));
        QCOMPARE(json.value("OBJECT").toObject().value("Frequency").toDouble(), 60.0);
        object->Comment = QStringLiteral("note");
        QVERIFY(object->SaveToDisk());
        QCOMPARE(env.ReadJson(QStringLiteral("P/Obj/object.json")).value("Comment").toString(), QStringLiteral("note"));

        // Built on the same directory, so the file now wins over the index passed in. The object
        // is not appended to the plant and goes out of scope without touching the tree.
        TObjectLevel reread(plant, QStringLiteral("Obj"), QStringLiteral("ignored"));
        QCOMPARE(reread.LevelName, QStringLiteral("Obj/1"));
        QCOMPARE(reread.Comment, QStringLiteral("note"));
        QCOMPARE(reread.Frequency, 60.0);
    }

    void testSettingsFileRoundTrip()
    {
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        QVERIFY(env.Open());
        TDBLevel* object = Node(Sep + "P" + Sep + "T");
        // A new test has neither name nor directory until its type is chosen, which is why its
        // path is empty at first.
        auto test = new TTestLevel(object, QString(), QString());
        QVERIFY(test->Path.isEmpty());
        // Choosing the type gives the test its caption as a name and the sanitised caption, below
        // the transformer's directory, as its path. A save needs that path, so the type has to be
        // set first.
        test->SetTestType(3);
        QCOMPARE(test->LevelName, TestTypeCaption(3));
        QCOMPARE(test->Path, env.Path(QStringLiteral("P/T/") + SanitizeName(TestTypeCaption(3))));
        test->DateTime = At("2024-05-06T07:08:09");
        QVERIFY(test->SaveToDisk());
        object->AppendChild(test);
        const QJsonObject json = env.ReadJson(
            QStringLiteral("P/T/") + SanitizeName(TestTypeCaption(3)) + QStringLiteral("/settings.json"));
        QCOMPARE(json.value("DeviceVersion").toInt(), 100);
        QCOMPARE(json.value("TestName").toString(), TestTypeCaption(3));
        QCOMPARE(json.value("SaveDateTime").toString(), QStringLiteral("2024-05-06T07:08:09"));
        QVERIFY(!json.contains("Comment"));
        QVERIFY(json.value("NORMS").isObject());

        // Without a date the saved text must be empty. A missing key reads as an empty text too,
        // so the check accepts either form.
        TTestLevel undated(object, QString(), QString());
        undated.SetTestType(1);
        QVERIFY(undated.SaveToDisk());
        QCOMPARE(
            env.ReadJson(QStringLiteral("P/T/") + SanitizeName(TestTypeCaption(1)) + QStringLiteral("/settings.json"))
                .value("SaveDateTime")
                .toString(),
            QString());
    }

    // A test's settings file that cannot be written (a full card) leaves the directory as it was:
    // one made for it goes again, or the tree would list an empty test; one that was there stays.
    void settingsThatCannotBeWrittenLeaveTheDirectoryAsItWas_data()
    {
        QTest::addColumn<bool>("directoryThere");
        QTest::newRow("new test") << false;
        QTest::newRow("its directory there without a file") << true;
    }

    void settingsThatCannotBeWrittenLeaveTheDirectoryAsItWas()
    {
        QFETCH(bool, directoryThere);
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        QVERIFY(env.Open());
        TTestLevel test(Node(Sep + "P" + Sep + "T"), QString(), QString());
        test.SetTestType(3);
        const QString relative = QStringLiteral("P/T/") + SanitizeName(TestTypeCaption(3));
        const QString dir = env.Path(relative);
        // Setting the type only works out the path. Whether the directory exists depends on the
        // row, and SaveToDisk has to make it where it is missing.
        QCOMPARE(test.Path, dir);
        if (directoryThere)
            QVERIFY(QDir().mkpath(dir));
        {
            // With a limit of 0 bytes a directory can still be made but no file content can be
            // written. That is the moment at which a half-made test could remain. The limit ends
            // with this block, so that the last save can succeed.
            const TFileSizeLimit full(0);
            // If the limit could not be set, the save would succeed and the failure below would
            // point to the wrong cause.
            QVERIFY(full.IsSet());
            QVERIFY(!test.SaveToDisk());
        }
        // One comparison serves both rows: the directory is gone if the save made it and still
        // there if it existed before.
        QCOMPARE(QFileInfo(dir).isDir(), directoryThere);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/settings.json")));
        QVERIFY(QFileInfo::exists(env.Path(QStringLiteral("P/T/object.json"))));
        // With room again the same test is saved.
        QVERIFY(test.SaveToDisk());
        QCOMPARE(
            env.ReadJson(relative + QStringLiteral("/settings.json")).value("TestName").toString(), TestTypeCaption(3));
    }

    void typeDefaultsFollowTheTransformer()
    {
        TDatabaseEnv env;
        QJsonObject nameplate;
        nameplate.insert(QStringLiteral("Phases"), 3);
        nameplate.insert(QStringLiteral("Frequency"), 60.0);
        // Each array has one entry per winding, and the voltages become a thousandfold in the
        // test: 110.0 is checked as HVV 110000 and the third entry, 10.0, as LVV 10000.
        nameplate.insert(QStringLiteral("PhaseVoltage"), QJsonArray{110.0, 35.0, 10.0});
        nameplate.insert(QStringLiteral("PhaseCurrent"), QJsonArray{50.0, 20.0, 300.0});
        // OLTC and NLTC are indexes into the two arrays below. OLTC 0 picks 19 taps with nominal
        // tap 10, and NLTC 2 picks 5 taps with nominal tap 3. This is where LTCPos 10, PBVPos 3
        // and OLTC1 19 in the checks come from.
        nameplate.insert(QStringLiteral("OLTC"), 0);
        nameplate.insert(QStringLiteral("NLTC"), 2);
        nameplate.insert(QStringLiteral("CountTaps"), QJsonArray{19, 0, 5});
        nameplate.insert(QStringLiteral("NominalTap"), QJsonArray{10, 0, 3});
        nameplate.insert(QStringLiteral("WindingMaterial"), 1);
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"), QString(), nameplate);
        // T is already on disk with three phases, so changing the object now affects only the
        // second transformer. Swapping these steps would make both single-phase.
        nameplate.insert(QStringLiteral("Phases"), 1);
        env.WriteObject(QStringLiteral("P/Single"), QStringLiteral("Single"), QString(), nameplate);
        QVERIFY(env.Open());
        TDBLevel* object = Node(Sep + "P" + Sep + "T");
        TDBLevel* single = Node(Sep + "P" + Sep + "Single");

        // Types 9 and 12 are variants that turn into 4 as soon as they are set, so all three must
        // end with the same mode and defaults.
        for (int type : {4, 9, 12}) {
            TTestLevel test(object, QString(), QString());
            test.SetTestType(type);
            QCOMPARE(test.TestMode, 4);
            QCOMPARE(test.Freq, 60.0);
            QCOMPARE(test.Phase, 0);
            QCOMPARE(test.HVV, 110000.0);
            QCOMPARE(test.LVV, 10000.0);
            QCOMPARE(test.HVC, 50.0);
            QCOMPARE(test.LTCPos, 10);
            // Both ends of the tap range are the nominal tap 10, so this type covers one position.
            // Types 1, 3 and 8 below run up to the last tap, 19.
            QCOMPARE(test.OLTC0, 10);
            QCOMPARE(test.OLTC1, 10);
            QCOMPARE(test.PBVPos, 3);
            // Goes with the nameplate's winding material 1. The last block, which has no
            // transformer, gets 225 instead.
            QCOMPARE(test.T0, 235u);
            QCOMPARE(test.FRSL_FreqTableLen, 1);
            // The table starts with a fixed 50 although the transformer's frequency is 60; only
            // Freq follows the nameplate. The entry after the single used one is zero.
            QCOMPARE(test.FRSL_FreqTable[0], 50.0);
            QCOMPARE(test.FRSL_FreqTable[1], 0.0);
            QCOMPARE(test.LTCSwitch, 7000);
        }
        {
            TTestLevel test(single, QString(), QString());
            test.SetTestType(1);
            QCOMPARE(test.TrType, 1);
            // Follows the nameplate's single phase. startTestOpensTheWindowOfItsType covers the
            // opposite case, a stored test that does not fit such a transformer.
            QCOMPARE(test.Phase, 1);
            QCOMPARE(test.Voltage, 120.0);
            QCOMPARE(test.LTCPos, 10);
            QCOMPARE(test.OLTC1, 19);
            QCOMPARE(test.PBVPos, 3);
            QCOMPARE(test.LTCAdjust, 1);
        }
        {
            TTestLevel test(object, QString(), QString());
            test.SetTestType(2);
            QCOMPARE(test.TestMode, 2);
            QCOMPARE(test.LTCAdjust, 0);
            QCOMPARE(test.LTCChange, 0);
            QCOMPARE(test.Freq, 60.0);
        }
        {
            TTestLevel test(single, QString(), QString());
            test.SetTestType(3);
            QCOMPARE(test.Regime, 1);
            QCOMPARE(test.Phase, 1);
            QCOMPARE(test.RTime, 10);
            QCOMPARE(test.T0, 235u);
            QCOMPARE(test.OLTC1, 19);
        }
        {
            TTestLevel test(object, QString(), QString());
            test.SetTestType(8);
            QCOMPARE(test.OLTC1, 19);
            // This type has its own value here, 15000, where type 4 has 7000, so the two must not
            // share one default.
            QCOMPARE(test.LTCSwitch, 15000);
            QCOMPARE(test.Averages, 1);
            QCOMPARE(test.PowerOnMode, 1);
        }
        {
            TTestLevel test(object, QString(), QString());
            test.SetTestType(5);
            QCOMPARE(test.Phase, 4);
            QCOMPARE(test.Windings, 2);
            QCOMPARE(test.OLTC0, 10);
        }
        {
            TTestLevel test(object, QString(), QString());
            test.SetTestType(11);
            QCOMPARE(test.Phase, 2);
            QCOMPARE(test.LTCPos, 10);
            QCOMPARE(test.PBVPos, 3);
            QCOMPARE(test.RTime, 3);
        }
        {
            TTestLevel test(object, QString(), QString());
            test.SetTestType(260);
            // Unlike 9 and 12, a user type keeps its own number in TestMode. It shares its icon
            // with type 21.
            QCOMPARE(test.TestMode, 260);
            QCOMPARE(test.Voltage, 10.0);
            QCOMPARE(test.TDBLevel::IconName, QStringLiteral("tree_user"));
        }
        {
            // Vibration has no defaults of its own; setting the present type again keeps everything.
            TTestLevel test(object, QString(), QString());
            test.Current = 3.3;
            // The new test has no type yet, so this is a real change of type, and the current set
            // before it still survives.
            test.SetTestType(7);
            QCOMPARE(test.Current, 3.3);
            test.SetTestType(4);
            test.Current = 7.7;
            test.SetTestType(4);
            QCOMPARE(test.Current, 7.7);
        }
        {
            // Without a transformer only the fixed values apply.
            TTestLevel test(nullptr, QString(), QString());
            test.SetTestType(4);
            // The frequency falls back to 50, while values that only a nameplate can give stay at
            // zero. A null parent must not be read for either.
            QCOMPARE(test.Freq, 50.0);
            QCOMPARE(test.HVV, 0.0);
            QCOMPARE(test.T0, 225u);
        }
    }

    void testIconsByType_data()
    {
        // The last two rows, 6 and 265, have no icon and must give an empty name. 265 lies just
        // past 264, the highest type listed here with the user icon.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("icon");
        const QList<QPair<int, QString>> rows
            = {{1, "tree_kt"}, {2, "tree_delta"}, {3, "tree_r1"}, {4, "tree_ukz"}, {12, "tree_ukz"}, {5, "tree_i0"},
                {7, "tree_v"}, {8, "tree_drm"}, {9, "tree_frsl"}, {10, "tree_fm"}, {11, "tree_cooling"},
                {20, "tree_complex"}, {21, "tree_user"}, {256, "tree_user"}, {264, "tree_user"}, {6, ""}, {265, ""}};
        // The text from qPrintable lives only until the end of the statement; that is enough,
        // because newRow copies it.
        for (const auto& row : rows)
            QTest::newRow(qPrintable(QString::number(row.first))) << row.first << row.second;
    }
    void testIconsByType()
    {
        QFETCH(int, type);
        QTEST(TestTypeIconName(type), "icon");
    }

    void addSubdivisionRefusesBadNamesThenTakesTheSanitisedOne()
    {
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("P"));
        QVERIFY(env.Open());
        TDBLevel* program = DatabaseRoot->Child(0);
        QStringList messages;
        // The first OK brings up the message, which the second step closes. The dialog stays open
        // with the sanitised name in its field, so the plain OK at the end accepts "a_b" without
        // more typing. The messages list is filled through its pointer and has to outlive the
        // dialog.
        RunModalSteps({TypeAndOk("lineEdit_Name", "a/b"), AnswerMessage(&messages), ClickButton("toolButton_Ok")});
        QVERIFY(program->AddSubdivision());
        QCOMPARE(messages, (QStringList{"Некорректное наименование !"}));
        QVERIFY(QFileInfo(env.Path("a_b")).isDir());
        QVERIFY(Node(Sep + "a_b"));
        QCOMPARE(Node(Sep + "a_b")->Actions, 3102u);
        QCOMPARE(Node(Sep + "a_b")->TDBLevel::IconName, QStringLiteral("tree_plant"));
    }

    void addSubdivisionRefusesTakenNames_data()
    {
        // Every name differs from the existing one only in letter case. The first two are listed
        // in the tree, and the third exists only on disk.
        QTest::addColumn<QString>("name");
        QTest::newRow("transformer in another case") << "t1";
        QTest::newRow("plant in another case") << "sub 1";
        QTest::newRow("unlisted directory") << "HIDDEN";
    }
    void addSubdivisionRefusesTakenNames()
    {
        QFETCH(QString, name);
        TDatabaseEnv env;
        env.WriteSampleTree();
        // A plain file with the wanted name blocks the directory as well, and it has no node.
        // Comparing with the children of the plant alone would miss it.
        env.WriteFile(QStringLiteral("Plant A/hidden"), "not a directory");
        QVERIFY(env.Open());
        TDBLevel* plant = Node(Sep + "Plant A");
        // The listing before and after must be equal, so a refused name may leave nothing behind,
        // not even an empty directory.
        const QStringList before = QDir(plant->Path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList messages;
        RunModalSteps({TypeAndOk("lineEdit_Name", name), AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
        QVERIFY(!plant->AddSubdivision());
        QCOMPARE(messages, (QStringList{"Такое наименование уже есть !"}));
        QCOMPARE(QDir(plant->Path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void editPlantRenamesItsDirectory()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* plant = Node(Sep + "Plant A");
        RunModalSteps({TypeAndOk("lineEdit_Name", "Plant C")});
        // Renaming moves the directory with all its contents, so the transformer's file must be
        // found under the new name and nothing under the old one.
        QVERIFY(plant->Edit());
        QCOMPARE(plant->LevelName, QStringLiteral("Plant C"));
        QVERIFY(QFileInfo(env.Path("Plant C/T1/object.json")).isFile());
        QVERIFY(!QFileInfo::exists(env.Path("Plant A")));

        QStringList messages;
        // The other plant is "Plant B", so this is a collision in another letter case. The dialog
        // stays open after the message and needs the Cancel.
        RunModalSteps(
            {TypeAndOk("lineEdit_Name", "PLANT B"), AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
        QVERIFY(!plant->Edit());
        QCOMPARE(messages, (QStringList{"Такое наименование уже есть !"}));
    }

    void addTransformerKeepsTheShownNameAndRefusesCollisions()
    {
        RegisterObjectPage();
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("P"));
        QVERIFY(env.Open());
        auto plant = dynamic_cast<TPlantLevel*>(Node(Sep + "P"));

        RunModalSteps({TypeAndOk("lineEdit_Name", "Trafo/1")});
        TDBLevel* added = plant->Add();
        QVERIFY(added);
        QCOMPARE(added->LevelName, QStringLiteral("Trafo/1"));
        // The slash becomes an underscore in the directory name only. The node and the file keep
        // "Trafo/1", and so the shown name cannot be derived from the path.
        QCOMPARE(added->Path, env.Path("P/Trafo_1"));
        QCOMPARE(env.ReadJson("P/Trafo_1/object.json").value("TechnologyIndex").toString(), QStringLiteral("Trafo/1"));
        QCOMPARE(dynamic_cast<TObjectLevel*>(added)->Frequency, 60.0);

        // Another shown name whose directory would be the same one, in any case, is refused.
        QStringList messages;
        // "TRAFO_1" is not the shown name of any transformer, but its directory would be Trafo_1
        // in another case. The check has to compare directory names and not just the names on
        // screen.
        RunModalSteps(
            {TypeAndOk("lineEdit_Name", "TRAFO_1"), AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
        QVERIFY(!plant->Add());
        QCOMPARE(messages, (QStringList{"Такое наименование уже есть !"}));
        // The existing transformer's file must still hold its own index, so the refusal came
        // before anything was written.
        QCOMPARE(env.ReadJson("P/Trafo_1/object.json").value("TechnologyIndex").toString(), QStringLiteral("Trafo/1"));

        // Names whose directory would be the plant itself, and names of blanks only.
        for (const QString bad : {".", "..", "...", "   ", "\t", " \t\u00A0"}) {
            // AnswerMessage adds to the list, so without this the second round would compare two
            // messages with one.
            messages.clear();
            RunModalSteps(
                {TypeAndOk("lineEdit_Name", bad), AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
            QVERIFY(!plant->Add());
            QCOMPARE(messages, (QStringList{"Некорректное наименование !"}));
            QVERIFY(!QFileInfo::exists(env.Path("P/object.json")));
        }
        QCOMPARE(ChildNames(plant), QStringList{"Trafo/1"});

        // Blanks around a name are not kept.
        RunModalSteps({TypeAndOk("lineEdit_Name", " Trafo 2\t ")});
        added = plant->Add();
        QVERIFY(added);
        // Only the blanks at the ends are dropped; the one inside "Trafo 2" stays, in the name and
        // in the directory.
        QCOMPARE(added->LevelName, QStringLiteral("Trafo 2"));
        QCOMPARE(added->Path, env.Path("P/Trafo 2"));
        QCOMPARE(env.ReadJson("P/Trafo 2/object.json").value("TechnologyIndex").toString(), QStringLiteral("Trafo 2"));
    }

    void editTransformerRenamesAndSaves()
    {
        RegisterObjectPage();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto t1 = dynamic_cast<TObjectLevel*>(Node(Sep + "Plant A" + Sep + "T1"));
        // Taken before the rename and used after it: the same node must live on, with its path
        // moved along with its transformer's.
        TDBLevel* ratio = t1->FindChildByName("Ratio");
        QStringList messages;
        RunModalSteps({TypeAndOk("lineEdit_Name", "t2"), AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
        QVERIFY(!t1->Edit());
        QCOMPARE(messages, (QStringList{"Такое наименование уже есть !"}));

        RunModalSteps({TypeAndOk("lineEdit_Name", "T1 new")});
        QVERIFY(t1->Edit());
        QCOMPARE(t1->Path, env.Path("Plant A/T1 new"));
        QCOMPARE(ratio->Path, env.Path("Plant A/T1 new/Ratio"));
        const QJsonObject json = env.ReadJson("Plant A/T1 new/object.json");
        QCOMPARE(json.value("TechnologyIndex").toString(), QStringLiteral("T1 new"));
        // A save writes the whole file again, so a comment that the page did not touch has to be
        // carried over.
        QCOMPARE(json.value("Comment").toString(), QStringLiteral("main"));
        QCOMPARE(t1->Frequency, 60.0);
    }

    // Each operation whose window is not built in yet tells the operator so and changes nothing.
    void operationsWithoutTheirWindowsSayTheyAreNotAvailable()
    {
        // No Register function is called in this test, so all the window seams are empty.
        // Registering one here would open a real dialog that nobody answers.
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto plant = dynamic_cast<TPlantLevel*>(Node(Sep + "Plant A"));
        auto t1 = dynamic_cast<TObjectLevel*>(Node(Sep + "Plant A" + Sep + "T1"));
        auto ratio = dynamic_cast<TTestLevel*>(t1->FindChildByName("Ratio"));
        const QStringList children = ChildNames(t1);
        // Every entry turns its result into "was it done", whether the operation returns a node, a
        // window or a bool. The functions hold references to the local pointers, so they are valid
        // only within this test.
        const QList<QPair<const char*, std::function<bool()>>> operations = {
            {"add transformer", [&] { return plant->Add() != nullptr; }},
            {"edit transformer", [&] { return t1->Edit(); }},
            {"add test", [&] { return t1->Add() != nullptr; }},
            {"edit test", [&] { return ratio->Edit(); }},
            {"set-up page", [&] { return ratio->CreateSetupWin(nullptr) != nullptr; }},
            {"start test", [&] { return ratio->StartTest(); }},
        };
        for (const auto& [name, operation] : operations) {
            // Starts as true so that an operation which was never run, or whose result was not
            // handed back, fails the check below.
            bool done = true;
            QVERIFY2(TellsNotAvailable(operation, &done), name);
            QVERIFY2(!done, name);
        }
        // Called directly, with no steps queued to answer a window, so it has to return by itself
        // without adding a child.
        QVERIFY(!t1->AddComplexTest());
        QCOMPARE(ChildNames(t1), children);
        QVERIFY(!QApplication::activeModalWidget());
        // Read-only nodes refuse every action.
        t1->Writable = false;
        // The refusal is made in DoAction, the common entry for actions, by looking at Writable.
        QVERIFY(!t1->DoAction(TDBLevel::Action_Edit));
    }

    void editTestRenamesOrRefuses()
    {
        RegisterSetupPages();
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* t1 = Node(Sep + "Plant A" + Sep + "T1");
        auto ratio = dynamic_cast<TTestLevel*>(t1->FindChildByName("Ratio"));
        // Lists the measurements before the rename, so that their nodes exist and their paths can
        // be checked for having moved too.
        QCOMPARE(ratio->ChildCount(), 3);

        // "drm" collides with a listed test in another case. "old" is not among the listed tests
        // of T1, so that refusal has to come from what is on disk. The names of dots or blanks
        // would leave no usable directory name.
        const QList<QPair<QString, QString>> refused = {{"drm", "Такое наименование теста уже есть !"},
            {"old", "Такое наименование теста уже есть !"}, {"..", "Некорректное наименование !"},
            {"...", "Некорректное наименование !"}, {"   ", "Некорректное наименование !"},
            {"\t", "Некорректное наименование !"}, {" \t ", "Некорректное наименование !"}};
        for (const auto& name : refused) {
            QStringList messages;
            RunModalSteps(
                {TypeAndOk("lineEdit_Name", name.first), AnswerMessage(&messages), ClickButton("toolButton_Cancel")});
            QVERIFY(!ratio->Edit());
            QCOMPARE(messages, QStringList{name.second});
            // The path is checked in every round, since a rename that came before the refusal
            // would spoil the following rounds.
            QCOMPARE(ratio->Path, env.Path("Plant A/T1/Ratio"));
        }

        RunModalSteps({TypeAndOk("lineEdit_Name", "Ratio 2")});
        // One second is taken off because the stored date may lack the fraction of a second; a
        // date cut down to the second would otherwise seem older than the start of the edit.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(ratio->Edit());
        QCOMPARE(ratio->Path, env.Path("Plant A/T1/Ratio 2"));
        // Accepting the set-up page dates the test anew, so the old date of the test does not
        // stay.
        QVERIFY(ratio->DateTime >= before);
        QVERIFY(QFileInfo(ratio->Child(0)->Path).isFile());
        QCOMPARE(
            env.ReadJson("Plant A/T1/Ratio 2/settings.json").value("TestName").toString(), QStringLiteral("Ratio 2"));

        // The same name in another letter case renames the same directory.
        RunModalSteps({TypeAndOk("lineEdit_Name", "RATIO 2")});
        // A search for taken names without regard to case finds the test itself here. It has to
        // leave out its own directory, or a change of capitals would be impossible.
        QVERIFY(ratio->Edit());
        QCOMPARE(ratio->Path, env.Path("Plant A/T1/RATIO 2"));

        // Blanks around a name are not kept.
        RunModalSteps({TypeAndOk("lineEdit_Name", "  Ratio 3\t")});
        QVERIFY(ratio->Edit());
        QCOMPARE(ratio->LevelName, QStringLiteral("Ratio 3"));
        QCOMPARE(ratio->Path, env.Path("Plant A/T1/Ratio 3"));
        QCOMPARE(
            env.ReadJson("Plant A/T1/Ratio 3/settings.json").value("TestName").toString(), QStringLiteral("Ratio 3"));
    }

    void addTestRunsMenuThenSetupPage()
    {
        RegisterSetupPages();
        RegisterTestsMenu();
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        QVERIFY(env.Open());
        auto object = dynamic_cast<TObjectLevel*>(Node(Sep + "P" + Sep + "T"));
        // The type that the menu hands back when it is accepted.
        PageLog.ChosenType = 9;
        // Menu, set-up page cancelled, menu again, set-up page accepted with its proposed name.
        RunModalSteps({ClickButton("toolButton_Ok"), ClickButton("toolButton_Cancel"), ClickButton("toolButton_Ok"),
            ClickButton("toolButton_Ok")});
        TDBLevel* added = object->Add();
        QVERIFY(added);
        // One page was cancelled and one accepted. Cancelling the page leads back to the menu and
        // does not end the operation.
        QCOMPARE(PageLog.SetupPages, 2);
        auto test = dynamic_cast<TTestLevel*>(added);
        // The menu gave 9, but the test and its saved settings carry 4, and the proposed name is
        // the caption of 4.
        QCOMPARE(test->TestMode, 4);
        QCOMPARE(test->LevelName, TestTypeCaption(4));
        QCOMPARE(object->IndexOf(test), 0);
        const QJsonObject json = env.ReadJson("P/T/" + SanitizeName(TestTypeCaption(4)) + "/settings.json");
        QCOMPARE(json.value("SETTINGS").toObject().value("MEAS").toObject().value("TestMode").toInt(), 4);

        // Cancelling the menu adds nothing.
        RunModalSteps({ClickButton("toolButton_Cancel")});
        // Cancelling the menu, unlike cancelling the page, ends the operation with null.
        QVERIFY(!object->Add());
        QCOMPARE(object->ChildCount(), 1);
    }

    void startTestOpensTheWindowOfItsType()
    {
        RegisterSetupPages();
        RegisterResultWindows();
        TDatabaseEnv env;
        QJsonObject single;
        single.insert(QStringLiteral("Phases"), 1);
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"), QString(), single);
        env.WriteTest(QStringLiteral("P/T/Drm"), QStringLiteral("Drm"), 8);
        env.WriteTest(QStringLiteral("P/T/Ratio"), QStringLiteral("Ratio"), 1);
        env.WriteTest(QStringLiteral("P/T/User"), QStringLiteral("User"), 258);
        QVERIFY(env.Open());
        TDBLevel* object = Node(Sep + "P" + Sep + "T");

        RunModalSteps({ClickButton("toolButton_Cancel")});
        QVERIFY(!dynamic_cast<TTestLevel*>(object->FindChildByName("Drm"))->StartTest());
        // A single step was enough, so the result window opened directly. The page count checked
        // below is not reset in between and therefore also proves that this test showed no set-up
        // page.
        QCOMPARE(PageLog.ResultWindows, (QList<TResultWinKind>{TResultWinKind::DRM}));

        // A single-phase transformer with a three-phase test: the set-up page comes first.
        PageLog.ResultWindows.clear();
        RunModalSteps({ClickButton("toolButton_Cancel")});
        QVERIFY(!dynamic_cast<TTestLevel*>(object->FindChildByName("Ratio"))->StartTest());
        QCOMPARE(PageLog.SetupPages, 1);
        // Cancelling the page stops the start, so no window may open with settings that do not fit
        // the transformer.
        QVERIFY(PageLog.ResultWindows.isEmpty());

        // A user test loops between set-up page and result window until the page is cancelled.
        PageLog = TPageLog();
        // The steps alternate: page accepted, window closed, page accepted, window closed, page
        // cancelled. This makes three pages and two windows, and one step fewer would leave the
        // last page waiting.
        RunModalSteps({ClickButton("toolButton_Ok"), ClickButton("toolButton_Cancel"), ClickButton("toolButton_Ok"),
            ClickButton("toolButton_Cancel"), ClickButton("toolButton_Cancel")});
        QVERIFY(!dynamic_cast<TTestLevel*>(object->FindChildByName("User"))->StartTest());
        QCOMPARE(PageLog.SetupPages, 3);
        QCOMPARE(PageLog.ResultWindows, (QList<TResultWinKind>{TResultWinKind::User, TResultWinKind::User}));
    }

    // The changers' record belongs to the transformer: it follows its directory through renames,
    // goes with it, and takes a current position the operator changed on a test's set-up page.
    void changersRecordFollowsTheTransformer()
    {
        using namespace TChangerPositions;
        RegisterObjectPage();
        RegisterSetupPages();
        // A failed check returns early, so the hook is taken out by a guard and not by a last
        // statement.
        const auto noEntry = qScopeGuard([] { PageLog.SetupEntry = nullptr; });
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        auto t1 = dynamic_cast<TObjectLevel*>(Node(Sep + "Plant A" + Sep + "T1"));
        // The second value marks the count as doubtful. This one starts in doubt and the other
        // does not, so a mix-up between the two changers would show.
        QVERIFY(Write(KeyFor(t1->Path), Changer_OnLoad, {4, true}));
        QVERIFY(Write(KeyFor(t1->Path), Changer_OffCircuit, {2, false}));

        // Accepted with the positions it was shown: no entry of the operator's.
        auto ratio = dynamic_cast<TTestLevel*>(t1->FindChildByName("Ratio"));
        RunModalSteps({TypeAndOk("lineEdit_Name", "Ratio")});
        QVERIFY(ratio->Edit());
        QCOMPARE(Read(KeyFor(t1->Path), Changer_OnLoad), (TPosition{4, true}));

        RunModalSteps({TypeAndOk("lineEdit_Name", "T1 new")});
        QVERIFY(t1->Edit());
        // The key is written out here instead of being built with KeyFor, so the check also fixes
        // the form in which records are stored: the base directory's name, then the path below it.
        QCOMPARE(Read(QStringLiteral("base/Plant A/T1 new"), Changer_OnLoad), (TPosition{4, true}));
        TDBLevel* plant = Node(Sep + "Plant A");
        RunModalSteps({TypeAndOk("lineEdit_Name", "Plant C")});
        QVERIFY(plant->Edit());
        // Renaming the plant changes the paths of all the transformers in it, so their records
        // must move as well, though none of them was edited.
        QCOMPARE(KeyFor(t1->Path), QStringLiteral("base/Plant C/T1 new"));
        QCOMPARE(Read(KeyFor(t1->Path), Changer_OnLoad), (TPosition{4, true}));

        // A page may hand back another position than the test stored (it shows the record's
        // count); unless the operator entered it, the record stays as it is.
        const int other = ratio->LTCPos == 2 ? 3 : 2;
        PageLog.SetupEntry = [other](TMeasurementSettingsStruct* settings) { settings->LTCPos = other; };
        RunModalSteps({TypeAndOk("lineEdit_Name", "Ratio")});
        QVERIFY(ratio->Edit());
        QCOMPARE(Read(KeyFor(t1->Path), Changer_OnLoad), (TPosition{4, true}));

        // The operator enters the on-load changer's current position, the very one the test holds:
        // it replaces the count and its doubt; the off-circuit changer's record is left alone.
        PageLog.SetupEntry = nullptr;
        TEnteringPages entering;
        entering.Entered = {Changer_OnLoad};
        // The factory is passed by address, so it must live as long as pages are opened through
        // it. It replaces the one registered at the start of the test.
        Seams->Fill<TSetupPageFactory>(TDatabaseSeams::SetupPages, &entering);
        RunModalSteps({TypeAndOk("lineEdit_Name", "Ratio")});
        QVERIFY(ratio->Edit());
        // The test has held this position since the edit before, so comparing old and new settings
        // would find no change. Only the page's own answer that it was entered lets the record go
        // from 4 in doubt to this value without doubt.
        QCOMPARE(Read(KeyFor(t1->Path), Changer_OnLoad), (TPosition{other, false}));
        QCOMPARE(Read(KeyFor(t1->Path), Changer_OffCircuit), (TPosition{2, false}));

        // The key is copied because t1 must not be used once RemoveChild has deleted it.
        const QString record = KeyFor(t1->Path);
        QVERIFY(plant->RemoveChild(t1));
        QVERIFY(!Read(record, Changer_OnLoad).Known());
        // Files put back at the same place must not bring the old count to life: the record went
        // with the transformer and was not just hidden.
        env.WriteObject(QStringLiteral("Plant C/T1 new"), QStringLiteral("T1 new"));
        QVERIFY(!Read(record, Changer_OnLoad).Known());
    }

    // A transformer that comes to a name through the program (made, or renamed onto it) starts
    // with no record, whatever one a transformer deleted outside the program left at that name.
    void transformerComingToANameBringsItsOwnRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("added to a plant") << "added";
        QTest::newRow("the metrology branch") << "metrology";
        QTest::newRow("renamed onto the name") << "renamed";
    }

    void transformerComingToANameBringsItsOwnRecord()
    {
        using namespace TChangerPositions;
        QFETCH(QString, how);
        RegisterObjectPage();
        TDatabaseEnv env;
        const bool metrology = how == QLatin1String("metrology");
        const QString plantName = metrology ? QStringLiteral("Острел") : QStringLiteral("P");
        const QString name = metrology ? QStringLiteral("Метрология") : QStringLiteral("T9");
        if (metrology)
            QDir(env.Base()).removeRecursively();
        else
            env.WritePlant(plantName);
        if (how == QLatin1String("renamed"))
            env.WriteObject(plantName + QStringLiteral("/T1"), QStringLiteral("T1"));
        QVERIFY(env.Open());
        // The record is written for a place where no transformer exists yet, the one that each of
        // the three ways is about to take.
        const QString stale = KeyFor(env.Path(plantName + QLatin1Char('/') + name));
        QCOMPARE(stale, QStringLiteral("base/") + plantName + QLatin1Char('/') + name);
        QVERIFY(Write(stale, Changer_OnLoad, {7, false}));
        QVERIFY(Write(stale, Changer_OffCircuit, {3, false}));

        // The plant's dialog, the built-in branch and a rename create or move the directory by
        // different routes, and each has to clear the record at the target name.
        if (how == QLatin1String("added")) {
            RunModalSteps({TypeAndOk("lineEdit_Name", name)});
            QVERIFY(dynamic_cast<TPlantLevel*>(Node(Sep + plantName))->Add());
        } else if (metrology) {
            CreateMetrologyBranch();
        } else {
            RunModalSteps({TypeAndOk("lineEdit_Name", name)});
            QVERIFY(Node(Sep + plantName + Sep + "T1")->Edit());
        }
        QVERIFY(QFileInfo::exists(env.Path(plantName + QLatin1Char('/') + name + QStringLiteral("/object.json"))));
        // Both changers were given a record, so both are checked; clearing one of them would leave
        // a wrong count for the other.
        QVERIFY(!Read(stale, Changer_OnLoad).Recorded());
        QVERIFY(!Read(stale, Changer_OffCircuit).Recorded());
    }

    // The record holds a count at the built-in transformer's name, left by another, and the card
    // takes the transformer's files but not the record that would put that count in doubt first:
    // the transformer is not made, as where its folder is refused. The next start with room makes
    // it, and no count left by another is shown.
    void metrologyTransformerWaitsForARecordThatCanDoubtTheCountAtItsName()
    {
        using namespace TChangerPositions;
        TDatabaseEnv env;
        QDir(env.Base()).removeRecursively();
        const QString stale = QStringLiteral("base/Острел/Метрология");
        // The record file is made twice this size, 128 KiB, and the limit lies at 64 KiB.
        // Rewriting the record fails, while the small files of the branch would fit.
        const qint64 limit = 64 * 1024;
        // The stale record sits among many others, which is what makes the file large. It has to
        // be in place before Open.
        QVERIFY(PutFile(GetDatabaseDir(AppConfig).filePath(FileName), RecordAmongMany({stale}, 7, 3, 2 * limit)));
        QVERIFY(env.Open());
        {
            const TFileSizeLimit full(limit);
            QVERIFY(full.IsSet());
            CreateMetrologyBranch();
        }
        // The plant's directory is made all the same. The stop comes between the plant and its
        // transformer, so a directory without a transformer is a state the next start has to cope
        // with.
        QVERIFY(QFileInfo::exists(env.Path(QStringLiteral("Острел"))));
        QVERIFY(!QFileInfo::exists(env.Path(QStringLiteral("Острел/Метрология"))));
        // The count is unchanged and carries no doubt, since the write that would have marked it
        // failed. A transformer made now would show 7 as its own.
        QCOMPARE(Read(stale, Changer_OnLoad), (TPosition{7, false}));

        // Separates the two starts, so that the second one does not go by what the first had read
        // of the records.
        Forget();
        QVERIFY(env.Open());
        CreateMetrologyBranch();
        QVERIFY(QFileInfo::exists(env.Path(QStringLiteral("Острел/Метрология/Поверка 1/settings.json"))));
        // The branch's files are far below the limit the card had.
        QVERIFY(QFileInfo(env.Path(QStringLiteral("Острел/Метрология/object.json"))).size() < limit);
        QVERIFY(QFileInfo(env.Path(QStringLiteral("Острел/Метрология/Поверка 1/settings.json"))).size() < limit);
        QVERIFY(!Read(stale, Changer_OnLoad).Recorded());
        QVERIFY(!Read(stale, Changer_OffCircuit).Recorded());
        // The same read must give the same answer after Forget, so the cleared record does not
        // rest on what was held before it.
        Forget();
        QVERIFY(!Read(stale, Changer_OnLoad).Recorded());
    }

    void deletingSelectedNodesClearsTheSelection()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        RestoreSelection(Sep + ProductName + Sep + "Plant A" + Sep + "T1", QStringLiteral("Ratio"));
        TDBLevel* t1 = Node(Sep + "Plant A" + Sep + "T1");
        QVERIFY(t1->RemoveChild(t1->FindChildByName("Ratio")));
        // QCOMPARE needs both sides to have one type, hence the cast. Removing the test leaves the
        // transformer selected.
        QCOMPARE(static_cast<TDBLevel*>(DatabaseRoot->CurrentObject), t1);
        QVERIFY(!DatabaseRoot->CurrentTest);
        RestoreSelection(Sep + ProductName + Sep + "Plant A" + Sep + "T1", QStringLiteral("DRM"));
        TDBLevel* plant = Node(Sep + "Plant A");
        // The selected test lies below the removed transformer, so removing the transformer has to
        // clear both pointers; a test left as current would point to a deleted node.
        QVERIFY(plant->RemoveChild(t1));
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
    }
};

// With Qt Widgets in use this makes a main function with a QApplication, which the dialogs need.
// The class with Q_OBJECT is declared in a source file, so the generated code is included after
// it.
QTEST_MAIN(TestDatabaseLevels)
#include "tst_databaselevels.moc"
