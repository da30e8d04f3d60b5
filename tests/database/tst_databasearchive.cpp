/*
 * Writes parts of the database tree to zip files and restores them, checking names, contents,
 * messages and the changer counts kept in a record file. Archives come from WriteDatabaseArchive,
 * from WriteZip for hand-made entry lists, or from the zip tool; results are judged with unzip,
 * TreeListing and direct reads. Archive entries and record keys both use paths starting with
 * "base/". Message steps are queued with RunModalSteps before the call that shows the message,
 * because that call blocks until the box is answered. The database must be open before nodes are
 * looked up.
 */
#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "constants.h"
#include "databasearchive.h"
#include "databaselevel.h"
#include "dbtestkit.h"
#include "filesizelimit.h"
#include "smallmount.h"
#include "treelisting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");

// Takes a display path, not a file path: Sep + "Plant A" + Sep + "T1" names the node whose
// directory is base/Plant A/T1. The search needs an open database.
TDBLevel* Node(const QString& path)
{
    return DatabaseRoot->FindByDisplayPath(Sep + ProductName + path);
}

// Entry names of an archive as the independent unzip tool lists them.
QStringList UnzipList(const QString& zip)
{
    QString output;
    // -Z1 prints one bare name per line. When unzip fails or cannot start, the text takes the
    // place of the names, so that the comparison in the test fails and prints the reason.
    if (RunTool("unzip", {"-Z1", zip}, &output) != 0)
        return {QStringLiteral("<unzip failed>") + output};
    QStringList names = output.split('\n', Qt::SkipEmptyParts);
    // Order within the archive is not checked; expected lists are sorted the same way.
    names.sort();
    return names;
}

// -t unpacks every entry in memory and checks its CRC. Exit codes above 0 include mere warnings,
// so those count as failure too.
bool UnzipTest(const QString& zip, QString* output)
{
    return RunTool("unzip", {"-t", zip}, output) == 0;
}

// Sorted again here; a caller that joins further names to the result has to sort once more, as
// transformerArchiveCarriesItsChainAndSubtree does.
QStringList Prefixed(const QString& prefix, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result.append(prefix + name);
    result.sort();
    return result;
}

// Changes a field of every central directory record of a zip file.
void PatchCentralDirectory(const QString& path, int offset, quint32 value)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    const QByteArray signature("PK\x01\x02", 4);
    for (qsizetype at = data.indexOf(signature); at >= 0; at = data.indexOf(signature, at + 4)) {
        // Zip fields are little-endian: 0x12345678 is stored as 78 56 34 12. The offset counts
        // from the start of the record's signature. The copies of the same fields in the local
        // headers stay unchanged.
        for (int i = 0; i < 4; ++i)
            data[at + offset + i] = char((value >> (8 * i)) & 0xFF);
    }
    // readAll left the position at the end; the length is unchanged, so writing from 0 replaces
    // the content exactly.
    file.seek(0);
    file.write(data);
}
} // namespace

