// The user-defined measurement page: source rows, phase entries, limits, the DC sign rule, the
// step-up source's current and the averaging of the 100 A sources.
#include "constants.h"
#include "pagesbkit.h"
#include "setupwin_usermeasurement.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

namespace {
using TFrame = TPageFrame<TSetupWin_UserMeasurement>;

// Baseline record the tests start from, changing only the fields a case is about. Phase 0 on side
// 0 selects list entry 0, the three-phase HV one, which the test of single-phase sources relies
// on.
TMeasurementSettingsStruct UserSettings(int testMode, int regime)
{
    TMeasurementSettingsStruct s;
    s.TestMode = testMode;
    s.Regime = regime;
    s.Phase = 0;
    s.HVLVTest = 0;
    s.Voltage = 10;
    s.Current = 1;
    s.Freq = 50;
    s.Averages = 4;
    return s;
}

// Works only while the combo keeps a QStandardItemModel, the default model of QComboBox. With
// another model the cast gives null, and an entry past the end has no item, so both would crash
// here.
bool EntryEnabled(QComboBox* combo, int entry)
{
    return qobject_cast<QStandardItemModel*>(combo->model())->item(entry)->isEnabled();
}
} // namespace

// Most cases follow one path: show a record with SettingsToForm, click a source button or set a
// spin box, then compare what Written returns. Each builds its own frame, so no widget state
// passes from one case to the next.
class TestSetupUser : public QObject
{
    Q_OBJECT
    std::unique_ptr<TPagesDb> Db;

private slots:
    void init()
    {
        // Qt Test runs init before every data row as well as every plain test, so each row gets a
        // newly opened database. A failed QVERIFY here keeps the test body from running.
        Db = std::make_unique<TPagesDb>();
        QVERIFY(Db->Open());
    }
    void cleanup() { Db.reset(); }

