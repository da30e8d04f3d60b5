// The demonstration transformer in a database: written as the program writes its tests, and
// mended where an earlier version wrote it otherwise.
#include "reportdemo.h"

#include "constants.h"
#include "dblevel.h"
#include "measurementfiles.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "recordhelpers.h"
#include "savedjsonparameters.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"
#include "usersettingsstruct.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
struct TDemoTest {
    int TestMode;
    int Positions;
    bool Frsl;
};
// The demonstration's tests, in the order they are measured.
const TDemoTest DemoTests[]
    = {{1, 9, false}, {2, 1, false}, {3, 9, false}, {10, 1, false}, {5, 1, false}, {4, 4, true}, {8, 16, false}};

const QDateTime DemoStart(QDate(2026, 3, 5), QTime(9, 0));

// The time of the last measured entry.
QDateTime LastMeasuredTime(const TTestsScheduler& program)
{
    QDateTime last;
    for (int i = 0; i < program.GetStepCount(); ++i) {
        const TTestStep* step = program.GetStep(i);
        if (step && step->Kind == TTestStep::StepKind_Measured && (!last.isValid() || step->Add_DateTime > last))
            last = step->Add_DateTime;
    }
    return last;
}

// Settings of the demonstration's tests as the program writes them: a new test's defaults on the
// transformer, and what its set-up page stores when OK is pressed on them.
class TDemoSetup
{
public:
    explicit TDemoSetup(const TObjectParams& object)
        : Node(nullptr, QString(), QString())
    {
        static_cast<TObjectParams&>(Node) = object;
    }

    void Start(int testMode, TMeasurementSettingsStruct* settings)
    {
        TTestLevel test(&Node, QString(), QString());
        test.TestMode = testMode;
        test.ApplyTypeDefaults(testMode);
        static_cast<const TMeasurementSettingsStruct&>(test).CopyTo(settings);
    }

    void Accept(TMeasurementSettingsStruct* settings, const QString& name)
    {
        TTestLevel test(&Node, QString(), QString());
        settings->CopyTo(&test);
        TTemplateWin frame;
        TSetupMeasurementWinTemplate* page = CreateSetupPage(settings->TestMode, frame.ui.widgetBase);
        if (!page)
            return;
        frame.SetContent(page);
        page->InitSetupWin(&Node, &test, name, QString());
        TMeasurementSettingsStruct accepted;
        if (!page->FormToSettings(&accepted, nullptr, nullptr))
            return;
        accepted.FitToObject(&Node);
        accepted.CopyTo(settings);
    }

private:
    TObjectLevel Node;
};

// Writes the demonstration's tests into the transformer's directory, measured one after the other
// from first on; false when something could not be written.
bool WriteDemoTests(const QString& objectDir, TObjectParams object, const QDateTime& first)
{
    TTestsScheduler program(nullptr, &object, 0);
    TDemoSetup setup(object);
    // Each test is set up, measured and saved half a minute after its last step; the next one is
    // set up a minute later.
    QDateTime date = first;
    for (const TDemoTest& test : DemoTests) {
        const QString testName = ReportDemoTestName(test.TestMode);
        TMeasurementSettingsStruct settings;
        setup.Start(test.TestMode, &settings);
        FillReportDemoProgram(test.TestMode, &program, &settings, &object, test.Positions, test.Frsl, date,
            [&setup, &testName](TMeasurementSettingsStruct* chosen) { setup.Accept(chosen, testName); });
        const QString testDir = QDir(objectDir).filePath(SanitizeName(testName));
        if (!QDir().mkpath(testDir))
            return false;
        QJsonObject testJson;
        testJson.insert(QStringLiteral("DeviceVersion"), 100);
        settings.SaveToJSON(testJson);
        testJson.insert(QStringLiteral("TestName"), testName);
        testJson.insert(QStringLiteral("SaveDateTime"), date.toString(Qt::ISODate));
        if (!SaveJsonToFile(QDir(testDir).filePath(SettingsFileName), testJson))
            return false;
        QDateTime saved = LastMeasuredTime(program).addSecs(30);
        const QString measurement = FreeMeasurementFilePath(testDir, test.TestMode, &saved);
        if (test.TestMode == TDevice::Test_DRM && !WriteReportDemoWaveforms(&program, testDir, saved))
            return false;
        if (!SaveMultiResultMeasurementFile(measurement, &settings, &program, QString(), saved))
            return false;
        date = saved.addSecs(60);
    }
    return true;
}

QJsonObject ReadJsonFile(const QString& path, bool* ok)
{
    QFile file(path);
    QJsonParseError error{};
    const QJsonObject json
        = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error).object() : QJsonObject();
    *ok = file.isOpen() && error.error == QJsonParseError::NoError;
    return json;
}

// The directory an earlier version gave the demonstration's test of a type (named by the type)
// when it still holds only what that version wrote: the test, its one measurement and, of a DRM
// test, the switchings' waveforms.
bool IsEarlierDemoTest(const QDir& objectDir, int testMode)
{
    const QDir dir(objectDir.filePath(TestModeFileWord(testMode)));
    bool ok = false;
    const QJsonObject test = ReadJsonFile(dir.filePath(SettingsFileName), &ok);
    if (!ok || test.value(QStringLiteral("TestName")).toString() != ReportDemoTestName(testMode))
        return false;
    int measurements = 0;
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry == SettingsFileName)
            continue;
        if (entry.startsWith(QLatin1String("measurement_")) && entry.endsWith(QLatin1String(".json")))
            ++measurements;
        else if (testMode != TDevice::Test_DRM || !entry.startsWith(QLatin1String("graph_")))
            return false;
    }
    return measurements == 1;
}

