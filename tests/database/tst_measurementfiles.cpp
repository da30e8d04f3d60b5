#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "dbtestkit.h"
#include "deviceseams.h"
#include "fakewaveform.h"
#include "measurementcaption.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "plantlevel.h"
#include "seamscope.h"
#include "smallmount.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "vibrationpointlist.h"
#include "windowsservices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QTableWidget>
#include <QtTest>

#include <cstdio>

namespace {
// Display paths handed to FindByDisplayPath begin with this separator and repeat it between
// levels, as in Sep + ProductName + Sep + "P".
const QString Sep = QStringLiteral(" \u00BB ");

// The strings used here carry no offset, so Qt reads them as local time. Text that does not parse
// gives an invalid QDateTime instead of an error, so a typing slip in a test date shows up only in
// later comparisons.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The seam gets the address of this object in init(), so it has to outlive the tests; static
// storage ensures that.
TFakeWaveformStore WaveformStore;

// The cast is unchecked. It holds as long as the waveform came from Waveform() below or from the
// fake store in the seam, so it must not be used on a waveform of another class.
TFakeWaveform* Fake(TWaveform* waveform)
{
    return static_cast<TFakeWaveform*>(waveform);
}

// Builds a waveform for a step's GraphFile, as a raw pointer that the tests assign straight to the
// step.
TFakeWaveform* Waveform(const QByteArray& bytes)
{
    auto file = new TFakeWaveform(bytes);
    // Null and empty differ here: QByteArray() is null and gives a waveform object without a
    // buffer, whereas an empty but non-null array would count as having one.
    file->HasBuffer = !bytes.isNull();
    return file;
}

// A program whose entries from index 3 are measured steps with the given averages.
void FillProgram(TTestsScheduler& program, const QList<int>& averages, int testMode = 1)
{
    // Clearing leaves three entries in the program, which is why the first step added lands at
    // index 3 and the tests count 3 + n steps.
    program.ClearSteps();
    for (int i = 0; i < averages.size(); ++i) {
        TTestStep* step = program.AddStep(TTestStep::StepKind_Measured);
        step->Settings().TestMode = testMode;
        // An average of 0 stands for a step that was not measured; the multi-result writer leaves
        // such a step out.
        step->Results().Averages = averages.at(i);
        step->Results().METHODID = testMode;
        // The number in the title is the position in the averages list, not the number of the
        // result in the file. The two drift apart once an unmeasured step is skipped, which
        // multiResultForm relies on.
        step->Title = QStringLiteral("Step %1").arg(i + 1);
        // Comes out in the file as "Group", where multiResultForm looks for 1000.
        step->StepNumber = 1000;
    }
}

// Collects the keys of the numbered results and leaves out the count, which shares their prefix.
QStringList ResultKeys(const QJsonObject& json)
{
    QStringList keys;
    // QJsonObject returns its keys sorted as text, so up to nine results come in numeric order.
    // With ten, RESULTS_10 would come before RESULTS_2 and a comparison with a list in numeric
    // order would fail.
    for (const QString& key : json.keys()) {
        if (key.startsWith(QLatin1String("RESULTS_")) && key != QLatin1String("RESULTS_COUNT"))
            keys.append(key);
    }
    return keys;
}

// Stand-ins of the save dialogs, which hand back a comment and a load.
struct TEditAnswers {
    QString Comment;
    int LoadPercent = 0;
    // Returned by GetSteps alone; the vibration page confirms whatever this holds.
    bool Accept = true;
    // Runs the other way from the fields above: the page fills it in and the test reads it, to see
    // whose norms the dialog was given.
    TNormsStruct* NormsSource = nullptr;
};
// Global because the pages are created inside the code under test, where a test has no pointer to
// them. It has to be set before the call that opens the dialog.
TEditAnswers EditAnswers;

// Stand-in save dialogs and result window: they confirm with the answers the test set.
class TStandInPage : public QWidget, public TSaveMeasurementPage, public TSaveVibrationPage, public TResultWindow
{
public:
    explicit TStandInPage(QWidget* parent)
        : QWidget(parent)
    {
        // Connects OK and Cancel for this page, so that a test can close the window by clicking
        // toolButton_Ok or toolButton_Cancel.
        TTemplateWin::ConnectOkCancel(this);
    }
    QWidget* PageWidget() override { return this; }

    void SetSteps(TTestsScheduler*, const QString&, TMeasurementSettingsStruct*, TNormsStruct* normsSource) override
    {
        // Keeps the bare pointer for a comparison of identity; nothing is read through it.
        EditAnswers.NormsSource = normsSource;
    }
    bool GetSteps(TTestsScheduler*, QString* comment, TMeasurementSettingsStruct*) override
    {
        *comment = EditAnswers.Comment;
        // The comment has been handed over by now even when the answer is a refusal.
        return EditAnswers.Accept;
    }
    void SetVibrationParams(TVibrationPointList*, const QString&) override { }
    bool GetVibrationParams(TVibrationPointList* points, QString* comment) override
    {
        // Writes the load into the caller's own list, the way an operator's entry would reach it,
        // and leaves the points themselves untouched.
        points->LoadPercent = EditAnswers.LoadPercent;
        *comment = EditAnswers.Comment;
        return true;
    }
    void SetTest(TTestLevel*) override { }
    // Defined further down, because its body needs ViewLog, which is declared after this class.
    void LoadMeasurement(TMeasurementLevelBase*, TVibrationPointList* points) override;
};

// Record of what the result windows were asked to show: the kinds in order of creation and the
// size of the last vibration list.
struct TViewLog {
    QList<TResultWinKind> Kinds;
    // -1 means that no vibration list arrived, either because no window was loaded or because the
    // measurement is of another type. An empty list would give 0.
    int Points = -1;
};
TViewLog ViewLog;

void TStandInPage::LoadMeasurement(TMeasurementLevelBase*, TVibrationPointList* points)
{
    ViewLog.Points = points ? points->Count() : -1;
}

class TStandInDialogs : public TSaveDialogFactory, public TResultWinFactory
{
public:
    // The host becomes the Qt parent of the page, so the page is deleted together with it and
    // nobody here has to free it.
    TSaveMeasurementPage* CreateSaveMeasurementParamsWin(QWidget* host) override { return new TStandInPage(host); }
    TSaveVibrationPage* CreateSaveVibrationParamsWin(QWidget* host) override { return new TStandInPage(host); }
    TResultWindow* CreateResultWin(TResultWinKind kind, QWidget* host) override
    {
        // Logged on creation, before anything is loaded, so an empty list proves that no result
        // window was even built.
        ViewLog.Kinds.append(kind);
        return new TStandInPage(host);
    }
};
TStandInDialogs StandInDialogs;
} // namespace