    void sourceRows_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("regime");
        QTest::addColumn<int>("row");
        QTest::newRow("type 21") << 21 << 0 << 0;
        // This pair has no row of its own and is expected to land on row 4. Reading back then
        // gives row 4's TestMode and Regime from the table, not 260 and 1.
        QTest::newRow("260 regime 1, no such row") << 260 << 1 << 4;
        QTest::newRow("263 regime 1") << 263 << 1 << 14;
        QTest::newRow("264 regime 1") << 264 << 1 << 7;
        QTest::newRow("every row: 259/2") << 259 << 2 << 9;
        QTest::newRow("258/1") << 258 << 1 << 12;
        // An unknown test mode falls back to row 0.
        QTest::newRow("unknown") << 300 << 1 << 0;
    }
    // The same number indexes both Sources and PowerSourceModes, so the buttons and the table must
    // stay in one order. The text comparison catches a button placed against the wrong table row.
    void sourceRows()
    {
        QFETCH(int, testMode);
        QFETCH(int, regime);
        QFETCH(int, row);
        const TMeasurementSettingsStruct s = UserSettings(testMode, regime);
        QCOMPARE(TSetupWin_UserMeasurement::SourceModeIndex(s), row);
        TFrame f;
        f.Win->SettingsToForm(Db->Object(), &s);
        QVERIFY(f.Win->Sources[row]->isChecked());
        QCOMPARE(f.Win->Sources[row]->text(), PowerSourceModes[row].Name);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.TestMode, PowerSourceModes[row].TestMode);
        QCOMPARE(out.Regime, PowerSourceModes[row].Regime);
    }

    // Runs each source through the form with values it can hold unchanged, so any difference in
    // the JSON of the two records is a field lost or altered by the page.
    void everyRowRoundTrips()
    {
        for (int row = 0; row < TSetupWin_UserMeasurement::SourceCount; ++row) {
            const TPowerSourceMode& mode = PowerSourceModes[row];
            TMeasurementSettingsStruct s = UserSettings(mode.TestMode, mode.Regime);
            // Phase 2 on the LV side is entry 6. A three-phase entry would not do, because
            // single-phase sources disable entries 0 and 4 and move the selection.
            s.Phase = 2;
            s.HVLVTest = 1;
            // Rows from 8 up are the DC sources and accept negative values. Voltage and current
            // get the same sign there, otherwise the DC sign rule would change the limit and the
            // record would differ.
            s.Voltage = row >= 8 ? -mode.MaxVoltage / 2 : mode.MaxVoltage / 2;
            // Row 4 is the step-up source, which writes its current as 0, so only 0 can survive
            // the round trip.
            s.Current = row == 4 ? 0.0 : row >= 8 ? -mode.MaxCurrent / 4 : mode.MaxCurrent / 4;
            s.Freq = 60;
            // Seven lies inside the 1 to 10 range of the high-current rows as well as the 1 to 100
            // range of the others.
            s.Averages = 7;
            TFrame f;
            const TMeasurementSettingsStruct out = ShownAndReadBack(f.Win, Db->Object(), s);
            QVERIFY2(MeasJson(out) == MeasJson(s), qPrintable(QString::number(row)));
        }
    }

    // The entry is 4 for the LV side plus the phase: LV phase 3 gives 4 + 3 = 7. A phase outside 1
    // to 3 counts as three-phase, and a side other than 1 counts as HV.
    void phaseEntries_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("text");
        QTest::newRow("HV three") << 0 << 0 << 0 << "HV 3 фазы";
        QTest::newRow("HV B") << 2 << 0 << 2 << "HVB (З)";
        QTest::newRow("LV c") << 3 << 1 << 7 << "LVc (К)";
        QTest::newRow("LV, phase 8") << 8 << 1 << 4 << "LV 3 фазы";
        QTest::newRow("side 5, phase 1") << 1 << 5 << 1 << "HVA (Ж)";
    }
    void phaseEntries()
    {
        QFETCH(int, phase);
        QFETCH(int, side);
        QFETCH(int, entry);
        QFETCH(QString, text);
        TMeasurementSettingsStruct s = UserSettings(256, 1);
        s.Phase = phase;
        s.HVLVTest = side;
        TFrame f;
        f.Win->SettingsToForm(Db->Object(), &s);
        auto* combo = f.Get<QComboBox>("comboBox_Phase");
        QCOMPARE(combo->count(), 8);
        QCOMPARE(combo->currentIndex(), entry);
        QCOMPARE(combo->currentText(), text);
        const TMeasurementSettingsStruct out = Written(f.Win);
        // Reading back undoes the sum, so out-of-range input returns normalised: phase 8 on LV
        // shows entry 4 and is written as side 1, phase 0.
        QCOMPARE(out.HVLVTest, entry >= 4 ? 1 : 0);
        QCOMPARE(out.Phase, entry % 4);
    }

    // Entries 0 and 4 are the three-phase ones of HV and LV. A single-phase source must disable
    // both and leave neither selected.
    void singlePhaseSourcesMoveOffTheThreePhaseEntries()
    {
        TFrame f;
        const TMeasurementSettingsStruct s = UserSettings(256, 1);
        f.Win->SettingsToForm(Db->Object(), &s);
        auto* combo = f.Get<QComboBox>("comboBox_Phase");
        QCOMPARE(combo->currentIndex(), 0);
        f.Get<QRadioButton>("radioButton_13")->click(); // row 2, single-phase
        QCOMPARE(combo->currentIndex(), 1);
        QVERIFY(!EntryEnabled(combo, 0));
        QVERIFY(!EntryEnabled(combo, 4));
        f.Get<QRadioButton>("radioButton_11")->click();
        // Going back to a three-phase source enables the entries again but does not restore the
        // earlier choice.
        QCOMPARE(combo->currentIndex(), 1);
        QVERIFY(EntryEnabled(combo, 0));
        QVERIFY(EntryEnabled(combo, 4));
        f.Get<QRadioButton>("radioButton_43")->click(); // row 14 is not single-phase
        QVERIFY(EntryEnabled(combo, 0));
    }

    void sourceLimitsAndCaptions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("voltageLabel");
        QTest::addColumn<bool>("freq");
        const QString testVoltage = QStringLiteral("Испытательное напряжение, В");
        const QString limitVoltage = QStringLiteral("Предельное значение напряжения, В");
        // Rows 0 to 4 belong to buttons 11 to 15, rows 5 to 7 to 21 to 23, rows 8 to 11 to 31 to
        // 34 and rows 12 to 14 to 41 to 43.
        QTest::newRow("AC voltage") << "radioButton_11" << 0 << testVoltage << true;
        QTest::newRow("AC current") << "radioButton_21" << 5 << limitVoltage << true;
        QTest::newRow("DC voltage") << "radioButton_31" << 8 << testVoltage << false;
        QTest::newRow("DC current") << "radioButton_42" << 13 << limitVoltage << false;
    }
    void sourceLimitsAndCaptions()
    {
        QFETCH(QString, button);
        QFETCH(int, row);
        QFETCH(QString, voltageLabel);
        QFETCH(bool, freq);
        TFrame f;
        const TMeasurementSettingsStruct s = UserSettings(256, 1);
        f.Win->SettingsToForm(Db->Object(), &s);
        f.Get<QRadioButton>(button)->click();
        const TPowerSourceMode& mode = PowerSourceModes[row];
        auto* voltage = f.Get<QDoubleSpinBox>("doubleSpinBox_Voltage");
        auto* current = f.Get<QDoubleSpinBox>("doubleSpinBox_Current");
        QCOMPARE(voltage->maximum(), mode.MaxVoltage);
        // Only DC sources, from row 8 up, allow a negative current.
        QCOMPARE(current->minimum(), row >= 8 ? -mode.MaxCurrent : 0.0);
        QCOMPARE(f.Get<QLabel>("label_Voltage")->text(), voltageLabel);
        // The limit is reset to the source's maximum.
        const bool currentSource = voltageLabel.startsWith(QStringLiteral("Предельное"));
        // A voltage source has its current as the limit and a current source its voltage. The
        // caption tells which: row 0 expects the current at MaxCurrent, row 13 the voltage at
        // MaxVoltage.
        QCOMPARE(
            currentSource ? voltage->value() : current->value(), currentSource ? mode.MaxVoltage : mode.MaxCurrent);
        QCOMPARE(f.Get<QDoubleSpinBox>("doubleSpinBox_Freq")->isEnabled(), freq);
        // setValue works on a disabled spin box too, so this shows that the frequency is written
        // even for DC sources, where the user cannot edit it.
        f.Get<QDoubleSpinBox>("doubleSpinBox_Freq")->setValue(80);
        QCOMPARE(Written(f.Win).Freq, 80.0);
    }

    // On DC sources the limit takes the sign of the set quantity when written: -5 A with a 57 V
    // limit gives -57 V. A zero limit stays zero.
    void dcSignRule_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("voltage");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("writtenVoltage");
        QTest::addColumn<double>("writtenCurrent");
        QTest::newRow("DC current -5 A, limit 57 V") << "radioButton_42" << 57.0 << -5.0 << -57.0 << -5.0;
        QTest::newRow("DC voltage -100 V, limit 16 A") << "radioButton_31" << -100.0 << 16.0 << -100.0 << -16.0;
        QTest::newRow("DC voltage, same signs") << "radioButton_31" << 100.0 << 16.0 << 100.0 << 16.0;
        QTest::newRow("DC current, zero limit") << "radioButton_42" << 0.0 << -5.0 << 0.0 << -5.0;
        QTest::newRow("step-up source: no current") << "radioButton_15" << 100.0 << 5.0 << 100.0 << 0.0;
    }
    void dcSignRule()
    {
        QFETCH(QString, button);
        QFETCH(double, voltage);
        QFETCH(double, current);
        QFETCH(double, writtenVoltage);
        QFETCH(double, writtenCurrent);
        TFrame f;
        const TMeasurementSettingsStruct s = UserSettings(256, 1);
        f.Win->SettingsToForm(Db->Object(), &s);
        f.Get<QRadioButton>(button)->click();
        // The values go in after the click, because choosing a source resets its limit to the
        // maximum.
        f.Get<QDoubleSpinBox>("doubleSpinBox_Voltage")->setValue(voltage);
        f.Get<QDoubleSpinBox>("doubleSpinBox_Current")->setValue(current);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.Voltage, writtenVoltage);
        QCOMPARE(out.Current, writtenCurrent);
    }

    // Zero stands for continuous measurement, which these rows do not offer, so it becomes 4
    // averages. A stored 50 is cut to the maximum of 10, and 3 is kept.
    void highCurrentRowsAverageOneToTen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("written");
        QTest::newRow("row 7, continuous stored") << "radioButton_23" << 0 << 4;
        QTest::newRow("row 7, 50 stored") << "radioButton_23" << 50 << 10;
        QTest::newRow("row 14, 3") << "radioButton_43" << 3 << 3;
    }
    void highCurrentRowsAverageOneToTen()
    {
        QFETCH(QString, button);
        QFETCH(int, stored);
        QFETCH(int, written);
        TFrame f;
        TMeasurementSettingsStruct s = UserSettings(256, 1);
        s.Averages = stored;
        f.Win->SettingsToForm(Db->Object(), &s);
        f.Get<QRadioButton>(button)->click();
        QVERIFY(f.Get<QRadioButton>("radioButton_Measure")->isChecked());
        QVERIFY(!f.Get<QRadioButton>("radioButton_Generate")->isEnabled());
        QCOMPARE(f.Get<QSpinBox>("spinBox_Avg")->maximum(), 10);
        QCOMPARE(Written(f.Win).Averages, written);
        // Returning to row 0 must lift the restriction again: continuous mode is selectable and
        // the maximum is back at 100.
        f.Get<QRadioButton>("radioButton_11")->click();
        QVERIFY(f.Get<QRadioButton>("radioButton_Generate")->isEnabled());
        QCOMPARE(f.Get<QSpinBox>("spinBox_Avg")->maximum(), 100);
    }

    // Guards the fields that belong to other pages. An empty string means nothing outside the
    // allowed set was touched, so a new field of this page has to be added there.
    void writesOnlyItsFields()
    {
        TFrame f;
        const TMeasurementSettingsStruct s = UserSettings(259, 1);
        f.Win->SettingsToForm(Db->Object(), &s);
        const QSet<QString> allowed{
            "TestMode", "Regime", "Phase", "HVLVTest", "Voltage", "Current", "Freq", "Averages"};
        QCOMPARE(TouchedBeyond(f.Win, allowed), QString());
    }
};

// The page needs a running application object, which this macro creates. The moc include below it
// is required because the Q_OBJECT class is defined in a cpp file.
QTEST_MAIN(TestSetupUser)
#include "tst_setupuser.moc"
