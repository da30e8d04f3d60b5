// The DRM page (the OLTC winding, its phases, the three refusals of OK) and the vibration page
// (kinds of transformer, points, the L1 < L2 refusal), with the fields each writes.
#include "pagesbkit.h"
#include "setupwin_drm.h"
#include "setupwin_vibration.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {
// A set that OK accepts once the nameplate has an OLTC: the tap 5 lies between start 9 and end 1.
// Phase 2 is deliberately a choice that only some windings offer, which drmWindingAndPhases relies
// on.
TMeasurementSettingsStruct DrmSettings()
{
    TMeasurementSettingsStruct s;
    s.TestMode = 8;
    s.HVLVTest = 1;
    s.Windings = 0;
    s.Phase = 2;
    s.Current = 2.5;
    s.LTCPos = 5;
    s.OLTC0 = 9;
    s.OLTC1 = 1;
    s.LTCActive = 1;
    s.LTCPulse = 2500;
    s.LTCSwitch = 8000;
    s.LTCChange = 1;
    s.OLTCReverse = false;
    s.LTCStart = 1;
    s.Averages = 0;
    return s;
}

// L1 2 is below L2 7, so OK accepts these distances as they stand. vibrationKinds replaces the
// construction and the points.
TMeasurementSettingsStruct VibrationSettings()
{
    TMeasurementSettingsStruct s;
    s.TestMode = 7;
    s.TransformerConstruction = 2;
    s.Vibration_Points = 12;
    s.Vibration_L1 = 2;
    s.Vibration_L2 = 7;
    s.Averages = 6;
    return s;
}
} // namespace

// The tests share one path: store a nameplate where it matters, build the page in a frame, load a
// test level through InitSetupWin, work the widgets, then either collect the fields with
// FormToSettings or press OK and compare the outcome. The nameplate has to be stored before
// InitSetupWin, since the page shapes its choices from it while loading.
class TestSetupDrmVibration : public QObject
{
    Q_OBJECT
    std::unique_ptr<TPagesDb> Db;
    // Built on the object that Db holds, so it must go first; cleanup() and the order of these
    // members both see to that.
    std::unique_ptr<TTestLevel> Test;

    // The fixture keeps ownership. The pointer is good until the next NewTest or cleanup(), and
    // the page frames, being locals of the tests, are gone before then.
    TTestLevel* NewTest(const TMeasurementSettingsStruct& s)
    {
        Test = std::make_unique<TTestLevel>(Db->Object(), QString(), QString());
        s.CopyTo(Test.get());
        return Test.get();
    }

private slots:
    void init()
    {
        Db = std::make_unique<TPagesDb>();
        QVERIFY(Db->Open());
    }
    void cleanup()
    {
        Test.reset();
        Db.reset();
    }

