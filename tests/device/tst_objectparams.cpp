/*
 * Checks a transformer's parameter record through its JSON form and its arithmetic. One helper
 * unwraps the "OBJECT" member that saving writes and the other puts it back for loading, so the
 * tests compare and build only the inner object. The load tests feed whole, sparse and
 * out-of-range input and then read the fields, or save again to compare. The rest set fields
 * directly and check what is derived from them: tap voltages, winding ratios, phase labels, and
 * what a copy leaves alone in its target.
 */
#include "objectparams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Takes a non-const reference because saving also refreshes the record's derived labels. Without
// an "OBJECT" member the result is an empty object, so a comparison fails on its keys.
QJsonObject Saved(TObjectParams& object)
{
    QJsonObject json;
    object.SaveToJSON(json);
    return json.value("OBJECT").toObject();
}

QJsonObject Wrap(const QJsonObject& object)
{
    return QJsonObject{{"OBJECT", object}};
}
} // namespace

class TestObjectParams : public QObject
{
    Q_OBJECT
private slots:
    void defaultRecordRoundTrip()
    {
        TObjectParams object;
        const QJsonObject saved = Saved(object);
        QStringList keys = saved.keys();
        // The expected list is in code-unit order, capitals before small letters: "NLTC" stands
        // before "NoLoad_Loses", "PhaseVoltage" before "Phases". A new key has to be put in at
        // that place.
        keys.sort();
        const QStringList expected = {"BaseCapH", "BaseCapL", "BaseCapM", "BaseTgH", "BaseTgL", "BaseTgM", "Brand",
            "CountTaps", "FactoryNumber", "Frequency", "GroupNumber", "InputBrandsH", "InputBrandsL", "InputBrandsM",
            "InputIsolH", "InputIsolL", "InputIsolM", "IsAutotransformer", "Manufacturer", "NLTC", "NoLoad_Loses",
            "NoLoad_Ratio", "NominalTap", "OLTC", "PhaseCurrent", "PhasePower", "PhaseVoltage", "Phases", "PhasesMark",
            "Power", "ProductionYear", "ShortCircuitVoltage", "VectorGroup", "WindingIsol", "WindingMaterial",
            "Windings"};
        QCOMPARE(keys, expected); // no tap table without a tap changer
        QCOMPARE(saved.value("PhaseVoltage").toArray(), QJsonArray({6.0, 0.4, 0.4}));
        // The default counts are not zero, yet no table was saved above: a count alone brings no
        // tap table into the file, a tap changer on the winding does.
        QCOMPARE(saved.value("CountTaps").toArray(), QJsonArray({19, 0, 5}));
        QCOMPARE(saved.value("BaseCapM").toArray(), QJsonArray({100, 100, 100}));

        TObjectParams back;
        // Set beforehand so that the load has a value to replace; saving again then compares every
        // saved key at once.
        back.Power = 1;
        back.LoadFromJSON(Wrap(saved));
        QCOMPARE(Saved(back), saved);
    }

    // OLTC and NLTC hold the index of the winding that has the changer: 0 writes TapVoltagesHV, 2
    // writes TapVoltagesLV. The winding's count sets the array's length, so three positions with
    // only the first and third entered save as 121000, 0, 99000.
    void tapTablesFollowTheTapChangers()
    {
        TObjectParams object;
        object.OLTC = 0;
        object.NLTC = 2;
        object.CountTaps[0] = 3;
        object.CountTaps[2] = 2;
        object.TapVoltages[0][0] = 121000;
        object.TapVoltages[0][2] = 99000;
        object.TapVoltages[2][1] = 10500;
        const QJsonObject saved = Saved(object);
        QCOMPARE(saved.value("TapVoltagesHV").toArray(), QJsonArray({121000, 0, 99000}));
        QCOMPARE(saved.value("TapVoltagesLV").toArray(), QJsonArray({0, 10500}));
        QVERIFY(!saved.contains("TapVoltagesMV"));

        // Entries beyond the count keep what they held; a winding without changer is untouched.
        TObjectParams back;
        back.TapVoltages[0][5] = 7;
        back.TapVoltages[1][0] = 8;
        back.LoadFromJSON(Wrap(saved));
        QCOMPARE(back.TapVoltages[0][2], 99000.0);
        QCOMPARE(back.TapVoltages[0][5], 7.0);
        QCOMPARE(back.TapVoltages[1][0], 8.0);
    }