class TestDatabaseArchive : public QObject
{
    Q_OBJECT
private slots:
    // A skip in initTestCase skips the whole test class: unzip judges the archives written here
    // and zip makes one of those restored.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("unzip").isEmpty() || QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("the zip and unzip tools are needed");
    }

    void stripAndJoin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("leading base") << "base/P/T/object.json"
                                      << "P/T/object.json";
        QTest::newRow("inner base") << "home/user/Quellon/base/P/x"
                                    << "P/x";
        // The cut falls after the first "base/", so a later directory of the same name stays part
        // of the path.
        QTest::newRow("first inner base only") << "a/base/b/base/c"
                                               << "b/base/c";
        QTest::newRow("no base") << "P/x"
                                 << "P/x";
        QTest::newRow("base alone") << "base/"
                                    << "";
        // "base" has to be a whole path part: "baseline/x" merely begins with the same letters and
        // stays as it is.
        QTest::newRow("baseline is not base") << "baseline/x"
                                              << "baseline/x";
    }
    void stripAndJoin()
    {
        QFETCH(QString, name);
        StripToBaseRelative(name);
        QTEST(name, "stripped");
        QCOMPARE(JoinArchivePath("base/P", "T"), QStringLiteral("base/P/T"));
        // One slash between the parts however the first one ends, no "./", and no leading slash
        // for an empty first part.
        QCOMPARE(JoinArchivePath("base/P/", "./T"), QStringLiteral("base/P/T"));
        QCOMPARE(JoinArchivePath("", "T"), QStringLiteral("T"));
    }

    void programLevelArchiveHoldsTheWholeBase()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        env.WriteFile(".hidden", "not archived");
        QVERIFY(env.Open());
        // Beside base, not in it, so that the archive is no part of what it stores or of the
        // listing.
        const QString zip = env.DatabaseDir() + "/all.zip";
        QVERIFY(WriteDatabaseArchive(zip, DatabaseRoot->Child(0)));
        QString output;
        QVERIFY2(UnzipTest(zip, &output), qPrintable(output));
        QStringList expected = Prefixed("base/", TreeListing(env.Base()));
        expected.removeAll("base/.hidden");
        QCOMPARE(UnzipList(zip), expected);
    }

    void transformerArchiveCarriesItsChainAndSubtree()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString zip = env.DatabaseDir() + "/t3.zip";
        // The chain above T3 comes as directory entries, Plant A/ and Plant A/Sub 1/, which give
        // the transformer its place in a restore; sibling transformers stay out.
        QVERIFY(WriteDatabaseArchive(zip, Node(Sep + "Plant A" + Sep + "Sub 1" + Sep + "T3")));
        QString output;
        QVERIFY2(UnzipTest(zip, &output), qPrintable(output));
        QCOMPARE(UnzipList(zip),
            (QStringList{"base/Plant A/", "base/Plant A/Sub 1/", "base/Plant A/Sub 1/T3/",
                "base/Plant A/Sub 1/T3/object.json"}));

        // The second archive goes to the same path and must replace the first: leftover T3 entries
        // would show up in the comparison.
        QVERIFY(WriteDatabaseArchive(zip, Node(Sep + "Plant A" + Sep + "T1")));
        const QStringList entries = UnzipList(zip);
        QVERIFY(entries.contains("base/Plant A/"));
        QVERIFY(!entries.contains("base/Plant A/T2/object.json"));
        QStringList expected = QStringList{"base/Plant A/", "base/Plant A/T1/"}
            + Prefixed("base/Plant A/T1/", TreeListing(env.Path("Plant A/T1")));
        expected.sort();
        QCOMPARE(entries, expected);
    }

    void measurementArchiveCarriesItsTestSettings()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* ratio = Node(Sep + "Plant A" + Sep + "T1" + Sep + "Ratio");
        const QString zip = env.DatabaseDir() + "/m.zip";
        // Ratio has three measurements and one is chosen. Its archive adds settings.json of the
        // test and object.json of the transformer, and leaves the other two measurements out.
        QVERIFY(WriteDatabaseArchive(zip, ratio->Child(0)));
        QString output;
        QVERIFY2(UnzipTest(zip, &output), qPrintable(output));
        QCOMPARE(UnzipList(zip),
            (QStringList{"base/Plant A/", "base/Plant A/T1/", "base/Plant A/T1/Ratio/",
                "base/Plant A/T1/Ratio/measurement_20240109_080000_turnsratio.json",
                "base/Plant A/T1/Ratio/settings.json", "base/Plant A/T1/object.json"}));
    }

    void restoreElsewhereRecreatesTheSameFiles()
    {
        TDatabaseEnv source;
        source.WriteSampleTree();
        QVERIFY(source.Open());
        const QString zip = source.DatabaseDir() + "/all.zip";
        QVERIFY(WriteDatabaseArchive(zip, DatabaseRoot->Child(0)));
        // There is one DatabaseRoot for the program, so the source is closed before the target
        // takes its place; its files stay on disk for the comparison as long as source lives.
        CloseDatabase();

        TDatabaseEnv target;
        QVERIFY(target.Open());
        bool changed = false;
        // Nothing exists yet, so nothing is asked.
        QVERIFY(ExtractDatabaseArchive(zip, &changed));
        QVERIFY(changed);
        // The listings compare names; the two reads below compare contents, one of them binary.
        QCOMPARE(TreeListing(target.Base()), TreeListing(source.Base()));
        QCOMPARE(target.ReadFile("Plant A/T1/DRM/graph_20240131_235959_1.bin"),
            source.ReadFile("Plant A/T1/DRM/graph_20240131_235959_1.bin"));
        QCOMPARE(target.ReadFile("Plant A/T1/object.json"), source.ReadFile("Plant A/T1/object.json"));
    }

    void restoreAsksBeforeOverwriting()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString zip = env.DatabaseDir() + "/t1.zip";
        QVERIFY(WriteDatabaseArchive(zip, Node(Sep + "Plant A" + Sep + "T1")));
        const QByteArray original = env.ReadFile("Plant A/T1/object.json");
        env.WriteFile("Plant A/T1/object.json", "changed");

        QStringList messages;
        // Starts as true so that the declined restore has to set it to false.
        bool changed = true;
        RunModalSteps({AnswerMessage(&messages, "Нет")});
        // Declining is no failure: the call returns true and changed tells that nothing was
        // written.
        QVERIFY(ExtractDatabaseArchive(zip, &changed));
        QCOMPARE(messages, QStringList{"Перезаписать данные?"});
        QVERIFY(!changed);
        QCOMPARE(env.ReadFile("Plant A/T1/object.json"), QByteArray("changed"));

        messages.clear();
        RunModalSteps({AnswerMessage(&messages, "Да")});
        QVERIFY(ExtractDatabaseArchive(zip, &changed));
        QCOMPARE(messages, QStringList{"Перезаписать данные?"});
        QVERIFY(changed);
        QCOMPARE(env.ReadFile("Plant A/T1/object.json"), original);
    }

    // A transformer brought back from an archive stands wherever it was left: a changer the record
    // has no count of is in doubt, with no count, until the operator's entry; a count the record has
    // is kept. Only transformers of the tree have a record (not "Stray", right below base).
    void restoredChangersWithoutACountAreInDoubt_data()
    {
        QTest::addColumn<bool>("over");      // over the database the archive was made of, with its counts
        QTest::addColumn<QString>("answer"); // to the question before overwriting; empty: none asked
        QTest::newRow("into an empty database") << false << QString();
        QTest::newRow("over the same database") << true << QStringLiteral("Да");
        QTest::newRow("over the same database, declined") << true << QStringLiteral("Нет");
    }

    void restoredChangersWithoutACountAreInDoubt()
    {
        using namespace TChangerPositions;
        QFETCH(bool, over);
        QFETCH(QString, answer);
        // In sorted order, as QJsonObject::keys returns names sorted and the check below compares
        // the two lists directly.
        const QStringList transformers{"base/Plant A/Sub 1/T3", "base/Plant A/T1", "base/Plant A/T2"};
        const QList<TChanger> changers{Changer_OnLoad, Changer_OffCircuit};
        TDatabaseEnv source;
        source.WriteSampleTree();
        QVERIFY(source.Open());
        const QString zip = source.DatabaseDir() + "/all.zip";
        QVERIFY(WriteDatabaseArchive(zip, DatabaseRoot->Child(0)));
        std::unique_ptr<TDatabaseEnv> target;
        if (over) {
            // T1's on-load count is a certain 6 and T2's off-circuit count a 4 in doubt; the other
            // four changers are given none here.
            QVERIFY(Write(transformers[1], Changer_OnLoad, {6, false}));
            QVERIFY(Write(transformers[2], Changer_OffCircuit, {4, true}));
        } else {
            target = std::make_unique<TDatabaseEnv>();
            QVERIFY(target->Open());
        }
        // Taken after the target has been made, so that the record read is the one of the database
        // being restored into.
        const QString recordFile = GetDatabaseDir(AppConfig).filePath(FileName);
        const QJsonObject before = RecordsIn(recordFile);
        // Filled transformer by transformer, two changers each, so the check finds changer c of
        // transformer t at t * 2 + c: T2 off-circuit is 2 * 2 + 1 = 5.
        QList<TPosition> counted;
        for (const QString& key : transformers) {
            for (const TChanger changer : changers)
                counted.append(Read(key, changer));
        }

        QStringList messages;
        if (!answer.isEmpty())
            RunModalSteps({AnswerMessage(&messages, answer)});
        QVERIFY(ExtractDatabaseArchive(zip));
        QCOMPARE(messages.size(), answer.isEmpty() ? 0 : 1);
        // Declined, the record must be as before: no changer may be put in doubt by a restore that
        // did not happen.
        if (answer == QStringLiteral("Нет")) {
            QCOMPARE(RecordsIn(recordFile), before);
            return;
        }
        const auto check = [&] {
            // Exactly these three keys: a record for "Stray" would be a fourth.
            QCOMPARE(RecordsIn(recordFile).keys(), transformers);
            for (int t = 0; t < transformers.size(); ++t) {
                for (int c = 0; c < changers.size(); ++c) {
                    const TPosition was = counted.at(t * changers.size() + c);
                    // A known count survives together with its doubt flag, such as {6, false};
                    // without one the result is {0, true}, no count and in doubt.
                    const TPosition expected = was.Known() ? was : TPosition{0, true};
                    QVERIFY2(Read(transformers.at(t), changers.at(c)) == expected, qPrintable(transformers.at(t)));
                }
            }
        };
        // Checked twice: first with the counts as the restore left them in the program, then after
        // Forget with what was saved in the record file.
        check();
        // What a new start of the program finds.
        Forget();
        check();
    }

    // A transformer deleted outside the program (or on a card moved from another instrument) left
    // its counts in the record: a restore that writes its object.json where none was brings a
    // transformer whose changers nobody counted, in doubt with no count, also after a new start of
    // the program. Where its object.json was there, the count is the restored transformer's own and
    // stays. The directory may be made by a directory entry, as the parent of a file, below a new
    // plant, or be there already without a transformer in it.
    void restoreMakingATransformerAnewDropsItsStaleCount_data()
    {
        QTest::addColumn<QStringList>("entries"); // "/" at the end: a directory entry
        QTest::addColumn<QStringList>("before");  // what stands below base beforehand
        QTest::addColumn<bool>("kept");
        // In the rows below "kept" is true exactly where P/T/object.json stands beforehand; a
        // folder alone, even one with other files, does not make a transformer.
        const QStringList files{"base/P/T/object.json", "base/P/T/Run/settings.json"};
        QTest::newRow("directory entries, plant new")
            << QStringList{"base/P/", "base/P/T/", "base/P/T/object.json"} << QStringList() << false;
        QTest::newRow("files only, plant new") << files << QStringList() << false;
        QTest::newRow("files only, a deeper one first")
            << QStringList{"base/P/T/Run/settings.json", "base/P/T/object.json"} << QStringList() << false;
        QTest::newRow("plant there") << files << QStringList{"P/other.txt"} << false;
        QTest::newRow("folder there, no transformer in it") << files << QStringList{"P/T/notes.txt"} << false;
        QTest::newRow("folder there, directory entries")
            << QStringList{"base/P/", "base/P/T/", "base/P/T/object.json"} << QStringList{"P/T/notes.txt"} << false;
        QTest::newRow("folder left by a restore that wrote no object")
            << QStringList{"base/P/T/object.json"} << QStringList{"P/T/Run/settings.json"} << false;
        QTest::newRow("transformer there")
            << QStringList{"base/P/T/Run/settings.json"} << QStringList{"P/T/object.json"} << true;
        QTest::newRow("transformer there, its object overwritten") << files << QStringList{"P/T/object.json"} << true;
    }

    void restoreMakingATransformerAnewDropsItsStaleCount()
    {
        using namespace TChangerPositions;
        QFETCH(QStringList, entries);
        QFETCH(QStringList, before);
        QFETCH(bool, kept);
        TDatabaseEnv env;
        for (const QString& file : before)
            env.WriteFile(file, "{}");
        QVERIFY(env.Open());
        const QString key = QStringLiteral("base/P/T");
        QVERIFY(Write(key, Changer_OnLoad, {7, false}));
        QVERIFY(Write(key, Changer_OffCircuit, {2, false}));
        const QString zip = env.DatabaseDir() + "/t.zip";
        QList<QPair<QString, QByteArray>> contents;
        for (const QString& entry : entries)
            contents.append({entry, entry.endsWith('/') ? QByteArray() : QByteArray("{}")});
        WriteZip(zip, contents);
        // An entry standing on something there asks first.
        const bool asks = std::any_of(entries.begin(), entries.end(), [&](QString entry) {
            // Works on a copy, since the name is cut in place. "base/P/" becomes "P/", which
            // exists in the row with P/T/notes.txt and asks; "base/P/T/object.json" next to
            // P/other.txt finds nothing and does not.
            StripToBaseRelative(entry);
            return QFileInfo::exists(env.Path(entry));
        });
        QStringList messages;
        if (asks)
            RunModalSteps({AnswerMessage(&messages, "Да")});

        QVERIFY(ExtractDatabaseArchive(zip));
        QCOMPARE(messages, asks ? QStringList{"Перезаписать данные?"} : QStringList());
        QVERIFY(QFileInfo::exists(env.Path("P/T/object.json")));
        // A kept count stays certain; a dropped one becomes {0, true}, no count and in doubt.
        const TPosition onLoad = kept ? TPosition{7, false} : TPosition{0, true};
        const TPosition offCircuit = kept ? TPosition{2, false} : TPosition{0, true};
        QCOMPARE(Read(key, Changer_OnLoad), onLoad);
        QCOMPARE(Read(key, Changer_OffCircuit), offCircuit);
        // What a new start of the program finds.
        Forget();
        // P is a plant and gets no record; T's entry is rewritten, not removed.
        QCOMPARE(RecordsIn(GetDatabaseDir(AppConfig).filePath(FileName)).keys(), QStringList{key});
        QCOMPARE(Read(key, Changer_OnLoad), onLoad);
        QCOMPARE(Read(key, Changer_OffCircuit), offCircuit);
    }

    // The record holds counts left at the places of two transformers the restore would make anew,
    // and the card takes the archive's files but not the record that would put those counts in
    // doubt first: nothing of either transformer is restored, and the operator is told once of the
    // record and once of what was not restored. The counts stay at places that hold no transformer.
    void restoreWhoseRecordCannotDoubtALeftCountMakesNoTransformer()
    {
        using namespace TChangerPositions;
        TDatabaseEnv env;
        const QString key = QStringLiteral("base/P/T");
        // Under the size limit the archive's small files fit, while the record, padded to twice
        // the limit or 128 KiB, cannot be written again. So the restore is able to write files but
        // fails at the step that must come first.
        const qint64 limit = 64 * 1024;
        QVERIFY(PutFile(
            GetDatabaseDir(AppConfig).filePath(FileName), RecordAmongMany({key, "base/P/T2"}, 7, 3, 2 * limit)));
        env.WritePlant(QStringLiteral("P"));
        QVERIFY(env.Open());
        const QString zip = env.DatabaseDir() + "/t.zip";
        WriteZip(zip,
            {{"base/P/T/", {}}, {"base/P/T/object.json", "{}"}, {"base/P/T/Run/settings.json", "{}"},
                {"base/P/T2/object.json", "{}"}});

        QStringList messages;
        // Two steps for two messages: first the record that could not be written, then the list of
        // entries not restored.
        RunModalSteps({AnswerMessage(&messages), AnswerMessage(&messages)});
        {
            // The limit ends with this block, before the results are read; IsSet makes sure that
            // it was in force.
            const TFileSizeLimit full(limit);
            QVERIFY(full.IsSet());
            QVERIFY(!ExtractDatabaseArchive(zip));
        }
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.at(0).contains(FileName), qPrintable(messages.at(0)));
        QVERIFY2(messages.at(1).startsWith("Не удалось восстановить из архива:"), qPrintable(messages.at(1)));
        for (const char* entry :
            {"base/P/T", "base/P/T/object.json", "base/P/T/Run/settings.json", "base/P/T2/object.json"})
            QVERIFY2(messages.at(1).contains(QLatin1String(entry)), entry);
        QVERIFY(!QFileInfo::exists(env.Path("P/T")));
        QVERIFY(!QFileInfo::exists(env.Path("P/T2")));
        QVERIFY(QFileInfo::exists(env.Path("P")));
        // Both counts are still certain: nothing was put in doubt, as nothing was made.
        QCOMPARE(Read(key, Changer_OnLoad), (TPosition{7, false}));
        QCOMPARE(Read("base/P/T2", Changer_OnLoad), (TPosition{7, false}));
    }

    // A restore that fails part-way keeps what it wrote: the transformer it brought back is in
    // doubt as well, whatever count was left at its key; a plant it wrote into has no record.
    void partlyRestoredTransformerIsInDoubt_data()
    {
        QTest::addColumn<int>("stale"); // the certain count left at the transformer's key; 0: none
        QTest::newRow("no record") << 0;
        QTest::newRow("stale count") << 7;
    }

    void partlyRestoredTransformerIsInDoubt()
    {
        using namespace TChangerPositions;
        QFETCH(int, stale);
        TDatabaseEnv env;
        QVERIFY(env.Open());
        // With 0 the record stays empty, and the restore has to add the entry itself.
        if (stale > 0) {
            QVERIFY(Write("base/P/T", Changer_OnLoad, {stale, false}));
            QVERIFY(Write("base/P/T", Changer_OffCircuit, {stale, false}));
        }
        const QString zip = env.DatabaseDir() + "/part.zip";
        // The entry with ".." in the middle is refused while object.json before it is kept.
        // Q/notes.txt brings no object.json, so neither P nor Q gets a record.
        WriteZip(zip,
            {{"base/P/T/object.json", "{}"}, {"base/../escaped.txt", "x"}, {"base/P/Q/notes.txt", "x"},
                {"base/P/T/Run/settings.json", "{}"}});
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!ExtractDatabaseArchive(zip));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains("escaped.txt"));
        QCOMPARE(RecordsIn(GetDatabaseDir(AppConfig).filePath(FileName)).keys(), QStringList{"base/P/T"});
        QCOMPARE(Read("base/P/T", Changer_OnLoad), (TPosition{0, true}));
        QCOMPARE(Read("base/P/T", Changer_OffCircuit), (TPosition{0, true}));
        Forget();
        QCOMPARE(Read("base/P/T", Changer_OnLoad), (TPosition{0, true}));
        QCOMPARE(Read("base/P/T", Changer_OffCircuit), (TPosition{0, true}));
    }

    void archiveOfTheZipToolRestores()
    {
        TDbFixture made;
        made.WriteSampleTree();
        const QString zip = made.DatabaseDir() + "/tool.zip";
        // 04755 is set-user-id plus rwxr-xr-x; the zip tool stores this mode with the entry.
        chmod(made.Path("Plant A/T1/object.json").toLocal8Bit().constData(), 04755);
        QString output;
        // Run from the database directory, so that the entry names begin with "base/".
        QCOMPARE(RunTool("zip", {"-r", "-q", zip, "base"}, &output, made.DatabaseDir()), 0);

        TDatabaseEnv env;
        QVERIFY(env.Open());
        QVERIFY(ExtractDatabaseArchive(zip));
        const QStringList restored = TreeListing(env.Base());
        const QStringList original = TreeListing(made.Base());
        QVERIFY2(restored == original,
            qPrintable(QStringList(QSet<QString>(restored.begin(), restored.end())
                                       .subtract(QSet<QString>(original.begin(), original.end()))
                                       .values())
                           .join(", ")));
        QCOMPARE(env.ReadFile("Plant A/T1/Vibro/settings.json"), made.ReadFile("Plant A/T1/Vibro/settings.json"));
        // Stored modes are masked to ordinary ones: nothing executable, nothing set-user-id.
        struct stat info {
        };
        QCOMPARE(stat(env.Path("Plant A/T1/object.json").toLocal8Bit().constData(), &info), 0);
        // 07111 covers set-user-id, set-group-id, sticky and the three execute bits: of 04755 no
        // more than 0644 may be left.
        QCOMPARE(info.st_mode & 07111, 0u);
        QVERIFY(info.st_mode & S_IRUSR);
        QVERIFY(info.st_mode & S_IWUSR);
        // The restored database opens with the same content.
        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), nullptr));
        QVERIFY(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Ratio"));
        QCOMPARE(Node(Sep + "Plant A" + Sep + "T1" + Sep + "Ratio")->ChildCount(), 3);
    }

    void maliciousEntriesRestoreNothingOutsideBase()
    {
        TDatabaseEnv env;
        QVERIFY(env.Open());
        QTemporaryDir outside;
        // A link inside base that points out of it.
        QVERIFY(QFile::link(outside.path(), env.Path("out")));
        const QString zip = env.DatabaseDir() + "/evil.zip";
        // Taken by their paths, base/../escaped.txt and base/a/../../climbed.txt would land beside
        // base, base/../base2/x.txt in a neighbour directory, and base/out/through-link.txt in the
        // outside directory through the link. base/out itself names the existing link, and the
        // last two entries first ask for a new link and then for a file below it. Just good.txt is
        // an ordinary entry.
        WriteZip(zip,
            {{"base/ok/good.txt", "fine"}, {"base/../escaped.txt", "x"}, {"base/../base2/x.txt", "x"},
                {"base/a/../../climbed.txt", "x"}, {"../../../../../../tmp/quellon-evil.txt", "x"},
                {"base/out/through-link.txt", "x"}, {"base/out", "replace the link"},
                {"@link:base/newlink=" + outside.path(), QByteArray()}, {"base/newlink/after-link.txt", "x"}});
        // One message for the link entry and one for the entries refused, in this order.
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages), AnswerMessage(&messages)});
        bool changed = false;
        QVERIFY(!ExtractDatabaseArchive(zip, &changed));
        // The call fails, yet good.txt was written, so changed must be true for the caller to
        // know.
        QVERIFY(changed);
        QCOMPARE(messages.size(), 2);
        // The link entry left out is named.
        QCOMPARE(messages.first(), QStringLiteral("Ссылки из архива не восстановлены:\nbase/newlink"));
        QVERIFY(messages.last().startsWith("Не удалось восстановить из архива:"));
        QVERIFY(messages.last().contains("escaped.txt"));
        QCOMPARE(env.ReadFile("ok/good.txt"), QByteArray("fine"));
        // Nothing reached the database directory above base, its neighbours or the link's target.
        QCOMPARE(TreeListing(outside.path()), QStringList());
        // Hidden names are listed too, and the comparison is exact, so a stray file of whatever
        // name beside base fails it.
        QCOMPARE(QDir(env.DatabaseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"base", "evil.zip"}));
        QVERIFY(!QFileInfo::exists(env.DatabaseDir() + "/escaped.txt"));
        QVERIFY(!QFileInfo::exists(env.DatabaseDir() + "/base2"));
        QVERIFY(!QFileInfo::exists("/tmp/quellon-evil.txt"));
        QVERIFY(QFileInfo(env.Path("out")).isSymLink());
        // The link entry itself is not made; the file below that name lands in a directory.
        QVERIFY(!QFileInfo(env.Path("newlink")).isSymLink());
    }

    void oversizedAndDamagedEntriesAreRefused()
    {
        TDatabaseEnv env;
        QVERIFY(env.Open());
        const QString big = env.DatabaseDir() + "/big.zip";
        // The entry holds 1000 bytes, and its directory record is then made to claim one byte more
        // than MaxArchiveEntrySize.
        WriteZip(big, {{"base/big.bin", QByteArray(1000, 'a')}});
        // Offset 24 of a central directory record: the uncompressed size.
        PatchCentralDirectory(big, 24, quint32(MaxArchiveEntrySize + 1));
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!ExtractDatabaseArchive(big));
        QCOMPARE(messages.size(), 1);
        QVERIFY(!QFileInfo::exists(env.Path("big.bin")));

        const QString damaged = env.DatabaseDir() + "/crc.zip";
        // This entry is written normally; the checksum changed afterwards no longer fits its 1000
        // bytes, and no file may be left behind.
        WriteZip(damaged, {{"base/crc.bin", QByteArray(1000, 'b')}});
        // Offset 16: the CRC-32.
        PatchCentralDirectory(damaged, 16, 0x12345678);
        messages.clear();
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!ExtractDatabaseArchive(damaged));
        QCOMPARE(messages.size(), 1);
        QVERIFY(!QFileInfo::exists(env.Path("crc.bin")));
    }

    // An archive whose directory does not hold what its end record counts, or that names one
    // entry twice, restores nothing (before, part of it was restored and reported as success).
    void untrustworthyArchiveRestoresNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("damaged directory record") << "record";
        QTest::newRow("one name twice") << "duplicate";
    }

    void untrustworthyArchiveRestoresNothing()
    {
        QFETCH(QString, fault);
        TDatabaseEnv env;
        QVERIFY(env.Open());
        const QStringList before = TreeListing(env.Base());
        const QString zip = env.DatabaseDir() + "/bad.zip";
        QList<QPair<QString, QByteArray>> entries;
        // f1 to f6 hold 100 characters each, '1' to '6', so six directory records are written.
        for (int i = 1; i <= 6; ++i)
            entries.append({QStringLiteral("base/P/f%1.txt").arg(i), QByteArray(100, char('0' + i))});
        // A second f2.txt with other content: restoring it would have to pick one of two.
        if (fault == "duplicate")
            entries.append({QStringLiteral("base/P/f2.txt"), QByteArray("other")});
        WriteZip(zip, entries);
        if (fault == "record") {
            QFile file(zip);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray data = file.readAll();
            const QByteArray signature("PK\x01\x02", 4);
            // Read from the inside out: the first signature, the next from 4 bytes later, then the
            // third, which belongs to f3.txt.
            const qsizetype third = data.indexOf(signature, data.indexOf(signature, data.indexOf(signature) + 4) + 4);
            QVERIFY(third > 0);
            // Spoils the third record's signature, "PK\x01\x02" becoming "PKX\x02", while the end
            // record still counts six.
            data[third + 2] = 'X';
            file.seek(0);
            file.write(data);
        }
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        bool changed = true;
        QVERIFY(!ExtractDatabaseArchive(zip, &changed));
        QVERIFY(!changed);
        QCOMPARE(messages, QStringList{"Не могу прочитать архив:\n" + zip});
        // The five intact entries of the damaged archive are not restored either.
        QCOMPARE(TreeListing(env.Base()), before);
    }

    // An archive that holds more than the medium has room for is refused before anything is
    // written (before, the files were written until the medium was full).
    void restoreBeyondTheFreeSpaceWritesNothing()
    {
        // Where no small medium can be mounted, the test is skipped with the reason.
        TSmallMount medium;
        if (!medium.IsMounted())
            QSKIP(qPrintable(medium.WhyNot()));
        TDatabaseEnv env;
        QVERIFY(env.Open());
        const QString zip = env.DatabaseDir() + "/big.zip";
        QList<QPair<QString, QByteArray>> entries;
        // Unpacked the files need 6 * 300 KiB = 1800 KiB; a run of one letter packs small, so the
        // size of the zip file alone does not show this.
        for (int i = 1; i <= 6; ++i)
            entries.append({QStringLiteral("base/P/f%1.bin").arg(i), QByteArray(300 * 1024, 'a')});
        WriteZip(zip, entries);
        // Turns the restore to the small medium, while the zip stays in the directory of env,
        // where it has room.
        AppConfig.DBPath = medium.Path();
        QVERIFY(QDir().mkpath(medium.FilePath("base")));
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!ExtractDatabaseArchive(zip));
        QCOMPARE(messages, QStringList{"Недостаточно места для восстановления архива:\n" + zip});
        QCOMPARE(TreeListing(medium.FilePath("base")), QStringList());
    }

    // A link may lead out of the database: its target's content is not archived, the link is named.
    void archiveLeavesLinksOutAndNamesThem()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QTemporaryDir outside;
        // The link points to a file outside the database, and its content would be copied into the
        // archive if the link were followed.
        QFile secret(outside.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("outside the database");
        secret.close();
        const QString link = env.Path("Plant A/T1/secret.txt");
        QVERIFY(QFile::link(secret.fileName(), link));
        QVERIFY(env.Open());
        const QString zip = env.DatabaseDir() + "/all.zip";
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        // Leaving a link out does not make the archive fail: the call returns true, and the
        // message names the link by its full path.
        QVERIFY(WriteDatabaseArchive(zip, DatabaseRoot->Child(0)));
        QCOMPARE(messages, QStringList{"Ссылки не записаны в архив:\n" + link});
        QVERIFY(!UnzipList(zip).contains("base/Plant A/T1/secret.txt"));
        QVERIFY(UnzipList(zip).contains("base/Plant A/T1/object.json"));
    }

    // On a full or read-only medium the archive fails, says so, and the old archive stays whole
    // (before, a buffered write that failed at close still reported success).
    void archiveOnAMediumWithoutRoomKeepsTheOldOne_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full") << false;
        QTest::newRow("read-only") << true;
    }

    void archiveOnAMediumWithoutRoomKeepsTheOldOne()
    {
        QFETCH(bool, readOnly);
        TSmallMount medium;
        if (!medium.IsMounted())
            QSKIP(qPrintable(medium.WhyNot()));
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString zip = medium.FilePath("db.zip");
        // Written while there is still room and write access; Fill and MakeReadOnly come after.
        QFile old(zip);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old archive");
        old.close();
        QVERIFY(readOnly ? medium.MakeReadOnly() : medium.Fill());
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!WriteDatabaseArchive(zip, DatabaseRoot->Child(0)));
        QCOMPARE(messages, QStringList{"Ошибка при записи архива:\n" + zip});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old archive"));
    }

    void failuresAreShown()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        QStringList messages;
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!WriteDatabaseArchive("/nonexistent-dir/a.zip", DatabaseRoot->Child(0)));
        QCOMPARE(messages, QStringList{"Ошибка при записи архива:\n/nonexistent-dir/a.zip"});

        messages.clear();
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!ExtractDatabaseArchive(env.DatabaseDir() + "/missing.zip"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith("Не могу прочитать архив:"));

        messages.clear();
        // The file exists but is no zip, unlike the missing one before it; both are reported with
        // one message.
        env.WriteFile("not-a-zip.zip", "garbage");
        RunModalSteps({AnswerMessage(&messages)});
        QVERIFY(!ExtractDatabaseArchive(env.Path("not-a-zip.zip")));
        QCOMPARE(messages.size(), 1);

        // A file of the database that cannot be read is named, and the archive still completes.
        if (geteuid() != 0) {
            // Root reads files whatever their permissions, so this part runs for other users
            // alone.
            const QString unreadable = env.Path("Plant A/T2/object.json");
            QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
            messages.clear();
            RunModalSteps({AnswerMessage(&messages)});
            const QString zip = env.DatabaseDir() + "/partial.zip";
            // The result is false because one file is missing from the archive, yet what was
            // written must pass unzip's test.
            QVERIFY(!WriteDatabaseArchive(zip, DatabaseRoot->Child(0)));
            QCOMPARE(messages, QStringList{"Не могу прочитать файл " + unreadable});
            QString output;
            QVERIFY2(UnzipTest(zip, &output), qPrintable(output));
            // Gives the owner read access again before env goes out of scope.
            QFile::setPermissions(unreadable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
};

QTEST_MAIN(TestDatabaseArchive)
#include "tst_databasearchive.moc"
