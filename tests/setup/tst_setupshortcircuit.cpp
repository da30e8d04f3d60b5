// The short-circuit voltage and FRSL page: the pair, phase, current and shorting rules, the FRSL
// frequencies, the tap changers, the base voltages a test keeps, and the fields it writes.
#include "modaldriver.h"
#include "pagesbkit.h"
#include "setupservices.h"
#include "setupwin_shortcircuitvoltage.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {
// Shows the copy of an archived test as the frame's database button does.
class TArchiveProbe : public TSetupWin_ShortCircuitVoltage
{
public:
    using TSetupWin_ShortCircuitVoltage::ArchivedSettingsToForm;
    using TSetupWin_ShortCircuitVoltage::TSetupWin_ShortCircuitVoltage;
};
using TFrame = TPageFrame<TArchiveProbe>;

// The baseline record the tests start from. It is returned by value, so a test changes the fields
// it is about on its own copy and leaves the rest as they are here. The values also fit the
// default nameplate's page, which lets a difference after reading back be blamed on the field
// under test.
TMeasurementSettingsStruct ScSettings()
{
    TMeasurementSettingsStruct s;
    s.TestMode = 4;
    s.Windings = 0;
    s.Phase = 0;
    s.Current = 5;
    s.Freq = 50;
    // Base voltages are stored in volts, while the page and the nameplate work in kilovolts:
    // 110500 here is shown as 110.5 and the LV value 10500 as 10.5.
    s.HVV = 110500;
    s.HVU = 1;
    s.LVV = 10500;
    s.LVU = 1;
    s.HVC = 52.5;
    s.T0 = 235;
    s.T1 = 75;
    s.T2 = 21;
    s.Averages = 4;
    s.LTCPos = 1;
    s.PBVPos = 1;
    // The switch and the mode share one number: 0 is off, 2 is on with the start-stop range, 3 is
    // on with the frequency list. The baseline therefore opens with the list in use.
    s.FRSL_Active = 3;
    s.FRSL_StartFreq = 30;
    s.FRSL_StopFreq = 400;
    s.FRSL_StepFreq = 25;
    // The length decides how many table entries count, so it must agree with the entries filled in
    // below. Entries past it are ignored, which refillDoesNotMergeLists relies on.
    s.FRSL_FreqTableLen = 3;
    s.FRSL_FreqTable[0] = 20;
    s.FRSL_FreqTable[1] = 50;
    s.FRSL_FreqTable[2] = 150;
    return s;
}

// Takes the numbers from the items' user role and not from their captions, so a comparison checks
// values and row order without depending on how "100.0" is formatted.
QList<double> ListedFrequencies(const QListWidget* list)
{
    QList<double> values;
    for (int i = 0; i < list->count(); ++i)
        values << list->item(i)->data(Qt::UserRole).toDouble();
    return values;
}
} // namespace

// Each test function, and each data row of it, runs between init and cleanup with its own
// database, so nameplates set by one row cannot reach the next. Pages are built as locals on top
// of Db->Object().
class TestSetupShortCircuit : public QObject
{
    Q_OBJECT
    std::unique_ptr<TPagesDb> Db;

private slots:
    // A failed QVERIFY here makes QtTest skip the test function that would follow, so the tests
    // can use Db->Object() without checking the database again.
    void init()
    {
        Db = std::make_unique<TPagesDb>();
        QVERIFY(Db->Open());
    }
    // Runs after the test function has returned, when its local frames and test objects are
    // already destroyed. The database they were opened on thus outlives them.
    void cleanup() { Db.reset(); }

