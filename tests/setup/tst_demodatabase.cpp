// The demonstration transformer that the program's run command puts into its database: a valid
// three-phase copper transformer, as the nameplate window and the set-up pages see it, written
// into a database once; one an earlier version wrote wrongly is written anew once; each of its
// tests reads as one real test (the settings its page shows are those its measurement ran
// with); and an operator who adds a new test of any type to it keeps the name the set-up page
// proposes.
#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaseseams.h"
#include "dblevel.h"
#include "drmanalysis.h"
#include "graphfile.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "objectparamwin.h"
#include "pagetestkit.h"
#include "reportdemo.h"
#include "resultparams.h"
#include "resultstable.h"
#include "setuphelpers.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
const QString PlantName = QStringLiteral("Демонстрация");
const QString ObjectName = QStringLiteral("Т-1 отчёты");
const QString ObjectFile = QStringLiteral("Демонстрация/Т-1 отчёты/object.json");

QJsonObject Nameplate(const TDatabaseEnv& db)
{
    return db.ReadJson(ObjectFile).value(QStringLiteral("OBJECT")).toObject();
}

// A demonstration test of one type in an opened demonstration database, with its measurement
// read back as the result window reads it.
struct TDemoTest {
    TDatabaseEnv Db;
    TObjectLevel* Object = nullptr;
    TTestLevel* Test = nullptr;
    TMeasurementLevel* Measurement = nullptr;
    TMeasurementSettingsStruct Ran;
    std::unique_ptr<TTestsScheduler> Program;
    QDateTime Saved;

    // False when any of it cannot be found or read.
    bool Open(int type)
    {
        if (AddReportDemoDatabase(Db.DatabaseDir()) != TReportDemoState::Written || !Db.Open())
            return false;
        Object = dynamic_cast<TObjectLevel*>(DbNode({PlantName, ObjectName}));
        Test = dynamic_cast<TTestLevel*>(DbNode({PlantName, ObjectName, ReportDemoTestName(type)}));
        if (!Object || !Test)
            return false;
        Test->EnsureLoaded();
        Measurement = Test->ChildCount() == 1 ? dynamic_cast<TMeasurementLevel*>(Test->Child(0)) : nullptr;
        Program = std::make_unique<TTestsScheduler>(nullptr, Object, 0);
        return Measurement && LoadMeasurementFile(Measurement, &Ran, Program.get(), nullptr, &Saved);
    }
    // The measured entries of the program.
    QList<TTestStep*> Measured() const
    {
        QList<TTestStep*> steps;
        for (int i = 0; i < Program->GetStepCount(); ++i) {
            TTestStep* step = Program->GetStep(i);
            if (step && step->Kind == TTestStep::StepKind_Measured)
                steps << step;
        }
        return steps;
    }
};

// The value of a result parameter a step holds for a channel; NaN when it has none.
double StepValue(const TTestStep& step, int channel, int id)
{
    for (int v = 0; v < step.ValueCount(channel); ++v)
        if (step.Values[channel][v].TYPE == id)
            return step.Values[channel][v].VALUE;
    return std::nan("");
}

QList<int> DemoTestTypes()
{
    return {TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup, TDevice::Test_WindingResistance,
        TDevice::Test_Demagnetization, TDevice::Test_LossesAndNoLoadCurrent, TDevice::Test_ShortCircuitVoltage,
        TDevice::Test_DRM};
}

void AddDemoTestRows()
{
    QTest::addColumn<int>("type");
    for (int type : DemoTestTypes())
        QTest::newRow(qPrintable(TestTypeCaption(type))) << type;
}

// Opens the set-up page of a new test of the type on the transformer, lets inspect look at it,
// and gives it up.
void InspectNewTestPage(TObjectLevel* object, int type, const std::function<void(QWidget*)>& inspect)
{
    const auto test = std::make_unique<TTestLevel>(object, QString(), QString());
    test->TestMode = type;
    test->ApplyTypeDefaults(type);
    TModalScript script({ExpectModal(
        [&inspect](QWidget* page) {
            inspect(page);
            qobject_cast<TTemplateWin*>(page)->reject();
        },
        QStringLiteral("set-up page"))});
    test->Edit();
    script.Finish();
}
} // namespace

class TestDemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallSetupServices();
        InstallDatabaseProvisions();
    }

    // As the operator meets it: the nameplate window shows three phases and copper, and Ok keeps
    // them; the set-up pages offer what a three-phase transformer has.
    void demonstrationTransformerIsThreePhaseCopper()
    {
        TDatabaseEnv db;
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Written);
        QCOMPARE(Nameplate(db).value(QStringLiteral("Phases")).toInt(), 0);
        QCOMPARE(Nameplate(db).value(QStringLiteral("WindingMaterial")).toInt(), 1);
        QVERIFY(db.Open());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({PlantName, ObjectName}));
        QVERIFY(object);

        bool threePhases = false;
        bool copper = false;
        TModalScript nameplate({ExpectModal(
            [&](QWidget* frame) {
                auto* window = qobject_cast<TTemplateWin*>(frame);
                auto* page = frame->findChild<TObjectParamWin*>();
                if (!page) {
                    window->reject();
                    return;
                }
                threePhases = page->ui.radioButton_3phases->isChecked();
                copper = page->ui.radioButton_Copper->isChecked();
                window->ui.toolButton_Ok->click();
            },
            QStringLiteral("nameplate window"))});
        QVERIFY(object->Edit());
        nameplate.Finish();
        QVERIFY(threePhases);
        QVERIFY(copper);
        QCOMPARE(Nameplate(db).value(QStringLiteral("Phases")).toInt(), 0);
        QCOMPARE(Nameplate(db).value(QStringLiteral("WindingMaterial")).toInt(), 1);

        int lossPhases = 0;
        InspectNewTestPage(object, TDevice::Test_LossesAndNoLoadCurrent, [&lossPhases](QWidget* page) {
            if (auto* type = page->findChild<QComboBox*>(QStringLiteral("comboBox_Type")))
                lossPhases = type->count();
        });
        // All phases in turn, then each of the three.
        QCOMPARE(lossPhases, 4);
        bool threePhaseCore = false;
        InspectNewTestPage(object, TDevice::Test_Vibration, [&threePhaseCore](QWidget* page) {
            if (auto* core = page->findChild<QRadioButton*>(QStringLiteral("radioButton_Phase3")))
                threePhaseCore = core->isEnabled();
        });
        QVERIFY(threePhaseCore);
    }

    // A database the earlier version filled: its demonstration transformer's nameplate is written
    // anew once, its tests kept; afterwards the operator's own changes stay.
    void earlierDemonstrationIsRepairedOnce()
    {
        TDatabaseEnv db;
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Written);
        QJsonObject earlier = db.ReadJson(ObjectFile);
        QJsonObject plate = earlier.value(QStringLiteral("OBJECT")).toObject();
        plate.insert(QStringLiteral("Phases"), 3);
        plate.remove(QStringLiteral("WindingMaterial"));
        earlier.insert(QStringLiteral("OBJECT"), plate);
        db.WriteJson(ObjectFile, earlier);
        const QByteArray tests
            = db.ReadFile(QStringLiteral("Демонстрация/Т-1 отчёты/Коэффициент трансформации (пример)/settings.json"));
        QVERIFY(!tests.isEmpty());

        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Repaired);
        QCOMPARE(Nameplate(db).value(QStringLiteral("Phases")).toInt(), 0);
        QCOMPARE(Nameplate(db).value(QStringLiteral("WindingMaterial")).toInt(), 1);
        QCOMPARE(db.ReadJson(ObjectFile).value(QStringLiteral("TechnologyIndex")).toString(), ObjectName);
        QCOMPARE(
            db.ReadFile(QStringLiteral("Демонстрация/Т-1 отчёты/Коэффициент трансформации (пример)/settings.json")),
            tests);

        // The operator's own nameplate, single-phase and aluminium, is his to keep.
        QJsonObject edited = db.ReadJson(ObjectFile);
        plate = edited.value(QStringLiteral("OBJECT")).toObject();
        plate.insert(QStringLiteral("Phases"), 1);
        plate.insert(QStringLiteral("WindingMaterial"), 2);
        edited.insert(QStringLiteral("OBJECT"), plate);
        db.WriteJson(ObjectFile, edited);
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Kept);
        QCOMPARE(db.ReadJson(ObjectFile), edited);
    }

    void demonstrationIsWrittenOnce_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("unmarked");
        QTest::addColumn<int>("left");
        QTest::newRow("plant renamed") << 0 << false << 1;
        QTest::newRow("transformer moved") << 1 << false << 1;
        QTest::newRow("transformer deleted") << 2 << false << 0;
        // Written before the database kept the mark: the first run since marks it.
        QTest::newRow("plant renamed, written unmarked") << 0 << true << 1;
    }

    // Once written, the demonstration is the operator's: renamed, moved or deleted, the next run
    // of the maker does not write a fresh one beside it.
    void demonstrationIsWrittenOnce()
    {
        QFETCH(int, change);
        QFETCH(bool, unmarked);
        QFETCH(int, left);
        TDatabaseEnv db;
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Written);
        if (unmarked) {
            QVERIFY(QFile::remove(QDir(db.DatabaseDir()).filePath(UserSettingsFileName)));
            QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Kept);
        }
        const QString objectDir = PlantName + QLatin1Char('/') + ObjectName;
        if (change == 0) {
            // As the plant's own edit does it.
            QVERIFY(db.Open());
            TDBLevel* plant = DbNode({PlantName});
            QVERIFY(plant);
            plant->SetName(QStringLiteral("Демонстрация 2"));
            QVERIFY(plant->SaveToDisk());
            QVERIFY(DbNode({QStringLiteral("Демонстрация 2"), ObjectName}));
        } else if (change == 1) {
            QVERIFY(QDir().mkpath(db.Path(QStringLiteral("Станция"))));
            QVERIFY(QDir().rename(db.Path(objectDir), db.Path(QStringLiteral("Станция/") + ObjectName)));
        } else {
            QVERIFY(QDir(db.Path(objectDir)).removeRecursively());
        }

        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Kept);
        QVERIFY(!QFileInfo::exists(db.Path(objectDir)));
        int demonstrations = 0;
        QDirIterator objects(db.Base(), {ObjectFileName}, QDir::Files, QDirIterator::Subdirectories);
        while (objects.hasNext()) {
            const QJsonObject json = db.ReadJson(QDir(db.Base()).relativeFilePath(objects.next()));
            demonstrations += json.value(QStringLiteral("TechnologyIndex")).toString() == ObjectName ? 1 : 0;
        }
        QCOMPARE(demonstrations, left);
    }

    void earlierDemonstrationTestsAreWrittenAnew_data()
    {
        QTest::addColumn<bool>("measuredOn");
        QTest::newRow("as written") << false;
        QTest::newRow("measured on since") << true;
    }

    // An earlier version kept the demonstration's tests in directories named by their types, the
    // no-load test at 400 V against factory losses at that voltage. Still as it wrote them, they
    // are written anew as the program writes tests, with the factory losses of the new no-load
    // test; once the operator has measured on one of them, they are his and stay as they are.
    void earlierDemonstrationTestsAreWrittenAnew()
    {
        QFETCH(bool, measuredOn);
        TDatabaseEnv db;
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Written);
        const QString objectDir = PlantName + QLatin1Char('/') + ObjectName + QLatin1Char('/');
        const auto testDir = [&objectDir](int type, bool earlier) {
            return objectDir + (earlier ? TestModeFileWord(type) : SanitizeName(ReportDemoTestName(type)));
        };
        for (int type : DemoTestTypes())
            QVERIFY(QDir().rename(db.Path(testDir(type, false)), db.Path(testDir(type, true))));
        const QString noLoadFile
            = testDir(TDevice::Test_LossesAndNoLoadCurrent, true) + QStringLiteral("/settings.json");
        QJsonObject noLoad = db.ReadJson(noLoadFile);
        QJsonObject settings = noLoad.value(QStringLiteral("SETTINGS")).toObject();
        QJsonObject meas = settings.value(QStringLiteral("MEAS")).toObject();
        meas.insert(QStringLiteral("Voltage"), 400);
        settings.insert(QStringLiteral("MEAS"), meas);
        noLoad.insert(QStringLiteral("SETTINGS"), settings);
        db.WriteJson(noLoadFile, noLoad);
        QJsonObject earlier = db.ReadJson(ObjectFile);
        QJsonObject plate = earlier.value(QStringLiteral("OBJECT")).toObject();
        const QJsonArray earlierLosses{1000, 1200, 1100};
        plate.insert(QStringLiteral("NoLoad_Loses"), earlierLosses);
        earlier.insert(QStringLiteral("OBJECT"), plate);
        db.WriteJson(ObjectFile, earlier);
        if (measuredOn) {
            const QString drm = testDir(TDevice::Test_DRM, true);
            const QString measurement = QDir(db.Path(drm)).entryList({QStringLiteral("measurement_*.json")}).value(0);
            QVERIFY(QFile::copy(QDir(db.Path(drm)).filePath(measurement),
                db.Path(drm + QStringLiteral("/measurement_20260310_120000_drm.json"))));
        }

        QCOMPARE(
            AddReportDemoDatabase(db.DatabaseDir()), measuredOn ? TReportDemoState::Kept : TReportDemoState::Repaired);
        for (int type : DemoTestTypes()) {
            QCOMPARE(QFileInfo::exists(db.Path(testDir(type, true))), measuredOn);
            QCOMPARE(QFileInfo::exists(db.Path(testDir(type, false))), !measuredOn);
        }
        const QString voltageFile = measuredOn
            ? noLoadFile
            : testDir(TDevice::Test_LossesAndNoLoadCurrent, false) + QStringLiteral("/settings.json");
        const QJsonValue voltage = db.ReadJson(voltageFile)
                                       .value(QStringLiteral("SETTINGS"))
                                       .toObject()
                                       .value(QStringLiteral("MEAS"))
                                       .toObject()
                                       .value(QStringLiteral("Voltage"));
        QCOMPARE(voltage.toDouble(), measuredOn ? 400.0 : 220.0);
        TObjectParams demonstration;
        FillReportDemoObject(&demonstration);
        QCOMPARE(Nameplate(db).value(QStringLiteral("NoLoad_Loses")).toArray().at(0).toDouble(),
            measuredOn ? 1000.0 : demonstration.NoLoadParams.NoLoad_Loses[0]);
        QCOMPARE(db.ReadJson(ObjectFile).value(QStringLiteral("TechnologyIndex")).toString(), ObjectName);
    }

    void demonstrationTestMatchesItsMeasurement_data() { AddDemoTestRows(); }

    // The test's settings are those its measurement ran with, and the page shows what the report
    // judges by (winding, test voltage, norms); the measured channels lie on the tested winding;
    // the steps are named as a run names them and were measured before the time the tree shows;
    // a DRM switching has its waveform beside the measurement.
    void demonstrationTestMatchesItsMeasurement()
    {
        QFETCH(int, type);
        TDemoTest demo;
        QVERIFY(demo.Open(type));
        TObjectLevel* object = demo.Object;
        TTestLevel* test = demo.Test;
        TMeasurementLevel* measurement = demo.Measurement;
        const TMeasurementSettingsStruct& ran = demo.Ran;
        TTestsScheduler& program = *demo.Program;
        const QDateTime& saved = demo.Saved;

        const TMeasurementSettingsStruct& settings = *test;
        QCOMPARE(settings.TestMode, type);
        QCOMPARE(ran.TestMode, type);
        QCOMPARE(settings.Windings, ran.Windings);
        QCOMPARE(settings.Voltage, ran.Voltage);
        QCOMPARE(settings.Phase, ran.Phase);
        const TNormsStruct& norms = settings;
        const TNormsStruct& ranNorms = ran;
        QCOMPARE(norms.TestMode, ranNorms.TestMode);
        QCOMPARE(norms.Name, ranNorms.Name);
        for (const QString& key : TNormsStruct::LimitKeys(type)) {
            QJsonObject a;
            QJsonObject b;
            TNormsStruct(norms).SaveToJSON(a);
            TNormsStruct(ranNorms).SaveToJSON(b);
            QCOMPARE(a.value(QStringLiteral("NORMS")).toObject().value(key),
                b.value(QStringLiteral("NORMS")).toObject().value(key));
        }

        // Norms the report judges by are the ones the page shows, and the page's voltage and
        // winding are the measured ones.
        const bool judged = norms.TestMode == type;
        int shownNorms = -1;
        double shownVoltage = -1;
        bool lowVoltageWinding = false;
        TModalScript script({ExpectModal(
            [&](QWidget* page) {
                if (auto* combo = page->findChild<QComboBox*>(QStringLiteral("comboBox_Norms")))
                    shownNorms = combo->currentIndex();
                if (auto* voltage = page->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_Voltage")))
                    shownVoltage = voltage->value();
                if (auto* lv = page->findChild<QRadioButton*>(QStringLiteral("radioButton_LV")))
                    lowVoltageWinding = lv->isChecked();
                qobject_cast<TTemplateWin*>(page)->reject();
            },
            QStringLiteral("set-up page"))});
        test->Edit();
        script.Finish();
        if (shownNorms >= 0)
            QCOMPARE(shownNorms > 0, judged);

        // Single-winding tests measure on the tested winding's side: HV channels 0-2, LV 3-5.
        const bool singleWinding = !IsPairTest(type);
        const bool lowSide = settings.Windings == 2;
        if (type == TDevice::Test_LossesAndNoLoadCurrent)
            QCOMPARE(lowVoltageWinding, lowSide);
        QDateTime previous;
        int measured = 0;
        for (int i = 0; i < program.GetStepCount(); ++i) {
            TTestStep* step = program.GetStep(i);
            if (!step || step->Kind != TTestStep::StepKind_Measured)
                continue;
            ++measured;
            const QString where = QStringLiteral("step %1 \"%2\"").arg(i).arg(step->Title);
            QCOMPARE(step->Windings, settings.Windings);
            for (int c = 0; c < TMeasurementResultsStruct::ResultChannels; ++c) {
                if (!step->ChannelPresent[c] || !singleWinding)
                    continue;
                QVERIFY2((c >= 3) == lowSide, qPrintable(where + QStringLiteral(" channel %1").arg(c)));
                if (type != TDevice::Test_LossesAndNoLoadCurrent)
                    continue;
                for (int v = 0; v < step->ValueCount(c); ++v)
                    if (step->Values[c][v].TYPE == 2) // the voltage applied
                        QCOMPARE(step->Values[c][v].VALUE, settings.Voltage);
            }
            const QString title = step->TestMode == TDevice::Test_FRSL
                ? QStringLiteral("FRSL ") + AppLocale.toString(step->Freq, 'f', 1) + QStringLiteral("Гц")
                : MeasurementShortDescription(*step, object, step->Phase);
            QCOMPARE(step->Title, title);
            QVERIFY2(step->Add_DateTime.isValid() && step->Add_DateTime <= saved, qPrintable(where));
            QVERIFY2(!previous.isValid() || previous <= step->Add_DateTime, qPrintable(where));
            previous = step->Add_DateTime;
            if (type != TDevice::Test_DRM)
                continue;
            // The switching's waveform: the three phases, in which the search for the marks finds
            // the ones the measurement keeps.
            QFile wave(QFileInfo(measurement->Path).dir().filePath(step->GraphFileName));
            QVERIFY2(!step->GraphFileName.isEmpty() && wave.open(QIODevice::ReadOnly), qPrintable(where));
            TGraphFile graph;
            QVERIFY2(graph.LoadBytes(wave.readAll()), qPrintable(where));
            TDrmTimesBlock found;
            QVERIFY(AutoDrmTimeMarks(&graph, &found));
            QVERIFY2(found.DRMTimesValid, qPrintable(where));
            for (int mark = 0; mark < 12; ++mark)
                QVERIFY2(std::abs(found.DRMTimes[mark] - step->DRMTimes[mark]) <= 0.001,
                    qPrintable(where
                        + QStringLiteral(" mark %1: %2 s found, %3 s kept")
                              .arg(mark)
                              .arg(found.DRMTimes[mark])
                              .arg(step->DRMTimes[mark])));
        }
        QVERIFY(measured > 0);
        // The tree shows the time of saving, shortly after the last step.
        QCOMPARE(measurement->DateTime, saved);
        QVERIFY(previous.secsTo(saved) <= 60);
    }

    // Each test lies in the directory the program gives a test of its name, so that renaming the
    // test, or anything above it, finds it where the program looks.
    void demonstrationTestDirectoriesAreNamedAfterTheirTests()
    {
        TDatabaseEnv db;
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Written);
        QVERIFY(db.Open());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({PlantName, ObjectName}));
        QVERIFY(object);
        object->EnsureLoaded();
        int tests = 0;
        for (int i = 0; i < object->ChildCount(); ++i) {
            if (auto* test = dynamic_cast<TTestLevel*>(object->Child(i))) {
                ++tests;
                QCOMPARE(QFileInfo(test->Path).fileName(), SanitizeName(test->LevelName));
            }
        }
        QCOMPARE(tests, DemoTestTypes().size());
    }

    void demonstrationTestAcceptedUnchangedKeepsItsSettings_data() { AddDemoTestRows(); }

    // OK on a demonstration test's set-up page, nothing touched: every stored setting stays, and
    // so does the test's directory.
    void demonstrationTestAcceptedUnchangedKeepsItsSettings()
    {
        QFETCH(int, type);
        TDemoTest demo;
        QVERIFY(demo.Open(type));
        const QString path = demo.Test->Path;
        TMeasurementSettingsStruct before;
        QVERIFY(before.LoadFromFile(QDir(path).filePath(SettingsFileName)));
        TModalScript script(
            {ExpectModal([](QWidget* page) { qobject_cast<TTemplateWin*>(page)->ui.toolButton_Ok->click(); },
                QStringLiteral("set-up page"))});
        QVERIFY(demo.Test->Edit());
        script.Finish();
        TMeasurementSettingsStruct after;
        QVERIFY(after.LoadFromFile(QDir(demo.Test->Path).filePath(SettingsFileName)));
        QCOMPARE(ChangedKeys(before, after).join(QStringLiteral(", ")), QString());
        QCOMPARE(demo.Test->Path, path);
    }

    // The no-load measurement is one the unit gives at the test's voltage: each phase's loss is
    // voltage x current x power factor, the power factor that of its phase angle, the current
    // within the test's limit, and the loss near the factory's loss at low voltage.
    void noLoadMeasurementHoldsAtItsVoltage()
    {
        TDemoTest demo;
        QVERIFY(demo.Open(TDevice::Test_LossesAndNoLoadCurrent));
        int phases = 0;
        for (const TTestStep* step : demo.Measured()) {
            for (int c = 0; c < TMeasurementResultsStruct::ResultChannels; ++c) {
                if (!step->ChannelPresent[c])
                    continue;
                ++phases;
                const QString where = QStringLiteral("\"%1\" channel %2").arg(step->Title).arg(c);
                const double u = StepValue(*step, c, ResultParam_Voltage);
                const double i = StepValue(*step, c, ResultParam_Current);
                const double cosPhi = StepValue(*step, c, ResultParam_CosPhi);
                const double p = StepValue(*step, c, ResultParam_Power);
                QCOMPARE(u, demo.Test->Voltage);
                QVERIFY2(i > 0 && i <= demo.Test->Current, qPrintable(where));
                QVERIFY2(qAbs(cosPhi - std::cos(qDegreesToRadians(StepValue(*step, c, ResultParam_Phase)))) < 1e-3,
                    qPrintable(where));
                QVERIFY2(qAbs(p - u * i * cosPhi) <= 0.005 * p,
                    qPrintable(where + QStringLiteral(": %1 W from %2 V, %3 A, %4").arg(p).arg(u).arg(i).arg(cosPhi)));
                const double factory = demo.Object->NoLoadParams.NoLoad_Loses[c % 3];
                QVERIFY2(qAbs(p - factory) <= 0.1 * factory,
                    qPrintable(where + QStringLiteral(": %1 W, factory %2 W").arg(p).arg(factory)));
            }
        }
        QCOMPARE(phases, 3);
    }

    // Each switching's stored jump and start differences are what the analysis makes of its
    // waveform, and the jump is the one the results table shows from the switching's currents.
    // The waveform is drawn in mA, as the chart of the currents is titled: it starts at the
    // measured current and falls to the switching's least current.
    void drmSwitchingAgreesWithItsWaveform()
    {
        TDemoTest demo;
        QVERIFY(demo.Open(TDevice::Test_DRM));
        const auto table = std::make_unique<TResultsTable>();
        table->Fill(demo.Object, demo.Program.get(), &demo.Ran);
        int switchings = 0;
        for (int row = 0; row < demo.Program->GetStepCount(); ++row) {
            const TTestStep* step = demo.Program->GetStep(row);
            if (!step || step->Kind != TTestStep::StepKind_Measured)
                continue;
            ++switchings;
            QFile wave(QFileInfo(demo.Measurement->Path).dir().filePath(step->GraphFileName));
            QVERIFY(wave.open(QIODevice::ReadOnly));
            TGraphFile graph;
            QVERIFY(graph.LoadBytes(wave.readAll()));
            TDrmTimesBlock analysed = *step;
            RecalcDrmParams(&graph, &analysed);
            TGraphPhaseChannels channels;
            graph.FindPhaseChannels(&channels, 0);
            for (int p = 0; p < DrmPhaseCount; ++p) {
                const QString where = QStringLiteral("\"%1\" phase %2").arg(step->Title).arg(p);
                const double stored = step->JumpResistance[p];
                QVERIFY2(qAbs(stored - analysed.JumpResistance[p]) < 1e-9,
                    qPrintable(where
                        + QStringLiteral(": %1 stored, %2 analysed").arg(stored).arg(analysed.JumpResistance[p])));
                QVERIFY2(qAbs(step->DifferenceSwitchingStartTime[p] - analysed.DifferenceSwitchingStartTime[p]) < 1e-9,
                    qPrintable(where));
                QVERIFY2(table->HasValue(row, ResultParam_DynamicResistanceJump, p), qPrintable(where));
                const double shown = table->Value(row, ResultParam_DynamicResistanceJump, p);
                QVERIFY2(stored > 0 && qAbs(shown - stored) < 1e-6,
                    qPrintable(where + QStringLiteral(": %1 stored, %2 shown").arg(stored).arg(shown)));

                const int index = DrmPhaseChannel(channels, p);
                QVERIFY(graph.SelectChannel(index));
                graph.ConvertMilliUnits(index);
                const int samples = int(graph.Channels.at(index).SampleCount);
                float lowest = GraphSampleReader(0);
                for (int j = 1; j < samples; ++j)
                    lowest = qMin(lowest, GraphSampleReader(j));
                QCOMPARE(StepValue(*step, p, ResultParam_Current), demo.Test->Current);
                const double current = 1000 * StepValue(*step, p, ResultParam_Current);
                const double least = 1000 * StepValue(*step, p, ResultParam_SwitchingCurrentMin);
                QVERIFY2(qAbs(GraphSampleReader(0) - current) < 0.5,
                    qPrintable(
                        where + QStringLiteral(": %1 drawn, %2 mA measured").arg(GraphSampleReader(0)).arg(current)));
                QVERIFY2(qAbs(lowest - least) < 0.5,
                    qPrintable(where + QStringLiteral(": %1 drawn, %2 mA measured").arg(lowest).arg(least)));
            }
        }
        QVERIFY(switchings > 0);
    }

    void newTestOfEveryTypeKeepsItsProposedName_data()
    {
        QTest::addColumn<int>("type");
        // The types of the test menu.
        for (int type : {TDevice::Test_Demagnetization, TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup,
                 TDevice::Test_WindingResistance, TDevice::Test_LossesAndNoLoadCurrent,
                 TDevice::Test_ShortCircuitVoltage, TDevice::Test_Cooling, TDevice::Test_DRM, TDevice::Test_Vibration})
            QTest::newRow(qPrintable(TestTypeCaption(type))) << type;
    }

    // As the menu adds a test: a new node of the chosen type, its set-up page, Ok.
    void newTestOfEveryTypeKeepsItsProposedName()
    {
        QFETCH(int, type);
        TDatabaseEnv db;
        db.WritePlant(PlantName);
        QVERIFY(!WriteReportDemoObject(db.Path(PlantName), ObjectName, QDateTime(QDate(2026, 3, 5), QTime(9, 0)))
                     .isEmpty());
        QVERIFY(db.Open());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({PlantName, ObjectName}));
        QVERIFY(object);
        const auto test = std::make_unique<TTestLevel>(object, QString(), QString());
        test->TestMode = type;
        test->ApplyTypeDefaults(type);

        QString proposed;
        QString refusal;
        TModalScript script({ExpectModal(
            [&proposed, &refusal](QWidget* page) {
                auto* frame = qobject_cast<TTemplateWin*>(page);
                if (auto* name = Find<QLineEdit>(page, QStringLiteral("lineEdit_Name")))
                    proposed = name->text();
                // A refusal of the name is a message over the page: noted, answered, the page given up.
                QTimer::singleShot(0, frame, [&refusal] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        refusal = box->text();
                        box->reject();
                    }
                });
                frame->ui.toolButton_Ok->click();
                if (frame->isVisible())
                    frame->reject();
            },
            QStringLiteral("set-up page"))});
        const bool accepted = test->Edit();
        script.Finish();
        QCOMPARE(proposed, TestTypeCaption(type));
        QCOMPARE(refusal, QString());
        QVERIFY(accepted);
        QCOMPARE(test->LevelName, proposed);
    }
};

QTEST_MAIN(TestDemoDatabase)
#include "tst_demodatabase.moc"
