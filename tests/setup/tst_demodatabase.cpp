// The demonstration transformer that the program's run command puts into its database: a valid
// three-phase copper transformer, as the nameplate window and the set-up pages see it; one an
// earlier version wrote wrongly is written anew once; and an operator who adds a new test of any
// type to it keeps the name the set-up page proposes.
#include "constants.h"
#include "databaseenv.h"
#include "databaseseams.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "objectparamwin.h"
#include "reportdemo.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testtypes.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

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
