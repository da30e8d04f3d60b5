/*
 * Checks how the results table takes in measurement replies, derives further parameters, and
 * labels its rows and channels. Most tests build a TProgram, add entries with chosen values and
 * let the table fill itself from the scheduler; others write cells straight into a table through
 * Put and read them back with Value. The entries a test adds start at row 3, because the scheduler
 * already holds three reserved ones, so that row number recurs throughout. Settings and
 * transformer data have to be in place before Fill, which reads them. Slots ending in _data supply
 * the rows for the slot of the same name.
 */
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {
// One unit value: parameter, channel, value.
struct TCell {
    int Id;
    // Must be 0 to 5: SetValues uses it unchecked as an index into its six counters. Channels 0 to
    // 2 count towards the HV side, 3 to 5 towards the LV side.
    int Channel;
    double Value;
};

// Writes each cell into the next free slot of its channel, counting from slot 0, so a second call
// on the same structure overwrites the first slots. Channels without cells keep the presence flag
// they had.
void SetValues(TMeasurementResultsStruct* results, const QVector<TCell>& cells)
{
    int count[6] = {};
    for (const TCell& cell : cells) {
        auto& entry = results->Values[cell.Channel][count[cell.Channel]++];
        // The 7 is the units code; storeTakesUnitParametersOnly finds it again in the header of
        // parameter 36.
        entry = {cell.Id, 7, cell.Value};
        results->ChannelPresent[cell.Channel] = true;
    }
    // Each side has one value count for its three channels, so the longest channel decides. With
    // two cells on channel 0 and one on channel 1, HVVALUES is 2.
    results->HVVALUES = qMax(qMax(count[0], count[1]), count[2]);
    results->LVVALUES = qMax(qMax(count[3], count[4]), count[5]);
    results->Averages = 1;
}

// A transformer node, a program of measurement entries and the test's settings, alive together.
struct TProgram {
    explicit TProgram(int testMode = 3)
    {
        Object.FactoryNumber = QStringLiteral("Зав. 4711");
        // Runs on the default windings and connections. A test that changes those afterwards has
        // to call it again, as channelCaptions does.
        Object.UpdateTerminalNames();
        Settings.TestMode = testMode;
        // The settings hold a second TestMode in their norms base, which the derived member hides,
        // hence the cast. The two must agree for the norms to be taken;
        // normsOfAnotherTestTypeAreNotTaken sets them apart on purpose.
        static_cast<TNormsStruct&>(Settings).TestMode = testMode;
    }
    // Returns null once the scheduler accepts no more entries, which is what ends the loop in
    // fullProgramFillsEveryRow. The settings are handed over at this point, so tests adjust them
    // before adding.
    TTestStep* Add(const QVector<TCell>& cells = {}, int kind = TTestStep::StepKind_Measured)
    {
        TTestStep* step = Scheduler.AddStep(kind);
        if (!step)
            return nullptr;
        Settings.CopyTo(step);
        SetValues(step, cells);
        return step;
    }
    // The final entry closes the program, as the scheduler builds it.
    TResultsTable& Fill()
    {
        // Each call appends another final entry, so a program is filled through here once. A test
        // that needs a second fill calls the table's own Fill.
        Scheduler.AddStep(TTestStep::StepKind_FinalStop);
        Table->Fill(&Object, &Scheduler, &Settings);
        return *Table;
    }

    TObjectLevel Object{nullptr, QString(), QStringLiteral("Т-1")};
    TMeasurementSettingsStruct Settings;
    // Takes the address of Object, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    TTestsScheduler Scheduler{nullptr, &Object, 0};
    std::unique_ptr<TResultsTable> Table = std::make_unique<TResultsTable>();
};

// Sets by hand the three things that make a cell readable: the value, its valid flag and the
// channel's presence. It goes around StoreResults, so a test can also place parameters such as 50
// or 53 that a reply cannot or need not bring.
void Put(TResultsTable& table, int row, int id, int channel, double value)
{
    table.Values[row][id][channel] = value;
    table.Valid[row][id][channel] = true;
    table.ChannelPresent[channel] = true;
}
} // namespace

// QTest passes column values through QVariant, which needs the type declared. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QVector<TCell>)