// QtTest calls the private slots by name: init() and cleanup() surround each test run, once per
// data row, and a slot ending in _data supplies the rows for the slot of the same name.
class TestMeasurementFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSeamScope> Seams;
private slots:
    void init()
    {
        // A new scope for each run, so a seam filled by one test does not depend on what the test
        // before it put there.
        Seams = std::make_unique<TSeamScope>();
        // Tests that load or save waveforms need this store. waveformEdgeCases replaces it with
        // null halfway through, and the next init() puts it back.
        Seams->Fill<TWaveformStore>(TDeviceSeams::Waveforms, &WaveformStore);
    }

    void cleanup()
    {
        // The seams go first, then the globals return to their defaults, so that a comment, load
        // or window kind left by one test cannot satisfy the next.
        Seams.reset();
        EditAnswers = TEditAnswers();
        ViewLog = TViewLog();
    }

    // Type 0 marks a name that must be refused; its date column is then not looked at.
    void fileNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("date");
        const QDateTime date = At("2024-01-31T23:59:59");
        QTest::newRow("drm") << "measurement_20240131_235959_drm.json" << 8 << date;
        QTest::newRow("every word") << "measurement_20240131_235959_shortcircuitvoltagehighscc.json" << 12 << date;
        QTest::newRow("user") << "measurement_20240131_235959_user.json" << 21 << date;
        // The parts are counted from the end. Split at the underscores, this name has five parts
        // and the fourth from the end is "measurement", so the leading "x" does no harm. In the
        // "extra part" row the fourth from the end is "extra", and the name is refused.
        QTest::newRow("fourth part from the end") << "x_measurement_20240131_235959_drm.json" << 8 << date;
        QTest::newRow("every .json removed") << "measurement_20240131_235959_drm.json.json" << 8 << date;
        // This word does occur in names the program makes: fileNames gets it for type 6. Such a
        // name is still not recognised when it is parsed.
        QTest::newRow("unknown") << "measurement_20240131_235959_unknown.json" << 0 << QDateTime();
        QTest::newRow("month 13") << "measurement_20241331_000000_drm.json" << 0 << QDateTime();
        QTest::newRow("30 February") << "measurement_20240230_000000_drm.json" << 0 << QDateTime();
        // ISO 8601 has known 24:00:00 as the end of a day, but in a file name it has to be
        // refused.
        QTest::newRow("hour 24") << "measurement_20240131_240000_drm.json" << 0 << QDateTime();
        QTest::newRow("short time") << "measurement_20240131_2359_drm.json" << 0 << QDateTime();
        QTest::newRow("letter in date") << "measurement_2024013a_235959_drm.json" << 0 << QDateTime();
        QTest::newRow("capital M") << "Measurement_20240131_235959_drm.json" << 0 << QDateTime();
        QTest::newRow("capital word") << "measurement_20240131_235959_DRM.json" << 0 << QDateTime();
        QTest::newRow("extra part") << "measurement_extra_20240131_235959_user.json" << 0 << QDateTime();
        QTest::newRow("three parts") << "measurement_20240131_drm.json" << 0 << QDateTime();
    }
    void fileNameRule()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QDateTime, date);
        int parsedType = -1;
        QDateTime parsedDate;
        // For a refused name the test looks at the return value alone and makes no demand on what
        // the output variables then hold.
        QCOMPARE(ParseMeasurementFileName(name, &parsedType, &parsedDate), type != 0);
        if (type) {
            QCOMPARE(parsedType, type);
            QCOMPARE(parsedDate, date);
        }
    }

    // The way from type to name loses information: 258 gives the word "user", which fileNameRule
    // parses as 21. The number of a user-defined type therefore cannot be recovered from the name
    // of its file.
    void fileNames()
    {
        const QDateTime date = At("2024-01-31T23:59:59");
        QCOMPARE(MakeMeasurementFileName(date, 8), QStringLiteral("measurement_20240131_235959_drm.json"));
        QCOMPARE(MakeMeasurementFileName(date, 258), QStringLiteral("measurement_20240131_235959_user.json"));
        QCOMPARE(MakeMeasurementFileName(date, 6), QStringLiteral("measurement_20240131_235959_unknown.json"));
        QCOMPARE(TestTypeOfFileWord("complex"), 20);
        QCOMPARE(TestTypeOfFileWord("unknown"), 0);
    }

    // A file name resolves to one second, so two saves within a second would collide.
    // FreeMeasurementFilePath moves the date it is given to the next free second, and the caller
    // must go on with that changed date.
    void twoSavesInOneSecondGetTwoFiles()
    {
        TDbFixture db;
        const QString dir = db.WritePlant("T/Test");
        const QDateTime now = At("2024-06-01T12:00:00");
        QDateTime first = now;
        // The path is free until something is written to it. The file has to be saved before the
        // next path is asked for, or both calls would give the same one.
        const QString firstPath = FreeMeasurementFilePath(dir, 1, &first);
        QCOMPARE(first, now);
        QVERIFY(SaveMeasurementFile(firstPath, nullptr, nullptr, nullptr, "first"));
        QDateTime second = now;
        const QString secondPath = FreeMeasurementFilePath(dir, 1, &second);
        QCOMPARE(second, now.addSecs(1));
        QVERIFY(secondPath != firstPath);
        QVERIFY(SaveMeasurementFile(secondPath, nullptr, nullptr, nullptr, "second"));
        // The second save must not have touched the first file.
        QCOMPARE(db.ReadJson("T/Test/" + QFileInfo(firstPath).fileName()).value("Comment").toString(), "first");
        // A waveform or a measurement of another type already at a second also takes it.
        db.WriteGraphFile("T/Test", now.addSecs(2), 1, "x");
        db.WriteMeasurement("T/Test", now.addSecs(3), "drm", QJsonObject());
        QDateTime third = now;
        FreeMeasurementFilePath(dir, 1, &third);
        // 12:00:00 and 12:00:01 hold the two saves, 12:00:02 a waveform and 12:00:03 a DRM
        // measurement, so 12:00:04 is the first free second.
        QCOMPARE(third, now.addSecs(4));
    }

    // The single-result form keeps SETTINGS, RESULTS and the rest at the top level, stamps the
    // current time itself and carries "DeviceVersion", which the multi-result and vibration forms
    // leave out.
    void singleResultForm()
    {
        TDbFixture db;
        const QString path = db.Path("m.json");
        TMeasurementSettingsStruct settings;
        settings.TestMode = 21;
        TMeasurementResultsStruct results;
        results.METHODID = 21;
        results.Averages = 3;
        TMeasurementResultsAddStruct added;
        added.Add_TempAir = 12.5;
        // One second of slack, because the stored text has no milliseconds. A save at 12:00:00.900
        // reads back as 12:00:00, which would otherwise seem to lie before the start of the test.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(SaveMeasurementFile(path, &settings, &results, &added, "note"));
        QJsonObject json = db.ReadJson("m.json");
        for (const char* key : {"DeviceVersion", "SETTINGS", "NORMS", "RESULTS", "STATUS", "MEASDATA", "RESULTSADD",
                 "SaveDateTime", "Comment"})
            QVERIFY2(json.contains(key), key);
        QCOMPARE(json.value("DeviceVersion").toInt(), 100);
        const QDateTime saved = QDateTime::fromString(json.value("SaveDateTime").toString(), Qt::ISODate);
        QVERIFY(saved >= before);
        // The time is written without a UTC offset and is therefore read back as local time.
        QVERIFY(!json.value("SaveDateTime").toString().contains('+'));

        // Saves over the file written above. The keys of null arguments must vanish, so the file
        // is built anew and not merged with its old content.
        QVERIFY(SaveMeasurementFile(path, &settings, nullptr, nullptr, QString()));
        json = db.ReadJson("m.json");
        QVERIFY(!json.contains("RESULTS"));
        QVERIFY(!json.contains("RESULTSADD"));
        QVERIFY(!json.contains("Comment"));

        // Read back as a program: a single-result file is one result.
        QVERIFY(SaveMeasurementFile(path, &settings, &results, &added, "note"));
        TTestsScheduler program(nullptr, nullptr, 0);
        TMeasurementSettingsStruct read;
        QString comment;
        QDateTime date;
        QVERIFY(LoadMeasurementFile(path, &read, &program, &comment, &date));
        // Three entries that the program has anyway, plus the one result.
        QCOMPARE(program.GetStepCount(), 4);
        QCOMPARE(program.GetStep(3)->Kind, int(TTestStep::StepKind_Measured));
        QCOMPARE(program.GetStep(3)->Results().Averages, 3);
        // Written through the separate RESULTSADD structure and read back as a member of the step
        // itself.
        QCOMPARE(program.GetStep(3)->Add_TempAir, 12.5);
        QCOMPARE(read.TestMode, 21);
        QCOMPARE(comment, QStringLiteral("note"));
        QVERIFY(date.isValid());
    }

    // A failed write returns false and also tells the operator which path it was.
    void failedWriteIsShown()
    {
        QStringList messages;
        // Has to come before the save: the message box blocks inside SaveMeasurementFile, and
        // there would be no one left to answer it.
        RunModalSteps({AnswerMessage(&messages)});
        const QString path = QStringLiteral("/nonexistent-dir/measurement.json");
        QVERIFY(!SaveMeasurementFile(path, nullptr, nullptr, nullptr, QString()));
        QCOMPARE(messages, QStringList{"Ошибка при записи файла замера:\n" + path});
    }

    // Measured steps are packed into consecutive result numbers, whatever gaps the program has,
    // and the date is the one passed in instead of the current time.
    void multiResultForm()
    {
        TDbFixture db;
        const QString path = db.Path("multi.json");
        TTestsScheduler program(nullptr, nullptr, 0);
        // The second step has no averages and is skipped, so steps 1, 3 and 4 become RESULTS_1,
        // RESULTS_2 and RESULTS_3.
        FillProgram(program, {1, 0, 2, 3});
        // A step of another kind is not stored, although its averages are above 0; the count below
        // stays at 3.
        program.AddStep(TTestStep::StepKind_Measurement)->Results().Averages = 5;
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        const QDateTime date = At("2024-02-02T02:02:02");
        QVERIFY(SaveMultiResultMeasurementFile(path, &settings, &program, "c", date));
        QJsonObject json = db.ReadJson("multi.json");
        QCOMPARE(json.value("RESULTS_COUNT").toInt(), 3);
        QCOMPARE(ResultKeys(json), (QStringList{"RESULTS_1", "RESULTS_2", "RESULTS_3"}));
        QVERIFY(!json.contains("DeviceVersion"));
        QCOMPARE(json.value("SaveDateTime").toString(), QStringLiteral("2024-02-02T02:02:02"));
        const QJsonObject second = json.value("RESULTS_2").toObject();
        // Shows the packing: the second result is the program's third step.
        QCOMPARE(second.value("Title").toString(), QStringLiteral("Step 3"));
        QCOMPARE(second.value("Group").toInt(), 1000);
        for (const char* key : {"SETTINGS", "NORMS", "RESULTS", "STATUS", "MEASDATA", "RESULTSADD"})
            QVERIFY2(second.contains(key), key);

        TTestsScheduler reread(nullptr, nullptr, 0);
        QDateTime saved;
        QVERIFY(LoadMeasurementFile(path, nullptr, &reread, nullptr, &saved));
        // 3 + 3. On reading, the skipped step does not come back, so index 4 holds "Step 3" and
        // index 5 the step with 3 averages.
        QCOMPARE(reread.GetStepCount(), 6);
        QCOMPARE(reread.GetStep(4)->Title, QStringLiteral("Step 3"));
        QCOMPARE(reread.GetStep(5)->Results().Averages, 3);
        QCOMPARE(saved, date);

        // Nothing measured: no result keys at all.
        FillProgram(program, {0, 0});
        // FillProgram has cleared the program, including the extra step added above. The save
        // still succeeds and writes a count of 0.
        QVERIFY(SaveMultiResultMeasurementFile(path, &settings, &program, QString(), date));
        json = db.ReadJson("multi.json");
        QCOMPARE(json.value("RESULTS_COUNT").toInt(), 0);
        QVERIFY(ResultKeys(json).isEmpty());
        QVERIFY(!json.contains("Comment"));
    }

    // The count in the file is a hint at most: the rows give none, 0, one too high and one far too
    // high, and the results really present decide.
    void readerToleratesMissingResults_data()
    {
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<int>("results");
        QJsonObject r = TDbFixture::ResultJson(1, 1, 1.0);
        QJsonObject onlyFirst;
        onlyFirst.insert("RESULTS_1", r);
        QTest::newRow("no count, RESULTS_1") << onlyFirst << 1;
        QJsonObject zeroCount = onlyFirst;
        zeroCount.insert("RESULTS_COUNT", 0);
        QTest::newRow("count 0, RESULTS_1") << zeroCount << 1;
        // With no numbered key at all, the whole object is taken as one result, which is how
        // single-result files are read.
        QTest::newRow("whole file as one result") << r << 1;
        QJsonObject gap = onlyFirst;
        gap.insert("RESULTS_COUNT", 3);
        gap.insert("RESULTS_3", r);
        // Reading ends at the first gap, so RESULTS_3 is not reached although the count of 3
        // covers it.
        QTest::newRow("second missing") << gap << 1;
        QJsonObject huge = onlyFirst;
        huge.insert("RESULTS_COUNT", 2000000000);
        huge.insert("RESULTS_2", r);
        // Reading has to end at the missing RESULTS_3 and must not reserve room for two billion
        // steps beforehand.
        QTest::newRow("count far too large") << huge << 2;
    }
    void readerToleratesMissingResults()
    {
        QFETCH(QJsonObject, file);
        QFETCH(int, results);
        TDbFixture db;
        const QString path = db.WriteJson("m.json", file);
        TTestsScheduler program(nullptr, nullptr, 0);
        QVERIFY(LoadMeasurementFile(path, nullptr, &program, nullptr, nullptr));
        // Three fixed entries come before the results that were read.
        QCOMPARE(program.GetStepCount(), 3 + results);
        QCOMPARE(program.GetStep(3)->Results().Averages, 1);
    }

    // A failed load must leave the outputs alone, so the loader may not clear the program or the
    // settings before it has the file's content.
    void readerOfAMissingFileChangesNothing()
    {
        TTestsScheduler program(nullptr, nullptr, 0);
        FillProgram(program, {1});
        TMeasurementSettingsStruct settings;
        settings.TestMode = 5;
        QString comment = QStringLiteral("kept");
        QVERIFY(!LoadMeasurementFile("/nonexistent/m.json", &settings, &program, &comment, nullptr));
        // Three fixed entries and the step from FillProgram, all still there.
        QCOMPARE(program.GetStepCount(), 4);
        QCOMPARE(settings.TestMode, 5);
        QCOMPARE(comment, QStringLiteral("kept"));
        TVibrationPointList points;
        QVERIFY(!LoadVibrationMeasurementFile("/nonexistent/m.json", &settings, &points, nullptr, nullptr));
    }

    // The number in a waveform's name is the number of its result, so the pair can be matched by
    // eye and by the node that deletes them.
    void drmWaveformsFollowTheResultNumbers()
    {
        TDbFixture db;
        const QString path = db.Path("T/measurement_20240131_235959_drm.json");
        QDir().mkpath(db.Path("T"));
        const QDateTime date = At("2024-01-31T23:59:59");
        TTestsScheduler program(nullptr, nullptr, 0);
        FillProgram(program, {1, 1, 1}, 8);
        program.GetStep(3)->GraphFile = Waveform(TDbFixture::WaveformBytes(3, 16, 1));
        // A waveform object without a buffer: its result is stored, but no file is written and no
        // name given.
        program.GetStep(4)->GraphFile = Waveform(QByteArray());
        program.GetStep(5)->GraphFile = Waveform(TDbFixture::WaveformBytes(2, 16, 3));
        TMeasurementSettingsStruct settings;
        settings.TestMode = 8;
        QVERIFY(SaveMultiResultMeasurementFile(path, &settings, &program, QString(), date));
        const QJsonObject json = db.ReadJson("T/measurement_20240131_235959_drm.json");
        // A missing key anywhere on the way down gives an empty object or string, so a result
        // without a waveform name yields an empty string here.
        const auto graphName = [&json](int n) {
            return json.value(QStringLiteral("RESULTS_%1").arg(n))
                .toObject()
                .value("RESULTS")
                .toObject()
                .value("GraphFileName")
                .toString();
        };
        QCOMPARE(graphName(1), QStringLiteral("graph_20240131_235959_1.bin"));
        QCOMPARE(graphName(2), QString());
        // Number 2 is left free and not handed on; the third result still gets _3.
        QCOMPARE(graphName(3), QStringLiteral("graph_20240131_235959_3.bin"));
        QCOMPARE(db.ReadFile("T/graph_20240131_235959_1.bin"), TDbFixture::WaveformBytes(3, 16, 1));
        QCOMPARE(db.ReadFile("T/graph_20240131_235959_3.bin"), TDbFixture::WaveformBytes(2, 16, 3));
        QVERIFY(!QFileInfo::exists(db.Path("T/graph_20240131_235959_2.bin")));

        // A step that has a name keeps it; saving again rewrites the same file.
        Fake(program.GetStep(3)->GraphFile)->Bytes = "new";
        // The date is five seconds later, but the step already has its name, so the bytes go to
        // graph_20240131_235959_1.bin and not to a name with 000004.
        QVERIFY(SaveMultiResultMeasurementFile(path, &settings, &program, QString(), date.addSecs(5)));
        QCOMPARE(db.ReadFile("T/graph_20240131_235959_1.bin"), QByteArray("new"));

        // Reading back: the waveform comes into the step's own object.
        TTestsScheduler reread(nullptr, nullptr, 0);
        QVERIFY(LoadMeasurementFile(path, nullptr, &reread, nullptr, nullptr));
        TTestStep* first = reread.GetStep(3);
        // The second argument is the measurement's path; the waveform is looked for in that file's
        // directory.
        QVERIFY(LoadStepGraphFile(first, path));
        QVERIFY(first->GraphFile);
        QCOMPARE(Fake(first->GraphFile)->Bytes, QByteArray("new"));
        QVERIFY(Fake(first->GraphFile)->Parsed);
        TTestStep* second = reread.GetStep(4);
        // The second result has no waveform name. Loading reports false, yet the step gets a
        // waveform object, one without data.
        QVERIFY(!LoadStepGraphFile(second, path));
        QVERIFY(second->GraphFile);
        QVERIFY(!Fake(second->GraphFile)->HasBuffer);
    }

    // A waveform that could not be written leaves its step without a name, so that the stored
    // measurement never names a file that is not there; a name the step had before goes too,
    // unless its file from an earlier save is still there.
    void waveformThatCannotBeWrittenLosesItsName_data()
    {
        // The same name that saving would form from the date and number used below, so the
        // obstacle is hit whether the step brings a name or not.
        const QString earlierName = QStringLiteral("graph_20240131_235959_1.bin");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("directory in the way, new name") << "directory" << QString() << false;
        QTest::newRow("directory in the way, old name") << "directory" << earlierName << false;
        QTest::newRow("full medium") << "full" << QString() << false;
        QTest::newRow("read-only medium") << "read-only" << earlierName << false;
        // The one row where the name may stay, since the file from the earlier save can still be
        // read.
        QTest::newRow("read-only medium, saved before") << "read-only" << earlierName << true;
    }

    void waveformThatCannotBeWrittenLosesItsName()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, name);
        QFETCH(bool, earlierFile);
        TDbFixture db;
        TSmallMount medium;
        QString dir = db.Path("T");
        if (obstacle == "directory") {
            // A directory that carries the file's name keeps a file from being opened there for
            // writing.
            QVERIFY(QDir().mkpath(dir + "/graph_20240131_235959_1.bin"));
        } else {
            // The full and read-only cases need a small file system of their own, which cannot be
            // mounted on every machine; they are then skipped, not failed.
            if (!medium.IsMounted())
                QSKIP(qPrintable(medium.WhyNot()));
            dir = medium.Path();
            if (earlierFile) {
                // Written before the medium is made read-only. The QFile closes at the end of this
                // block, so the bytes are out before the next step.
                QFile file(medium.FilePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(TDbFixture::WaveformBytes(3, 16, 1));
            }
            QVERIFY(obstacle == "full" ? medium.Fill() : medium.MakeReadOnly());
        }
        TTestStep step(TTestStep::StepKind_Measured);
        step.GraphFileName = name;
        step.GraphFile = Waveform(TDbFixture::WaveformBytes(3, 16, 1));
        QVERIFY(!SaveStepGraphFile(&step, dir + "/m.json", At("2024-01-31T23:59:59"), 1));
        // The name survives only with the earlier file behind it; the other rows end with an empty
        // one.
        QCOMPARE(step.GraphFileName, earlierFile ? name : QString());
    }

    // The measurement written after such a waveform names none for that result.
    void measurementNamesNoWaveformThatWasNotWritten()
    {
        // The waveforms are written before the JSON is complete, so a failed one can still be left
        // out of it.
        TDbFixture db;
        QVERIFY(QDir().mkpath(db.Path("T/graph_20240131_235959_1.bin")));
        TTestsScheduler program(nullptr, nullptr, 0);
        FillProgram(program, {1, 1}, 8);
        program.GetStep(3)->GraphFile = Waveform(TDbFixture::WaveformBytes(3, 16, 1));
        program.GetStep(4)->GraphFile = Waveform(TDbFixture::WaveformBytes(2, 16, 3));
        TMeasurementSettingsStruct settings;
        settings.TestMode = 8;
        const QString path = db.Path("T/measurement_20240131_235959_drm.json");
        // The measurement counts as saved although one waveform was lost: the readings are kept in
        // any case.
        QVERIFY(SaveMultiResultMeasurementFile(path, &settings, &program, QString(), At("2024-01-31T23:59:59")));
        const QJsonObject json = db.ReadJson("T/measurement_20240131_235959_drm.json");
        const auto results = [&json](int n) {
            return json.value(QStringLiteral("RESULTS_%1").arg(n)).toObject().value("RESULTS").toObject();
        };
        QVERIFY(!results(1).contains("GraphFileName"));
        // The failure of the first waveform does not shift the number of the second.
        QCOMPARE(results(2).value("GraphFileName").toString(), QStringLiteral("graph_20240131_235959_2.bin"));
    }

    // A directory written by another system may carry a name that is not valid UTF-8. The shown
    // path of such a measurement, with its replacement characters, reaches no file: its file and
    // waveforms are read through the path it was listed with.
    void filesBelowANameThatIsNotUtf8AreReadThroughTheNode()
    {
        // Builds the tree under a plain name first and then renames the plant directory at the
        // level of raw bytes, because no QString could produce such a name.
        TDatabaseEnv env;
        const QDateTime date = At("2024-01-31T23:59:59");
        const QString graph = TDbFixture::GraphFileName(date, 1);
        const QByteArray waveform = TDbFixture::WaveformBytes(2, 16, 7);
        env.WriteObject("P/T", "T");
        env.WriteTest("P/T/DRM", "DRM", 8);
        env.WriteMeasurement("P/T/DRM", date, "drm", TDbFixture::MultiResultFile(8, {5.0}, date, "odd", {graph}));
        env.WriteGraphFile("P/T/DRM", date, 1, waveform);
        env.WriteTest("P/T/Vibro", "Vibro", 7);
        env.WriteMeasurement("P/T/Vibro", date, "vibration", TDbFixture::VibrationFile(3, 40, date));
        const QByteArray base = QFile::encodeName(env.Base());
        // The byte 0xFF never occurs in valid UTF-8, so decoding has to replace it and the
        // original cannot be recovered from the text.
        const QByteArray rawPlant("P\xff");
        // Calls the C function with bytes, as Qt's own rename would take a QString and encode it.
        // It must run before env.Open(), which lists the directories as they are then.
        QCOMPARE(::rename((base + "/P").constData(), (base + '/' + rawPlant).constData()), 0);
        QVERIFY(env.Open());
        // The node is found by its shown name, so the raw bytes are decoded the same way to get
        // the text to search for.
        TDBLevel* transformer = DatabaseRoot->Child(0)->FindChildByName(QFile::decodeName(rawPlant))->Child(0);
        auto drm = dynamic_cast<TMeasurementLevel*>(transformer->FindChildByName("DRM")->Child(0));
        QVERIFY(drm);
        QCOMPARE(drm->Comment, QStringLiteral("odd"));

        TTestsScheduler program(nullptr, nullptr, 0);
        // The same file fails by its text path and succeeds through the node in the next line;
        // this contrast is the point of the test.
        QVERIFY(!LoadMeasurementFile(drm->Path, nullptr, &program, nullptr, nullptr));
        QVERIFY(LoadMeasurementFile(drm, nullptr, &program, nullptr, nullptr));
        TTestStep* step = program.GetStep(3);
        QVERIFY(step);
        QCOMPARE(step->GraphFileName, graph);
        QVERIFY(!LoadStepGraphFile(step, drm->Path));
        // The failed load above has emptied the name, so it must be set again before the attempt
        // through the node.
        step->GraphFileName = graph;
        QVERIFY(LoadStepGraphFile(step, drm));
        QCOMPARE(Fake(step->GraphFile)->Bytes, waveform);
        QVERIFY(drm->LoadRecord());

        TDBLevel* vibration = transformer->FindChildByName("Vibro")->Child(0);
        TMeasurementSettingsStruct settings;
        TVibrationPointList points;
        QVERIFY(LoadVibrationMeasurementFile(vibration, &settings, &points, nullptr, nullptr));
        QCOMPARE(points.Count(), 3);
        QCOMPARE(points.LoadPercent, 40);
    }

    // A waveform name comes out of a JSON file, so it could point anywhere. Only a bare graph name
    // in the measurement's own directory may be followed.
    void waveformNamesMustBeBareGraphNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent directory") << "../graph_x_1.bin";
        QTest::newRow("absolute") << "/etc/graph_x_1.bin";
        QTest::newRow("subdirectory") << "sub/graph_x_1.bin";
        QTest::newRow("another file") << "settings.json";
        // The name itself is proper here; loading fails just because no such file exists. That is
        // why saving later keeps it.
        QTest::newRow("missing file") << "graph_20000101_000000_1.bin";
    }
    void waveformNamesMustBeBareGraphNames()
    {
        QFETCH(QString, name);
        TDbFixture db;
        // Real files wait where three of the bad names lead: "../graph_x_1.bin" seen from T is
        // this one. A refusal is then due to the name and not to an absent file.
        db.WriteFile("graph_x_1.bin", "outside");
        db.WriteFile("T/sub/graph_x_1.bin", "inside a subdirectory");
        db.WriteFile("T/settings.json", "{}");
        TTestStep step(TTestStep::StepKind_Measured);
        step.GraphFileName = name;
        // A refused load empties the name and leaves a waveform object without data, which the
        // lines below fill for the save.
        QVERIFY(!LoadStepGraphFile(&step, db.Path("T/m.json")));
        QVERIFY(step.GraphFileName.isEmpty());
        QVERIFY(!Fake(step.GraphFile)->HasBuffer);

        // Saving never writes under such a name either.
        step.GraphFileName = name;
        Fake(step.GraphFile)->Bytes = "data";
        Fake(step.GraphFile)->HasBuffer = true;
        // The replacement is formed from this date and number, giving graph_20240101_000000_2.bin.
        QVERIFY(SaveStepGraphFile(&step, db.Path("T/m.json"), At("2024-01-01T00:00:00"), 2));
        // A proper name that only lacked its file is kept; any other is replaced.
        QCOMPARE(
            step.GraphFileName, name.startsWith("graph_2000") ? name : QStringLiteral("graph_20240101_000000_2.bin"));
        QVERIFY(QFileInfo::exists(db.Path("T/" + step.GraphFileName)));
        // Had the save followed "../graph_x_1.bin", this file would now hold "data".
        QCOMPARE(db.ReadFile("graph_x_1.bin"), QByteArray("outside"));
    }

    // Null steps, a step without a waveform, a step without a name and an absent store: each must
    // end in false and not in a crash.
    void waveformEdgeCases()
    {
        // The null step is tested before anything else is needed, so even an invalid date does no
        // harm.
        QVERIFY(!SaveStepGraphFile(nullptr, "m.json", QDateTime(), 1));
        QVERIFY(!LoadStepGraphFile(nullptr, "m.json"));
        TTestStep step(TTestStep::StepKind_Measured);
        step.GraphFileName = QStringLiteral("graph_20240101_000000_1.bin");
        // No waveform: nothing changes.
        QVERIFY(!SaveStepGraphFile(&step, "/tmp/m.json", QDateTime(), 1));
        QCOMPARE(step.GraphFileName, QStringLiteral("graph_20240101_000000_1.bin"));
        // No name: false, the name stays empty and the step still gets its waveform object.
        step.GraphFileName.clear();
        QVERIFY(!LoadStepGraphFile(&step, "/tmp/m.json"));
        QVERIFY(step.GraphFile);
        // Without the waveform store nothing can be loaded.
        Seams->Fill<TWaveformStore>(TDeviceSeams::Waveforms, nullptr);
        // A fresh step is needed, since the first one already has its waveform object and would
        // hide that none can be made without a store.
        TTestStep other(TTestStep::StepKind_Measured);
        other.GraphFileName = QStringLiteral("graph_20240101_000000_1.bin");
        QVERIFY(!LoadStepGraphFile(&other, "/tmp/m.json"));
        QVERIFY(!other.GraphFile);
    }

    // The vibration form has one numbered block per point and the load in percent. Both settings
    // and points are required: a null for either is refused.
    void vibrationForm()
    {
        TDbFixture db;
        const QString path = db.Path("v.json");
        QVERIFY(!SaveVibrationMeasurementFile(path, nullptr, nullptr, QString(), QDateTime()));
        TMeasurementSettingsStruct settings;
        settings.TestMode = 7;
        settings.Vibration_Points = 4;
        TVibrationPointList points;
        QVERIFY(!SaveVibrationMeasurementFile(path, &settings, nullptr, QString(), QDateTime()));
        points.Resize(4);
        // One point is marked as read, yet blocks 01 to 04 are expected below, so points without a
        // reading are stored as well.
        points.Point(0)->Readed = true;
        points.Point(0)->RMS = 0.5;
        points.LoadPercent = 70;
        const QDateTime date = At("2024-03-01T10:00:00");
        QVERIFY(SaveVibrationMeasurementFile(path, &settings, &points, "vib", date));
        const QJsonObject json = db.ReadJson("v.json");
        QVERIFY(json.contains("VIBRATION_RESULTS_01"));
        // The suffix has two digits here, unlike RESULTS_1 in the multi-result form.
        QVERIFY(json.contains("VIBRATION_RESULTS_04"));
        QVERIFY(!json.contains("VIBRATION_RESULTS_05"));
        QCOMPARE(json.value("LoadPercent").toInt(), 70);
        QVERIFY(!json.contains("DeviceVersion"));
        QCOMPARE(json.value("Comment").toString(), QStringLiteral("vib"));

        TMeasurementSettingsStruct readSettings;
        TVibrationPointList readPoints;
        QString comment;
        QDateTime saved;
        QVERIFY(LoadVibrationMeasurementFile(path, &readSettings, &readPoints, &comment, &saved));
        QCOMPARE(readPoints.Count(), 4);
        QCOMPARE(readPoints.Point(0)->RMS, 0.5);
        QCOMPARE(readPoints.LoadPercent, 70);
        QCOMPARE(comment, QStringLiteral("vib"));
        QCOMPARE(saved, date);

        // A damaged point count does not size the list beyond reason.
        QJsonObject damaged = TDbFixture::VibrationFile(2, 10, date);
        QJsonObject settingsObject = damaged.value("SETTINGS").toObject();
        QJsonObject meas = settingsObject.value("MEAS").toObject();
        meas.insert("Vibration_Points", 1000000000);
        settingsObject.insert("MEAS", meas);
        damaged.insert("SETTINGS", settingsObject);
        QVERIFY(LoadVibrationMeasurementFile(
            db.WriteJson("d.json", damaged), &readSettings, &readPoints, nullptr, nullptr));
        // A count of 1000000000 is cut to the limit. The list follows the stored count up to that
        // limit, not the two points the file was made with.
        QCOMPARE(readPoints.Count(), MaxVibrationPoints);
    }

    // The listing reads the caption of every measurement file in one pass over its text, without
    // building its JSON. Where the file is valid JSON the caption must be what the parsed file
    // says; a body that would not parse still gives what precedes its break.
    void captionOfAMeasurementFile_data()
    {
        // The valid column says whether Qt can parse the content as an object. For valid rows the
        // other columns are checked twice, against the table and against Qt's parser.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("hasResults");
        QTest::addColumn<int>("methodId");
        // Only top-level keys count. The nested "Comment" and METHODID must be passed over, and so
        // must the brackets and the escaped quote inside a string, which would upset a reader that
        // merely counts brackets.
        QTest::newRow("comment after the body, nested keys ignored")
            << QByteArray(R"({"RESULTS_1": {"Comment": "inner", "RESULTS": {"METHODID": 8},
                 "x": [1, {"y": )"
                          "\"}]\\\"{[\""
                          R"(}, -2.5e3, null]}, "RESULTS_COUNT": 1, "Comment": "outer"})")
            << true << "outer" << false << 0;
        // METHODID 1 sits one level too deep, in HVCH; the 21 directly under RESULTS is the one
        // wanted.
        QTest::newRow("single result, escapes")
            << QByteArray("{\"Comment\":\"a\\u00e9\\n\\\"q\\\"\\\\\","
                          "\"RESULTS\":{\"HVCH\":{\"METHODID\":1},\"METHODID\":21}}")
            << true << "a\u00e9\n\"q\"\\" << true << 21;
        QTest::newRow("escaped key") << QByteArray(R"({"Comm\u0065nt": "escaped key"})") << true << "escaped key"
                                     << false << 0;
        // Values of the wrong type fall back to empty and 0 without making the file invalid, and
        // RESULTS still counts as present because it is an object.
        QTest::newRow("mistyped values") << QByteArray(R"({"Comment": 5, "RESULTS": {"METHODID": "8"}})") << true << ""
                                         << true << 0;
        QTest::newRow("results not an object")
            << QByteArray(R"({"RESULTS": [{"METHODID": 8}], "Comment": "c"})") << true << "c" << false << 0;
        QTest::newRow("empty object") << QByteArray("  {\n}\n") << true << "" << false << 0;
        // Each ten letters become nine bytes of escapes and brackets, 180000 bytes in all. Nine
        // shares no factor with a power of two, so the edges of a buffer of such a size fall at
        // shifting places in the pattern, within an escape pair too.
        const QByteArray longText = QByteArray(200000, 'a').replace(QByteArray(10, 'a'), QByteArray("\\\"{[\\\\}]a"));
        QTest::newRow("body across many chunks")
            << (R"({"RESULTS_1": {"Title": ")" + longText + R"("}, "Comment": "after it"})") << true << "after it"
            << false << 0;
        // The expected comment comes from Qt's parser, fed the same text as an array element, so
        // the unescaping need not be spelled out here.
        QTest::newRow("comment across many chunks")
            << (R"({"Comment": ")" + longText + R"("})") << true
            << QJsonDocument::fromJson("[\"" + longText + "\"]").array().at(0).toString() << false << 0;
        // 1.2.3 and tru are not valid JSON, but the brackets around them match, so the reader can
        // walk past. RESULTS_1 is not RESULTS, hence no results and method 0.
        QTest::newRow("damaged body") << QByteArray(
            R"({"Comment": "kept", "RESULTS_1": {"RESULTS": {"METHODID": 3, "HVVALUES": 1.2.3}, "x": tru}})")
                                      << false << "kept" << false << 0;
        QTest::newRow("damaged body before the comment")
            << QByteArray(R"({"RESULTS_1": {"Averages": 01x, "y": [,]}, "Comment": "kept"})") << false << "kept"
            << false << 0;
        // RESULTS was closed before the break, so its method 21 counts.
        QTest::newRow("cut off in the body")
            << QByteArray(R"({"Comment": "kept", "RESULTS": {"METHODID": 21}, "RESULTS_1": {"Averages": 1)") << false
            << "kept" << true << 21;
        // Here the break lies inside RESULTS. The 21 has already gone by, but an object that never
        // closes is not reported.
        QTest::newRow("cut off inside the results")
            << QByteArray(R"({"Comment": "kept", "RESULTS": {"METHODID": 21, "HVCH": )") << false << "kept" << false
            << 0;
        // The missing colon is at the top level itself, so the reader has lost its place and does
        // not look for the comment behind it.
        QTest::newRow("structure broken before the comment")
            << QByteArray(R"({"RESULTS_1" 5, "Comment": "lost"})") << false << "" << false << 0;
        QTest::newRow("not an object") << QByteArray(R"([{"Comment": "no"}])") << false << "" << false << 0;
        // The length is given because the content starts with a zero byte, at which a plain
        // literal would end: 2 bytes and the 17 of the object make 19.
        QTest::newRow("binary") << QByteArray("\x00\xff{\"Comment\": \"no\"}", 19) << false << "" << false << 0;
    }
    void captionOfAMeasurementFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QString, comment);
        QFETCH(bool, hasResults);
        QFETCH(int, methodId);
        QBuffer file(&content);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const TMeasurementCaption caption = ReadMeasurementCaption(&file);
        QCOMPARE(caption.Comment, comment);
        QCOMPARE(caption.HasResults, hasResults);
        QCOMPARE(caption.MethodId, methodId);

        const QJsonDocument parsed = QJsonDocument::fromJson(content);
        // Checks the table itself: a row wrongly marked invalid would skip the comparison with the
        // parser below.
        QCOMPARE(parsed.isObject(), valid);
        if (valid) {
            const QJsonObject json = parsed.object();
            // Uses the helpers ReadJsonString and ReadJsonInt, so the caption must agree with them
            // on values of the wrong type too.
            QCOMPARE(caption.Comment, ReadJsonString(json, "Comment"));
            QCOMPARE(caption.HasResults, json.value("RESULTS").isObject());
            QCOMPARE(caption.MethodId, ReadJsonInt(json.value("RESULTS").toObject(), "METHODID"));
        }
    }

    // Covers what a node knows after listing, what it gains from LoadRecord(), and how a node
    // built directly from a file name gets its date.
    void measurementNodes()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* t1 = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1");
        TDBLevel* ratio = t1->FindChildByName("Ratio");
        auto multi = dynamic_cast<TMeasurementLevel*>(ratio->Child(0));
        QVERIFY(multi);
        QCOMPARE(multi->LevelName, QString());
        // The two kinds of node differ in their names: this one has an empty LevelName, while the
        // user-defined one below carries the caption of its type.
        QCOMPARE(multi->DateTime, At("2024-01-09T08:00:00"));
        QCOMPARE(multi->Actions, 3192u);
        QCOMPARE(multi->TDBLevel::IconName, QStringLiteral("tree_meas"));
        TDBLevel* user = t1->FindChildByName("User");
        auto single = dynamic_cast<TMeasurementLevel*>(user->Child(0));
        QCOMPARE(single->LevelName, TestTypeCaption(21));
        QCOMPARE(single->Comment, QStringLiteral("single"));
        // Listing read the caption alone; the records follow on first use and leave it as it is.
        QVERIFY(!single->RecordLoaded());
        // Still the default, since the listing has not read any results; after LoadRecord() it is
        // 1.
        QCOMPARE(single->Results.Averages, 0);
        QVERIFY(single->LoadRecord());
        QCOMPARE(single->Results.Averages, 1);

        // Read on its own, a node takes "SaveDateTime" and the temperatures last entered.
        LastTempAir = 31.0;
        TMeasurementLevel alone(user, QFileInfo(single->Path).fileName());
        QCOMPARE(alone.DateTime, At("2024-02-01T12:00:00"));
        // With an empty file name there is nothing to read: path and date stay empty, and the air
        // temperature comes from the global set above.
        TMeasurementLevel empty(user, QString());
        QCOMPARE(empty.ResultsAdd.Add_TempAir, 31.0);
        QVERIFY(!empty.DateTime.isValid());
        // Shared by the whole program, so it goes back before later tests build nodes that would
        // pick it up.
        LastTempAir = 20.0;
        QCOMPARE(empty.Path, QString());
    }

    void measurementKeepsItsFileWhenAnAncestorIsRenamed()
    {
        TDatabaseEnv env;
        // Three dates are in play: 10:00:00 in the name, three days later inside the file, and 77
        // seconds later set on the node. The path must follow the first.
        const QDateTime fileDate = At("2024-01-10T10:00:00");
        env.WriteObject("P/T", "T");
        env.WriteTest("P/T/Test", "Test", 1);
        // "SaveDateTime" inside differs from the date of the name.
        env.WriteMeasurement(
            "P/T/Test", fileDate, "turnsratio", TDbFixture::MultiResultFile(1, {1.0}, fileDate.addDays(3)));
        QVERIFY(env.Open());
        TDBLevel* plant = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "P");
        TDBLevel* measurement
            = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "P" + Sep + "T" + Sep + "Test")->Child(0);
        measurement->DateTime = fileDate.addSecs(77);
        plant->SetName("Q");
        // A path rebuilt from the node's date would end in 100117. The expected one keeps 100000
        // and differs only in the plant, now Q.
        QCOMPARE(measurement->Path, env.Path("Q/T/Test/measurement_20240110_100000_turnsratio.json"));
        QVERIFY(QFileInfo(measurement->Path).isFile());
    }

    void deletingDrmMeasurementRemovesItsWaveforms()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        // Number 9 with the time stamp of the DRM measurement: it has to go as well, so deletion
        // goes by the stamp in the name.
        env.WriteFile("Plant A/T1/DRM/graph_20240131_235959_9.bin", "x");
        QVERIFY(env.Open());
        TDBLevel* drm = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1" + Sep + "DRM");
        QVERIFY(drm->RemoveChild(drm->Child(0)));
        // The waveform of another date stays; its stamp belongs to no measurement that was
        // deleted.
        QCOMPARE(QDir(drm->Path).entryList(QDir::Files), (QStringList{"graph_20240101_000000_1.bin", "settings.json"}));

        // Another type removes its file alone.
        TDBLevel* ratio = drm->ParentLevel->FindChildByName("Ratio");
        // A waveform with exactly the stamp of the turns-ratio measurement, so that its survival
        // shows the type of the measurement decides.
        env.WriteGraphFile("Plant A/T1/Ratio", At("2024-01-09T08:00:00"), 1, "keep");
        QVERIFY(ratio->RemoveChild(ratio->Child(0)));
        QVERIFY(QFileInfo::exists(env.Path("Plant A/T1/Ratio/graph_20240109_080000_1.bin")));
        QVERIFY(!QFileInfo::exists(env.Path("Plant A/T1/Ratio/measurement_20240109_080000_turnsratio.json")));
    }

    // Opens one measurement of each kind from the sample tree and reads from ViewLog which window
    // was asked for and what it was given.
    void viewOpensTheWindowOfTheType()
    {
        Seams->Fill<TResultWinFactory>(TDatabaseSeams::ResultWins, &StandInDialogs);
        TDatabaseEnv env;
        env.WriteSampleTree();
        env.WriteTest("Plant A/T1/U260", "U260", 260);
        env.WriteMeasurement("Plant A/T1/U260", At("2024-05-05T05:05:05"), "user",
            TDbFixture::SingleResultFile(260, 1.0, At("2024-05-05T05:05:05")));
        QVERIFY(env.Open());
        TDBLevel* t1 = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1");
        const QList<QPair<QString, TResultWinKind>> cases
            = {{"DRM", TResultWinKind::DRM}, {"Ratio", TResultWinKind::Measurement}, {"User", TResultWinKind::User},
                {"Vibro", TResultWinKind::Vibration}};
        for (const auto& c : cases) {
            // Emptied for each case, because the kinds are appended and the comparison expects a
            // single one.
            ViewLog = TViewLog();
            RunModalSteps({ClickButton("toolButton_Cancel")});
            QVERIFY(!t1->FindChildByName(c.first)->Child(0)->View());
            QCOMPARE(ViewLog.Kinds, QList<TResultWinKind>{c.second});
            // Only the vibration window is handed a list of points, with the 12 of the sample
            // file; the others get null, logged as -1.
            QCOMPARE(ViewLog.Points, c.second == TResultWinKind::Vibration ? 12 : -1);
        }
        // A user-defined measurement of type 260 as read from its own file is still a user one.
        auto measurement = dynamic_cast<TMeasurementLevel*>(t1->FindChildByName("User")->Child(0));
        // Sets the type on the node directly, so the choice of window is tested with 260 without a
        // further file.
        measurement->TestMode = 260;
        ViewLog = TViewLog();
        RunModalSteps({ClickButton("toolButton_Cancel")});
        QVERIFY(!measurement->View());
        QCOMPARE(ViewLog.Kinds, QList<TResultWinKind>{TResultWinKind::User});

        // A vibration file that is gone shows no window, only that it could not be read.
        TDBLevel* vibration = t1->FindChildByName("Vibro")->Child(0);
        // Removed after listing, so the node still exists while its file does not.
        QFile::remove(vibration->Path);
        ViewLog = TViewLog();
        QString told;
        // The box has to be accepted here, or View() would wait for an operator forever. The text
        // is copied first, while the box is open.
        WhenModalOf<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        QVERIFY(!vibration->View());
        QVERIFY(ViewLog.Kinds.isEmpty());
        QCOMPARE(told, QStringLiteral("Не могу прочитать файл ") + vibration->Path);
    }

    // Whatever form a file had, an edit writes it in the multi-result form under the same name and
    // with the node's date, so the measurement keeps its place in the tree.
    void editRewritesInTheMultiResultForm()
    {
        Seams->Fill<TSaveDialogFactory>(TDatabaseSeams::SaveDialogs, &StandInDialogs);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* t1 = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1");
        TDBLevel* user = t1->FindChildByName("User");
        auto measurement = dynamic_cast<TMeasurementLevel*>(user->Child(0));
        const QString fileName = QFileInfo(measurement->Path).fileName();

        // Cancelled: nothing written.
        const QByteArray before = env.ReadFile("Plant A/T1/User/" + fileName);
        // The bytes are compared, not the parsed content, so even a rewrite with equal values
        // would be noticed.
        RunModalSteps({ClickButton("toolButton_Cancel")});
        QVERIFY(!measurement->Edit());
        QCOMPARE(env.ReadFile("Plant A/T1/User/" + fileName), before);

        EditAnswers.Comment = QStringLiteral("edited");
        RunModalSteps({ClickButton("toolButton_Ok")});
        QVERIFY(measurement->Edit());
        // The dialog must get the norms of the very test node. TTestLevel converts to
        // TNormsStruct, and the cast yields the address of that part for a comparison of pointers.
        QCOMPARE(EditAnswers.NormsSource, static_cast<TNormsStruct*>(dynamic_cast<TTestLevel*>(user)));
        QJsonObject json = env.ReadJson("Plant A/T1/User/" + fileName);
        QVERIFY(!json.contains("DeviceVersion"));
        QCOMPARE(json.value("RESULTS_COUNT").toInt(), 1);
        QCOMPARE(json.value("Comment").toString(), QStringLiteral("edited"));
        QCOMPARE(json.value("SaveDateTime").toString(), measurement->DateTime.toString(Qt::ISODate));
        QCOMPARE(measurement->Comment, QStringLiteral("edited"));

        // A comment cleared in the window removes the key.
        EditAnswers.Comment.clear();
        // The modal step is used up by one window, so each edit needs its own.
        RunModalSteps({ClickButton("toolButton_Ok")});
        QVERIFY(measurement->Edit());
        QVERIFY(!env.ReadJson("Plant A/T1/User/" + fileName).contains("Comment"));
    }

    // The browser's Edit of a stepped winding-resistance measurement through the program's own
    // dialog: new temperatures bring the stored corrected resistances to the reference
    // temperature again, R(ref) = R(measured) * (T0 + t(ref)) / (T0 + t(object)).
    void editedTemperaturesCorrectTheStoredResistances()
    {
        InstallWindowsServices();
        const QDateTime date = At("2024-04-01T10:00:00");
        const QList<double> measured{0.5, 0.8};
        QJsonObject file = TDbFixture::MultiResultFile(3, measured, date);
        // Takes the object by value and returns the changed copy. T0 is needed both in each result
        // and at the top level of the file, so the helper is applied to both.
        const auto withT0 = [](QJsonObject json) {
            QJsonObject settings = json.value("SETTINGS").toObject();
            QJsonObject meas = settings.value("MEAS").toObject();
            meas.insert("T0", 235);
            settings.insert("MEAS", meas);
            json.insert("SETTINGS", settings);
            return json;
        };
        for (int i = 0; i < measured.size(); ++i) {
            const QString key = QStringLiteral("RESULTS_%1").arg(i + 1);
            QJsonObject step = withT0(file.value(key).toObject());
            QJsonObject results = step.value("RESULTS").toObject();
            // Channel A of HV: the measured resistance (type 6) and its corrected value (type 7),
            // which at 20 degrees for both temperatures equals it.
            results.insert("HVVALUES", 2);
            // Two values under CH1, matching the HVVALUES of 2: "0" is the measured one and "1"
            // the corrected one.
            results.insert("SIDEHV",
                QJsonObject{{"CH1",
                    QJsonObject{{"0", QJsonObject{{"TYPE", 6}, {"UNITS", 0}, {"VALUE", measured[i]}}},
                        {"1", QJsonObject{{"TYPE", 7}, {"UNITS", 0}, {"VALUE", measured[i]}}}}}});
            step.insert("RESULTS", results);
            QJsonObject added = step.value("RESULTSADD").toObject();
            // With both temperatures at 20 the factor is 255 / 255 = 1, so any change of the
            // corrected value must come from the edit.
            added.insert("Add_TempObj", 20.0);
            added.insert("Add_TempRef", 20.0);
            step.insert("RESULTSADD", added);
            file.insert(key, step);
        }
        file = withT0(file);
        TDatabaseEnv env;
        env.WriteObject("P/T", "T");
        env.WriteTest("P/T/R", "R", 3);
        const QString path = env.WriteMeasurement("P/T/R", date, "windingresistance", file);
        QVERIFY(env.Open());
        TDBLevel* test = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "P" + Sep + "T" + Sep + "R");
        QVERIFY(test);
        auto* measurement = dynamic_cast<TMeasurementLevel*>(test->Child(0));
        QVERIFY(measurement);

        // The two steps get different object temperatures, so that a correction using one step's
        // temperature for both would be caught.
        const QList<double> objectTemps{40.0, 30.0};
        const double reference = 75.0;
        int rows = 0;
        // Runs while the dialog is open inside Edit(). The checks on its result come afterwards,
        // by way of the captured row count.
        RunModalSteps({[&](QWidget* frame) {
            auto* table = frame->findChild<QTableWidget*>("tableWidgetAdd");
            rows = table->rowCount();
            for (int row = 0; row < rows && row < objectTemps.size(); ++row) {
                // Column 2 takes the object's temperature and column 3 the reference. The text is
                // made with AppLocale so that its decimal sign is the one the program uses.
                table->item(row, 2)->setText(AppLocale.toString(objectTemps[row], 'f', 1));
                table->item(row, 3)->setText(AppLocale.toString(reference, 'f', 1));
            }
            // ClickButton returns a step to run on a window, so it is called here on this frame
            // after the cells are filled; OK any earlier would save the old values.
            ClickButton("toolButton_Ok")(frame);
        }});
        QVERIFY(measurement->Edit());
        QCOMPARE(rows, 2);
        // ReadJson takes a path below the base directory, while WriteMeasurement returned a full
        // one.
        const QJsonObject saved = env.ReadJson(QDir(env.Base()).relativeFilePath(path));
        for (int i = 0; i < measured.size(); ++i) {
            const QJsonObject step = saved.value(QStringLiteral("RESULTS_%1").arg(i + 1)).toObject();
            const QJsonObject channel
                = step.value("RESULTS").toObject().value("SIDEHV").toObject().value("CH1").toObject();
            // The measured resistance must stay as it was; only the value derived from it may
            // change.
            QCOMPARE(channel.value("0").toObject().value("VALUE").toDouble(), measured[i]);
            // The first step gives 0.5 * 310 / 275, about 0.5636, and the second 0.8 * 310 / 265,
            // about 0.9358.
            const double corrected = measured[i] * (235 + reference) / (235 + objectTemps[i]);
            QVERIFY2(qAbs(channel.value("1").toObject().value("VALUE").toDouble() - corrected) < 1e-9,
                qPrintable(QString::number(channel.value("1").toObject().value("VALUE").toDouble())));
            const QJsonObject added = step.value("RESULTSADD").toObject();
            QCOMPARE(added.value("Add_TempObj").toDouble(), objectTemps[i]);
            QCOMPARE(added.value("Add_TempRef").toDouble(), reference);
        }
    }

    // A file that does not parse or is too large to read is refused, and an edit writes nothing
    // over it (before, it loaded as an empty program and was replaced by an empty measurement).
    // A file that does not parse or is too large to read is refused when it is opened, and
    // nothing writes over it (before, it loaded as an empty program and was replaced by an empty
    // measurement). Listing does not parse it: a damaged body still shows the comment.
    void unreadableFileIsNeitherLoadedNorOverwritten_data()
    {
        // The listed comment differs between the rows because listing reads a caption without
        // parsing: a damaged body still yields its comment, a file above the size limit yields
        // none.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("listedComment");
        QTest::newRow("damaged") << QByteArray("{\"RESULTS_COUNT\": 1, \"RESULTS_1\": {") << "";
        QTest::newRow("damaged body") << QByteArray(R"({"Comment": "kept", "RESULTS_COUNT": 1,
                 "RESULTS_1": {"RESULTS": {"METHODID": 21, "HVVALUES": 1.2.3}}})")
                                      << "kept";
        // Valid JSON, but 15 bytes longer than MaxMeasurementFileSize, so the refusal here is for
        // its size and nothing else.
        QTest::newRow("too large") << QByteArray("{\"Comment\": \"") + QByteArray(MaxMeasurementFileSize, 'x')
                + QByteArray("\"}") << "";
    }

    void unreadableFileIsNeitherLoadedNorOverwritten()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, listedComment);
        // Both window factories are in place, so Edit() and View() cannot fail merely for want of
        // a window.
        Seams->Fill<TSaveDialogFactory>(TDatabaseSeams::SaveDialogs, &StandInDialogs);
        Seams->Fill<TResultWinFactory>(TDatabaseSeams::ResultWins, &StandInDialogs);
        TDatabaseEnv env;
        env.WriteSampleTree();
        env.WriteTest("Plant A/T1/U1", "U1", 21);
        const QString name = TDbFixture::MeasurementFileName(At("2024-05-05T05:05:05"), "user");
        env.WriteFile("Plant A/T1/U1/" + name, content);
        QVERIFY(env.Open());
        TDBLevel* test = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1" + Sep + "U1");
        QVERIFY(test);
        auto measurement = dynamic_cast<TMeasurementLevel*>(test->Child(0));
        QVERIFY(measurement);
        QCOMPARE(measurement->Comment, listedComment);
        TMeasurementSettingsStruct settings;
        // Only the settings are asked for, and the file is still refused as a whole.
        QVERIFY(!LoadMeasurementFile(measurement->Path, &settings, nullptr, nullptr, nullptr));
        const QString unreadable = "Не могу прочитать файл " + measurement->Path;
        QStringList told;
        // Both answers go into the same list, so the comparison below also proves that each call
        // showed exactly one message.
        RunModalSteps({AnswerMessage(&told)});
        QVERIFY(!measurement->Edit());
        RunModalSteps({AnswerMessage(&told)});
        QVERIFY(!measurement->View());
        QCOMPARE(told, (QStringList{unreadable, unreadable}));
        QVERIFY(ViewLog.Kinds.isEmpty());
        QVERIFY(!measurement->RecordLoaded());
        // The record was never loaded, so saving would write an empty measurement over the file;
        // it has to be refused.
        QVERIFY(!measurement->Save());
        QCOMPARE(measurement->Comment, listedComment);
        QCOMPARE(env.ReadFile("Plant A/T1/U1/" + name), content);
        // Nor may the file be set aside under another name: it stays as it is, where it is.
        QVERIFY(!QFileInfo::exists(env.Path("Plant A/T1/U1/" + name + ".bad")));
    }

    // The vibration node has its own Edit path: the load and comment from the page are stored, and
    // the file does not turn into the multi-result form.
    void editOfVibrationKeepsItsForm()
    {
        Seams->Fill<TSaveDialogFactory>(TDatabaseSeams::SaveDialogs, &StandInDialogs);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* vibro
            = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1" + Sep + "Vibro");
        TDBLevel* measurement = vibro->Child(0);
        EditAnswers.Comment = QStringLiteral("load changed");
        EditAnswers.LoadPercent = 55;
        RunModalSteps({ClickButton("toolButton_Ok")});
        QVERIFY(measurement->Edit());
        const QJsonObject json = env.ReadJson("Plant A/T1/Vibro/" + QFileInfo(measurement->Path).fileName());
        QCOMPARE(json.value("LoadPercent").toInt(), 55);
        QCOMPARE(json.value("Comment").toString(), QStringLiteral("load changed"));
        // All 12 points of the sample must be written again, since the edit replaces the whole
        // file.
        QVERIFY(json.contains("VIBRATION_RESULTS_12"));
        QVERIFY(!json.contains("RESULTS_COUNT"));
    }

    // No factory is put into the seams here, so the nodes find no window. They must say so and
    // return false instead of using a null pointer.
    void editWithoutItsWindowTellsTheOperator()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* ratio
            = DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + "Plant A" + Sep + "T1" + Sep + "Ratio");
        // Starts as true so that the false checked below must have come from the call. Edit()
        // leaves it false, and that is what View() starts from.
        bool done = true;
        QVERIFY(TellsNotAvailable<bool>([&] { return ratio->Child(0)->Edit(); }, &done));
        QVERIFY(!done);
        QVERIFY(TellsNotAvailable<bool>([&] { return ratio->Child(0)->View(); }, &done));
        QVERIFY(!done);
    }
};

// The tests open real windows, so they need the application object that this macro creates. The
// moc file is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestMeasurementFiles)
#include "tst_measurementfiles.moc"
