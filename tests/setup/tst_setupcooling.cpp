// The cooling page: arrangements and ranges as "Regime" bits both ways, the 100 A arrangements on
// units that cannot take them, auto stop, the current range, tap positions, the base values and
// times, and the two times kept out of the unit's body.
#include "appconfigstruct.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "pagesbkit.h"
#include "setupwin_cooling.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {
using TFrame = TPageFrame<TSetupWin_Cooling>;

// The common starting record; tests change single fields of it. Its values matter to the checks:
// RLimit counts hundredths of a percent, so 50 is 0.50 %, and Windings 0 makes the current range
// depend on PhaseCurrent[0].
TMeasurementSettingsStruct CoolingSettings()
{
    TMeasurementSettingsStruct s;
    s.TestMode = 11;
    s.Regime = 0;
    s.Phase = 2;
    s.Current = 12.5;
    s.Windings = 0;
    s.LTCPos = 1;
    s.PBVPos = 1;
    s.R_mode = 0;
    s.RLimit = 50;
    s.RTime = 3;
    s.Averages = 4;
    s.AutoC = 1;
    return s;
}
} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so no row sees the
// nameplate or unit type that another row has set.
class TestSetupCooling : public QObject
{
    Q_OBJECT
    std::unique_ptr<TPagesDb> Db;
    std::unique_ptr<THardwareInterface> Link;

private slots:
    // The global HardwareInterface is set before the database and before any page exists, so code
    // that reads it while they are built finds a live object. The pins are held in memory, and the
    // global only borrows what Link owns.
    void init()
    {
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(
            nullptr, std::make_unique<TGpioMemory>(std::make_shared<TGpioMemory::TPins>()), 0);
        HardwareInterface = Link.get();
        Db = std::make_unique<TPagesDb>();
        QVERIFY(Db->Open());
    }
    // Teardown runs backwards: the database goes while the global is still valid, then the global
    // is cleared, and only then is the object destroyed. Resetting Link first would leave
    // HardwareInterface pointing at freed memory.
    void cleanup()
    {
        Db.reset();
        HardwareInterface = nullptr;
        Link.reset();
    }