    // Captions and visibility are listed in the order HV-LV, HV-MV, MV-LV, which is also the order
    // of the stored pair numbers 0, 1 and 2. The "written" column differs from "stored" where the
    // stored pair cannot be offered.
    void windingPairs_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<bool>>("visible");
        QTest::addColumn<int>("written");
        const QStringList three{"ВН-НН", "ВН-СН", "СН-НН"};
        // With two windings just the HV-LV button is visible, so stored pair 1 has nothing to
        // select. The page falls back to HV-LV and writes 0. The hidden buttons still carry
        // half-empty captions, and the row pins those too.
        QTest::newRow("two windings, stored HV-MV")
            << 2 << 1 << "radioButton_HVLV" << QStringList{"ВН-НН", "ВН-", "-НН"} << QList<bool>{true, false, false}
            << 0;
        QTest::newRow("three windings, MV-LV")
            << 3 << 2 << "radioButton_MVLV" << three << QList<bool>{true, true, true} << 2;
        QTest::newRow("three windings, HV-MV")
            << 3 << 1 << "radioButton_HVMV" << three << QList<bool>{true, true, true} << 1;
        // Four windings stands for a split LV: the middle winding's place is taken by the first LV
        // half. Pair 1 therefore reads as HV to LV1, and the button between the two halves is
        // captioned but hidden.
        QTest::newRow("split LV") << 4 << 1 << "radioButton_HVMV" << QStringList{"ВН-НН2", "ВН-НН1", "НН1-НН2"}
                                  << QList<bool>{true, true, false} << 1;
        // A pair outside 0 to 2 shows what OK writes for it.
        QTest::newRow("three windings, pair 7")
            << 3 << 7 << "radioButton_HVLV" << three << QList<bool>{true, true, true} << 0;
    }
    void windingPairs()
    {
        QFETCH(int, windings);
        QFETCH(int, stored);
        QFETCH(QString, checked);
        QFETCH(QStringList, captions);
        QFETCH(QList<bool>, visible);
        QFETCH(int, written);
        Db->SetNameplate(Nameplate(windings));
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        s.Windings = stored;
        f.Win->SettingsToForm(Db->Object(), &s);
        f.Frame->show();
        QVERIFY(f.Get<QRadioButton>(checked)->isChecked());
        const QStringList names{"radioButton_HVLV", "radioButton_HVMV", "radioButton_MVLV"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.Get<QRadioButton>(names[i])->text(), captions[i]);
            // isVisibleTo asks whether the button would show whenever the page does, so the answer
            // comes from the hide state set by the page and not from the window system.
            QCOMPARE(f.Get<QRadioButton>(names[i])->isVisibleTo(f.Win), visible[i]);
        }
        QCOMPARE(Written(f.Win).Windings, written);
    }

    // The HV codes follow the row names: 0 is YN, 1 is D, 2 is Y, 3 is Z. D and Y offer the phase
    // choices 5, 6, 7, while YN and Z offer 1, 2, 3. A three-phase object puts 0 in front,
    // followed by 8 for D and Y. Shorting inside the instrument is expected just for the
    // three-phase rows with YN on HV.
    void phasesCurrentAndShorting_data()
    {
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("hv");
        QTest::addColumn<int>("lv");
        QTest::addColumn<double>("rated");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<double>("maxCurrent");
        QTest::addColumn<bool>("inInstrument");
        // The current limit is the rated HV current capped at 100 A: 250 gives 100 and 40 stays
        // 40. A rated current of 0, as in the Z/yn row, counts as unknown and leaves the limit at
        // 100.
        QTest::newRow("3ph D/yn, 250 A") << 0 << 1 << 0 << 250.0 << QList<int>{0, 8, 5, 6, 7} << 100.0 << false;
        QTest::newRow("3ph YN/d, 40 A") << 0 << 0 << 1 << 40.0 << QList<int>{0, 1, 2, 3} << 40.0 << true;
        QTest::newRow("3ph Y/yn") << 0 << 2 << 0 << 15.0 << QList<int>{0, 8, 5, 6, 7} << 15.0 << false;
        QTest::newRow("3ph Z/yn") << 0 << 3 << 0 << 0.0 << QList<int>{0, 1, 2, 3} << 100.0 << false;
        QTest::newRow("3ph YN/yn") << 0 << 0 << 0 << 100.0 << QList<int>{0, 1, 2, 3} << 100.0 << true;
        QTest::newRow("1ph D") << 1 << 1 << 0 << 15.0 << QList<int>{5, 6, 7} << 15.0 << false;
        QTest::newRow("1ph YN/y") << 1 << 0 << 2 << 15.0 << QList<int>{1, 2, 3} << 15.0 << false;
    }
    void phasesCurrentAndShorting()
    {
        QFETCH(int, phases);
        QFETCH(int, hv);
        QFETCH(int, lv);
        QFETCH(double, rated);
        QFETCH(QList<int>, choices);
        QFETCH(double, maxCurrent);
        QFETCH(bool, inInstrument);
        TObjectParams n = Nameplate(2, hv, 0, lv, 0, phases);
        n.PhaseCurrent[0] = rated;
        Db->SetNameplate(n);
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        // Shorting inside the instrument is requested in every row, so a written 0 shows that the
        // page drops the request where the button is disabled instead of passing the stored value
        // through.
        s.AutoC = 1;
        // Phase 7 exists in the D and Y lists but not in the others. Where it is missing the first
        // choice is selected: 0 for the three-phase YN/d row, 1 for the single-phase YN/y row.
        s.Phase = 7;
        f.Win->SettingsToForm(Db->Object(), &s);
        QCOMPARE(ComboData(f.Get<QComboBox>("comboBox_Type")), choices);
        QCOMPARE(f.Get<QComboBox>("comboBox_Type")->currentData().toInt(), choices.contains(7) ? 7 : choices.first());
        QCOMPARE(f.Get<QDoubleSpinBox>("doubleSpinBox_Current")->maximum(), maxCurrent);
        QCOMPARE(f.Get<QRadioButton>("radioButton_AutoConnectOn")->isEnabled(), inInstrument);
        QCOMPARE(Written(f.Win).AutoC, inInstrument ? 1 : 0);
    }

    void frequencyListRefusesDuplicatesAndA65thAndSortsByNumber()
    {
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        f.Win->SettingsToForm(Db->Object(), &s);
        auto* list = f.Get<QListWidget>("listWidget_FRSL_Freq");
        QCOMPARE(ListedFrequencies(list), (QList<double>{20, 50, 150}));
        // 50 is already listed and must change nothing. 100 is new and has to land between 50 and
        // 150; sorted as text, "100.0" would come before "20.0", so this value tells the two
        // orders apart.
        f.Win->AddFrequency(50.0);
        f.Win->AddFrequency(100.0);
        QCOMPARE(ListedFrequencies(list), (QList<double>{20, 50, 100, 150}));
        QCOMPARE(list->item(2)->text(), QStringLiteral("100.0"));
        // Four frequencies are listed at this point, so sixty additions, 200 to 259, fill the list
        // to 64. The second condition ends the loop if additions stop being accepted, so a failure
        // shows up in the count below and does not hang the test.
        for (int i = 0; list->count() < 64 && i < 200; ++i)
            f.Win->AddFrequency(200.0 + i);
        QCOMPARE(list->count(), 64);
        // 16 is not in the list, so the duplicate rule cannot be what turns it away once 64
        // entries are present.
        f.Win->AddFrequency(16.0);
        QCOMPARE(list->count(), 64);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.FRSL_FreqTableLen, 64);
        // The sorted table holds 20, 50, 100, 150 and then the added run from index 4. Index 63 is
        // thus the sixtieth added value, 200 + 59 = 259.
        QCOMPARE(out.FRSL_FreqTable[3], 150.0);
        QCOMPARE(out.FRSL_FreqTable[63], 200.0 + 59);
    }

    void emptiedListIsWrittenEmptyAndShownAgainAsFifty()
    {
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        const auto test = std::make_unique<TTestLevel>(Db->Object(), QString(), QString());
        f.Win->InitSetupWin(Db->Object(), test.get(), "x", QString());
        f.Win->SettingsToForm(Db->Object(), &s);
        auto* list = f.Get<QListWidget>("listWidget_FRSL_Freq");
        // The row is selected anew before each click, because the button removes the current row.
        // The loop ends just when the list is empty, so it needs every click to take one row away.
        while (list->count() > 0) {
            list->setCurrentRow(0);
            f.Get<QToolButton>("toolButton_FRSL_RemFreq")->click();
        }
        const TMeasurementSettingsStruct out = Written(f.Win);
        // The written record really has length 0. The 50 Hz appears when such a record is shown,
        // so an emptied list does not survive being opened again.
        QCOMPARE(out.FRSL_FreqTableLen, 0);
        TFrame again;
        again.Win->SettingsToForm(Db->Object(), &out);
        QCOMPARE(ListedFrequencies(again.Get<QListWidget>("listWidget_FRSL_Freq")), QList<double>{50});
    }

    void refillDoesNotMergeLists()
    {
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        f.Win->SettingsToForm(Db->Object(), &s);
        TMeasurementSettingsStruct other = ScSettings();
        // The copy still has 50 and 150 in entries 1 and 2. Expecting 600 alone therefore checks
        // two things: the rows of the first fill are cleared, and the second fill stops at the
        // length and does not read the leftovers.
        other.FRSL_FreqTableLen = 1;
        other.FRSL_FreqTable[0] = 600;
        f.Win->ArchivedSettingsToForm(&other);
        QCOMPARE(ListedFrequencies(f.Get<QListWidget>("listWidget_FRSL_Freq")), QList<double>{600});
    }

    // Off is written as 0 whichever mode is selected, so the choice between range and list is lost
    // when the switch is off. The stored record starts as 3, which means the other rows have to
    // change it.
    void frslModes_data()
    {
        QTest::addColumn<QString>("onOff");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("active");
        QTest::newRow("Нет, range") << "radioButton_FRSL_Off"
                                    << "radioButton_FRSL_Freq" << 0;
        QTest::newRow("Нет, list") << "radioButton_FRSL_Off"
                                   << "radioButton_FRSL_FreqTab" << 0;
        QTest::newRow("Да, range") << "radioButton_FRSL_On"
                                   << "radioButton_FRSL_Freq" << 2;
        QTest::newRow("Да, list") << "radioButton_FRSL_On"
                                  << "radioButton_FRSL_FreqTab" << 3;
    }
    void frslModes()
    {
        QFETCH(QString, onOff);
        QFETCH(QString, mode);
        QFETCH(int, active);
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        f.Win->SettingsToForm(Db->Object(), &s);
        f.Get<QRadioButton>(onOff)->setChecked(true);
        f.Get<QRadioButton>(mode)->setChecked(true);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.FRSL_Active, active);
        // Shown again, the same mode and switch come back.
        TFrame again;
        again.Win->SettingsToForm(Db->Object(), &out);
        QVERIFY(again.Get<QRadioButton>(onOff)->isChecked());
        // Just the value 3 brings the list mode back. For "off, list" the written 0 reopens with
        // the range mode selected, which is why the expected button follows the written number and
        // not the button set above.
        QVERIFY(
            again.Get<QRadioButton>(active == 3 ? "radioButton_FRSL_FreqTab" : "radioButton_FRSL_Freq")->isChecked());
        QCOMPARE(again.Get<QListWidget>("listWidget_FRSL_Freq")->isEnabled(), active == 3);
    }

    void startAboveStopIsSwapped()
    {
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        f.Win->SettingsToForm(Db->Object(), &s);
        // The lists themselves never offer a start above the stop; give the start item 500.
        auto* start = f.Get<QComboBox>("comboBox_FRSL_f21");
        // setItemData writes the user role by default, which changes the number behind the item
        // and leaves its caption alone. Item 1 of the stop list is 100, so the form holds 500 to
        // 100 and the record must come out as 100 to 500.
        start->setItemData(4, 500.0);
        start->setCurrentIndex(4);
        f.Get<QComboBox>("comboBox_FRSL_f22")->setCurrentIndex(1);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.FRSL_StartFreq, 100.0);
        QCOMPARE(out.FRSL_StopFreq, 500.0);
    }

    // T0 doubles as the on-off mark: 0 means no correction, and switching the correction off
    // writes 0 over the 235. The same page is filled twice to check that the fields are enabled
    // again after having been disabled.
    void temperatureCorrection()
    {
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        s.T0 = 0;
        f.Win->SettingsToForm(Db->Object(), &s);
        QVERIFY(f.Get<QRadioButton>("radioButton_TempOff")->isChecked());
        QVERIFY(!f.Get<QSpinBox>("spinBox_T0")->isEnabled());
        s.T0 = 235;
        f.Win->SettingsToForm(Db->Object(), &s);
        QVERIFY(f.Get<QRadioButton>("radioButton_TempOn")->isChecked());
        QVERIFY(f.Get<QSpinBox>("spinBox_T2")->isEnabled());
        QCOMPARE(f.Get<QSpinBox>("spinBox_T0")->value(), 235);
        f.Get<QRadioButton>("radioButton_TempOff")->setChecked(true);
        QCOMPARE(Written(f.Win).T0, 0u);
    }

    // Changers are given as the index of the winding they sit on, -1 for none. The written change
    // is 1 for the OLTC, 2 for the NLTC and 0 when neither is on the tested pair. With both on the
    // pair the OLTC wins.
    void tapChangers_data()
    {
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("nltc");
        QTest::addColumn<bool>("oltcShown");
        QTest::addColumn<bool>("nltcShown");
        QTest::addColumn<int>("change");
        // Two windings: pair HV-LV holds windings 0 and 2; a changer on winding 1 is off the pair.
        QTest::newRow("neither") << -1 << -1 << false << false << 0;
        QTest::newRow("OLTC only") << 0 << -1 << true << false << 1;
        QTest::newRow("NLTC only") << -1 << 2 << false << true << 2;
        QTest::newRow("both") << 0 << 2 << true << true << 1;
        QTest::newRow("both off the pair") << 1 << 1 << false << false << 0;
    }
    void tapChangers()
    {
        QFETCH(int, oltc);
        QFETCH(int, nltc);
        QFETCH(bool, oltcShown);
        QFETCH(bool, nltcShown);
        QFETCH(int, change);
        TObjectParams n = Nameplate(3, 0, 0, 1, 0, 0, oltc);
        n.NLTC = nltc;
        n.CountTaps[0] = 19;
        n.CountTaps[1] = 9;
        n.CountTaps[2] = 5;
        Db->SetNameplate(n);
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        // Positions 4 and 2 lie within the tap counts 19, 9 and 5 of whichever winding the row
        // puts the changer on, so a changed position cannot be put down to the limits of the
        // field.
        s.LTCPos = 4;
        s.PBVPos = 2;
        s.LTCPulse = 6000;
        s.LTCSwitch = 5000;
        f.Win->SettingsToForm(Db->Object(), &s);
        f.Frame->show();
        QCOMPARE(f.Get<QSpinBox>("spinBox_OLTCTap")->isVisibleTo(f.Win), oltcShown);
        QCOMPARE(f.Get<QSpinBox>("spinBox_NLTCTap")->isVisibleTo(f.Win), nltcShown);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.LTCChange, change);
        // Hidden rows keep the positions the test came with.
        QCOMPARE(out.LTCPos, 4);
        QCOMPARE(out.PBVPos, 2);
        if (oltcShown) {
            QCOMPARE(out.OLTC0, 4);
            QCOMPARE(out.LTCPulse, 6000);
            // The stored switching time, 5000, is shorter than the pulse, 6000. The page works
            // with the larger of the two, so 6000 is written for both.
            QCOMPARE(out.LTCSwitch, 6000);
        }
    }

    // The page as the test's Edit opens it: the tap-changer window's times and the FRSL range
    // mode chosen by the operator's taps are what the test keeps.
    void tapChangerTimesAndRangeModeFromTheOpenedTest()
    {
        InstallSetupServices();
        // The database made by init is already open, while this test has to put its files in place
        // before Open. The explicit reset matters: make_unique alone would build the new database
        // while the old one still exists.
        Db.reset();
        Db = std::make_unique<TPagesDb>();
        TMeasurementSettingsStruct stored = ScSettings();
        QJsonObject settings;
        stored.SaveToJSON(settings);
        Db->Env.WriteTest("P/T/SC", "SC", 4);
        // Just the SETTINGS object is replaced, so whatever else WriteTest put into the file stays
        // as the database expects it.
        QJsonObject file = Db->Env.ReadJson("P/T/SC/settings.json");
        file.insert("SETTINGS", settings.value("SETTINGS"));
        Db->Env.WriteJson("P/T/SC/settings.json", file);
        QVERIFY(Db->Open(Nameplate(2, 0, 0, 1, 0, 0, 0)));
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "SC"}));
        QVERIFY(test);

        QList<bool> tableMode;
        QList<bool> rangeMode;
        int shownTime = 0;
        // Edit blocks in a modal window, so the steps are handed over before it is called. The
        // first works on the test's page, the second on the tap-changer window opened from it.
        // They store what they see in the locals above, which are compared after Edit returns.
        RunModalSteps({[&](QWidget* frame) {
                           QVERIFY(Find<QToolButton>(frame, "toolButton_OLTCParams")->isEnabled());
                           ClickButton("toolButton_OLTCParams")(frame);
                           Find<QRadioButton>(frame, "radioButton_FRSL_On")->click();
                           auto* list = Find<QListWidget>(frame, "listWidget_FRSL_Freq");
                           auto* range = Find<QWidget>(frame, "frame_FRSL_Range");
                           // click() is used and not setChecked(), since it emits clicked() as an
                           // operator's tap does, while setChecked() emits toggled() alone.
                           Find<QRadioButton>(frame, "radioButton_FRSL_FreqTab")->click();
                           tableMode = {list->isEnabled(), range->isEnabled()};
                           Find<QRadioButton>(frame, "radioButton_FRSL_Freq")->click();
                           rangeMode = {list->isEnabled(), range->isEnabled()};
                           ClickButton("toolButton_Ok")(frame);
                       },
            [&](QWidget* changer) {
                shownTime = Find<QSpinBox>(changer, "spinBox_OLTCTime")->value();
                Find<QSpinBox>(changer, "spinBox_OLTCTime")->setValue(9000);
                Find<QSpinBox>(changer, "spinBox_OLTCImpulse")->setValue(1500);
                ClickButton("toolButton_Ok")(changer);
            }});
        QVERIFY(test->Edit());
        QCOMPARE(shownTime, qMax(stored.LTCPulse, stored.LTCSwitch));
        QCOMPARE(tableMode, (QList<bool>{true, false}));
        QCOMPARE(rangeMode, (QList<bool>{false, true}));
        // The result is read back from the file, so this covers saving as well as the form. The
        // changer's impulse ends up in LTCPulse, its time in LTCSwitch, and the stored list mode 3
        // has become range mode 2.
        const QJsonObject meas
            = Db->Env.ReadJson("P/T/SC/settings.json").value("SETTINGS").toObject().value("MEAS").toObject();
        QCOMPARE(meas.value("LTCPulse").toInt(), 1500);
        QCOMPARE(meas.value("LTCSwitch").toInt(), 9000);
        QCOMPARE(meas.value("LTCChange").toInt(), 1);
        QCOMPARE(meas.value("FRSL_Active").toInt(), 2);
    }

    void storedBaseVoltagesStay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("edit") << "edit";
        QTest::newRow("read-only view") << "view";
        QTest::newRow("cancelled edit") << "cancel";
    }
    void storedBaseVoltagesStay()
    {
        QFETCH(QString, how);
        TObjectParams n = Nameplate();
        // The nameplate voltages, 35 and 6, are deliberately far from the stored 110.5 and 10.5,
        // so a page that took the nameplate's values would be noticed at once.
        n.PhaseVoltage[0] = 35;
        n.PhaseVoltage[2] = 6;
        Db->SetNameplate(n);
        auto* test = new TTestLevel(Db->Object(), QString(), QString());
        const std::unique_ptr<TTestLevel> owner(test);
        ScSettings().CopyTo(test);
        const QJsonObject before = MeasJson(*test);
        TFrame f;
        if (how == "view") {
            f.Win->SettingsToForm(Db->Object(), test);
            f.Frame->SetReadOnly();
        } else {
            // A non-empty name opens the test as an existing one, and its stored voltages stand.
            // nameplateVoltagesComeIn passes an empty name to get the behaviour of a new test.
            f.Win->InitSetupWin(Db->Object(), test, "Stored", QString());
        }
        QCOMPARE(f.Get<QDoubleSpinBox>("doubleSpinBox_VoltageBaseHigh")->value(), 110.5);
        QCOMPARE(f.Get<QDoubleSpinBox>("doubleSpinBox_VoltageBaseLow")->value(), 10.5);
        if (how == "cancel")
            f.Frame->ui.toolButton_Cancel->click();
        // Compared in all three modes: showing the record, by itself or followed by Cancel, must
        // leave the test object unchanged.
        QCOMPARE(MeasJson(*test), before);
        if (how == "edit") {
            const TMeasurementSettingsStruct out = Written(f.Win);
            QCOMPARE(out.HVV, 110500.0);
            QCOMPARE(out.LVV, 10500.0);
        }
    }

    // The cases where the nameplate replaces stored voltages. A pair change takes both sides from
    // the nameplate, so even the unchanged HV side goes from 110.5 to 35. A stored 0 is replaced
    // on its own side alone: LV becomes 6 while HV stays 110.5.
    void nameplateVoltagesComeIn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("low");
        QTest::newRow("new test") << "new" << 35.0 << 6.0;
        QTest::newRow("pair changed to HV-MV") << "pair" << 35.0 << 20.0;
        QTest::newRow("archived test") << "archive" << 35.0 << 6.0;
        QTest::newRow("stored LV 0") << "zero" << 110.5 << 6.0;
    }
    void nameplateVoltagesComeIn()
    {
        QFETCH(QString, how);
        QFETCH(double, high);
        QFETCH(double, low);
        TObjectParams n = Nameplate(3);
        n.PhaseVoltage[0] = 35;
        n.PhaseVoltage[1] = 20;
        n.PhaseVoltage[2] = 6;
        Db->SetNameplate(n);
        auto* test = new TTestLevel(Db->Object(), QString(), QString());
        const std::unique_ptr<TTestLevel> owner(test);
        ScSettings().CopyTo(test);
        if (how == "zero")
            test->LVV = 0;
        TFrame f;
        f.Win->InitSetupWin(Db->Object(), test, how == "new" ? QString() : QStringLiteral("Stored"), QString());
        if (how == "pair")
            f.Get<QRadioButton>("radioButton_HVMV")->click();
        if (how == "archive")
            f.Win->ArchivedSettingsToForm(test);
        QCOMPARE(f.Get<QDoubleSpinBox>("doubleSpinBox_VoltageBaseHigh")->value(), high);
        QCOMPARE(f.Get<QDoubleSpinBox>("doubleSpinBox_VoltageBaseLow")->value(), low);
        // The new voltages live in the form until it is written; the test object still has its
        // stored HV value in each case.
        QCOMPARE(test->HVV, 110500.0);
    }

    void editedNormBecomesUserDefined()
    {
        TFrame f;
        auto* test = new TTestLevel(Db->Object(), QString(), QString());
        const std::unique_ptr<TTestLevel> owner(test);
        ScSettings().CopyTo(test);
        f.Win->InitSetupWin(Db->Object(), test, "Stored", QString());
        f.Get<QDoubleSpinBox>("doubleSpinBox_Norms0")->setValue(7.5);
        QCOMPARE(f.Get<QComboBox>("comboBox_Norms")->currentIndex(), 1);
        const TMeasurementSettingsStruct out = Written(f.Win);
        // The norms part has a TestMode of its own, hidden by the record's member of the same
        // name, hence the qualified access. It says which test type the norms belong to.
        QCOMPARE(out.TNormsStruct::TestMode, 4);
        QCOMPARE(out.Name, QStringLiteral("Заданные пользователем"));
        QCOMPARE(out.ShortCircuitVoltage_Psp, 7.5);
    }

    // The record has to be one the page writes unchanged, or the comparison fails on a legitimate
    // adjustment. So OLTC0 and OLTC1 equal the position 7, the switching time exceeds the pulse,
    // the change is 1 because the OLTC is on the pair, and shorting is on with YN on HV.
    void storedRecordRoundTrips()
    {
        TObjectParams n = Nameplate(3, 0, 0, 1, 0, 0, 0);
        n.NLTC = 1;
        n.CountTaps[1] = 5;
        n.Frequency = 60;
        Db->SetNameplate(n);
        TMeasurementSettingsStruct s = ScSettings();
        s.Windings = 1;
        s.Freq = 60;
        s.LTCPos = 7;
        s.OLTC0 = 7;
        s.OLTC1 = 7;
        s.PBVPos = 2;
        s.LTCChange = 1;
        s.LTCPulse = 3000;
        s.LTCSwitch = 9000;
        s.LTCAdjust = 1;
        s.Phase = 2;
        s.AutoC = 1;
        s.Averages = 9;
        TFrame f;
        const TMeasurementSettingsStruct out = ShownAndReadBack(f.Win, Db->Object(), s);
        QCOMPARE(MeasJson(out), MeasJson(s));
    }

    void writesOnlyItsFields()
    {
        TFrame f;
        TMeasurementSettingsStruct s = ScSettings();
        f.Win->SettingsToForm(Db->Object(), &s);
        const QSet<QString> allowed{"TestMode", "Phase", "LTCActive", "PBVPos", "HVV", "HVU", "LVV", "LVU", "HVC",
            "LTCChange", "Freq", "Current", "AutoC", "LTCPos", "OLTC0", "OLTC1", "LTCPulse", "LTCSwitch", "Windings",
            "LTCAdjust", "FRSL_Active", "FRSL_StartFreq", "FRSL_StopFreq", "FRSL_FreqTableLen", "FRSL_StepFreq",
            "FRSL_FreqTable", "T0", "T1", "T2", "Averages", "NORMS.Name", "NORMS.TestMode"};
        QCOMPARE(TouchedBeyond(f.Win, allowed), QString());
        // Guards the check above against passing for nothing: with no field allowed, the helper
        // must report a field the page is known to write.
        QVERIFY(TouchedBeyond(f.Win, {}).contains("FRSL_FreqTable"));
    }
};

QTEST_MAIN(TestSetupShortCircuit)
#include "tst_setupshortcircuit.moc"