    // An absent changer key reads as 0, which is the HV winding and not "no changer"; that is why
    // this table is loaded at all. The text "x" reads as 0, and absent numbers become 0 instead of
    // keeping their defaults.
    void missingTapChangerKeysReadAsHv()
    {
        TObjectParams object;
        object.LoadFromJSON(QJsonDocument::fromJson(R"({"OBJECT": {"CountTaps": [2, 0, 0],
            "TapVoltagesHV": [1000, "x", 3]}})")
                                .object());
        QCOMPARE(object.OLTC, 0);
        QCOMPARE(object.NLTC, 0);
        QCOMPARE(object.TapVoltages[0][0], 1000.0);
        QCOMPARE(object.TapVoltages[0][1], 0.0);
        QCOMPARE(object.Power, 0.0);
        QCOMPARE(object.Windings, 0);

        // When "OBJECT" is no object the load leaves the record as it was, unlike an object with
        // keys absent, which zeroes them.
        object.Brand = QStringLiteral("kept");
        object.LoadFromJSON(QJsonObject{{"OBJECT", 5}});
        QCOMPARE(object.Brand, QString("kept"));
    }

    // Counts and nominal positions are brought to the nearest end of 0 to 99, so 100000 gives 99
    // and -4 gives 0. An unknown marking falls back to 0 instead: 7 does not become 2.
    void indexesFromFilesStayWithinTheTables_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<int>("countHv");
        QTest::addColumn<int>("nominalHv");
        QTest::addColumn<int>("phasesMark");
        QTest::newRow("huge tap count") << QByteArray(
            R"({"OLTC": 0, "CountTaps": [100000, 0, 0], "NominalTap": [500, 0, 0]})")
                                        << 99 << 99 << 0;
        QTest::newRow("negative counts") << QByteArray(
            R"({"OLTC": 0, "CountTaps": [-4, 0, 0], "NominalTap": [-1, 0, 0]})")
                                         << 0 << 0 << 0;
        QTest::newRow("unknown marking") << QByteArray(R"({"PhasesMark": 7})") << 0 << 0 << 0;
        QTest::newRow("negative marking") << QByteArray(R"({"PhasesMark": -1})") << 0 << 0 << 0;
        QTest::newRow("american marking") << QByteArray(R"({"PhasesMark": 2})") << 0 << 0 << 2;
    }

    void indexesFromFilesStayWithinTheTables()
    {
        QFETCH(QByteArray, object);
        QJsonObject o = QJsonDocument::fromJson(object).object();
        QJsonArray taps;
        // More entries than the 99 positions, so a load that followed the array's length instead
        // of the limited count would run past them.
        for (int i = 0; i < 150; ++i)
            taps.append(1000 + i);
        o.insert("TapVoltagesHV", taps);
        TObjectParams params;
        params.LoadFromJSON(Wrap(o));
        QTEST(params.CountTaps[0], "countHv");
        QTEST(params.NominalTap[0], "nominalHv");
        QTEST(params.PhasesMark, "phasesMark");
        // Loading derives the names from the marking, so a marking out of range must be replaced
        // before it is used to choose them.
        QVERIFY(!params.TerminalNames[0][0].isEmpty());
        const QJsonObject saved = Saved(params);
        if (params.OLTC == 0)
            QCOMPARE(saved.value("TapVoltagesHV").toArray().size(), params.CountTaps[0]);
    }

    // Positions count from 1 and the table from 0: position 5 reads entry 4, position 99 entry 98.
    // Rated voltages are in kilovolts and the table in volts, so falling back to a rated 110 gives
    // 110000. Only an unknown winding gives 0.
    void tapVoltage_data()
    {
        QTest::addColumn<int>("winding");
        QTest::addColumn<int>("tap");
        QTest::addColumn<double>("volts");
        QTest::newRow("winding 3") << 3 << 5 << 0.0;
        QTest::newRow("winding -1") << -1 << 5 << 0.0;
        QTest::newRow("tap 0: rated") << 0 << 0 << 110000.0;
        QTest::newRow("entered position") << 0 << 5 << 115000.0;
        QTest::newRow("position not entered") << 0 << 6 << 110000.0;
        QTest::newRow("last position") << 0 << 99 << 90000.0;
        QTest::newRow("beyond the table") << 0 << 100 << 110000.0;
        QTest::newRow("winding without changer") << 2 << 5 << 10000.0;
    }

    void tapVoltage()
    {
        QFETCH(int, winding);
        QFETCH(int, tap);
        TObjectParams object;
        object.OLTC = 0;
        object.PhaseVoltage[0] = 110;
        object.PhaseVoltage[2] = 10;
        object.TapVoltages[0][4] = 115000;
        object.TapVoltages[0][98] = 90000;
        // Must be ignored: this winding has no changer, so its rated 10 kV is expected, not 123.
        object.TapVoltages[2][4] = 123;
        QTEST(object.GetTapVoltage(winding, tap), "volts");
    }

    // Winding codes are 0 for YN, 1 for D, 2 for Y and 3 for Z. The voltages 110 and 11 give 10,
    // which a star-delta pair divides or multiplies by 1.732 for the phase ratio; 0 means that
    // ratio is not given for the pair. The expected values need the same rounded 1.732, since the
    // comparison is too fine to accept the exact root of three.
    void ratios_data()
    {
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("hv");
        QTest::addColumn<int>("lv");
        QTest::addColumn<int>("pair");
        QTest::addColumn<double>("phaseRatio");
        QTest::addColumn<double>("lineRatio");
        QTest::newRow("YN/d") << 0 << 0 << 1 << 0 << 10 / 1.732 << 10.0;
        QTest::newRow("D/yn") << 0 << 1 << 0 << 0 << 10 * 1.732 << 10.0;
        QTest::newRow("Y/yn") << 0 << 2 << 0 << 0 << 0.0 << 10.0;
        QTest::newRow("YN/yn") << 0 << 0 << 0 << 0 << 10.0 << 0.0;
        QTest::newRow("YN/zn") << 0 << 0 << 3 << 0 << 10.0 << 0.0;
        QTest::newRow("D/d") << 0 << 1 << 1 << 0 << 10.0 << 10.0;
        QTest::newRow("Z first") << 0 << 3 << 1 << 0 << 0.0 << 0.0;
        QTest::newRow("single-phase") << 1 << 0 << 1 << 0 << 10 / 1.732 << 0.0;
        QTest::newRow("unknown pair") << 0 << 0 << 1 << 3 << 0.0 << 0.0;
    }

    void ratios()
    {
        QFETCH(int, phases);
        QFETCH(int, hv);
        QFETCH(int, lv);
        QFETCH(int, pair);
        TObjectParams object;
        object.Phases = phases;
        object.VectorGroup[0] = hv;
        object.VectorGroup[2] = lv;
        QTEST(object.CalcPhaseRatio(pair, 110, 11), "phaseRatio");
        QTEST(object.CalcLineRatio(pair, 110, 11), "lineRatio");
        // A zero voltage on either side gives 0, not an infinite ratio, whatever the connection.
        QCOMPARE(object.CalcPhaseRatio(pair, 110, 0), 0.0);
        QCOMPARE(object.CalcLineRatio(pair, 0, 11), 0.0);
    }

    void terminalNamesAndPhaseLabels()
    {
        TObjectParams object;
        // With two windings the low side is still index 2; index 1 stays the middle winding's.
        // Names and labels are indexed by phase first, then winding, the other way round from the
        // tap tables.
        object.Windings = 2;
        object.VectorGroup[0] = 1; // D
        object.VectorGroup[2] = 0; // yn
        object.UpdateTerminalNames();
        QCOMPARE(object.TerminalNames[0][0], QString("A"));
        QCOMPARE(object.TerminalNames[2][2], QString("c"));
        QCOMPARE(object.PhaseLabels[0][0], QString("A-B"));
        QCOMPARE(object.PhaseLabels[1][0], QString("B-C"));
        QCOMPARE(object.PhaseLabels[2][0], QString("C-A"));
        QCOMPARE(object.PhaseLabels[1][2], QString("b"));

        object.Windings = 3;
        object.IsAutotransformer = 1;
        object.PhasesMark = 1;
        // A star without neutral is labelled by terminal pairs like a delta, and the last phase
        // closes the ring: 2W-2U.
        object.VectorGroup[1] = 2; // y
        QJsonObject json;
        object.SaveToJSON(json); // saving refreshes the labels
        QCOMPARE(object.TerminalNames[0][1], QString("2U"));
        QCOMPARE(object.PhaseLabels[2][1], QString("2W-2U"));
    }

    void copyKeepsTargetIdentity()
    {
        TObjectParams source;
        source.Brand = QStringLiteral("ТДН-16000/110");
        source.VectorGroup[0] = 1;
        source.NoLoadParams.NoLoad_Loses[1] = 15.5;
        source.TapVoltages[0][3] = 5;
        // Gives the source the delta label "A-B", so the target's "A" at the end shows that labels
        // are not copied.
        source.UpdateTerminalNames();
        TObjectParams target;
        target.DeviceVersion = 5;
        target.FileName = QStringLiteral("object.json");
        source.CopyTo(&target);
        QCOMPARE(target.Brand, source.Brand);
        QCOMPARE(target.NoLoadParams.NoLoad_Loses[1], 15.5);
        QCOMPARE(target.TapVoltages[0][3], 5.0);
        QCOMPARE(target.DeviceVersion, 5);
        QCOMPARE(target.FileName, QString("object.json"));
        QCOMPARE(target.PhaseLabels[0][0], QString("A")); // derived labels wait for the next save or load
    }
};

QTEST_GUILESS_MAIN(TestObjectParams)
#include "tst_objectparams.moc"
