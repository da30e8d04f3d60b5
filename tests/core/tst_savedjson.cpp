/*
 * Exercises reading a record from a JSON file and writing it back, above all what becomes of the
 * old file when its content is damaged or the disk refuses the new one. A small sample record
 * supplies the load and save hooks behind LoadFromFile and SaveToFile; the tests then look at the
 * return value, the record's fields and the bytes on disk. Where a save is made to fail, a
 * collector of log lines shows what was reported. Tests that touch files work in a temporary
 * directory or small mount of their own, so their order does not matter.
 */
#include "safesave.h"
#include "savedjsonparameters.h"
#include "smallmount.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// A record with one key of each kind, as the real records use them.
class TSampleRecord : public TSavedJSONParameters
{
public:
    void LoadFromJSON(const QJsonObject& o) override
    {
        // A missing or mistyped key gives an empty string or 0, so a load that gets this far
        // overwrites both fields.
        Name = ReadJsonString(o, "Name");
        Count = ReadJsonInt(o, "Count");
    }
    void SaveToJSON(QJsonObject& o) override
    {
        o.insert("Name", Name);
        o.insert("Count", Count);
    }
    // Neither starting value is what the readers give for a missing key, so a test can tell an
    // untouched record ("initial", 7) from one filled out of an unreadable file (empty, 0).
    QString Name = "initial";
    int Count = 7;
};
// The lines logged while it lives.
class TLogLines
{
public:
    TLogLines()
    {
        // Set before the handler goes in, because the handler writes through this pointer.
        // Collectors must not be nested: the inner one would clear the pointer while the outer
        // one's handler is in use again.
        Current = this;
        Previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { Current->Lines << line; });
    }
    ~TLogLines()
    {
        qInstallMessageHandler(Previous);
        Current = nullptr;
    }
    QStringList Lines;

private:
    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda cannot
    // capture the object.
    static inline TLogLines* Current = nullptr;
    QtMessageHandler Previous = nullptr;
};