    // Regime is a sum of bits: the second range adds 2, a 100 A arrangement adds 4 and a
    // three-channel one adds 8. So "3x100, 2" gives 8 + 4 + 2 = 14, and "3x33, 1" gives 8. AutoC
    // follows the arrangement alone, 1 for 33 A and 0 for 100 A, as does the caption of the second
    // range.
    void arrangementsBothWays_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("regime");
        QTest::addColumn<int>("autoC");
        QTest::addColumn<QString>("caption2");
        QTest::newRow("2x33, 1") << "radioButton_2x33"
                                 << "radioButton_Regime1" << 0 << 1 << "33А, 56В";
        QTest::newRow("2x33, 2") << "radioButton_2x33"
                                 << "radioButton_Regime2" << 2 << 1 << "33А, 56В";
        QTest::newRow("3x33, 1") << "radioButton_3x33"
                                 << "radioButton_Regime1" << 8 << 1 << "33А, 56В";
        QTest::newRow("3x33, 2") << "radioButton_3x33"
                                 << "radioButton_Regime2" << 10 << 1 << "33А, 56В";
        QTest::newRow("2x100, 1") << "radioButton_2x100"
                                  << "radioButton_Regime1" << 4 << 0 << "100А, 56В";
        QTest::newRow("2x100, 2") << "radioButton_2x100"
                                  << "radioButton_Regime2" << 6 << 0 << "100А, 56В";
        QTest::newRow("3x100, 1") << "radioButton_3x100"
                                  << "radioButton_Regime1" << 12 << 0 << "100А, 56В";
        QTest::newRow("3x100, 2") << "radioButton_3x100"
                                  << "radioButton_Regime2" << 14 << 0 << "100А, 56В";
    }
    void arrangementsBothWays()
    {
        QFETCH(QString, arrangement);
        QFETCH(QString, range);
        QFETCH(int, regime);
        QFETCH(int, autoC);
        QFETCH(QString, caption2);
        // Set before the page is built, since half of the rows click a 100 A button, and those
        // buttons are hidden when this value is 0.
        Link->DeviceStruct.HwrTypeR = 1;
        auto* test = new TTestLevel(Db->Object(), QString(), QString());
        // The owner is declared before the frame, so the frame and its page are destroyed first
        // and never outlive the test node they were given.
        const std::unique_ptr<TTestLevel> owner(test);
        CoolingSettings().CopyTo(test);
        TFrame f;
        f.Win->InitSetupWin(Db->Object(), test, "C", QString());
        f.Get<QRadioButton>(arrangement)->click();
        f.Get<QRadioButton>(range)->click();
        QCOMPARE(f.Get<QRadioButton>("radioButton_Regime2")->text(), caption2);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.Regime, regime);
        QCOMPARE(out.AutoC, autoC);
        // A second, fresh page shows the written record. Checking the first one would prove
        // nothing, as its buttons are already in the clicked state.
        TFrame again;
        again.Win->SettingsToForm(Db->Object(), &out);
        QVERIFY(again.Get<QRadioButton>(arrangement)->isChecked());
        QVERIFY(again.Get<QRadioButton>(range)->isChecked());
        QCOMPARE(again.Get<QRadioButton>("radioButton_Regime2")->text(), caption2);
    }

    // The stored 14 is 8 + 4 + 2, that is 3x100 in the second range. With the 100 A buttons hidden
    // the page falls back to 2x33 and not to 3x33, so both the 4 and the 8 are lost while the
    // range bit stays, and 2 is written back.
    void hundredAmpereOnAUnitWithout()
    {
        Link->DeviceStruct.HwrTypeR = 0;
        TMeasurementSettingsStruct s = CoolingSettings();
        s.Regime = 14;
        TFrame f;
        f.Win->SettingsToForm(Db->Object(), &s);
        // isVisibleTo asks whether the button would show if the page did, so the answer does not
        // depend on the page being on screen.
        QVERIFY(!f.Get<QRadioButton>("radioButton_2x100")->isVisibleTo(f.Win));
        QVERIFY(!f.Get<QRadioButton>("radioButton_3x100")->isVisibleTo(f.Win));
        QVERIFY(f.Get<QRadioButton>("radioButton_2x33")->isChecked());
        QVERIFY(f.Get<QRadioButton>("radioButton_Regime2")->isChecked());
        QCOMPARE(Written(f.Win).Regime, 2);
    }

    // With auto stop on, the percent is stored times 100 and the averages become 0. With it off,
    // the percent and time typed by the test are ignored: 50 and 3 are the values from
    // CoolingSettings, and only the 7 averages are taken from the form. The value 0.57 is a useful
    // one, as 0.57 * 100 falls just below 57 in floating point and a plain cast to int would give
    // 56.
    void autoStop_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("rMode");
        QTest::addColumn<int>("rLimit");
        QTest::addColumn<int>("rTime");
        QTest::addColumn<int>("averages");
        QTest::newRow("on, 0.57 %, 10 s") << true << 1 << 57 << 10 << 0;
        QTest::newRow("off") << false << 0 << 50 << 3 << 7;
    }
    void autoStop()
    {
        QFETCH(bool, on);
        QFETCH(int, rMode);
        QFETCH(int, rLimit);
        QFETCH(int, rTime);
        QFETCH(int, averages);
        auto* test = new TTestLevel(Db->Object(), QString(), QString());
        const std::unique_ptr<TTestLevel> owner(test);
        CoolingSettings().CopyTo(test);
        TFrame f;
        f.Win->InitSetupWin(Db->Object(), test, "C", QString());
        f.Get<QRadioButton>(on ? "radioButton_AutoOn" : "radioButton_AutoOff")->click();
        // The two boxes exclude each other: time belongs to auto stop, averages to a measurement
        // without it.
        QCOMPARE(f.Get<QSpinBox>("spinBox_Time")->isEnabled(), on);
        QCOMPARE(f.Get<QSpinBox>("spinBox_Avg")->isEnabled(), !on);
        // All three boxes are filled in both rows, even the disabled one, since setValue works on
        // disabled widgets too. That is how the test shows which values the page leaves out when
        // it writes.
        f.Get<QDoubleSpinBox>("doubleSpinBox_Percent")->setValue(0.57);
        f.Get<QSpinBox>("spinBox_Time")->setValue(10);
        f.Get<QSpinBox>("spinBox_Avg")->setValue(7);
        const TMeasurementSettingsStruct out = Written(f.Win);
        QCOMPARE(out.R_mode, rMode);
        QCOMPARE(out.RLimit, rLimit);
        QCOMPARE(out.RTime, rTime);
        QCOMPARE(out.Averages, averages);
    }

    // The limit is the winding's rated current, with 100 A used when the rating is 0 or above 100.
    // It applies to both signs, so a 40 A winding allows -40 to 40.
    void currentRange_data()
    {
        QTest::addColumn<double>("rated");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("limit");
        QTest::newRow("40 A winding") << 40.0 << 12.5 << 40.0;
        QTest::newRow("no rated current") << 0.0 << 12.5 << 100.0;
        QTest::newRow("above 100 A") << 250.0 << 12.5 << 100.0;
        // The range comes first: currents below 1 A are shown as stored.
        QTest::newRow("0.5 A stored") << 40.0 << 0.5 << 40.0;
        QTest::newRow("negative stored") << 40.0 << -3.5 << 40.0;
    }
    void currentRange()
    {
        QFETCH(double, rated);
        QFETCH(double, stored);
        QFETCH(double, limit);
        TObjectParams n = Nameplate();
        // Index 0 matches Windings 0 in the settings; a rating put at another index would not be
        // the one these rows test.
        n.PhaseCurrent[0] = rated;
        Db->SetNameplate(n);
        TMeasurementSettingsStruct s = CoolingSettings();
        s.Current = stored;
        TFrame f;
        f.Win->SettingsToForm(Db->Object(), &s);
        auto* box = f.Get<QDoubleSpinBox>("doubleSpinBox_Current");
        // A spin box clamps setValue to the range it has at that moment. If the page set the value
        // before widening the range below zero, the stored -3.5 would be cut to the old minimum
        // and then written back changed.
        QCOMPARE(box->minimum(), -limit);
        QCOMPARE(box->maximum(), limit);
        QCOMPARE(box->value(), stored);
        QCOMPARE(Written(f.Win).Current, stored);
    }

    // Code 9 has no entry, so the page takes the first and writes 1. The second load on the same
    // page shows that the fallback leaves nothing behind: a valid 3 is shown and written as 3.
    void phaseOutsideTheCodesTakesTheFirst()
    {
        TMeasurementSettingsStruct s = CoolingSettings();
        s.Phase = 9;
        TFrame f;
        f.Win->SettingsToForm(Db->Object(), &s);
        QCOMPARE(Written(f.Win).Phase, 1);
        s.Phase = 3;
        f.Win->SettingsToForm(Db->Object(), &s);
        QCOMPARE(Written(f.Win).Phase, 3);
    }

    // The tap box appears only when the stored winding is the one that carries the OLTC. A stored
    // winding of 5 matches none and must hide the box without upsetting the page.
    void tapPositions_data()
    {
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("windings");
        QTest::addColumn<bool>("shown");
        QTest::newRow("OLTC on the winding") << 0 << 0 << true;
        QTest::newRow("OLTC on another winding") << 2 << 0 << false;
        QTest::newRow("winding outside 0 to 2") << 0 << 5 << false;
    }
    void tapPositions()
    {
        QFETCH(int, oltc);
        QFETCH(int, windings);
        QFETCH(bool, shown);
        TObjectParams n = Nameplate(2, 0, 0, 1, 0, 0, oltc);
        // Nineteen taps leave room for the stored position 7, so the shown row does not depend on
        // clamping.
        n.CountTaps[oltc] = 19;
        Db->SetNameplate(n);
        TMeasurementSettingsStruct s = CoolingSettings();
        s.Windings = windings;
        s.LTCPos = 7;
        TFrame f;
        f.Win->SettingsToForm(Db->Object(), &s);
        QCOMPARE(f.Get<QSpinBox>("spinBox_OLTCTap")->isVisibleTo(f.Win), shown);
        QCOMPARE(f.Get<QSpinBox>("spinBox_OLTCTap")->isEnabled(), shown);
        // A hidden position still writes back the one the test came with.
        QCOMPARE(Written(f.Win).LTCPos, 7);
    }

    // The record is compared as whole JSON, so a change to any saved field would show, not just to
    // the six set here. The value 0.012345 needs six decimals, because a QDoubleSpinBox rounds to
    // the number of decimals it is set to.
    void baseValuesAndTimesRoundTrip()
    {
        TMeasurementSettingsStruct s = CoolingSettings();
        s.Cooling_BaseTemp = -12.5;
        s.Cooling_R1b = 0.012345;
        s.Cooling_R2b = 1.5;
        s.Cooling_R3b = 4.25;
        s.Cooling_Interval = 60;
        s.Cooling_TotalTime = 90;
        TFrame f;
        const TMeasurementSettingsStruct out = ShownAndReadBack(f.Win, Db->Object(), s);
        QCOMPARE(MeasJson(out), MeasJson(s));
        f.Get<QDoubleSpinBox>("doubleSpinBox_IntervalTime")->setValue(20);
        // This box feeds Cooling_BaseTemp in spite of its name: the 35 set here comes back as the
        // base temperature.
        f.Get<QDoubleSpinBox>("doubleSpinBox_Rb")->setValue(35);
        const TMeasurementSettingsStruct edited = Written(f.Win);
        QCOMPARE(edited.Cooling_Interval, 20.0);
        QCOMPARE(edited.Cooling_BaseTemp, 35.0);
    }

    void timesStayOutOfTheUnitsBody()
    {
        TMeasurementSettingsStruct s = CoolingSettings();
        s.Cooling_Interval = 40;
        s.Cooling_TotalTime = 50;
        QJsonObject file;
        s.SaveToJSON(file);
        QJsonObject body;
        s.SaveUnitBody(body);
        // A missing key gives an empty object here and not an error, so the two "not contained"
        // checks would pass on an empty body as well. The full comparison with withoutTimes below
        // rules that out.
        const auto meas = [](const QJsonObject& o) { return o.value("SETTINGS").toObject().value("MEAS").toObject(); };
        QCOMPARE(meas(file).value("Cooling_Interval").toDouble(), 40.0);
        QCOMPARE(meas(file).value("Cooling_TotalTime").toDouble(), 50.0);
        QVERIFY(!meas(body).contains("Cooling_Interval"));
        QVERIFY(!meas(body).contains("Cooling_TotalTime"));
        // With the two times removed, the file's fields must equal the body's exactly, so the
        // times are the only difference between the two forms of saving under MEAS.
        QJsonObject withoutTimes = meas(file);
        withoutTimes.remove("Cooling_Interval");
        withoutTimes.remove("Cooling_TotalTime");
        QCOMPARE(meas(body), withoutTimes);
        // Older files lack the times: they read the defaults.
        TMeasurementSettingsStruct old;
        // The values 1 and 2 differ from the default of 30, so the checks prove that loading
        // overwrites a missing time and does not just leave the old value in place.
        old.Cooling_Interval = 1;
        old.Cooling_TotalTime = 2;
        old.LoadFromJSON(body);
        QCOMPARE(old.Cooling_Interval, 30.0);
        QCOMPARE(old.Cooling_TotalTime, 30.0);
    }

    void writesOnlyItsFields()
    {
        TFrame f;
        TMeasurementSettingsStruct s = CoolingSettings();
        f.Win->SettingsToForm(Db->Object(), &s);
        const QSet<QString> allowed{"TestMode", "Regime", "Current", "Phase", "AutoC", "LTCPos", "LTCActive", "PBVPos",
            "R_mode", "RLimit", "RTime", "Averages", "LTCAdjust", "LTCChange", "OLTC0", "OLTC1", "Cooling_BaseTemp",
            "Cooling_R1b", "Cooling_R2b", "Cooling_R3b", "Cooling_Interval", "Cooling_TotalTime"};
        // TouchedBeyond names the fields written outside the given set, so an empty text means
        // none. The second call, with nothing allowed, guards the first: it must name
        // Cooling_Interval, or the helper would be finding nothing at all.
        QCOMPARE(TouchedBeyond(f.Win, allowed), QString());
        QVERIFY(TouchedBeyond(f.Win, {}).contains("Cooling_Interval"));
    }
};

QTEST_MAIN(TestSetupCooling)
#include "tst_setupcooling.moc"
