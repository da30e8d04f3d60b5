/*
 * Pins the JSON form of the device records: which keys each one writes, and what its fields hold
 * after reading. Most tests fill a record, let SaveToJSON add its object to a parent, compare key
 * names and chosen values, then load the parent into a fresh record, in some cases saving that
 * again to compare both outputs. Others feed hand-written JSON to show what mistyped, missing or
 * surplus entries do. The results record is the widest: it writes three sibling objects and reads
 * them only if its own key is there. The last test covers the array, date and file name helpers
 * directly.
 */
#include "devparamstruct.h"
#include "measurementdatastruct.h"
#include "measurementresultsaddstruct.h"
#include "measurementresultsstruct.h"
#include "oltcparamstruct.h"
#include "recordhelpers.h"
#include "statusstruct.h"
#include "vibrationpointlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Expected lists in the tests must follow this plain character order: capitals sort before "_" and
// lower case, so "METHODID" comes before "M_ID" and "TSrc3" before "Temper".
QStringList SortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Text that does not parse gives an empty object, not an error, so a typo in a test's JSON shows
// up as missing keys.
QJsonObject Parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A missing key or a value that is not an object gives an empty object, so calls can be nested
// without checks; a lost level then fails the comparison at the end.
QJsonObject Sub(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

// Results with HV CH1..CH3 and LV CH1 present, two values per channel.
TMeasurementResultsStruct SampleResults()
{
    TMeasurementResultsStruct r;
    r.METHODID = 7;
    r.HVCH = 3;
    r.LVCH = 1;
    r.HVVALUES = 2;
    r.LVVALUES = 2;
    r.Averages = 4;
    r.M_ID = 4711;
    // Indexes 0 to 2 are the HV channels and 3 is LV CH1. Adding c makes each channel's values
    // differ, so a mixed-up channel shows: the first value of LV CH1 is 10.0 + 3 = 13.0.
    for (int c : {0, 1, 2, 3}) {
        r.ChannelPresent[c] = true;
        r.Values[c][0] = {1, 1, 10.0 + c};
        r.Values[c][1] = {12, 2, 20.5 + c};
    }
    r.GraphFileName = QStringLiteral("graph_20240131_142502_1.bin");
    r.Status = 2;
    r.Errors = 0x200;
    r.Channels[5].IP = 33.5;
    r.counter = 99;
    return r;
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in "_data" supplies the rows
// for the slot it is named after. The tests build their own records, so none depends on another
// having run.
class TestUnitRecords : public QObject
{
    Q_OBJECT
private slots:
    void statusWritesExactKeysAndReadsBack()
    {
        TStatusStruct s;
        s.Temper = 41.5;
        s.Avrgs = 3;
        s.Errors = 0x812F1;
        s.Status = 4;
        s.Src2U = 220.25;
        s.VerA = 2;
        s.KU = QStringLiteral("ku");
        s.Serial = 65535;
        // The key already there must survive: saving adds "STATUS" to the parent and does not
        // replace its content.
        QJsonObject parent{{"OTHER", 1}};
        s.SaveToJSON(parent);
        QCOMPARE(SortedKeys(parent), QStringList({"OTHER", "STATUS"}));
        const QStringList expected = {"Avrgs", "Errors", "Fan1", "Fan2", "Fan3", "KU", "Metod", "Serial", "Src1I",
            "Src1U", "Src2I", "Src2U", "Src3I", "Src3U", "Status", "TMain", "TPS", "TRly", "TSrc1", "TSrc2", "TSrc3",
            "Temper", "VerA", "VerP"};
        QCOMPARE(SortedKeys(Sub(parent, "STATUS")), expected);

        TStatusStruct back;
        back.LoadFromJSON(parent);
        QJsonObject again;
        back.SaveToJSON(again);
        // Comparing a second save with the first catches a key that is written but not read back,
        // but only if its field was given a value other than the default above. A new field needs
        // such a value too.
        QCOMPARE(again.value("STATUS"), parent.value("STATUS"));
    }

    void statusReadingIsTolerant()
    {
        TStatusStruct s;
        s.Temper = 5;
        s.LoadFromJSON(Parse(R"({"STATUS": {"Status": "2", "Errors": 512, "Serial": 70000, "KU": 5}})"));
        QCOMPARE(s.Status, 0); // mistyped number
        QCOMPARE(s.Errors, 512);
        // 70000 - 65536 = 4464. The cast gives QCOMPARE the same type on both sides.
        QCOMPARE(int(s.Serial), 4464); // low 16 bits
        QCOMPARE(s.KU, QString());     // mistyped text
        // Once "STATUS" is an object, a key absent from it resets its field: the 5 set above is
        // gone.
        QCOMPARE(s.Temper, 0.0);       // missing key

        s.Avrgs = 9;
        // Two ways to lack an own object: the key holds an array here, and is absent in the next
        // call.
        s.LoadFromJSON(Parse(R"({"STATUS": [1, 2]})"));
        s.LoadFromJSON(Parse(R"({"MEASDATA": {}})"));
        QCOMPARE(s.Avrgs, 9); // without its own object the record keeps its fields
    }

    void measurementDataKeysPerChannel()
    {
        TMeasurementDataStruct d;
        d.Channels[0].UA = 1.5;
        d.Channels[5].IP = -90;
        d.FREQ = 50;
        d.counter = 12;
        QJsonObject parent;
        d.SaveToJSON(parent);
        const QJsonObject data = Sub(parent, "MEASDATA");
        // Six channels with four values each make 24; the other two entries belong to no channel.
        QCOMPARE(data.size(), 26);
        for (const char* channel : {"HV1", "HV2", "HV3", "LV1", "LV2", "LV3"}) {
            for (const char* suffix : {"UA", "UP", "IA", "IP"})
                QVERIFY2(data.contains(QLatin1String(channel) + QLatin1String(suffix)), channel);
        }
        // Channels[0] is written as HV1 and Channels[5] as LV3, so the LV side starts at index 3.
        QCOMPARE(data.value("HV1UA").toDouble(), 1.5);
        QCOMPARE(data.value("LV3IP").toDouble(), -90.0);
        TMeasurementDataStruct back;
        back.LoadFromJSON(parent);
        QCOMPARE(back.Channels[5].IP, -90.0);
        QCOMPARE(back.counter, 12);
    }

    void resultsRoundTripWithSideBasedKeys()
    {
        TMeasurementResultsStruct r = SampleResults();
        QJsonObject parent;
        r.SaveToJSON(parent);
        QCOMPARE(SortedKeys(parent), QStringList({"MEASDATA", "RESULTS", "STATUS"}));
        const QJsonObject results = Sub(parent, "RESULTS");
        QCOMPARE(SortedKeys(results),
            QStringList({"Averages", "GraphFileName", "HVCH", "HVVALUES", "LVCH", "LVVALUES", "METHODID", "M_ID",
                "SIDEHV", "SIDELV"}));
        QCOMPARE(SortedKeys(Sub(results, "SIDEHV")), QStringList({"CH1", "CH2", "CH3"}));
        // LVCH is 1 and only index 3 is marked present, so CH2 and CH3 have no object at all.
        QCOMPARE(SortedKeys(Sub(results, "SIDELV")), QStringList({"CH1"}));
        // An entry's key is 100 times the channel's place on its side plus the value's index, with
        // 1000 added on the LV side: HV CH3 gives 200 and 201, LV CH1 starts at 1000.
        QCOMPARE(SortedKeys(Sub(Sub(results, "SIDEHV"), "CH3")), QStringList({"200", "201"}));
        const QJsonObject lvFirst = Sub(Sub(Sub(results, "SIDELV"), "CH1"), "1000");
        QCOMPARE(SortedKeys(lvFirst), QStringList({"TYPE", "UNITS", "VALUE"}));
        QCOMPARE(lvFirst.value("VALUE").toDouble(), 13.0);

        TMeasurementResultsStruct back;
        back.LoadFromJSON(parent);
        QJsonObject again;
        back.SaveToJSON(again);
        // The whole parent is compared, so "STATUS" and "MEASDATA" must survive the trip as well
        // as "RESULTS".
        QCOMPARE(again, parent);
        QCOMPARE(back.ChannelPresent[3], true);
        QCOMPARE(back.ChannelPresent[4], false);
        QCOMPARE(back.Errors, 0x200);
        QCOMPARE(back.Channels[5].IP, 33.5);
    }

    void resultsChannelPresenceFollowsCountsAndObjects()
    {
        // HVCH 0 ignores a present "SIDEHV"; with HVCH 3 only the channel objects found count.
        TMeasurementResultsStruct r;
        r.LoadFromJSON(Parse(R"({"RESULTS": {"HVCH": 0, "LVCH": 3, "HVVALUES": 1, "LVVALUES": 1,
            "SIDEHV": {"CH1": {"0": {"TYPE": 1, "UNITS": 1, "VALUE": 5}}},
            "SIDELV": {"CH2": {"1100": {"TYPE": 2, "UNITS": 2, "VALUE": 7.5}}, "CH3": 4}}})"));
        QCOMPARE(r.ChannelPresent[0], false);
        QCOMPARE(r.Values[0][0].VALUE, 0.0);
        // LV CH2 is index 3 + 1 = 4, and its first value has the key 1000 + 100 = "1100".
        QCOMPARE(r.ChannelPresent[4], true);
        // "CH3" is there but holds a number, which does not count as a channel even though LVCH is
        // 3.
        QCOMPARE(r.ChannelPresent[5], false);
        QCOMPARE(r.Values[4][0].VALUE, 7.5);
        QJsonObject out;
        r.SaveToJSON(out);
        const QJsonObject results = Sub(out, "RESULTS");
        QVERIFY(!results.contains("SIDEHV"));
        QCOMPARE(SortedKeys(Sub(results, "SIDELV")), QStringList({"CH2"}));
        QVERIFY(!results.contains("GraphFileName")); // written only when not empty
    }

    void resultsKeepAtMostSeventyValues()
    {
        QJsonObject channel;
        for (int i = 0; i < 80; ++i)
            channel.insert(QString::number(i), QJsonObject{{"TYPE", 1}, {"UNITS", 1}, {"VALUE", i}});
        // The count in the file may exceed what a channel stores. Of the entries 0 to 79, those up
        // to index 69 are kept, and saving writes 70 even though HVVALUES said 80.
        QJsonObject results{{"HVCH", 1}, {"HVVALUES", 80}, {"SIDEHV", QJsonObject{{"CH1", channel}}}};
        TMeasurementResultsStruct r;
        r.LoadFromJSON(QJsonObject{{"RESULTS", results}});
        QCOMPARE(r.Values[0][69].VALUE, 69.0);
        QJsonObject out;
        r.SaveToJSON(out);
        QCOMPARE(Sub(Sub(Sub(out, "RESULTS"), "SIDEHV"), "CH1").size(), 70);
    }

    void resultsWithoutOwnKeyChangeNothing()
    {
        TMeasurementResultsStruct r = SampleResults();
        // Without "RESULTS" the sibling objects are not read either, though both are present here
        // with other values.
        r.LoadFromJSON(Parse(R"({"STATUS": {"Status": 9, "Errors": 1}, "MEASDATA": {"counter": 5}})"));
        QCOMPARE(r.Status, 2);
        QCOMPARE(r.Errors, 0x200);
        QCOMPARE(r.counter, 99);
        QCOMPARE(r.Averages, 4);
    }

    void resultsMissingEntryKeepsItsValue()
    {
        TMeasurementResultsStruct r = SampleResults();
        r.LoadFromJSON(Parse(R"({"RESULTS": {"HVCH": 1, "HVVALUES": 2,
            "SIDEHV": {"CH1": {"1": {"TYPE": 3, "VALUE": "x"}}}}})"));
        QCOMPARE(r.Values[0][0].VALUE, 10.0); // entry "0" missing: as it was
        // Entry "1" exists, so all its fields are replaced: the missing UNITS and the mistyped
        // VALUE become 0 instead of keeping the sample's numbers. Only a wholly missing entry
        // keeps its old content.
        QCOMPARE(r.Values[0][1].TYPE, 3);
        QCOMPARE(r.Values[0][1].UNITS, 0);
        QCOMPARE(r.Values[0][1].VALUE, 0.0);
    }

    void graphFileNameMustBeBareWaveformName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("saved") << "graph_20240131_142502_12.bin" << true;
        QTest::newRow("unit") << "graph_0007.bin" << true;
        QTest::newRow("parent dir") << "../graph_1.bin" << false;
        // This name has the right start and the right end, so only the ban on path separators
        // rejects it.
        QTest::newRow("traversal inside") << "graph_/../../etc/x.bin" << false;
        QTest::newRow("absolute") << "/tmp/graph_1.bin" << false;
        QTest::newRow("backslash") << "graph_a\\b.bin" << false;
        QTest::newRow("other name") << "settings.json" << false;
        // Contains ".bin", but not at the end; the next row likewise has "graph_", but not at the
        // start.
        QTest::newRow("other suffix") << "graph_1.bin.sh" << false;
        QTest::newRow("prefix only") << "xgraph_1.bin" << false;
    }

    void graphFileNameMustBeBareWaveformName()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TMeasurementResultsStruct r;
        r.LoadFromJSON(QJsonObject{{"RESULTS", QJsonObject{{"GraphFileName", name}}}});
        // A rejected name reads as an empty one, and an empty name is not written on saving.
        QCOMPARE(r.GraphFileName, accepted ? name : QString());
    }

    void resultsAddWritesDrmBlockOnlyWhenValid()
    {
        TMeasurementResultsAddStruct add;
        add.Add_DateTime = QDateTime(QDate(2024, 1, 31), QTime(14, 25, 2));
        add.Add_TempAir = 21.5;
        add.Add_LTC_Pos = 5;
        add.Add_CoolingStartPeriod = 120;
        add.DRMTimesValid = true;
        add.DRMTimesChanged = true;
        for (int i = 0; i < 12; ++i)
            add.DRMTimes[i] = 0.01 * (i + 1);
        add.JumpResistance[2] = 3.5;
        QJsonObject parent;
        add.SaveToJSON(parent);
        QCOMPARE(add.DRMTimesChanged, false); // cleared by writing
        const QJsonObject o = Sub(parent, "RESULTSADD");
        QCOMPARE(SortedKeys(o),
            QStringList({"Add_CoolingStartPeriod", "Add_CoolingTempLiquid", "Add_DateTime", "Add_LTC_Pos",
                "Add_Prev_OLTC_Pos", "Add_TempAir", "Add_TempObj", "Add_TempRef", "DRMTimes", "DRMTimesValid",
                "DifferenceSwitchingStartTime", "JumpResistance"}));
        // The flag is written as the number 1; a JSON true would not compare equal.
        QCOMPARE(o.value("DRMTimesValid"), QJsonValue(1));
        QCOMPARE(o.value("DRMTimes").toArray().size(), 12);
        QCOMPARE(o.value("Add_DateTime").toString(), QString("2024-01-31T14:25:02"));

        TMeasurementResultsAddStruct back;
        // Set beforehand to show that loading clears the mark too, not only saving.
        back.DRMTimesChanged = true;
        back.LoadFromJSON(parent);
        QCOMPARE(back.DRMTimesChanged, false);
        QCOMPARE(back.Add_DateTime, add.Add_DateTime);
        // The last of the twelve marks: 0.01 * (11 + 1) = 0.12. QCOMPARE allows for rounding in
        // doubles.
        QCOMPARE(back.DRMTimes[11], 0.12);
        QCOMPARE(back.JumpResistance[2], 3.5);

        // Not valid: every mark reads 0 whatever the file holds, and "DRMTimes" is written empty.
        back.LoadFromJSON(
            Parse(R"({"RESULTSADD": {"DRMTimesValid": 0, "DRMTimes": [1, 2, 3], "JumpResistance": [4]}})"));
        QCOMPARE(back.DRMTimes[0], 0.0);
        QCOMPARE(back.JumpResistance[0], 0.0);
        // The record still held the date from the first load; a missing key resets it to an
        // invalid one.
        QCOMPARE(back.Add_DateTime.isValid(), false);
        QJsonObject out;
        back.SaveToJSON(out);
        const QJsonObject written = Sub(out, "RESULTSADD");
        // When not valid, "DRMTimes" stays as an empty array while the two keys checked below are
        // left out altogether.
        QCOMPARE(written.value("DRMTimes"), QJsonValue(QJsonArray()));
        QVERIFY(!written.contains("JumpResistance"));
        QVERIFY(!written.contains("DifferenceSwitchingStartTime"));
    }

    void vibrationPointsKeysAndGaps()
    {
        TVibrationPointList list;
        list.Resize(7);
        list.Point(0)->Readed = true;
        list.Point(0)->RMS = 1.25;
        list.Point(0)->Averages = 3;
        list.Point(0)->Spectrum[15] = 0.5;
        list.LoadPercent = 60;
        QJsonObject parent;
        list.SavePointsToJSON(parent, 8); // one more point than the list holds
        // Keys count from 1 and list indexes from 0, so key 07 belongs to Point(6). Numbers are
        // padded to two digits and grow beyond that.
        QCOMPARE(TVibrationPointList::PointKey(7), QString("VIBRATION_RESULTS_07"));
        QCOMPARE(TVibrationPointList::PointKey(100), QString("VIBRATION_RESULTS_100"));
        // Eight points plus "LoadPercent".
        QCOMPARE(parent.size(), 9);
        QCOMPARE(
            SortedKeys(Sub(parent, "VIBRATION_RESULTS_01")), QStringList({"Averages", "RMS", "Readed", "Spectrum"}));
        QCOMPARE(Sub(parent, "VIBRATION_RESULTS_07"), QJsonObject({{"Readed", 0}}));
        // Point 08 is past the end of the seven-point list, yet is written just like a point that
        // was not read.
        QCOMPARE(Sub(parent, "VIBRATION_RESULTS_08"), QJsonObject({{"Readed", 0}}));

        // Point 03 missing: points 3 and 4 stay zeroed, "LoadPercent" is still read.
        QJsonObject gap{
            {"VIBRATION_RESULTS_01", QJsonObject{{"Readed", true}, {"RMS", 2.0}, {"Spectrum", QJsonArray{1, 2}}}},
            {"VIBRATION_RESULTS_02", QJsonObject{{"Readed", 1}, {"RMS", 3.0}}},
            {"VIBRATION_RESULTS_04", QJsonObject{{"Readed", 1}, {"RMS", 4.0}}}, {"LoadPercent", 75}};
        TVibrationPointList read;
        QVERIFY(read.LoadPointsFromJSON(gap, 4));
        QCOMPARE(read.Count(), 4);
        QCOMPARE(read.Loaded, true);
        QCOMPARE(read.Point(0)->Spectrum[1], 2.0);
        QCOMPARE(read.Point(0)->Spectrum[2], 0.0);
        QCOMPARE(read.Point(1)->RMS, 3.0);
        // "VIBRATION_RESULTS_04" is in the JSON with RMS 4.0, but the gap at 03 ends the reading
        // of points. The count is still the four asked for.
        QCOMPARE(read.Point(3)->Readed, false);
        QCOMPARE(read.Point(3)->RMS, 0.0);
        QCOMPARE(read.LoadPercent, 75);
        // An index past the end gives a null pointer, so callers must check it.
        QVERIFY(!read.Point(4));

        const TVibrationPointList copy = read; // points are owned: a copy is deep
        read.Point(0)->RMS = 9;
        QCOMPARE(copy.Point(0)->RMS, 2.0);
    }

    void tapChangerCommandForm()
    {
        TOLTCParamStruct command;
        command.NMS = 2000;
        command.FMS = 7000;
        command.Direction = TOLTCParamStruct::LTCDirection_Down;
        QJsonObject parent;
        command.SaveToJSON(parent);
        // Comparing the whole object shows that Direction, though set above, is not part of the
        // written command.
        QCOMPARE(parent, Parse(R"({"SETTINGS": {"CONTROL": {"NMS": 2000, "FMS": 7000}}})"));
        TOLTCParamStruct back;
        back.LoadFromJSON(parent);
        QCOMPARE(back.FMS, 7000);
        QCOMPARE(back.SwitchTimeout, 15000);
    }

    void deviceParametersForm()
    {
        TDevParamStruct params;
        QCOMPARE(params.LTCI, 10.0);
        QCOMPARE(params.LTCV, 141.0);
        params.LTCI = 12.5;
        QJsonObject parent;
        params.SaveToJSON(parent);
        QCOMPARE(parent, Parse(R"({"DEVPARAM": {"LTCI": 12.5, "LTCV": 141}})"));
        TDevParamStruct back;
        // A mistyped and a missing value both read as 0, not as the defaults 10 and 141 of a new
        // record.
        back.LoadFromJSON(Parse(R"({"DEVPARAM": {"LTCI": "x"}})"));
        QCOMPARE(back.LTCI, 0.0);
        QCOMPARE(back.LTCV, 0.0);
        // Without "DEVPARAM" the record is left alone, so LTCV stays at 0 until Emulate puts 141
        // back.
        back.LoadFromJSON(Parse(R"({"OTHER": {}})"));
        QCOMPARE(back.LTCV, 0.0);
        back.Emulate(false);
        QCOMPARE(back.LTCV, 141.0);
    }

    void helpers()
    {
        // Filled with 9 so that a slot the helper leaves untouched would show. Mistyped elements
        // and slots past the array's end become 0, and so does the buffer when the key holds no
        // array.
        double buffer[4] = {9, 9, 9, 9};
        ReadJsonDoubleArray(Parse(R"({"a": [1, "x", 3]})"), "a", buffer, 4);
        QCOMPARE(buffer[0], 1.0);
        QCOMPARE(buffer[1], 0.0);
        QCOMPARE(buffer[2], 3.0);
        QCOMPARE(buffer[3], 0.0);
        ReadJsonDoubleArray(Parse(R"({"a": 5})"), "a", buffer, 4);
        QCOMPARE(buffer[0], 0.0);

        QCOMPARE(ReadJsonDateTime(Parse(R"({"d": "2024-01-31T14:25:02"})"), "d"),
            QDateTime(QDate(2024, 1, 31), QTime(14, 25, 2)));
        QVERIFY(ReadJsonDateTime(Parse(R"({"d": 5})"), "d").isNull());

        const QDateTime saved(QDate(2024, 1, 31), QTime(14, 25, 2));
        QCOMPARE(MakeGraphFileName(saved, 0), QString("graph_20240131_142502_0.bin"));
        QCOMPARE(MakeGraphFileName(saved, 12), QString("graph_20240131_142502_12.bin"));
        // A negative number puts "*" in its place, which turns the result into a pattern for the
        // files of that moment instead of one file's name.
        QCOMPARE(MakeGraphFileName(saved, -1), QString("graph_20240131_142502_*.bin"));
    }
};

// Runs the tests without a GUI application. The include after it is needed because a Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestUnitRecords)
#include "tst_unitrecords.moc"
