/*
 * Checks how measurement settings and norm limits pass through JSON, files and copies, and how
 * settings are fitted to the object under test. Records start from their defaults or from
 * Distinct, are written by Json and often compared as whole JSON objects, so an unexpected key
 * fails a test just as a missing one does. Loading tests feed hand-written JSON to show what
 * becomes of absent keys and out-of-range lengths. The fitting tests fill a TObjectParams first
 * and then read the fields that FitToObject has changed or kept.
 */
#include "measurementsettingsstruct.h"
#include "normsstructfile.h"
#include "objectparams.h"
#include "tempprogramdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
QStringList SortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Takes a non-const reference because SaveToJSON is called on it; a const record has to be copied
// first, as copyKeepsTargetIdentityAndUnusedTableEntries does.
QJsonObject Json(TMeasurementSettingsStruct& settings)
{
    QJsonObject parent;
    settings.SaveToJSON(parent);
    return parent;
}

QJsonObject Meas(const QJsonObject& parent)
{
    return parent.value("SETTINGS").toObject().value("MEAS").toObject();
}

// A record whose every field differs from its default.
TMeasurementSettingsStruct Distinct()
{
    TMeasurementSettingsStruct s;
    s.DeviceNum = 12;
    s.TestMode = 8;
    s.Regime = 2;
    s.Freq = 60;
    s.Voltage = 10.5;
    s.Averages = 3;
    s.Phase = 4;
    s.LTCPos = 7;
    s.LTCActive = 1;
    s.T0 = 225;
    s.HVV = 110000;
    s.Command = QStringLiteral("RESET");
    s.M_ID = 65535;
    s.LTCAdjust = 3;
    s.LTCChange = 1;
    s.OLTCReverse = false;
    s.Prev_OLTC_Pos = 6;
    s.FRSL_Active = 3;
    s.FRSL_FreqTableLen = 3;
    s.FRSL_FreqTable[0] = 25;
    s.FRSL_FreqTable[1] = 75;
    s.FRSL_FreqTable[2] = 125;
    s.Vibration_L2 = 8;
    s.Cooling_R3b = 0.75;
    s.Name = QStringLiteral("ГОСТ");
    // The norms base has a TestMode of its own, hidden by the settings' one, so it needs the
    // qualified name. It picks which limits go into NORMS: left at 0, the DRM limit on the next
    // line would not be written and the round trip would lose it.
    s.TNormsStruct::TestMode = 8;
    s.DRM_TotalSwitchingTime = 60;
    return s;
}
} // namespace