    // oltc is the index of the winding with the OLTC, -1 for none, and connection is the vector
    // group stored for that winding. The phase choices follow from both: star with neutral gives 0
    // to 3, delta and zigzag give 5 to 7, and a single-phase star drops the 0.
    void drmWindingAndPhases_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("phases");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<int>("writtenWindings");
        QTest::newRow("no OLTC") << 2 << -1 << 0 << 0 << QString() << QList<int>{} << 0;
        QTest::newRow("HV star with neutral") << 2 << 0 << 0 << 0 << "radioButton_HV" << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("HV delta") << 2 << 0 << 1 << 0 << "radioButton_HV" << QList<int>{5, 6, 7} << 0;
        QTest::newRow("MV zigzag, 3 windings") << 3 << 1 << 3 << 0 << "radioButton_MV" << QList<int>{5, 6, 7} << 1;
        QTest::newRow("LV2 single-phase YN") << 4 << 2 << 0 << 1 << "radioButton_LV" << QList<int>{1, 2, 3} << 2;
    }
    void drmWindingAndPhases()
    {
        QFETCH(int, windings);
        QFETCH(int, oltc);
        QFETCH(int, connection);
        QFETCH(int, phases);
        QFETCH(QString, checked);
        QFETCH(QList<int>, choices);
        QFETCH(int, writtenWindings);
        TObjectParams n = Nameplate(windings, 0, 0, 0, 0, phases, oltc);
        // With -1 there is no winding to index, so the arrays are left alone.
        if (oltc >= 0) {
            n.VectorGroup[oltc] = connection;
            n.CountTaps[oltc] = 17;
        }
        Db->SetNameplate(n);
        TPageFrame<TSetupWin_DRM> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(DrmSettings()), "DRM", QString());
        QCOMPARE(ComboData(f.Get<QComboBox>("comboBox_Type")), choices);
        // The column is named "checked", but what is compared is the enabled state: only the
        // button of the OLTC winding may be enabled, and without an OLTC none of the three.
        for (const char* name : {"radioButton_HV", "radioButton_MV", "radioButton_LV"})
            QCOMPARE(f.Get<QRadioButton>(name)->isEnabled(), QString::fromLatin1(name) == checked);
        QCOMPARE(f.Get<QRadioButton>("radioButton_MV")->text(), WindingName(windings, 1));
        QCOMPARE(f.Get<QRadioButton>("radioButton_LV")->text(), WindingName(windings, 2));
        // isVisibleTo() asks about visibility relative to the page, so the answer does not depend
        // on the window being on screen.
        QCOMPARE(f.Get<QWidget>("frame_OLTCPos")->isVisibleTo(f.Win), oltc >= 0);
        TMeasurementSettingsStruct out;
        f.Win->FormToSettings(&out, nullptr, nullptr);
        QCOMPARE(out.Windings, writtenWindings);
        // The stored phase 2 survives where it is offered, as in 0 to 3. Where it is not, as in 5
        // to 7, the first choice 5 is written, and with no choices -1.
        QCOMPARE(out.Phase, choices.isEmpty() ? -1 : choices.contains(2) ? 2 : choices.first());
        // The settings arrive with LTCChange 1, so the 0 without an OLTC shows that the page
        // clears it.
        QCOMPARE(out.LTCChange, oltc >= 0 ? 1 : 0);
        // The 17 taps from the nameplate become the upper limit of the end position.
        if (oltc >= 0)
            QCOMPARE(f.Get<QSpinBox>("spinBox_OLTCEnd")->maximum(), 17);
    }

    void drmOkRefusals_data()
    {
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("tap");
        QTest::addColumn<QString>("refusal");
        const QString noOltc = QStringLiteral("Не выбрана обмотка с РПН !");
        const QString equal = QStringLiteral("Начальное и конечное положение РПН\nдолжны отличаться !");
        const QString outside = QStringLiteral("Текущее положение РПН долно быть\nмежду начальным и конечным !");
        // Start and end are equal here as well, yet the missing winding is what gets reported, so
        // that check comes first.
        QTest::newRow("no OLTC") << -1 << 1 << 1 << 1 << noOltc;
        QTest::newRow("start equals end before the range") << 0 << 1 << 1 << 1 << equal;
        // The range works in both directions: from 9 down to 1, tap 5 is inside and tap 10 is
        // outside.
        QTest::newRow("start 9, end 1, tap 5") << 0 << 9 << 1 << 5 << QString();
        QTest::newRow("start 9, end 1, tap 10") << 0 << 9 << 1 << 10 << outside;
        // The ends belong to the range, so tap 17 of 3 to 17 is accepted.
        QTest::newRow("tap on the end") << 0 << 3 << 17 << 17 << QString();
    }
    void drmOkRefusals()
    {
        QFETCH(int, oltc);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, tap);
        QFETCH(QString, refusal);
        TObjectParams n = Nameplate(2, 0, 0, 1, 0, 0, oltc);
        // A spin box clamps what setValue() gives it. With 19 taps the positions used in the rows,
        // up to 17, fit without being cut.
        n.CountTaps[0] = 19;
        Db->SetNameplate(n);
        TPageFrame<TSetupWin_DRM> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(DrmSettings()), "DRM", QString());
        f.Get<QSpinBox>("spinBox_OLTCStart")->setValue(start);
        f.Get<QSpinBox>("spinBox_OLTCEnd")->setValue(end);
        f.Get<QSpinBox>("spinBox_OLTCTap")->setValue(tap);
        // The outcome is the message's title and text joined by a bar, or "accepted". The flag
        // tells the helper whether to expect a message.
        QCOMPARE(OkOutcome(f.Frame.get(), !refusal.isEmpty()),
            refusal.isEmpty() ? QStringList{"accepted"} : QStringList{"Внимание!|" + refusal});
    }

    void drmExchangeAndFields()
    {
        TObjectParams n = Nameplate(2, 0, 0, 1, 0, 0, 0);
        n.CountTaps[0] = 19;
        Db->SetNameplate(n);
        TPageFrame<TSetupWin_DRM> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(DrmSettings()), "DRM", QString());
        f.Get<QSpinBox>("spinBox_OLTCStart")->setValue(3);
        f.Get<QSpinBox>("spinBox_OLTCEnd")->setValue(17);
        f.Get<QToolButton>("toolButton_OLTCExchange")->click();
        QCOMPARE(f.Get<QSpinBox>("spinBox_OLTCStart")->value(), 17);
        QCOMPARE(f.Get<QSpinBox>("spinBox_OLTCEnd")->value(), 3);
        f.Get<QRadioButton>("radioButton_OLTCManual")->setChecked(true);
        // The two times differ so that their use can be told apart: 6000 ends up in both LTCPulse
        // and LTCSwitch below, and 5000 in neither.
        f.Win->OLTCParams.NMS = 6000;
        f.Win->OLTCParams.FMS = 5000;
        const TMeasurementSettingsStruct before = Sentinel();
        TMeasurementSettingsStruct out = before;
        f.Win->FormToSettings(&out, nullptr, nullptr);
        QCOMPARE(out.LTCActive, 0);
        QCOMPARE(out.OLTC0, 17);
        QCOMPARE(out.OLTC1, 3);
        // Stays false although the exchange has left the start, 17, above the end, 3.
        QCOMPARE(out.OLTCReverse, false);
        QCOMPARE(out.LTCPulse, 6000);
        QCOMPARE(out.LTCSwitch, 6000);
        QCOMPARE(out.Averages, 0);
        QCOMPARE(out.LTCStart, 1);
        QCOMPARE(out.HVLVTest, 1);
        // These are the fields the page may write, not ones it must. A field newly written by the
        // page has to be added here, or the comparison below names it.
        const QSet<QString> allowed{"LTCPos", "LTCActive", "LTCStart", "LTCPulse", "LTCSwitch", "PBVPos", "OLTC0",
            "OLTC1", "TestMode", "Current", "Averages", "Phase", "HVLVTest", "PowerOnMode", "Windings", "OLTCReverse",
            "LTCChange", "NORMS.Name", "NORMS.TestMode"};
        QCOMPARE(TouchedBeyond(f.Win, allowed), QString());
    }

    // Loads settings with as many non-default values as the page can hold and expects the same
    // ones back, so a field that is loaded but not written, or the reverse, shows up as a
    // difference.
    void drmRoundTrip()
    {
        TObjectParams n = Nameplate(2, 0, 0, 1, 0, 0, 0);
        n.CountTaps[0] = 19;
        Db->SetNameplate(n);
        TMeasurementSettingsStruct s = DrmSettings();
        s.PowerOnMode = 1;
        s.PBVPos = 1;
        s.Name = QStringLiteral("Заданные пользователем");
        // The settings and their TNormsStruct base each have a TestMode. The qualified name
        // reaches the one in the base; DrmSettings() has set the other.
        s.TNormsStruct::TestMode = 8;
        s.DRM_DifferentSwitchingTime = 3.5;
        s.DRM_TotalSwitchingTime = 60;
        s.DRM_DynamicResistanceJump = 12;
        TPageFrame<TSetupWin_DRM> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(s), "DRM", QString());
        const TMeasurementSettingsStruct out = ReadBack(f.Win, s);
        QCOMPARE(MeasJson(out), MeasJson(s));
        // Compared on their own as well, so the check of the norms does not hang on what MeasJson
        // includes.
        QCOMPARE(out.DRM_TotalSwitchingTime, 60.0);
        QCOMPARE(out.Name, s.Name);
    }

    // The nameplate outranks the stored kind where the two disagree. A single-phase unit with a
    // stored group, 2 and 12 points, is written as 0 and 4; a three-phase one with a stored
    // single, 0 and 4, becomes 1 and 12. A group or the special kind on a three-phase unit is
    // kept.
    void vibrationKinds_data()
    {
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("construction");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("pointsEnabled");
        QTest::addColumn<int>("writtenConstruction");
        QTest::addColumn<int>("writtenPoints");
        QTest::newRow("single-phase") << 1 << 0 << 4 << "radioButton_Phase1" << false << 0 << 4;
        QTest::newRow("single-phase, stored group") << 1 << 2 << 12 << "radioButton_Phase1" << false << 0 << 4;
        QTest::newRow("three-phase") << 0 << 1 << 12 << "radioButton_Phase3" << false << 1 << 12;
        QTest::newRow("three-phase, stored single") << 0 << 0 << 4 << "radioButton_Phase3" << false << 1 << 12;
        QTest::newRow("group") << 0 << 2 << 12 << "radioButton_Phase3g" << false << 2 << 12;
        // The one kind whose point count is free: 7 is kept and the box is enabled, while the
        // other kinds fix the count at 4 or 12.
        QTest::newRow("special, 7 points") << 0 << 3 << 7 << "radioButton_PhaseSpecial" << true << 3 << 7;
    }
    void vibrationKinds()
    {
        QFETCH(int, phases);
        QFETCH(int, construction);
        QFETCH(int, points);
        QFETCH(QString, checked);
        QFETCH(bool, pointsEnabled);
        QFETCH(int, writtenConstruction);
        QFETCH(int, writtenPoints);
        Db->SetNameplate(Nameplate(2, 0, 0, 1, 0, phases));
        TMeasurementSettingsStruct s = VibrationSettings();
        s.TransformerConstruction = construction;
        s.Vibration_Points = points;
        TPageFrame<TSetupWin_Vibration> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(s), "V", QString());
        QVERIFY(f.Get<QRadioButton>(checked)->isChecked());
        QCOMPARE(f.Get<QRadioButton>("radioButton_Phase1")->isEnabled(), phases == 1);
        QCOMPARE(f.Get<QRadioButton>("radioButton_Phase3g")->isEnabled(), phases == 0);
        // Disabled in each row, even in the one where it is checked: the special kind can come
        // from stored settings but cannot be picked on the page.
        QVERIFY(!f.Get<QRadioButton>("radioButton_PhaseSpecial")->isEnabled());
        QCOMPARE(f.Get<QSpinBox>("spinBox_Points")->isEnabled(), pointsEnabled);
        const TMeasurementSettingsStruct before = Sentinel();
        TMeasurementSettingsStruct out = before;
        f.Win->FormToSettings(&out, nullptr, nullptr);
        QCOMPARE(out.TransformerConstruction, writtenConstruction);
        QCOMPARE(out.Vibration_Points, writtenPoints);
        // The distances and averages pass through unchanged whatever the kind.
        QCOMPARE(out.Vibration_L1, 2);
        QCOMPARE(out.Vibration_L2, 7);
        QCOMPARE(out.Averages, 6);
        const QSet<QString> allowed{"TestMode", "TransformerConstruction", "Vibration_Points", "Vibration_L1",
            "Vibration_L2", "Averages", "NORMS.Name", "NORMS.TestMode"};
        QCOMPARE(TouchedBeyond(f.Win, allowed), QString());
    }

    // L1 must be strictly below L2: 4 and 4 is refused, 3 and 4 is accepted.
    void vibrationDistances_data()
    {
        QTest::addColumn<int>("l1");
        QTest::addColumn<int>("l2");
        QTest::addColumn<bool>("refused");
        QTest::newRow("equal") << 4 << 4 << true;
        QTest::newRow("L1 above") << 5 << 4 << true;
        QTest::newRow("L1 below") << 3 << 4 << false;
    }
    void vibrationDistances()
    {
        QFETCH(int, l1);
        QFETCH(int, l2);
        QFETCH(bool, refused);
        // This test and the ones after it store no nameplate and rely on what TPagesDb provides
        // once opened.
        TPageFrame<TSetupWin_Vibration> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(VibrationSettings()), "V", QString());
        f.Get<QSpinBox>("spinBox_L1")->setValue(l1);
        f.Get<QSpinBox>("spinBox_L2")->setValue(l2);
        QCOMPARE(OkOutcome(f.Frame.get(), refused),
            refused ? QStringList{"Внимание!|Расстояние L1 долно быть меньше L2 !"} : QStringList{"accepted"});
    }

    // The kind and mode radios answer as their named groups, each exclusive.
    void vibrationButtonGroups_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("kind") << "buttonGroup_2"
                              << QStringList{"radioButton_Phase3", "radioButton_Phase1", "radioButton_Phase3g",
                                     "radioButton_PhaseSpecial"};
        QTest::newRow("mode") << "buttonGroup" << QStringList{"radioButton_Measure", "radioButton_Generate"};
    }
    void vibrationButtonGroups()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, buttons);
        // InitSetupWin is not called, so the groups have to exist as soon as the page is
        // constructed.
        TPageFrame<TSetupWin_Vibration> f;
        const auto* buttonGroup = f.Win->findChild<QButtonGroup*>(group);
        QVERIFY(buttonGroup);
        QVERIFY(buttonGroup->exclusive());
        QStringList members;
        for (const QAbstractButton* button : buttonGroup->buttons())
            members << button->objectName();
        // The lists are compared in order, and QButtonGroup returns its buttons in the order they
        // were added, so reordering them in the form fails this too.
        QCOMPARE(members, buttons);
    }

    // Averages 0 stands for continuous generation. The averages box is then disabled and shows 4,
    // but 0 must be written back and not the 4 on display.
    void vibrationContinuousAndNorms()
    {
        TMeasurementSettingsStruct s = VibrationSettings();
        s.Averages = 0;
        TPageFrame<TSetupWin_Vibration> f;
        f.Win->InitSetupWin(Db->Object(), NewTest(s), "V", QString());
        QVERIFY(f.Get<QRadioButton>("radioButton_Generate")->isChecked());
        QVERIFY(!f.Get<QSpinBox>("spinBox_Avg")->isEnabled());
        QCOMPARE(f.Get<QSpinBox>("spinBox_Avg")->value(), 4);
        f.Get<QDoubleSpinBox>("doubleSpinBox_Norms0")->setValue(0.55);
        f.Get<QDoubleSpinBox>("doubleSpinBox_Norms1")->setValue(0.35);
        // Nobody touches the combo box: editing the limits alone moves it to the user-defined
        // entry, whose name is then written with them.
        QCOMPARE(f.Get<QComboBox>("comboBox_Norms")->currentIndex(), 1);
        TMeasurementSettingsStruct out;
        f.Win->FormToSettings(&out, nullptr, nullptr);
        QCOMPARE(out.Averages, 0);
        QCOMPARE(out.Name, QStringLiteral("Заданные пользователем"));
        // The two limits differ so that a swap of the boxes would be noticed: Norms0 feeds the
        // warning and Norms1 the alarm.
        QCOMPARE(out.Vibration_Warning, 0.55);
        QCOMPARE(out.Vibration_Alarm, 0.35);
    }
};

QTEST_MAIN(TestSetupDrmVibration)
#include "tst_setupdrmvibration.moc"
