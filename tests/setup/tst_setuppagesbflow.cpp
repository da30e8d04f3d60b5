// End to end: each type of these pages added through TObjectLevel::Add with the real page table
// and page OK, stored as settings.json, read again from disk and shown again by the page; the
// scheduler's program of a stored short-circuit test in list mode.
// The test-type menu is not part of this build yet: a stand-in menu answers with the type.
#include "pagesbkit.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "setupservices.h"
#include "testsmenuwin.h"
#include "testsscheduler.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {
// Set by a test before it starts the modal steps and read when the menu appears. It lives outside
// the class because ChooseOnTestsMenu is a plain function and cannot capture it.
int ChosenType = 0;

// The real test-type menu: the chosen type's button accepts its frame.
void ChooseOnTestsMenu(QWidget* menu)
{
    menu->findChild<TTestsMenuWin*>()->MenuButtonClicked(TDevice::TTest(ChosenType));
}

using TEditStep = std::function<void(QWidget* page)>;

// Callers use the result at once, so a missing widget is named in a warning before null is
// returned.
template <typename W> W* In(QWidget* modal, const char* name)
{
    W* w = modal->findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// Fills the page as the operator would, then presses the frame's OK.
std::function<void(QWidget*)> EditAndOk(TEditStep edit)
{
    // The edit step is captured by value, so it outlives the caller's copy. Filling and OK share
    // one step because the fields and the button sit in the same modal frame.
    return [edit](QWidget* modal) {
        edit(modal);
        In<QAbstractButton>(modal, "toolButton_Ok")->click();
    };
}

// A file that cannot be opened, or a missing SETTINGS or MEAS, gives an empty object; a comparison
// then sees TestMode 0 instead of the stored type.
QJsonObject ReadMeas(const QString& testPath)
{
    QFile file(testPath + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("SETTINGS"))
        .toObject()
        .value(QStringLiteral("MEAS"))
        .toObject();
}
} // namespace

class TestSetupPagesBFlow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TPagesDb> Db;