// An empty result means either an empty file or one that could not be opened.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestSavedJson : public QObject
{
    Q_OBJECT
private slots:
    void readers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<QString>("asString");
        // A fraction is not cut down to 2: a number that is not whole reads as int 0, and as
        // false.
        QTest::newRow("fraction") << QByteArray("2.5") << 0 << 2.5 << false << "";
        QTest::newRow("whole double") << QByteArray("3.0") << 3 << 3.0 << true << "";
        QTest::newRow("one") << QByteArray("1") << 1 << 1.0 << true << "";
        QTest::newRow("half") << QByteArray("0.5") << 0 << 0.5 << false << "";
        QTest::newRow("string number") << QByteArray("\"3\"") << 0 << 0.0 << false << "3";
        QTest::newRow("string true") << QByteArray("\"true\"") << 0 << 0.0 << false << "true";
        // Above the int maximum of 2147483647, so the int reading is 0, neither wrapped nor
        // clamped, and the bool reading is false although the number is not zero.
        QTest::newRow("beyond int") << QByteArray("3000000000") << 0 << 3e9 << false << "";
        QTest::newRow("bool true") << QByteArray("true") << 0 << 0.0 << true << "";
        QTest::newRow("null") << QByteArray("null") << 0 << 0.0 << false << "";
        QTest::newRow("array") << QByteArray("[1]") << 0 << 0.0 << false << "";
    }
    void readers()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = QJsonDocument::fromJson("{\"k\":" + json + "}").object();
        // If the row's text did not parse, the object would be empty and rows expecting only
        // defaults would pass for the wrong reason.
        QVERIFY(o.contains("k"));
        QTEST(ReadJsonInt(o, "k"), "asInt");
        QTEST(ReadJsonDouble(o, "k"), "asDouble");
        QTEST(ReadJsonBool(o, "k"), "asBool");
        QTEST(ReadJsonString(o, "k"), "asString");
        QCOMPARE(ReadJsonInt(o, "missing"), 0);
        QCOMPARE(ReadJsonBool(o, "missing"), false);
    }

    void roundTripThroughFile()
    {
        TTempDir dir;
        TSampleRecord record;
        record.Name = "Трансформатор";
        record.Count = 42;
        QVERIFY(record.SaveToFile(dir.FilePath("r.json")));
        const QJsonObject written = dir.ReadJson("r.json");
        QCOMPARE(written.value("DeviceVersion").toInt(), 100);
        QCOMPARE(written.keys(), (QStringList{"Count", "DeviceVersion", "Name"}));

        TSampleRecord loaded;
        QVERIFY(loaded.LoadFromFile(dir.FilePath("r.json")));
        QCOMPARE(loaded.Name, record.Name);
        QCOMPARE(loaded.Count, 42);
        QCOMPARE(loaded.DeviceVersion, 100);
    }

    void versionMissingOrMistypedReadsZero_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray("{\"Name\":\"x\"}");
        QTest::newRow("string") << QByteArray("{\"DeviceVersion\":\"100\"}");
    }
    void versionMissingOrMistypedReadsZero()
    {
        QFETCH(QByteArray, content);
        TTempDir dir;
        TSampleRecord record;
        QVERIFY(record.LoadFromFile(dir.Write("r.json", content)));
        QCOMPARE(record.DeviceVersion, 0);
    }

    void loadOfFreshRecordFails()
    {
        TSampleRecord record;
        // No path has been given yet, so both calls fail and the fields stay as they were.
        QVERIFY(!record.Load());
        QVERIFY(!record.Save());
        QCOMPARE(record.Name, QString("initial"));
    }

    void failedLoadRemembersNameForSave()
    {
        TTempDir dir;
        TSampleRecord record;
        const QString path = dir.FilePath("new.json");
        // The file does not exist: the load fails and changes no field, but the path is kept, so
        // Save() below can create it.
        QVERIFY(!record.LoadFromFile(path));
        QCOMPARE(record.Name, QString("initial"));
        QVERIFY(record.Save());
        QVERIFY(QFile::exists(path));
    }

    void saveIntoMissingDirectoryFails()
    {
        TTempDir dir;
        TSampleRecord record;
        QVERIFY(!record.SaveToFile(dir.FilePath("no/such/dir/r.json")));
        QVERIFY(!QDir(dir.FilePath("no")).exists());
    }

    void brokenFileReadsDefaultsAndIsKeptBeforeOverwrite()
    {
        TTempDir dir;
        const QByteArray broken = "{\"Name\": \"важное\", \"Count\": 3,";
        const QString path = dir.Write("r.json", broken);
        TSampleRecord record;
        // The text breaks off after a comma, so nothing of it is used, not even the intact Name;
        // the load still succeeds, with reader defaults.
        QVERIFY(record.LoadFromFile(path));
        QCOMPARE(record.Name, QString());
        QCOMPARE(record.Count, 0);
        QVERIFY(record.Save());

        QFile kept(path + ".bad");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        QCOMPARE(dir.ReadJson("r.json").value("DeviceVersion").toInt(), 100);

        // Only the first save after the failed parse keeps a copy.
        QVERIFY(record.Save());
        QVERIFY(!QFile::exists(path + ".bad.1"));
    }

    void secondDamagedFileDoesNotOverwriteFirstCopy()
    {
        TTempDir dir;
        const QString path = dir.Write("r.json", "garbage one");
        dir.Write("r.json.bad", "older garbage");
        TSampleRecord record;
        QVERIFY(record.LoadFromFile(path));
        QVERIFY(record.Save());
        // The .bad name is already taken, so the new copy goes to the next free one, .bad.1.
        QFile older(path + ".bad"), newer(path + ".bad.1");
        QVERIFY(older.open(QIODevice::ReadOnly) && newer.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older garbage"));
        QCOMPARE(newer.readAll(), QByteArray("garbage one"));
    }

    // A save that does not reach the disk whole reports failure, logs why under the file's name
    // and leaves the old file as it was.
    void saveThatDoesNotFitKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QString>("logged");
        QTest::newRow("full disk") << "full" << 10 << "Invalid SaveJsonToFile() ";
        // 300 * 1024 is 307200 characters against a mount of 131072 bytes; the disk itself is left
        // neither filled nor read-only.
        QTest::newRow("too little room for a large record") << "small" << 300 * 1024 << "Invalid SaveJsonToFile() ";
        QTest::newRow("read-only disk") << "read-only" << 10 << "Couldn't open";
    }

    void saveThatDoesNotFitKeepsTheOldFile()
    {
        QFETCH(QString, disk);
        QFETCH(int, nameLength);
        TSmallMount mount(128 * 1024);
        if (!mount.IsMounted())
            QSKIP(qPrintable(mount.WhyNot()));
        const QString path = mount.FilePath("r.json");
        TSampleRecord record;
        record.Name = "old";
        QVERIFY(record.SaveToFile(path));
        const QByteArray old = ReadAll(path);
        // Guards the comparisons below, which would also hold if both reads came back empty.
        QVERIFY(old.contains("\"old\""));
        if (disk == "full")
            QVERIFY(mount.Fill());
        else if (disk == "read-only")
            QVERIFY(mount.MakeReadOnly());

        QFETCH(QString, logged);
        // Created after the first, successful save, so the two lines expected below come from the
        // two failing saves, one each.
        TLogLines log;
        record.Name = QString(nameLength, QLatin1Char('n'));
        QVERIFY(!record.SaveToFile(path));
        QCOMPARE(ReadAll(path), old);
        QVERIFY(!SafeSaveFile(path, QByteArray(nameLength, 'x')));
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(log.Lines.size(), 2);
        for (const QString& line : log.Lines)
            QVERIFY2(line.startsWith(logged) && line.contains(path), qPrintable(line));
        // No half-written temporary file is left behind.
        QCOMPARE(QDir(mount.Path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"r.json"});
    }

    void damagedFileIsReported()
    {
        TTempDir dir;
        TSampleRecord record;
        QVERIFY(record.LoadFromFile(dir.Write("bad.json", "{ not json")));
        // LoadFromFile returns true for damaged content too, so only this flag tells the cases
        // apart; it speaks of the latest load.
        QVERIFY(record.LoadedDamagedFile());
        QVERIFY(record.LoadFromFile(dir.Write("good.json", "{}")));
        QVERIFY(!record.LoadedDamagedFile());
    }

    void writeDoubleArrayReplaces()
    {
        QJsonObject o{{"A", 5}};
        const double values[3] = {1.5, -2, 0};
        WriteJsonDoubleArray(o, "A", values, 3);
        QCOMPARE(o.value("A").toArray(), (QJsonArray{1.5, -2.0, 0.0}));
    }
};

QTEST_GUILESS_MAIN(TestSavedJson)
#include "tst_savedjson.moc"