// Writes the earlier version's tests of the transformer anew, when all of them are still as it
// wrote them; the factory's no-load losses go with the no-load test. Kept when there is nothing
// to do.
TReportDemoState RewriteEarlierDemoTests(const QString& objectDir, QJsonObject* objectJson)
{
    const QDir dir(objectDir);
    for (const TDemoTest& test : DemoTests) {
        if (!IsEarlierDemoTest(dir, test.TestMode))
            return TReportDemoState::Kept;
    }
    TObjectParams object;
    object.LoadFromJSON(*objectJson);
    TObjectParams demonstration;
    FillReportDemoObject(&demonstration);
    object.NoLoadParams = demonstration.NoLoadParams;
    object.SaveToJSON(*objectJson);
    if (!SaveJsonToFile(dir.filePath(ObjectFileName), *objectJson))
        return TReportDemoState::Failed;
    for (const TDemoTest& test : DemoTests) {
        if (!QDir(dir.filePath(TestModeFileWord(test.TestMode))).removeRecursively())
            return TReportDemoState::Failed;
    }
    return WriteDemoTests(objectDir, object, DemoStart) ? TReportDemoState::Repaired : TReportDemoState::Failed;
}
} // namespace

QString WriteReportDemoObject(const QString& plantDir, const QString& name, const QDateTime& first)
{
    const QDir plant(plantDir);
    const QString objectDir = plant.filePath(name);
    if (QFileInfo::exists(objectDir) || !QDir().mkpath(objectDir))
        return QString();
    TObjectParams object;
    FillReportDemoObject(&object);
    QJsonObject objectJson;
    objectJson.insert(QStringLiteral("DeviceVersion"), 100);
    object.SaveToJSON(objectJson);
    objectJson.insert(QStringLiteral("TechnologyIndex"), name);
    if (!SaveJsonToFile(QDir(objectDir).filePath(ObjectFileName), objectJson))
        return QString();
    return WriteDemoTests(objectDir, object, first) ? objectDir : QString();
}

namespace {
// The nameplate an earlier writer of the demonstration transformer left: a phase count that is
// neither three-phase (0) nor single-phase (1), or no winding material.
bool IsBrokenDemoNameplate(const QJsonObject& json)
{
    const QJsonObject nameplate = json.value(QStringLiteral("OBJECT")).toObject();
    const int phases = ReadJsonInt(nameplate, QStringLiteral("Phases"));
    return (phases != 0 && phases != 1) || ReadJsonInt(nameplate, QStringLiteral("WindingMaterial")) == 0;
}
} // namespace

TReportDemoState RepairReportDemoObject(const QString& objectDir)
{
    const QString path = QDir(objectDir).filePath(ObjectFileName);
    bool ok = false;
    QJsonObject json = ReadJsonFile(path, &ok);
    if (!ok)
        return TReportDemoState::Failed;
    TReportDemoState state = TReportDemoState::Kept;
    if (IsBrokenDemoNameplate(json)) {
        // The nameplate's own keys are written anew; the tests and measurements stay as they are.
        TObjectParams object;
        FillReportDemoObject(&object);
        object.SaveToJSON(json);
        if (!SaveJsonToFile(path, json))
            return TReportDemoState::Failed;
        state = TReportDemoState::Repaired;
    }
    const TReportDemoState tests = RewriteEarlierDemoTests(objectDir, &json);
    return tests == TReportDemoState::Kept ? state : tests;
}

TReportDemoState AddReportDemoDatabase(const QString& databaseDir)
{
    const QDir database(databaseDir);
    const QString plant = database.filePath(QStringLiteral("base/Демонстрация"));
    const QString objectDir = QDir(plant).filePath(ReportDemoObjectName);
    // The mark travels with the database in a file the program keeps there, so that a
    // demonstration the operator renamed, moved or deleted is not written again beside it.
    const QString settingsPath = database.filePath(UserSettingsFileName);
    TUserSettingsStruct settings;
    if (QFileInfo::exists(settingsPath))
        settings.TSavedJSONParameters::LoadFromFile(settingsPath);
    TReportDemoState state = TReportDemoState::Written;
    if (QFileInfo::exists(objectDir)) {
        state = RepairReportDemoObject(objectDir);
        if (state == TReportDemoState::Failed)
            return state;
    } else if (settings.ReportDemoWritten) {
        return TReportDemoState::Kept;
    } else if (!QDir().mkpath(plant) || WriteReportDemoObject(plant, ReportDemoObjectName, DemoStart).isEmpty()) {
        return TReportDemoState::Failed;
    }
    if (!settings.ReportDemoWritten) {
        settings.ReportDemoWritten = true;
        if (!settings.TSavedJSONParameters::SaveToFile(settingsPath))
            return TReportDemoState::Failed;
    }
    return state;
}