private slots:
    void init()
    {
        InstallSetupServices();
        Db = std::make_unique<TPagesDb>();
        // The tap count of 19 matters to the DRM row, which enters 19 as the end tap and expects
        // it both stored and shown.
        TObjectParams n = Nameplate(2, 0, 0, 1, 0, 0, 0);
        n.CountTaps[0] = 19;
        n.NominalTap[0] = 10;
        QVERIFY(Db->Open(n));
    }
    void cleanup()
    {
        Db.reset();
    }

    void addStoreReopen_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        // The stored number may differ in scale from the shown one: 110.5 in the voltage box is
        // 110500 in the file.
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shownBy");
        QTest::addColumn<double>("shown");
        // The type in the file is not always the one chosen on the menu: 9 and 12 are both stored
        // as 4, and 21 with radioButton_33 pressed as 261.
        QTest::addColumn<int>("storedType");
        QTest::newRow("short-circuit voltage")
            << 4 << "HVV" << 110500.0 << "doubleSpinBox_VoltageBaseHigh" << 110.5 << 4;
        QTest::newRow("FRSL") << 9 << "HVV" << 110500.0 << "doubleSpinBox_VoltageBaseHigh" << 110.5 << 4;
        QTest::newRow("high currents") << 12 << "HVV" << 110500.0 << "doubleSpinBox_VoltageBaseHigh" << 110.5 << 4;
        QTest::newRow("vibration") << 7 << "Vibration_L2" << 9.0 << "spinBox_L2" << 9.0 << 7;
        QTest::newRow("DRM") << 8 << "OLTC1" << 19.0 << "spinBox_OLTCEnd" << 19.0 << 8;
        QTest::newRow("cooling") << 11 << "Cooling_Interval" << 60.0 << "doubleSpinBox_IntervalTime" << 60.0 << 11;
        QTest::newRow("user, DC voltage") << 21 << "Voltage" << -100.0 << "doubleSpinBox_Voltage" << -100.0 << 261;
    }
    void addStoreReopen()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(double, stored);
        QFETCH(QString, shownBy);
        QFETCH(double, shown);
        QFETCH(int, storedType);
        ChosenType = type;
        const TEditStep edit = [type](QWidget* page) {
            switch (type) {
            case 4:
            case 9:
            case 12:
                In<QDoubleSpinBox>(page, "doubleSpinBox_VoltageBaseHigh")->setValue(110.5);
                break;
            case 7:
                In<QSpinBox>(page, "spinBox_L2")->setValue(9);
                break;
            case 8:
                // Both ends of the range are entered, though the row compares just the end tap.
                In<QSpinBox>(page, "spinBox_OLTCStart")->setValue(1);
                In<QSpinBox>(page, "spinBox_OLTCEnd")->setValue(19);
                break;
            case 11:
                In<QDoubleSpinBox>(page, "doubleSpinBox_IntervalTime")->setValue(60);
                break;
            default:
                // Type 21 is the one row that gets here. The choice made by this button goes with
                // the stored type 261; withoutTransformer leaves it alone and expects 256.
                In<QAbstractButton>(page, "radioButton_33")->click();
                In<QDoubleSpinBox>(page, "doubleSpinBox_Voltage")->setValue(-100);
                break;
            }
        };
        // Steps are queued before Add, which runs the windows itself: the menu takes the first
        // step, the page the second.
        RunModalSteps({ChooseOnTestsMenu, EditAndOk(edit)});
        TDBLevel* added = Db->Object()->Add();
        QVERIFY(added);
        // Name and settings are taken before the database is opened again, as that reads the
        // levels anew. From then on the test is found by its name and not through the old pointer.
        const QString name = added->LevelName;
        const QJsonObject meas = ReadMeas(added->Path);
        QCOMPARE(meas.value("TestMode").toInt(), storedType);
        QCOMPARE(meas.value(key).toDouble(), stored);

        // Read again from disk, the page shows the stored value.
        QVERIFY(Db->Env.Open());
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", name}));
        QVERIFY(test);
        QCOMPARE(test->TestMode, storedType);
        // No row expects -1, so a box that was not found fails the comparison.
        double seen = -1;
        RunModalSteps({[&seen, shownBy](QWidget* modal) {
            // The rows name boxes of both kinds, so the decimal one is tried first and the
            // whole-number one after it.
            if (auto* box = modal->findChild<QDoubleSpinBox*>(shownBy))
                seen = box->value();
            else if (auto* spin = modal->findChild<QSpinBox*>(shownBy))
                seen = spin->value();
            In<QAbstractButton>(modal, "toolButton_Cancel")->click();
        }});
        // The step cancels the page, so Edit must return false, and the file must still equal what
        // was read before: merely showing a test changes nothing.
        QVERIFY(!test->Edit());
        QCOMPARE(seen, shown);
        QCOMPARE(ReadMeas(test->Path), meas);
    }

    // Without a transformer a page takes a three-phase two-winding one without tap changers.
    void withoutTransformer_data()
    {
        QTest::addColumn<int>("type");
        // Left empty where the row has no phase box to check.
        QTest::addColumn<QString>("phases");
        QTest::addColumn<int>("writtenType");
        QTest::newRow("short-circuit") << 4 << "comboBox_Type" << 4;
        QTest::newRow("vibration") << 7 << QString() << 7;
        QTest::newRow("DRM") << 8 << "comboBox_Type" << 8;
        QTest::newRow("cooling") << 11 << "comboBox_Phase" << 11;
        QTest::newRow("user") << 21 << "comboBox_Phase" << 256;
    }
    void withoutTransformer()
    {
        QFETCH(int, type);
        QFETCH(QString, phases);
        QFETCH(int, writtenType);
        TTemplateWin frame;
        TSetupMeasurementWinTemplate* page = CreateSetupPage(type, frame.ui.widgetBase);
        QVERIFY(page);
        frame.SetContent(page);
        TMeasurementSettingsStruct s;
        s.TestMode = type;
        s.Windings = 0;
        s.HVLVTest = 0;
        // The null object stands for the missing transformer; the page has to fill itself from the
        // settings alone.
        page->SettingsToForm(nullptr, &s);
        if (!phases.isEmpty()) {
            // The DRM page finds no OLTC winding and offers no phases; the others offer some.
            QCOMPARE(page->findChild<QComboBox*>(phases)->count() > 0, type != 8);
        }
        TMeasurementSettingsStruct out;
        // Name and comment are not wanted here, so null is passed for both.
        QVERIFY(page->FormToSettings(&out, nullptr, nullptr));
        QCOMPARE(out.TestMode, writtenType);
    }

    void shortCircuitListModeProgramHasOneFrslStepPerFrequency()
    {
        ChosenType = 4;
        const TEditStep edit = [](QWidget* page) {
            In<QAbstractButton>(page, "radioButton_FRSL_On")->click();
            In<QAbstractButton>(page, "radioButton_FRSL_FreqTab")->click();
            // Entered out of order on purpose: 100, 200, 75 must come back sorted. The expected
            // table has four entries, as 50 is in it without being entered here.
            for (double f : {100.0, 200.0, 75.0}) {
                In<QDoubleSpinBox>(page, "doubleSpinBox_FRSL_AddFreq")->setValue(f);
                In<QAbstractButton>(page, "toolButton_FRSL_AddFreq")->click();
            }
        };
        RunModalSteps({ChooseOnTestsMenu, EditAndOk(edit)});
        TDBLevel* added = Db->Object()->Add();
        QVERIFY(added);
        const QString name = added->LevelName;
        QVERIFY(Db->Env.Open());
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", name}));
        QVERIFY(test);
        QCOMPARE(test->FRSL_Active, 3);
        QCOMPARE(test->FRSL_FreqTableLen, 4);
        TTestsScheduler scheduler(nullptr, Db->Object(), 0);
        scheduler.BuildProgram(test);
        QList<double> frequencies;
        // The first three steps are passed over and other test modes are skipped, leaving one
        // frequency for each table entry: 50, 75, 100, 200. A doubled, lost or misplaced step
        // would change the list.
        for (int i = 3; i < scheduler.GetStepCount(); ++i) {
            const TTestStep* step = scheduler.GetStep(i);
            if (step->TestMode == 9)
                frequencies << step->Freq;
        }
        QCOMPARE(frequencies, (QList<double>{50, 75, 100, 200}));
    }
};

QTEST_MAIN(TestSetupPagesBFlow)
#include "tst_setuppagesbflow.moc"
