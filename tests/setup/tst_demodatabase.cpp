// The demonstration transformer that the program's run command puts into its database: a valid
// three-phase copper transformer, as the nameplate window and the set-up pages see it; one an
// earlier version wrote wrongly is written anew once; each of its tests reads as one real test
// (the settings its page shows are those its measurement ran with); and an operator who adds a
// new test of any type to it keeps the name the set-up page proposes.
#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaseseams.h"
#include "drmanalysis.h"
#include "graphfile.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "objectparamwin.h"
#include "reportdemo.h"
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
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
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
        const QByteArray tests = db.ReadFile(QStringLiteral("Демонстрация/Т-1 отчёты/turnsratio/settings.json"));
        QVERIFY(!tests.isEmpty());

        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Repaired);
        QCOMPARE(Nameplate(db).value(QStringLiteral("Phases")).toInt(), 0);
        QCOMPARE(Nameplate(db).value(QStringLiteral("WindingMaterial")).toInt(), 1);
        QCOMPARE(db.ReadJson(ObjectFile).value(QStringLiteral("TechnologyIndex")).toString(), ObjectName);
        QCOMPARE(db.ReadFile(QStringLiteral("Демонстрация/Т-1 отчёты/turnsratio/settings.json")), tests);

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

    void demonstrationTestMatchesItsMeasurement_data()
    {
        QTest::addColumn<int>("type");
        for (int type : {TDevice::Test_TurnsRatio, TDevice::Test_VectorGroup, TDevice::Test_WindingResistance,
                 TDevice::Test_Demagnetization, TDevice::Test_LossesAndNoLoadCurrent, TDevice::Test_ShortCircuitVoltage,
                 TDevice::Test_DRM})
            QTest::newRow(qPrintable(TestTypeCaption(type))) << type;
    }

    // The test's settings are those its measurement ran with, and the page shows what the report
    // judges by (winding, test voltage, norms); the measured channels lie on the tested winding;
    // the steps are named as a run names them and were measured before the time the tree shows;
    // a DRM switching has its waveform beside the measurement.
    void demonstrationTestMatchesItsMeasurement()
    {
        QFETCH(int, type);
        TDatabaseEnv db;
        QCOMPARE(AddReportDemoDatabase(db.DatabaseDir()), TReportDemoState::Written);
        QVERIFY(db.Open());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({PlantName, ObjectName}));
        QVERIFY(object);
        auto* test = dynamic_cast<TTestLevel*>(
            DbNode({PlantName, ObjectName, TestTypeCaption(type) + QStringLiteral(" (пример)")}));
        QVERIFY(test);
        test->EnsureLoaded();
        QCOMPARE(test->ChildCount(), 1);
        auto* measurement = dynamic_cast<TMeasurementLevel*>(test->Child(0));
        QVERIFY(measurement);
        TMeasurementSettingsStruct ran;
        TTestsScheduler program(nullptr, object, 0);
        QDateTime saved;
        QVERIFY(LoadMeasurementFile(measurement, &ran, &program, nullptr, &saved));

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