class TestResultsTable : public QObject
{
    Q_OBJECT

private slots:
    void paramNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("no data") << 0 << QStringLiteral("Нет данных");
        QTest::newRow("current") << 1 << QStringLiteral("Ток, А");
        QTest::newRow("cos") << 16 << QStringLiteral("cos φ");
        QTest::newRow("frequency") << 40 << QStringLiteral("Частота");
        QTest::newRow("vibration amplitude") << 48 << QStringLiteral("Виброускорение, м/с² [ампл]");
        QTest::newRow("loss ratio") << 56 << QStringLiteral("Соотношение потерь (ab/bc bc/ac ac/ab)");
        QTest::newRow("last") << 68 << QStringLiteral("Скачок динамического сопротивления, %");
        // Having no name does not mean being unused: 36 and 49 are still stored from a reply, as
        // storeTakesUnitParametersOnly shows. The other values cover gaps, both sides of the range
        // and a far outlier.
        for (const int id : {31, 36, 39, 49, 69, 70, -1, 1000})
            QTest::addRow("unnamed %d", id) << id << QString();
    }

    void paramNames()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QCOMPARE(ResultParamName(id), name);
        // A null and an empty QString compare equal, so the line above cannot tell them apart.
        // This one requires an unnamed id to give a null string.
        QCOMPARE(ResultParamName(id).isNull(), name.isNull());
    }

    // Parameters 6 and 7 form one resistance pair, 8 and 9 the second; the matching members carry
    // the same caption, while the two within a pair must differ.
    void pairedResistancesShareTheirNames()
    {
        QCOMPARE(ResultParamName(8), ResultParamName(6));
        QCOMPARE(ResultParamName(9), ResultParamName(7));
        QVERIFY(ResultParamName(6) != ResultParamName(7));
    }

    void infinityLimits_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("limit");
        for (const int id : {6, 7, 8, 9})
            QTest::addRow("resistance %d", id) << id << 1000.0;
        QTest::newRow("phase difference") << 57 << 90.0;
        // A limit of 0 stands for no limit, and ids outside the table get it too.
        for (const int id : {0, 5, 10, 56, 69, -3})
            QTest::addRow("no limit %d", id) << id << 0.0;
    }

    void infinityLimits()
    {
        QFETCH(int, id);
        QFETCH(double, limit);
        QCOMPARE(TResultsTable::InfinityLimit(id), limit);
    }

    void windingNames_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("split LV") << 4 << QStringList{"ВН", "НН1", "НН2", ""};
        // The index is a fixed winding place, not a running number: with two windings the middle
        // place stays empty and the LV name remains at index 2. An unknown code falls back to the
        // three-winding names.
        QTest::newRow("two windings") << 2 << QStringList{"ВН", "", "НН", ""};
        QTest::newRow("three windings") << 3 << QStringList{"ВН", "СН", "НН", ""};
        QTest::newRow("unknown code") << 0 << QStringList{"ВН", "СН", "НН", ""};
    }

    void windingNames()
    {
        QFETCH(int, windings);
        QFETCH(QStringList, names);
        for (int w = 0; w < names.size(); ++w)
            QCOMPARE(WindingName(windings, w), names.at(w));
        QCOMPARE(WindingName(windings, -1), QString());
    }

    // Every derived identifier, from cells of row 3.
    void derivedValues_data()
    {
        QTest::addColumn<QVector<TCell>>("cells");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("channel");
        QTest::addColumn<double>("expected");

        QTest::newRow("unit value") << QVector<TCell>{{6, 1, 0.25}} << 6 << 1 << 0.25;
        QTest::newRow("unit value missing") << QVector<TCell>{{6, 1, 0.25}} << 6 << 0 << 0.0;
        // (10.2 − 10) / 10 × 100 = 2. The two rows below show that a missing measurement or a
        // nominal of 0 gives 0 instead of a division by zero.
        QTest::newRow("51 deviation from nominal") << QVector<TCell>{{4, 0, 10.2}, {50, 0, 10}} << 51 << 0 << 2.0;
        QTest::newRow("51 without a ratio") << QVector<TCell>{{50, 0, 10}} << 51 << 0 << 0.0;
        QTest::newRow("51 nominal 0") << QVector<TCell>{{4, 0, 10.2}, {50, 0, 0}} << 51 << 0 << 0.0;
        // Phases are compared in a ring within their side, so channel 2 is set against channel 0:
        // (11 − 10) / 10 × 100 = 10. Likewise channel 5 is set against channel 3.
        QTest::newRow("52 phase C against A") << QVector<TCell>{{4, 2, 11}, {4, 0, 10}} << 52 << 2 << 10.0;
        QTest::newRow("52 phase c against a") << QVector<TCell>{{4, 5, 9}, {4, 3, 10}} << 52 << 5 << -10.0;
        QTest::newRow("52 next phase 0") << QVector<TCell>{{4, 0, 10}, {4, 1, 0}} << 52 << 0 << 0.0;
        QTest::newRow("52 next phase missing") << QVector<TCell>{{4, 0, 10}} << 52 << 0 << 0.0;
        QTest::newRow("54 impedance deviation") << QVector<TCell>{{12, 1, 11}, {53, 1, 10}} << 54 << 1 << 10.0;
        QTest::newRow("54 without a voltage") << QVector<TCell>{{53, 1, 10}} << 54 << 1 << 0.0;
        // The mean of 10 and 12 is 11, and 11 against the 10 stored on channel 2 deviates by 10
        // percent. Channel 2 needs no impedance of its own, unlike for parameter 54.
        QTest::newRow("55 from the mean over channels")
            << QVector<TCell>{{12, 0, 10}, {12, 1, 12}, {53, 2, 10}} << 55 << 2 << 10.0;
        QTest::newRow("56 power ratio") << QVector<TCell>{{11, 0, 200}, {11, 1, 100}} << 56 << 0 << 2.0;
        QTest::newRow("56 power 0") << QVector<TCell>{{11, 0, 200}, {11, 1, 0}} << 56 << 0 << 0.0;
        // Both resistances exceed the limit of 1000, so a fixed 10000 is returned instead of the
        // 150 percent that the plain formula would give.
        QTest::newRow("57 both open") << QVector<TCell>{{7, 0, 5000}, {7, 1, 2000}} << 57 << 0 << 10000.0;
        // With one phase below the limit the plain formula applies: (5000 − 2) / 2 × 100 = 249900.
        QTest::newRow("57 one open") << QVector<TCell>{{7, 0, 5000}, {7, 1, 2}} << 57 << 0 << 249900.0;
        QTest::newRow("57 ordinary") << QVector<TCell>{{7, 0, 1.01}, {7, 1, 1}} << 57 << 0 << 1.0;
        QTest::newRow("57 one at 0") << QVector<TCell>{{7, 0, 1.01}, {7, 1, 0}} << 57 << 0 << 0.0;
        QTest::newRow("57 second resistance pair") << QVector<TCell>{{9, 2, 0.99}, {9, 0, 1}} << 57 << 2 << -1.0;
        // Parameter 7 lacks its next phase, so the calculation moves on to parameter 9: (1.1 − 1)
        // / 1 × 100 = 10.
        QTest::newRow("57 first pair incomplete")
            << QVector<TCell>{{7, 0, 3}, {9, 0, 1.1}, {9, 1, 1}} << 57 << 0 << 10.0;
        QTest::newRow("59 line deviation") << QVector<TCell>{{29, 4, 5.5}, {58, 4, 5}} << 59 << 4 << 10.0;
        QTest::newRow("60 line phases") << QVector<TCell>{{29, 1, 6}, {29, 2, 5}} << 60 << 1 << 20.0;
        // The raw difference of 350 is brought into the half turn around zero: 350 − 360 = −10. In
        // the next row 10 − 330 = −320 becomes 40.
        QTest::newRow("62 350 against 0") << QVector<TCell>{{3, 0, 350}, {61, 0, 0}} << 62 << 0 << -10.0;
        QTest::newRow("62 10 against 330") << QVector<TCell>{{3, 0, 10}, {61, 0, 330}} << 62 << 0 << 40.0;
        QTest::newRow("62 without a phase") << QVector<TCell>{{61, 0, 330}} << 62 << 0 << 0.0;
        // The mean belongs to the row, not to a channel, so channel 5 reads 11 although only
        // channels 0 to 2 hold values.
        QTest::newRow("67 mean") << QVector<TCell>{{12, 0, 10}, {12, 1, 11}, {12, 2, 12}} << 67 << 5 << 11.0;
        QTest::newRow("67 none") << QVector<TCell>{{11, 0, 10}} << 67 << 0 << 0.0;
        // The drop is related to the current: (10 − 4) / 10 × 100 = 60. A current of 0 or a
        // missing minimum gives 0.
        QTest::newRow("68 jump") << QVector<TCell>{{1, 0, 10}, {25, 0, 4}} << 68 << 0 << 60.0;
        QTest::newRow("68 current 0") << QVector<TCell>{{1, 0, 0}, {25, 0, 4}} << 68 << 0 << 0.0;
        QTest::newRow("68 without the minimum") << QVector<TCell>{{1, 0, 10}} << 68 << 0 << 0.0;
        QTest::newRow("50 as stored") << QVector<TCell>{{50, 3, 4.5}} << 50 << 3 << 4.5;
        QTest::newRow("no data id") << QVector<TCell>{{1, 0, 3}} << 0 << 0 << 0.0;
        QTest::newRow("id past the table") << QVector<TCell>{{1, 0, 3}} << 70 << 0 << 0.0;
        QTest::newRow("channel past the table") << QVector<TCell>{{1, 0, 3}} << 1 << 6 << 0.0;
    }

    void derivedValues()
    {
        QFETCH(QVector<TCell>, cells);
        QFETCH(int, id);
        QFETCH(int, channel);
        QFETCH(double, expected);
        auto table = std::make_unique<TResultsTable>();
        for (const TCell& cell : cells)
            Put(*table, 3, cell.Id, cell.Channel, cell.Value);
        // The tolerance is absolute for expected values up to 1 and relative above, so 249900 may
        // be off by about 0.00025 while an expected 0 still allows for rounding.
        QVERIFY(qAbs(table->Value(3, id, channel) - expected) < 1e-9 * qMax(1.0, qAbs(expected)));
    }

    void meanSkipsAbsentChannels()
    {
        auto table = std::make_unique<TResultsTable>();
        Put(*table, 3, 12, 0, 10);
        Put(*table, 3, 12, 1, 20);
        // The cell itself stays valid; only the channel is marked absent. Counting it anyway would
        // give 15 instead of 10.
        table->ChannelPresent[1] = false;
        QCOMPARE(table->Value(3, 67, 0), 10.0);
    }

    void smallOperations()
    {
        QCOMPARE(TResultsTable::Deviation(11, 10), 10.0);
        QCOMPARE(TResultsTable::Deviation(11, 0), 0.0);
        // Each side closes its own ring, 0 to 1 to 2 to 0 and 3 to 4 to 5 to 3, so HV and LV
        // phases are not compared with each other.
        const int next[] = {1, 2, 0, 4, 5, 3};
        for (int c = 0; c < 6; ++c)
            QCOMPARE(TResultsTable::NextPhaseChannel(c), next[c]);
        QCOMPARE(TResultsTable::NormalizeAngle(350), -10.0);
        QCOMPARE(TResultsTable::NormalizeAngle(-190), 170.0);
    }

    void storeTakesUnitParametersOnly()
    {
        TProgram program;
        // All seven cells share channel 0. Ids 1, 36 and 49 must be kept; 0, 31, 50 and 70 must be
        // dropped without creating a header.
        program.Add({{1, 0, 1.5}, {31, 0, 2}, {0, 0, 3}, {50, 0, 4}, {36, 0, 5}, {49, 0, 6}, {70, 0, 7}});
        const TResultsTable& table = program.Fill();
        QCOMPARE(table.Value(3, 1, 0), 1.5);
        QVERIFY(!table.Valid[3][31][0]);
        QCOMPARE(table.Params[31].Id, 0);
        QVERIFY(!table.Valid[3][0][0]);
        QVERIFY(!table.Valid[3][50][0]);
        QCOMPARE(table.Params[50].Id, 0);
        QCOMPARE(table.Value(3, 36, 0), 5.0);
        QCOMPARE(table.Params[36].Id, 36);
        QCOMPARE(table.Params[36].Units, 7);
        QCOMPARE(table.Value(3, 49, 0), 6.0);
    }

    // The reader keeps the entries of a channel missing from a reply; they are not this reply's.
    void storeSkipsChannelsAbsentFromTheReply()
    {
        auto table = std::make_unique<TResultsTable>();
        TMeasurementResultsStruct reply;
        SetValues(&reply, {{6, 0, 1.0}, {6, 1, 2.0}, {6, 2, 3.0}});
        // Has to follow SetValues, which marks the channel present. The value 2.0 remains in the
        // reply, and the checks below show it is not taken.
        reply.ChannelPresent[1] = false;
        table->StoreResults(3, &reply);
        QVERIFY(table->Valid[3][6][0]);
        QVERIFY(!table->Valid[3][6][1]);
        QVERIFY(!table->ChannelPresent[1]);
        QCOMPARE(table->Value(3, 6, 1), 0.0);
        QCOMPARE(table->Value(3, 6, 2), 3.0);
        // A null reply is tolerated; the test passes here simply by returning.
        table->StoreResults(3, nullptr);
    }

    void rowsOutsideTheTableAreIgnored_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("row 400") << 400;
        QTest::newRow("row 401") << 401;
        QTest::newRow("row -1") << -1;
    }

    void rowsOutsideTheTableAreIgnored()
    {
        QFETCH(int, row);
        TProgram program;
        program.Add({{7, 0, 1}, {7, 1, 1}});
        TResultsTable& table = program.Fill();
        TMeasurementResultsStruct reply;
        // Fills all six channels while the program used only 0 and 1, so a reply stored by mistake
        // would show up in ChannelPresent[2].
        SetValues(&reply, {{7, 0, 2}, {7, 1, 2}, {7, 2, 2}, {7, 3, 2}, {7, 4, 2}, {7, 5, 2}});

        table.StoreResults(row, &reply);
        table.PropagateRow(row);
        table.CopyToLinkedRows(row);
        table.CalcDerivedRow(row);
        table.SetRowParam(row, 57, 5, 3);
        QCOMPARE(table.Value(row, 7, 0), 0.0);
        // A write past the arrays could land in other members, so the three bindings are compared
        // as well as the cells.
        QCOMPARE(table.Object, &program.Object);
        QCOMPARE(table.Settings, &program.Settings);
        QCOMPARE(table.Scheduler, &program.Scheduler);
        QVERIFY(!table.ChannelPresent[2]);
        for (int r = 0; r < TResultsTable::MaxRows; ++r)
            QCOMPARE(table.RowHasData[r], r == 3);
        QCOMPARE(table.Values[0][0][0], 0.0);
    }

    void fullProgramFillsEveryRow()
    {
        TProgram program;
        // Adds entries until the scheduler refuses. The closing entry still finds room, so it
        // takes the last row and the last measurement sits at MaxRows − 2, where (1 − 2) / 2 × 100
        // gives −50.
        while (program.Add({{7, 0, 1}, {7, 1, 2}}))
            ;
        const TResultsTable& table = program.Fill();
        QCOMPARE(table.RowCount, TResultsTable::MaxRows);
        QCOMPARE(table.Value(TResultsTable::MaxRows - 2, 7, 1), 2.0);
        QCOMPARE(table.Value(TResultsTable::MaxRows - 2, 57, 0), -50.0);
        QVERIFY(!table.RowHasData[TResultsTable::MaxRows - 1]);
    }

    void fillWithoutAProgram()
    {
        TProgram program;
        program.Add({{7, 0, 1}});
        TResultsTable& table = program.Fill();
        // A mark to prove that the next fill resets the headers. That fill has no scheduler: it
        // empties the layout, yet the cells stored earlier stay valid.
        table.Params[7].Norm = 3;
        table.Fill(&program.Object, nullptr, &program.Settings);
        QCOMPARE(table.RowCount, 0);
        for (const TResultParamHeader& header : table.Params) {
            QCOMPARE(header.Id, 0);
            QCOMPARE(header.Norm, 0.0);
        }
        QVERIFY(table.Valid[3][7][0]);
        QCOMPARE(table.Values[3][7][0], 1.0);
    }

    void fillOfReservedEntriesOnly()
    {
        TProgram program;
        const TResultsTable& table = program.Fill();
        // Three reserved entries plus the final one. None counts as a result row, so even a
        // resistance test gets no header for parameter 57.
        QCOMPARE(table.RowCount, 4);
        for (int r = 0; r < 4; ++r)
            QVERIFY(!table.RowHasData[r]);
        QCOMPARE(table.Params[57].Id, 0);
    }

    void clearValuesKeepsTheLayout()
    {
        TProgram program;
        program.Add({{7, 0, 1}});
        TResultsTable& table = program.Fill();
        // Drops the cells and channel presence only. Row flags, headers and labels survive, so new
        // results can be stored without another fill.
        table.ClearValues();
        QVERIFY(!table.Valid[3][7][0]);
        QVERIFY(!table.ChannelPresent[0]);
        QVERIFY(table.RowHasData[3]);
        QCOMPARE(table.Params[7].Id, 7);
        QCOMPARE(table.RowLabel[3], QStringLiteral("1"));
    }

    void linkedRowsShowOneMeasurement()
    {
        TProgram program;
        TTestStep* first = program.Add({{7, 0, 1.5}});
        TTestStep* second = program.Add({}, TTestStep::StepKind_Measurement);
        TTestStep* lone = program.Add({{7, 0, 9}});
        // A shared non-zero step number links the entries, and it has to be set before the fill.
        // The second entry has no values of its own, so row 4 takes 1.5 from row 3.
        first->StepNumber = second->StepNumber = 5;
        TResultsTable& table = program.Fill();
        QCOMPARE(table.Value(4, 7, 0), 1.5);
        QCOMPARE(table.Value(5, 7, 0), 9.0);

        // A live result of the linked entry.
        SetValues(second, {{7, 0, 2.5}});
        table.StoreResults(4, second);
        // Linking works backwards too: the newer result in row 4 replaces the one in row 3.
        table.PropagateRow(4);
        QCOMPARE(table.Value(3, 7, 0), 2.5);
        // Step number 0 links nothing.
        SetValues(lone, {{7, 0, 8}});
        table.StoreResults(5, lone);
        table.PropagateRow(5);
        QCOMPARE(table.Value(3, 7, 0), 2.5);
        QCOMPARE(table.Value(4, 7, 0), 2.5);
    }

    void resistanceRowsDerivePhaseDifferences()
    {
        TProgram program(3);
        program.Settings.WindingResistance_Phases = 1.5;
        // Channels 0 and 1 give (1.02 − 1) / 1 × 100 = 2. The cell of parameter 6 only makes
        // channel 2 present, without a next phase to compare it with.
        program.Add({{7, 0, 1.02}, {7, 1, 1.0}, {6, 2, 1.0}});
        const TResultsTable& table = program.Fill();
        QCOMPARE(table.Params[57].Id, 57);
        QCOMPARE(table.Params[57].Units, 5);
        QCOMPARE(table.Params[57].Norm, 1.5);
        QVERIFY(table.Valid[3][57][0]);
        QVERIFY(qAbs(table.Values[3][57][0] - 2.0) < 1e-9);
        // A derived cell of a present channel is valid even without its inputs.
        QVERIFY(table.Valid[3][57][2]);
        QCOMPARE(table.Values[3][57][2], 0.0);
        // The final entry is no result row.
        QVERIFY(!table.RowHasData[4]);
        QVERIFY(!table.Valid[4][57][0]);
    }

    void normsOfAnotherTestTypeAreNotTaken()
    {
        TProgram program(3);
        // Changes the mode of the norms alone; the test itself stays at 3, so the norm remains 0.
        static_cast<TNormsStruct&>(program.Settings).TestMode = 1;
        program.Add({{7, 0, 1}});
        QCOMPARE(program.Fill().Params[57].Norm, 0.0);
    }

    void turnsRatioRows()
    {
        TProgram program(1);
        program.Object.VectorGroup[0] = WindingConnection_D;
        program.Object.VectorGroup[2] = WindingConnection_YN;
        program.Settings.HVV = 10000;
        program.Settings.LVV = 400;
        program.Settings.Phase = 0;
        program.Add({{4, 0, 43.3}, {29, 0, 25.5}});
        const TResultsTable& table = program.Fill();
        // The nominal line ratio is 10000 / 400 = 25. For this delta and star pair the phase ratio
        // is multiplied by 1.732, not by an exact root of three, which would miss this tolerance.
        QVERIFY(qAbs(table.Value(3, 50, 0) - 25 * 1.732) < 1e-9);
        QCOMPARE(table.Value(3, 58, 0), 25.0);
        for (const int id : {50, 51, 52, 58, 59, 60})
            QCOMPARE(table.Params[id].Id, id);
        QCOMPARE(table.Params[51].Norm, 2.0);
        QCOMPARE(table.Params[60].Norm, 2.0);
        QVERIFY(qAbs(table.Values[3][59][0] - 2.0) < 1e-9);
    }

    void shortCircuitRows()
    {
        TProgram program(4);
        program.Object.ShortCircuitVoltage[0] = 10;
        program.Settings.ShortCircuitVoltage_Psp = 3;
        program.Add({{12, 0, 10}, {12, 1, 11}, {12, 2, 12}});
        // Overrides the mode of this one entry after the settings were handed over. Row 4 reports
        // mode 9 but still derives its deviation: (11 − 10) / 10 × 100 = 10.
        program.Add({{12, 0, 11}})->TestMode = 9;
        const TResultsTable& table = program.Fill();
        QCOMPARE(table.Value(3, 53, 1), 10.0);
        QCOMPARE(table.Values[3][67][0], 11.0);
        QCOMPARE(table.Values[3][55][0], 10.0);
        QCOMPARE(table.Values[3][54][2], 20.0);
        QCOMPARE(table.Params[55].Norm, 3.0);
        QCOMPARE(table.Values[4][54][0], 10.0);
        QCOMPARE(table.RowTestMode[4], 9);
    }

    void frslFlag_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("frsl");
        QTest::addColumn<bool>("isFrsl");
        QTest::newRow("short circuit with FRSL") << 4 << 1 << true;
        QTest::newRow("FRSL type") << 9 << 2 << true;
        QTest::newRow("short circuit without") << 12 << 0 << false;
        // The flag alone is not enough: test type 3 ignores it. No measurement entry is needed,
        // since the settings decide.
        QTest::newRow("other type") << 3 << 1 << false;
    }

    void frslFlag()
    {
        QFETCH(int, testMode);
        QFETCH(int, frsl);
        QFETCH(bool, isFrsl);
        TProgram program(testMode);
        program.Settings.FRSL_Active = frsl;
        QCOMPARE(program.Fill().IsFrsl, isFrsl);
    }

    void drmRows()
    {
        TProgram program(8);
        program.Settings.DRM_DynamicResistanceJump = 40;
        program.Add({{1, 0, 10}, {25, 0, 6}});
        const TResultsTable& table = program.Fill();
        QCOMPARE(table.Values[3][68][0], 40.0);
        QCOMPARE(table.Params[68].Norm, 40.0);
    }

    void vectorGroupRows()
    {
        TProgram program(2);
        program.Object.GroupNumber[2] = 11;
        program.Settings.VectorGroupCheck_Phase = 4;
        program.Add({{3, 0, 320}});
        const TResultsTable& table = program.Fill();
        // The group number counts steps of 30 degrees, so 11 gives 330, and the measured 320 lies
        // 10 below it.
        QCOMPARE(table.Value(3, 61, 0), 330.0);
        QCOMPARE(table.Values[3][62][0], -10.0);
        QCOMPARE(table.Params[62].Norm, 4.0);
    }

    void lossRows()
    {
        TProgram program(5);
        program.Settings.LossesAndNoLoadCurrent_Base = 3;
        program.Settings.LossesAndNoLoadCurrent_Ratio = 4;
        program.Add({{11, 3, 300}, {11, 4, 200}, {11, 5, 100}});
        const TResultsTable& table = program.Fill();
        // 300 / 200 = 1.5. On channel 5 the ring closes to channel 3, giving 100 / 300.
        QCOMPARE(table.Values[3][56][3], 1.5);
        QCOMPARE(table.Values[3][56][5], 1.0 / 3.0);
        // The ratio is judged by the ratios' norm (against the factory ratio), not the losses'.
        QCOMPARE(table.Params[56].Norm, 4.0);
    }

    void coolingRowsGetTheirPlaceholders()
    {
        TProgram program(11);
        program.Add({{6, 0, 1}});
        const TResultsTable& table = program.Fill();
        // These headers appear although the reply brought only parameter 6.
        for (const int id : {63, 64, 65, 66})
            QCOMPARE(table.Params[id].Id, id);
        QCOMPARE(table.Params[64].Units, 4);
    }

    void rowLabels_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<QStringList>("labels");
        // The first row shows its own period, 90 s as 01:30. Later rows add the time since that
        // row: 90 + 30 = 120 s gives 02:00, and 90 + 600 = 690 s gives 11:30.
        QTest::newRow("cooling") << 11 << QStringList{"01:30", "02:00", "11:30"};
        QTest::newRow("DRM") << 8 << QStringList{"4►5", "5", "5"};
        QTest::newRow("tap position") << 3 << QStringList{"5", "3", "5"};
    }

    void rowLabels()
    {
        QFETCH(int, testMode);
        QFETCH(QStringList, labels);
        TProgram program(testMode);
        const QDateTime first(QDate(2026, 5, 4), QTime(10, 0, 0));
        TTestStep* a = program.Add({{6, 0, 1}});
        a->Add_DateTime = first;
        a->Add_CoolingStartPeriod = 90;
        a->Prev_OLTC_Pos = 4;
        a->LTCPos = 5;
        TTestStep* b = program.Add({{6, 0, 1}});
        b->Add_DateTime = first.addSecs(30);
        b->Add_CoolingStartPeriod = 600; // only the first row's period counts
        // A previous position of 0 or, further down, −1 counts as none, so the DRM label shows the
        // current position alone instead of a transition.
        b->Prev_OLTC_Pos = 0;
        b->LTCPos = 5;
        // With this value the tap label comes from PBVPos, hence 3; the other two rows show
        // LTCPos.
        b->LTCChange = 2;
        b->PBVPos = 3;
        TTestStep* c = program.Add({{6, 0, 1}});
        c->Add_DateTime = first.addSecs(600);
        c->Prev_OLTC_Pos = -1;
        c->LTCPos = 5;
        const TResultsTable& table = program.Fill();
        // The inner parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE((QStringList{table.RowLabel[3], table.RowLabel[4], table.RowLabel[5]}), labels);
    }

    // A cooling row is labelled by its time once this run measured it. An entry a new run has not
    // measured yet keeps the earlier run's time: it is no row of this run, and its time is no
    // switch-off moment for the rows that are.
    void coolingLabelsOnlyRowsThisRunMeasured_data()
    {
        QTest::addColumn<QVector<int>>("kinds");
        QTest::addColumn<QVector<int>>("seconds"); // each entry's time after the new run's first
        QTest::addColumn<QStringList>("labels");
        const int measured = TTestStep::StepKind_Measured;
        const int earlier = TTestStep::StepKind_Measurement;
        const QVector<int> newRunFirst{measured, earlier, earlier};
        const QVector<int> earlierRunFirst{earlier, measured, measured};
        QTest::newRow("the earlier run's rows after the new one's")
            << newRunFirst << QVector<int>{0, -3570, -3540} << QStringList{"02:00", "", ""};
        // The first measured row starts at 120 s, and the next adds 30 s. Had the earlier row
        // counted as the start, its hour would be added to both.
        QTest::newRow("the earlier run's row before the new one's")
            << earlierRunFirst << QVector<int>{-3600, 0, 30} << QStringList{"", "02:00", "02:30"};
    }

    void coolingLabelsOnlyRowsThisRunMeasured()
    {
        QFETCH(QVector<int>, kinds);
        QFETCH(QVector<int>, seconds);
        QFETCH(QStringList, labels);
        TProgram program(11);
        const QDateTime first(QDate(2026, 5, 4), QTime(10, 0, 0));
        for (int i = 0; i < kinds.size(); ++i) {
            TTestStep* step = program.Add({{14, 0, 1}}, kinds[i]);
            step->Add_DateTime = first.addSecs(seconds[i]);
            step->Add_CoolingStartPeriod = 120;
        }
        const TResultsTable& table = program.Fill();
        QCOMPARE((QStringList{table.RowLabel[3], table.RowLabel[4], table.RowLabel[5]}), labels);
    }

    void channelCaptions_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("windingCount");
        QTest::addColumn<QVector<int>>("groups");   // connection per winding
        QTest::addColumn<QVector<int>>("settings"); // Windings, HVLVTest, Phase, Regime
        QTest::addColumn<QStringList>("captions");

        // Captions of channels the test gives no terminals to; each row replaces only the part it
        // expects to change.
        const QStringList fallback{"HVA (Ж)", "HVB (З)", "HVC (К)", "LVa (Ж)", "LVb (З)", "LVc (К)"};
        QTest::newRow("no-load delta") << 5 << 2 << QVector<int>{0, 0, 1} << QVector<int>{0, 0, 0, 0}
                                       << QStringList{fallback[0], fallback[1], fallback[2], "a-b\n(b-c зак.)",
                                              "b-c\n(c-a зак.)", "c-a\n(a-b зак.)"};
        QTest::newRow("no-load star with neutral") << 5 << 2 << QVector<int>{0, 0, 0} << QVector<int>{0, 0, 0, 0}
                                                   << QStringList{fallback[0], fallback[1], fallback[2],
                                                          "a-b\n(c-n зак.)", "b-c\n(a-n зак.)", "c-a\n(b-n зак.)"};
        QTest::newRow("no-load star") << 5 << 2 << QVector<int>{0, 0, 2} << QVector<int>{0, 0, 0, 0}
                                      << QStringList{fallback[0], fallback[1], fallback[2], "a-b", "b-c", "c-a"};
        QTest::newRow("turns ratio HV-LV") << 1 << 2 << QVector<int>{1, 0, 0} << QVector<int>{0, 0, 0, 0}
                                           << QStringList{"A-B", "B-C", "C-A", "a", "b", "c"};
        QTest::newRow("turns ratio HV-MV") << 1 << 3 << QVector<int>{0, 1, 0} << QVector<int>{1, 0, 0, 0}
                                           << QStringList{"A", "B", "C", "a1-b1", "b1-c1", "c1-a1"};
        QTest::newRow("turns ratio MV-LV") << 256 << 3 << QVector<int>{0, 0, 2} << QVector<int>{2, 0, 0, 0}
                                           << QStringList{"a1", "b1", "c1", "a2-b2", "b2-c2", "c2-a2"};
        QTest::newRow("resistance HV") << 3 << 2 << QVector<int>{2, 0, 0} << QVector<int>{0, 0, 0, 0}
                                       << QStringList{"A-B", "B-C", "C-A", fallback[3], fallback[4], fallback[5]};
        // The connection alone would give phase terminals, as code 0 does elsewhere; here the
        // Phase setting of 5 asks for line pairs.
        QTest::newRow("resistance LV line pairs")
            << 3 << 2 << QVector<int>{0, 0, 0} << QVector<int>{2, 1, 5, 0}
            << QStringList{fallback[0], fallback[1], fallback[2], "a-b", "b-c", "c-a"};
        QTest::newRow("DRM without a side") << 8 << 2 << QVector<int>{0, 0, 0} << QVector<int>{0, 2, 0, 0} << fallback;
        QTest::newRow("demagnetization MV") << 10 << 3 << QVector<int>{0, 0, 0} << QVector<int>{1, 0, 0, 0}
                                            << QStringList{"a1", "b1", "c1", fallback[3], fallback[4], fallback[5]};
        QTest::newRow("cooling two windings")
            << 11 << 2 << QVector<int>{0, 0, 0} << QVector<int>{0, 0, 0, 0}
            << QStringList{"ВН", "НН", fallback[2], fallback[3], fallback[4], fallback[5]};
        QTest::newRow("cooling three windings") << 11 << 3 << QVector<int>{0, 0, 0} << QVector<int>{0, 0, 0, 8}
                                                << QStringList{"ВН", "СН", "НН", fallback[3], fallback[4], fallback[5]};
        QTest::newRow("vibration") << 7 << 2 << QVector<int>{0, 0, 0} << QVector<int>{0, 0, 0, 0} << fallback;
    }

    void channelCaptions()
    {
        QFETCH(int, testMode);
        QFETCH(int, windingCount);
        QFETCH(QVector<int>, groups);
        QFETCH(QVector<int>, settings);
        QFETCH(QStringList, captions);
        TProgram program(testMode);
        program.Object.Windings = windingCount;
        for (int w = 0; w < 3; ++w)
            program.Object.VectorGroup[w] = groups.at(w);
        // The constructor named the terminals for the default connections, so they must be rebuilt
        // once the windings and groups of this row are set, and before the fill reads them.
        program.Object.UpdateTerminalNames();
        program.Settings.Windings = settings.at(0);
        program.Settings.HVLVTest = settings.at(1);
        program.Settings.Phase = settings.at(2);
        program.Settings.Regime = settings.at(3);
        const TResultsTable& table = program.Fill();
        for (int c = 0; c < 6; ++c)
            QCOMPARE(table.ChannelName[c], captions.at(c));
    }

    // For a single-phase unit the factory number replaces the terminal captions on all channels,
    // whatever side they belong to.
    void singlePhaseChannelsCarryTheFactoryNumber()
    {
        TProgram program(1);
        program.Object.Phases = 1;
        const TResultsTable& table = program.Fill();
        for (const QString& name : table.ChannelName)
            QCOMPARE(name, QStringLiteral("Зав. 4711"));
    }

    // Relies on the other tests working on tables of their own; one that filled the global table
    // would break this check.
    void processWideTableStartsUnbound()
    {
        QCOMPARE(ResultsTable.RowCount, 0);
        QVERIFY(!ResultsTable.Scheduler);
        QCOMPARE(ResultsTable.PictureCount, 0);
        QVERIFY(!ResultsTable.IsFrsl);
    }
};

// Supplies main with an application object and runs the slots. The moc output is included after it
// because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(TestResultsTable)
#include "tst_resultstable.moc"