class TestSettingsRecords : public QObject
{
    Q_OBJECT
private slots:
    void defaultRecordWritesEveryKeyWithItsDefault()
    {
        TMeasurementSettingsStruct s;
        const QJsonObject parent = Json(s);
        QCOMPARE(SortedKeys(parent), QStringList({"NORMS", "SETTINGS"}));
        const QJsonObject settings = parent.value("SETTINGS").toObject();
        QCOMPARE(SortedKeys(settings), QStringList({"CONTROL", "DEVICE", "MEAS"}));
        QCOMPARE(settings.value("DEVICE").toObject(), QJsonObject({{"DeviceNum", 11}}));
        QCOMPARE(settings.value("CONTROL").toObject(), QJsonObject({{"Command", ""}}));

        // Comparing with a parsed literal pins the JSON types as well as the numbers: OLTCReverse
        // has to be written as 1, since true would not equal it. A new key in MEAS has to be added
        // here with its default.
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "TestMode": 0, "Regime": 0, "Freq": 50, "RMode": 0, "Voltage": 0, "Current": 0, "Averages": 10,
            "TrType": 0, "Phase": 0, "HVGroup": 0, "LVGroup": 0, "HVLVTest": 0, "AutoTr": 0, "AutoC": 0,
            "LTCPos": 1, "LTCActive": 0, "LTCStart": 0, "PBVPos": 0, "R_mode": 0, "RLimit": 50, "RTime": 5,
            "T0": 235, "T1": 20, "T2": 20, "PowerOnMode": 0, "HVV": 0, "HVU": 1, "LVV": 0, "LVU": 1, "HVC": 0,
            "PowerConn": 1, "M_ID": 0, "Windings": 0, "OLTC0": 1, "OLTC1": 1, "LTCAdjust": 0, "LTCChange": 0,
            "LTCSwitch": 7000, "LTCPulse": 2000, "OLTCReverse": 1, "Prev_OLTC_Pos": -1,
            "WindingResistance_SerialOrder": 0, "FRSL_Active": 0, "FRSL_StartFreq": 20, "FRSL_StopFreq": 600,
            "FRSL_StepFreq": 50, "FRSL_FreqTableLen": 0, "FRSL_FreqTable": [], "TransformerConstruction": 1,
            "Vibration_Points": 12, "Vibration_L1": 1, "Vibration_L2": 4, "Cooling_BaseTemp": 20,
            "Cooling_R1b": 0.5, "Cooling_R2b": 0.5, "Cooling_R3b": 0.5, "Cooling_Interval": 30,
            "Cooling_TotalTime": 30})")
                                         .object();
        QCOMPARE(Meas(parent), expected);
        QCOMPARE(parent.value("NORMS").toObject(), QJsonObject({{"Name", ""}, {"TestMode", 0}}));
        QCOMPARE(s.DeviceVersion, 100);
    }

    void roundTripKeepsEveryField()
    {
        TMeasurementSettingsStruct s = Distinct();
        const QJsonObject parent = Json(s);
        // A false flag goes out as the number 0. A JSON boolean would not compare equal to it, so
        // a change of type fails here.
        QCOMPARE(Meas(parent).value("OLTCReverse"), QJsonValue(0));
        QCOMPARE(Meas(parent).value("M_ID"), QJsonValue(65535));
        QCOMPARE(Meas(parent).value("FRSL_FreqTable").toArray(), QJsonArray({25, 75, 125}));
        TMeasurementSettingsStruct back;
        back.LoadFromJSON(parent);
        QCOMPARE(Json(back), parent);
        QCOMPARE(back.TNormsStruct::TestMode, 8);
        QCOMPARE(back.DRM_TotalSwitchingTime, 60.0);
    }

    void readingWithoutSettingsChangesNothing()
    {
        // Both documents lack usable settings: the first has NORMS and MEAS at the top level, the
        // second a number in place of the SETTINGS object. In the first case even NORMS stays
        // unread, or Name would become x and Json(s) would differ.
        TMeasurementSettingsStruct s = Distinct();
        const QJsonObject before = Json(s);
        s.LoadFromJSON(QJsonDocument::fromJson(R"({"NORMS": {"Name": "x", "TestMode": 3}, "MEAS": {}})").object());
        QCOMPARE(Json(s), before);
        s.LoadFromJSON(QJsonDocument::fromJson(R"({"SETTINGS": 5})").object());
        QCOMPARE(Json(s), before);
    }

    void readingFillsMissingKeysWithZeroExceptTapChangerFlags()
    {
        // Starting from Distinct tells the outcomes apart: Averages goes from 3 to 0 and not to
        // its default 10, LTCAdjust keeps 3, and DeviceNum keeps 12 because its whole group is
        // absent.
        TMeasurementSettingsStruct s = Distinct();
        s.LoadFromJSON(
            QJsonDocument::fromJson(R"({"SETTINGS": {"MEAS": {"TestMode": 3, "OLTCReverse": true}}})").object());
        QCOMPARE(s.TestMode, 3);
        QCOMPARE(s.Averages, 0);
        QCOMPARE(s.Freq, 0.0);
        QCOMPARE(s.OLTCReverse, true);
        QCOMPARE(s.LTCAdjust, 3); // absent keys: older files keep the record's values
        QCOMPARE(s.LTCChange, 1);
        QCOMPARE(s.DeviceNum, 12); // no "DEVICE": unchanged
        QCOMPARE(s.Command, QString("RESET"));
    }

    void frequencyTableStaysWithinItsSize_data()
    {
        // length and table are what the record should hold after loading: missing entries become
        // 0, a negative length becomes 0, and the upper bound is 64.
        QTest::addColumn<QByteArray>("meas");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<double>>("table");
        QTest::newRow("short array") << QByteArray(R"({"FRSL_FreqTableLen": 3, "FRSL_FreqTable": [10, 20]})") << 3
                                     << QList<double>{10, 20, 0};
        QTest::newRow("no array") << QByteArray(R"({"FRSL_FreqTableLen": 2})") << 2 << QList<double>{0, 0};
        QTest::newRow("negative") << QByteArray(R"({"FRSL_FreqTableLen": -5, "FRSL_FreqTable": [1]})") << 0
                                  << QList<double>{};
        // Values 1 to 100 with a stated length of 100: the first 64 are kept and the rest is
        // dropped. Counting numbers make a shifted copy visible.
        QJsonArray many;
        for (int i = 0; i < 100; ++i)
            many.append(i + 1);
        QJsonObject big{{"FRSL_FreqTableLen", 100}, {"FRSL_FreqTable", many}};
        QList<double> first64;
        for (int i = 0; i < 64; ++i)
            first64 << i + 1;
        QTest::newRow("too long") << QJsonDocument(big).toJson() << 64 << first64;
    }

    void frequencyTableStaysWithinItsSize()
    {
        QFETCH(QByteArray, meas);
        QFETCH(int, length);
        QFETCH(QList<double>, table);
        TMeasurementSettingsStruct s;
        s.LoadFromJSON(QJsonObject{{"SETTINGS", QJsonObject{{"MEAS", QJsonDocument::fromJson(meas).object()}}}});
        QCOMPARE(s.FRSL_FreqTableLen, length);
        // Runs over the expected list, so entries past the valid length are not looked at; for the
        // negative row the loop does nothing.
        for (int i = 0; i < table.size(); ++i)
            QCOMPARE(s.FRSL_FreqTable[i], table.at(i));
        const QJsonObject written = Meas(Json(s));
        QCOMPARE(written.value("FRSL_FreqTableLen").toInt(), length);
        QCOMPARE(written.value("FRSL_FreqTable").toArray().size(), length);
    }

    void writingBoundsAnOversizedTableLength()
    {
        TMeasurementSettingsStruct s;
        // Set directly, past the bound that loading applies, so that saving has to apply it.
        s.FRSL_FreqTableLen = 1000;
        const QJsonObject written = Meas(Json(s));
        QCOMPARE(written.value("FRSL_FreqTableLen").toInt(), 64);
        QCOMPARE(written.value("FRSL_FreqTable").toArray().size(), 64);
        TMeasurementSettingsStruct copy;
        s.CopyTo(&copy);
        QCOMPARE(copy.FRSL_FreqTableLen, 64);
    }

    void measurementIdKeepsSixteenBits()
    {
        TMeasurementSettingsStruct s;
        // Larger values wrap and are not capped: 70000 - 65536 = 4464.
        s.LoadFromJSON(QJsonDocument::fromJson(R"({"SETTINGS": {"MEAS": {"M_ID": 70000}}})").object());
        QCOMPARE(int(s.M_ID), 4464);
    }

    void normsCarryOnlyTheLimitsOfTheirType_data()
    {
        // One row per test type from 1 to 12. Types 4, 9 and 12 share the short-circuit limit; 6,
        // 10 and 11 have none, so their lists stay empty.
        QTest::addColumn<int>("testMode");
        QTest::addColumn<QStringList>("limits");
        QTest::newRow("1") << 1 << QStringList{"TurnsRatio_Calculated", "TurnsRatio_Phases"};
        QTest::newRow("2") << 2 << QStringList{"VectorGroupCheck_Phase"};
        QTest::newRow("3") << 3 << QStringList{"WindingResistance_Phases"};
        QTest::newRow("4") << 4 << QStringList{"ShortCircuitVoltage_Psp"};
        QTest::newRow("5") << 5 << QStringList{"LossesAndNoLoadCurrent_Base", "LossesAndNoLoadCurrent_Ratio"};
        QTest::newRow("6") << 6 << QStringList{};
        QTest::newRow("7") << 7 << QStringList{"Vibration_Alarm", "Vibration_Warning"};
        QTest::newRow("8") << 8
                           << QStringList{
                                  "DRM_DifferentSwitchingTime", "DRM_DynamicResistanceJump", "DRM_TotalSwitchingTime"};
        QTest::newRow("9") << 9 << QStringList{"ShortCircuitVoltage_Psp"};
        QTest::newRow("10") << 10 << QStringList{};
        QTest::newRow("11") << 11 << QStringList{};
        QTest::newRow("12") << 12 << QStringList{"ShortCircuitVoltage_Psp"};
    }

    void normsCarryOnlyTheLimitsOfTheirType()
    {
        QFETCH(int, testMode);
        QFETCH(QStringList, limits);
        TNormsStruct norms;
        norms.TestMode = testMode;
        QJsonObject parent;
        norms.SaveToJSON(parent);
        // The rows name just the limits, so the two common keys are added here. Sorting again is
        // needed because Name falls between limit names, for example after DRM_TotalSwitchingTime
        // and before ShortCircuitVoltage_Psp.
        QStringList expected = limits;
        expected << "Name"
                 << "TestMode";
        expected.sort();
        QCOMPARE(SortedKeys(parent.value("NORMS").toObject()), expected);
    }

    void readingNormsTouchesOnlyTheirType()
    {
        TNormsStruct norms;
        // TNormsStruct reads NORMS straight from the given object, with no SETTINGS level. The
        // type 8 in the same document decides which limits are read, so the 9 for
        // WindingResistance_Phases is passed over.
        norms.LoadFromJSON(QJsonDocument::fromJson(R"({"NORMS": {"Name": "DRM", "TestMode": 8,
            "DRM_TotalSwitchingTime": 40, "WindingResistance_Phases": 9}})")
                               .object());
        QCOMPARE(norms.Name, QString("DRM"));
        QCOMPARE(norms.DRM_TotalSwitchingTime, 40.0);
        QCOMPARE(norms.DRM_DifferentSwitchingTime, 0.0); // missing limit of its type
        QCOMPARE(norms.WindingResistance_Phases, 2.0);   // another type's limit keeps its value
        QCOMPARE(norms.Vibration_Warning, 0.9);
    }

    void normTemplateFile()
    {
        TTempDir dir;
        TNormsStructFile file;
        QCOMPARE(file.DeviceVersion, 100);
        file.Name = QStringLiteral("Шаблон");
        // Type 7 makes the vibration limits part of the file; with type 1, for example, the 0.7
        // below would not be stored.
        file.TestMode = 7;
        file.Vibration_Alarm = 0.7;
        const QString path = dir.FilePath("norms_vibration_Шаблон.json");
        QVERIFY(file.SaveToFile(path));
        const QJsonObject stored = dir.ReadJson("norms_vibration_Шаблон.json");
        QCOMPARE(SortedKeys(stored), QStringList({"DeviceVersion", "NORMS"}));
        QCOMPARE(stored.value("DeviceVersion").toInt(), 100);
        TNormsStructFile back;
        QVERIFY(back.LoadFromFile(path));
        QCOMPARE(back.Name, file.Name);
        QCOMPARE(back.Vibration_Alarm, 0.7);
        QCOMPARE(back.Vibration_Warning, 0.9);
    }

    void copyKeepsTargetIdentityAndUnusedTableEntries()
    {
        const TMeasurementSettingsStruct source = Distinct();
        TMeasurementSettingsStruct target;
        target.DeviceVersion = 7;
        target.FileName = QStringLiteral("/tmp/target.json");
        // The -1 marks entries that CopyTo leaves alone: the source uses three, so index 2 becomes
        // 125 and index 3 still holds -1.
        for (int i = 0; i < 64; ++i)
            target.FRSL_FreqTable[i] = -1;
        source.CopyTo(&target);
        QCOMPARE(target.DeviceVersion, 7);
        QCOMPARE(target.FileName, QString("/tmp/target.json"));
        QCOMPARE(target.FRSL_FreqTable[2], 125.0);
        QCOMPARE(target.FRSL_FreqTable[3], -1.0);
        // Json needs a non-const record, hence the copy. The two sides match despite the leftover
        // -1 values, since entries past the length are not written.
        TMeasurementSettingsStruct expected = source;
        QCOMPARE(Json(target), Json(expected));
    }

    // In these rows a resulting LTCChange of 0 pulls OLTC1 from 9 down to OLTC0, 3; a nonzero one
    // leaves 9. LTCActive stays 1 just where the result is 1. LTCAdjust becomes 1 when an OLTC
    // sits on the tested windings, 2 for an NLTC alone and 0 for neither. A single-phase object
    // gives TrType 1; a three-phase one gives 0, except in turns ratio, which keeps the page's 2.
    void fitToObject_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("nltc");
        QTest::addColumn<int>("ltcChange");
        QTest::addColumn<int>("trType");       // expected
        QTest::addColumn<int>("ltcAdjust");    // expected
        QTest::addColumn<int>("ltcChangeOut"); // expected
        QTest::addColumn<int>("oltc1");        // expected
        QTest::addColumn<int>("ltcActive");    // expected
        // Rows: a page's TrType of 2 and LTCActive 1, OLTC0 3, OLTC1 9 before fitting.
        QTest::newRow("turns ratio, three-phase keeps TrType") << 1 << 0 << 0 << 0 << -1 << 1 << 2 << 1 << 1 << 9 << 1;
        QTest::newRow("turns ratio, single-phase") << 1 << 0 << 1 << -1 << -1 << 0 << 1 << 0 << 0 << 3 << 0;
        // Windings 1 covers slots 0 and 1 while the OLTC sits on slot 2, so there is no tap
        // changer to sweep and the change mode 1 falls to 0.
        QTest::newRow("OLTC on LV, pair HV-MV: reset") << 1 << 1 << 0 << 2 << -1 << 1 << 2 << 0 << 0 << 3 << 0;
        QTest::newRow("NLTC on pair: never switched") << 4 << 0 << 0 << -1 << 2 << 2 << 0 << 2 << 2 << 9 << 0;
        // Both tap changers sit on slot 0. Type 8 does not keep change mode 2, unlike the type 4
        // row above.
        QTest::newRow("DRM with NLTC change: reset") << 8 << 0 << 0 << 0 << 0 << 2 << 0 << 1 << 0 << 3 << 0;
        QTest::newRow("resistance, OLTC on HV") << 3 << 0 << 1 << 0 << -1 << 1 << 1 << 1 << 1 << 9 << 1;
        // Windings 5 matches no slot, so the tap changers on slot 0 count as absent.
        QTest::newRow("unknown windings value") << 3 << 5 << 0 << 0 << 0 << 1 << 0 << 0 << 0 << 3 << 0;
        QTest::newRow("other change value") << 3 << 0 << 0 << -1 << -1 << 7 << 0 << 0 << 7 << 9 << 0;
    }

    void fitToObject()
    {
        QFETCH(int, testMode);
        QFETCH(int, windings);
        QFETCH(int, phases);
        QFETCH(int, oltc);
        QFETCH(int, nltc);
        QFETCH(int, ltcChange);
        TObjectParams object;
        object.Phases = phases;
        object.OLTC = oltc;
        object.NLTC = nltc;
        TMeasurementSettingsStruct s;
        s.TestMode = testMode;
        s.Windings = windings;
        s.TrType = 2;
        s.LTCActive = 1;
        s.LTCChange = ltcChange;
        s.OLTC0 = 3;
        s.OLTC1 = 9;
        s.FitToObject(&object);
        QTEST(s.TrType, "trType");
        QTEST(s.LTCAdjust, "ltcAdjust");
        QTEST(s.LTCChange, "ltcChangeOut");
        QTEST(s.OLTC1, "oltc1");
        QTEST(s.LTCActive, "ltcActive");
    }

    void fitToObjectNominalValues()
    {
        // Vector groups 1, 2 and 3 tell which winding slot a result came from. Phase voltages are
        // held in thousands, so 35 comes out as 35000, while a tap voltage is taken as it stands.
        TObjectParams object;
        object.Windings = 3;
        object.VectorGroup[0] = 1;
        object.VectorGroup[1] = 2;
        object.VectorGroup[2] = 3;
        object.PhaseVoltage[0] = 110;
        object.PhaseVoltage[1] = 35;
        object.PhaseVoltage[2] = 10;
        object.PhaseCurrent[0] = 52.5;
        object.OLTC = 0;
        object.CountTaps[0] = 19;
        // Index 4 is tap position 5: positions count from 1, the array from 0.
        object.TapVoltages[0][4] = 104000;

        // Short-circuit values typed on the page stay when all three are given...
        TMeasurementSettingsStruct typed;
        typed.TestMode = 4;
        typed.HVV = 1;
        typed.LVV = 2;
        typed.HVC = 3;
        typed.FitToObject(&object);
        QCOMPARE(typed.HVV, 1.0);
        QCOMPARE(typed.HVC, 3.0);
        // ...and all three are recomputed when one is missing.
        typed.LVV = 0;
        // With LVV at 0 the typed numbers are dropped. LTCPos 5 on the OLTC winding gives
        // TapVoltages[0][4], 104000, in place of the nominal 110 * 1000.
        typed.Windings = 1; // HV-MV
        typed.LTCPos = 5;
        typed.FitToObject(&object);
        QCOMPARE(typed.HVV, 104000.0);
        QCOMPARE(typed.LVV, 35000.0);
        QCOMPARE(typed.HVC, 52.5);
        QCOMPARE(typed.HVGroup, 1);
        QCOMPARE(typed.LVGroup, 2);

        // One-winding test on the second slot; the NLTC position counts when the NLTC is swept.
        TMeasurementSettingsStruct resistance;
        resistance.TestMode = 3;
        resistance.Windings = 2;
        // Selects the second winding of the pair, here slot 2: 10 * 1000 = 10000 with group 3. The
        // side not tested is set to 0.
        resistance.HVLVTest = 1;
        resistance.FitToObject(&object);
        QCOMPARE(resistance.HVV, 0.0);
        QCOMPARE(resistance.LVV, 10000.0);
        QCOMPARE(resistance.HVGroup, 0);
        QCOMPARE(resistance.LVGroup, 3);

        TMeasurementSettingsStruct drm;
        drm.TestMode = 8;
        drm.LTCChange = 2;
        // With LTCChange 2 the tap is looked up by PBVPos, so position 5 gives 104000; LTCPos 1
        // would lead to TapVoltages[0][0], which is not set here.
        drm.PBVPos = 5;
        drm.LTCPos = 1;
        // The -1 shows that the call really writes its output. A null object gives 0, and an
        // output that is not wanted may be null.
        double first = -1;
        drm.GetNominalVoltages(&object, &first, nullptr);
        QCOMPARE(first, 104000.0);
        drm.GetNominalVoltages(nullptr, &first, nullptr);
        QCOMPARE(first, 0.0);
        drm.FitToObject(&object);
        QCOMPARE(drm.Averages, 1);
        QCOMPARE(drm.PowerOnMode, 1);

        TMeasurementSettingsStruct vibration;
        vibration.TestMode = 7;
        // Construction 0 brings the points down from the default 12 to 4.
        vibration.TransformerConstruction = 0;
        vibration.FitToObject(&object);
        QCOMPARE(vibration.Vibration_Points, 4);
    }
};

// No widgets are used, so the main with a plain QCoreApplication is enough. The moc include has to
// stay in this source because the Q_OBJECT class is defined in it.
QTEST_GUILESS_MAIN(TestSettingsRecords)
#include "tst_settingsrecords.moc"
