/*
 * Checks the functions that fill the two grids, FillStepGrid and FillResultsGrid, together with
 * the helpers that decide their text, colours and row order. A test usually builds a small program
 * in a TTestsScheduler, writes parameters, values and validity flags straight into a
 * TResultsTable, fills a real QTableWidget and reads its cells back. The table row of a
 * measurement is its index in the program, so the first measurement after the reserved entries is
 * row 3 throughout. The loss-ratio test instead takes scheduler and table from TReportProgram, so
 * that grid and report can be compared on the same data. The table is rebuilt and the locale set
 * before each test and each data row.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "pageform.h"
#include "reportfixture.h"
#include "resultgrids.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// The step grid and the results grid: priorities, value formats, norm colours, the chosen row.
class TestResultGrids : public QObject
{
    Q_OBJECT

    std::unique_ptr<TResultsTable> Table;

    // The reserved entries, then measurement entries with the given kinds and a pause between.
    static void BuildProgram(TTestsScheduler& scheduler, std::initializer_list<int> kinds)
    {
        // Entries 0 to 2 stay, so measurement number k of the new program sits at index 3 + 2(k -
        // 1), with its pause right after it. Three kinds give measurements at 3, 5 and 7, pauses
        // at 4, 6 and 8, and the final stop at 9. Tests use these indices as literals, so a change
        // of this layout breaks them.
        scheduler.ClearSteps(); // keeps the three reserved entries
        int n = 0;
        for (int kind : kinds) {
            TTestStep* step = scheduler.AddStep(kind);
            step->Title = QStringLiteral("Шаг %1").arg(++n);
            step->TestMode = 1;
            scheduler.AddStep(TTestStep::StepKind_Pause);
        }
        scheduler.AddStep(TTestStep::StepKind_FinalStop);
    }

    // A parameter gets a row in the results grid once its slot in Params carries a non-zero Id;
    // slot number and Id are the same here. A norm of 0 means there is no norm to judge by, which
    // is what the default gives.
    void ShowParam(int id, double norm = 0)
    {
        Table->Params[id].Id = id;
        Table->Params[id].Norm = norm;
    }

    // Reads column 0 from top to bottom, so the list also shows the row order. Every row must
    // already have an item in that column, as the pointer is used unchecked.
    static QStringList Names(const QTableWidget& grid)
    {
        QStringList names;
        for (int row = 0; row < grid.rowCount(); ++row)
            names << grid.item(row, 0)->text();
        return names;
    }

private slots:
    // Qt Test runs this before every test function and again before every data row, so flags and
    // values set by one case cannot reach the next.
    void init()
    {
        Table = std::make_unique<TResultsTable>();
        // The expected texts depend on this locale: it gives the decimal comma, and leaving out
        // the group separator keeps -1500 as "-1500,000000" instead of splitting off the
        // thousands.
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    // AppLocale is global, so it has to be put back after each case. Qt Test calls this after a
    // failed case too.
    void cleanup() { ResetAppLocale(); }

    void stepGridListsMeasurementsAndFollows()
    {
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        BuildProgram(scheduler,
            {TTestStep::StepKind_Measured, TTestStep::StepKind_Measurement, TTestStep::StepKind_Measurement});
        QTableWidget grid;
        // -1 serves as a marker: it survives a call that has nothing to follow, so a changed value
        // proves that the call wrote a row number.
        int pending = -1;
        // The result is true for this program of three measurements and false further down for a
        // program with one.
        QVERIFY(FillStepGrid(&grid, &scheduler, true, &pending));
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("Шаг 1"));
        // Column 0 carries the program index under GridIdRole, not the row number. The second
        // measurement comes after entry 3 and its pause 4, hence 5; the third is 7.
        QCOMPARE(grid.item(1, 0)->data(GridIdRole).toInt(), 5);
        QCOMPARE(grid.item(2, 0)->data(GridIdRole).toInt(), 7);
        QCOMPARE(grid.currentRow(), 0);
        QCOMPARE(pending, -1); // not running: nothing to follow

        scheduler.Running = true;
        scheduler.CurrentStep = 7;
        // The selection is put on row 1, away from the running step's row 2, so that the check
        // below can tell whether the fill moved it.
        grid.setCurrentCell(1, 0);
        QVERIFY(FillStepGrid(&grid, &scheduler, true, &pending));
        // Entry 7 is the third measurement, so the row reported for following is 2.
        QCOMPARE(pending, 2);
        QCOMPARE(grid.currentRow(), 1); // the selection waits for the step's result
        pending = -1;
        // With false as the third argument nothing is reported for following, although the
        // scheduler is still running at step 7. The marker was set back to -1 first, otherwise the
        // 2 from the call before would remain.
        FillStepGrid(&grid, &scheduler, false, &pending);
        QCOMPARE(pending, -1);
        scheduler.Running = false;

        // A shorter program reuses rows and never removes any.
        BuildProgram(scheduler, {TTestStep::StepKind_Measurement});
        QVERIFY(!FillStepGrid(&grid, &scheduler, true, &pending));
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.item(0, 0)->data(GridIdRole).toInt(), 3);
    }

    // The number of decimals depends on the parameter id: three for 1, two for 3, four for 4 and
    // 51, none for 5, six for 7 and 8, one for 33. Some ids also turn values off their scale into
    // the infinity sign. For 57 this goes by magnitude, as -90.5 shows, while 90.0 itself is still
    // printed. For 8 a large negative value stays a number.
    void valueFormats_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("current") << 1 << 1.23456 << "1,235";
        QTest::newRow("phase") << 3 << 1.236 << "1,24";
        QTest::newRow("turns ratio") << 4 << 10.123456 << "10,1235";
        QTest::newRow("deviation") << 51 << -0.05 << "-0,0500";
        QTest::newRow("vector group") << 5 << 11.2 << "11";
        QTest::newRow("open winding") << 6 << 1500.0 << "∞";
        QTest::newRow("negative resistance printed") << 8 << -1500.0 << "-1500,000000";
        QTest::newRow("resistance") << 7 << 0.0123456 << "0,012346";
        QTest::newRow("temperature") << 33 << 17.55 << "17,6";
        QTest::newRow("phase difference off scale") << 57 << -90.5 << "∞";
        QTest::newRow("phase difference") << 57 << 90.0 << "90,000";
    }

    void valueFormats()
    {
        QFETCH(int, id);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ResultValueText(id, value), text);
    }

    // A norm is a symmetric band with both ends included: with norm 2, the value -2.0 is still
    // green while -2.01 and 2.01 are red. A norm of 0 gives white whatever the value, here even
    // 100.
    void normColours_data()
    {
        QTest::addColumn<double>("norm");
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("colour");
        const QColor white(255, 255, 255), green(208, 255, 208), red(255, 208, 208);
        QTest::newRow("no norm") << 0.0 << 100.0 << white;
        QTest::newRow("at the lower bound") << 2.0 << -2.0 << green;
        QTest::newRow("below") << 2.0 << -2.01 << red;
        QTest::newRow("above") << 2.0 << 2.01 << red;
        QTest::newRow("within") << 2.0 << 1.0 << green;
    }

    void normColours()
    {
        QFETCH(double, norm);
        QFETCH(double, value);
        QFETCH(QColor, colour);
        QCOMPARE(NormColour(norm, value), colour);
    }

    // The priority depends on the test mode as well as on the parameter id. Ids that a mode does
    // not single out get 4, as the last two rows check for mode 10 and for id 40 in mode 1.
    void priorities_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("priority");
        QTest::newRow("turns ratio by phase") << 1 << 4 << 7;
        QTest::newRow("turns ratio vector group") << 1 << 5 << 1;
        QTest::newRow("group check deviation") << 2 << 62 << 2;
        QTest::newRow("resistance") << 3 << 6 << 7;
        QTest::newRow("FRSL impedance") << 9 << 13 << 8;
        QTest::newRow("high current power") << 12 << 11 << 1;
        QTest::newRow("losses ratio") << 5 << 56 << 7;
        QTest::newRow("DRM jump") << 8 << 68 << 7;
        QTest::newRow("demagnetization keeps the default") << 10 << 1 << 4;
        QTest::newRow("unlisted id") << 1 << 40 << 4;
    }

    void priorities()
    {
        QFETCH(int, mode);
        QFETCH(int, id);
        QFETCH(int, priority);
        // The array is indexed by parameter id and is not initialised here, so SetResultPriorities
        // has to write the default into the slots it does not single out. The "unlisted id" row
        // would otherwise read an undefined value.
        int priorities[ResultPriorityCount];
        SetResultPriorities(mode, priorities);
        QCOMPARE(priorities[id], priority);
    }

    void resultsGridOrdersByPriorityAndColours()
    {
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        BuildProgram(scheduler, {TTestStep::StepKind_Measured});
        ShowParam(1);
        ShowParam(29);
        // The only parameter here with a norm. The value -2.01 written below lies just outside the
        // band of 2, so its cell must be red.
        ShowParam(4, 2);
        ShowParam(51);
        Table->RowHasData[3] = true;
        // ChannelPresent decides which columns are visible, Valid which cells are filled. Channel
        // 1 is present but has no valid value, so its column must show with an empty cell.
        Table->ChannelPresent[0] = Table->ChannelPresent[1] = true;
        Table->ChannelName[0] = QStringLiteral("AB/ab");
        Table->Values[3][4][0] = -2.01;
        Table->Valid[3][4][0] = true;
        Table->Values[3][4][1] = 1.5; // present but not valid: neither text nor colour
        Table->Values[3][29][0] = 12.5;
        Table->Valid[3][29][0] = true; // without a norm: white
        int priorities[ResultPriorityCount];
        SetResultPriorities(1, priorities);
        QTableWidget grid;
        grid.show();
        // The last argument is the parameter the operator chose, with -1 for none; the first row
        // is then the current one.
        FillResultsGrid(&grid, *Table, &scheduler, 3, priorities, -1);
        // Parameter 4 has priority 7 in mode 1 and comes first although 1 and 29 were set up
        // before it, so neither the order of setup nor the id alone decides.
        QCOMPARE(Names(grid),
            QStringList({ResultParamName(4), ResultParamName(29), ResultParamName(51), ResultParamName(1)}));
        QCOMPARE(grid.currentRow(), 0);
        QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("-2,0100"));
        QCOMPARE(grid.item(0, 1)->background().color(), QColor(255, 208, 208));
        QCOMPARE(grid.item(0, 2)->text(), QString());
        // No brush at all is different from white: a cell without a valid value keeps the style's
        // own background, while a valid value without a norm is painted white, as the next check
        // shows.
        QCOMPARE(grid.item(0, 2)->background().style(), Qt::NoBrush);
        QCOMPARE(grid.item(1, 1)->background().color(), QColor(255, 255, 255));
        // Column 0 holds the names, so channel c is in column c + 1. Channels 0 and 1 are present,
        // channel 2 is not, which hides column 3.
        QVERIFY(!grid.isColumnHidden(1));
        QVERIFY(!grid.isColumnHidden(2));
        QVERIFY(grid.isColumnHidden(3));
        QCOMPARE(grid.horizontalHeaderItem(1)->text(), QStringLiteral("AB/ab"));

        // The operator's parameter stays chosen; one the step lacks leaves the cell alone.
        FillResultsGrid(&grid, *Table, &scheduler, 3, priorities, 51);
        // The rows are 4, 29, 51 and 1, so parameter 51 is found in row 2.
        QCOMPARE(grid.currentRow(), 2);
        grid.setCurrentCell(1, 0);
        FillResultsGrid(&grid, *Table, &scheduler, 3, priorities, 60);
        QCOMPARE(grid.currentRow(), 1);

        // Fewer parameters drop the surplus rows.
        Table->Params[29].Id = 0;
        // An Id of 0 takes parameter 29 out of the list, leaving 4, 51 and 1.
        FillResultsGrid(&grid, *Table, &scheduler, 3, priorities, -1);
        QCOMPARE(grid.rowCount(), 3);
    }

    // With one measurement the program ends at entry 5: index 3 is the measurement, 4 its pause,
    // and 40 lies beyond the end and must not be looked up in the program or the table.
    void stepWithoutDataEmptiesTheGrid_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("no data yet") << 3;
        QTest::newRow("not a measurement") << 4;
        QTest::newRow("past the program") << 40;
    }

    void stepWithoutDataEmptiesTheGrid()
    {
        QFETCH(int, step);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        BuildProgram(scheduler, {TTestStep::StepKind_Measured});
        ShowParam(1, 2);
        Table->RowHasData[3] = true;
        Table->Valid[3][1][0] = true;
        Table->ChannelPresent[0] = true;
        int priorities[ResultPriorityCount];
        SetResultPriorities(10, priorities);
        QTableWidget grid;
        // The first fill puts a text and a green background into the cell. Without it the checks
        // after the second fill would also pass on a grid that was never written.
        FillResultsGrid(&grid, *Table, &scheduler, 3, priorities, -1);
        QVERIFY(!grid.item(0, 1)->text().isEmpty());
        QCOMPARE(grid.item(0, 1)->background().color(), QColor(208, 255, 208));
        // Only the "no data yet" case takes the data away from row 3. In the other two the row
        // keeps it, so the empty cells must come from the step asked for. Valid stays set in all
        // three cases.
        Table->RowHasData[3] = step != 3;
        FillResultsGrid(&grid, *Table, &scheduler, step, priorities, -1);
        // The row and its name remain because they come from the parameter list, not from the
        // step. Only the value and its colour go, and the channel columns are hidden although
        // channel 0 is still marked present.
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.item(0, 0)->text(), ResultParamName(1));
        QCOMPARE(grid.item(0, 1)->text(), QString());
        QCOMPARE(grid.item(0, 1)->background().style(), Qt::NoBrush);
        QVERIFY(grid.isColumnHidden(1));
    }

    // A derived parameter is laid out in every row as a 0 (as the rows of the table prepare it)
    // and becomes a value only once what it is made of was measured. Until then its cell is
    // blank and uncoloured, even though a 0 lies within the norm. Channels 0 to 2 are present;
    // the inputs are measured in the listed channels only.
    void unmeasuredCellsAreBlankAndUncoloured_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("derived");
        QTest::addColumn<QList<int>>("inputs");
        QTest::addColumn<QList<int>>("measured");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("turns ratio deviation of one phase")
            << 1 << 51 << QList<int>{4} << QList<int>{0} << QList<int>{0};
        QTest::newRow("phase difference with one phase") << 1 << 52 << QList<int>{4} << QList<int>{0} << QList<int>{};
        QTest::newRow("phase difference of two phases")
            << 1 << 52 << QList<int>{4} << QList<int>{0, 1} << QList<int>{0};
        QTest::newRow("line ratio deviation") << 1 << 59 << QList<int>{29} << QList<int>{2} << QList<int>{2};
        QTest::newRow("vector-group phase deviation") << 2 << 62 << QList<int>{3} << QList<int>{1} << QList<int>{1};
        QTest::newRow("resistance difference with one phase")
            << 3 << 57 << QList<int>{7} << QList<int>{0} << QList<int>{};
        QTest::newRow("loss ratio of one phase") << 5 << 56 << QList<int>{11} << QList<int>{0} << QList<int>{};
        QTest::newRow("loss ratio of three phases")
            << 5 << 56 << QList<int>{11} << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
        QTest::newRow("DRM resistance jump") << 8 << 68 << QList<int>{1, 25} << QList<int>{0} << QList<int>{0};
        QTest::newRow("DRM jump without the switching minimum")
            << 8 << 68 << QList<int>{1} << QList<int>{0, 1, 2} << QList<int>{};
        QTest::newRow("unmeasured step") << 1 << 51 << QList<int>{4} << QList<int>{} << QList<int>{};
    }

    void unmeasuredCellsAreBlankAndUncoloured()
    {
        QFETCH(int, mode);
        QFETCH(int, derived);
        QFETCH(QList<int>, inputs);
        QFETCH(QList<int>, measured);
        QFETCH(QList<int>, shown);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        BuildProgram(scheduler, {TTestStep::StepKind_Measured});
        constexpr int row = 3;
        // Only the derived parameter is laid out. The inputs below get values and validity but no
        // entry of their own, which is why the grid ends up with a single row.
        Table->SetRowParam(row, derived, 5, 0);
        Table->SetNorm(derived, 5);
        for (int channel = 0; channel < 3; ++channel)
            Table->ChannelPresent[channel] = true;
        for (int channel : measured) {
            for (int id : inputs) {
                Table->Valid[row][id][channel] = true;
                // The channels get 10, 11 and 12, so differences between phases are not 0.
                // Parameter 25 gets 8 in each channel, which keeps it apart from parameter 1, the
                // other input of the DRM jump.
                Table->Values[row][id][channel] = id == 25 ? 8.0 : 10.0 + channel;
            }
        }
        // Has to come after the inputs are written, since it works out the derived values and
        // their validity from them.
        Table->CalcDerivedRow(row);
        int priorities[ResultPriorityCount];
        SetResultPriorities(mode, priorities);
        QTableWidget grid;
        FillResultsGrid(&grid, *Table, &scheduler, row, priorities, derived);
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.item(0, 0)->data(GridIdRole).toInt(), derived);
        // All three channels are checked, the ones expected to be blank as well. Two measured
        // phases, for example, give parameter 52 a value in channel 0 only, so channel 1 must be
        // blank although its own input was measured.
        for (int channel = 0; channel < 3; ++channel) {
            const QTableWidgetItem* cell = grid.item(0, channel + 1);
            const QByteArray where = "channel " + QByteArray::number(channel) + ": " + cell->text().toUtf8();
            if (shown.contains(channel)) {
                QVERIFY2(!cell->text().isEmpty(), where.constData());
                // A loss ratio is judged against factory ratios, which this table has none of.
                if (derived == ResultParam_LossRatio)
                    QCOMPARE(cell->background().style(), Qt::NoBrush);
                else
                    QCOMPARE(cell->background().color(), NormColour(5, Table->Values[row][derived][channel]));
            } else {
                QVERIFY2(cell->text().isEmpty(), where.constData());
                QVERIFY2(cell->background().style() == Qt::NoBrush, where.constData());
            }
        }
    }

    // The loss-ratio row is judged as the report judges it: by the ratio's deviation from the
    // nameplate's factory ratio of its phase pair, against the ratio norm; without a factory ratio
    // the cell has no colour. Measured 900, 1000 and 1000 W: ratios 0.9, 1.0 and 1.111. Before,
    // the ratio itself was held against the norm in per cent, so 0.9 always passed.
    void lossRatioColouredByItsDeviationFromTheFactoryRatio_data()
    {
        // Deviations are relative to the factory ratio: (0.9 - 0.855) / 0.855 is 5.3 %, beyond the
        // norm of 5, while (0.9 - 0.88) / 0.88 is 2.3 %, within it. A factory ratio of 0 means
        // none is given, so the pair has no colour and an empty place in the report. One pair
        // beyond the norm decides the verdict, and without any factory ratio there is no verdict.
        QTest::addColumn<QVector<double>>("factoryRatios");
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QString>("report");
        const QString beyond = QStringLiteral("<p><b>Превышает установленное допустимое отличие 5,0%</b></p>\n");
        const QString within = QStringLiteral("<p>Не превышает установленное допустимое отличие 5,0%</p>\n");
        QTest::newRow("5.3 % off the factory ratio")
            << QVector<double>{0.855, 1.0, 1.111} << QStringList{"red", "green", "green"}
            << QStringLiteral("(5,3)(0,0)(0,0)") + beyond;
        QTest::newRow("within the norm, one pair without a factory ratio") << QVector<double>{
            0.88, 0, 1.111} << QStringList{"green", "none", "green"} << QStringLiteral("(2,3)()(0,0)") + within;
        QTest::newRow("no factory ratios")
            << QVector<double>{0, 0, 0} << QStringList{"none", "none", "none"} << QStringLiteral("()()()");
    }

    void lossRatioColouredByItsDeviationFromTheFactoryRatio()
    {
        QFETCH(QVector<double>, factoryRatios);
        QFETCH(QStringList, colours);
        QFETCH(QString, report);
        TReportProgram p(5);
        for (int phase = 0; phase < 3; ++phase)
            p.Object.NoLoadParams.NoLoad_Ratio[phase] = factoryRatios[phase];
        // The two norms differ widely on purpose: judged against 50, the deviation of 5.3 % would
        // pass and the red case would fail.
        p.Settings.LossesAndNoLoadCurrent_Base = 50; // the losses' norm, not the ratios'
        p.Settings.LossesAndNoLoadCurrent_Ratio = 5;
        // The ratios are phase 0 to 1, 1 to 2 and 2 to 0: 900/1000 = 0.9, 1000/1000 = 1.0 and
        // 1000/900 = 1.111.
        p.Add({{ResultParam_Power, 0, 900}, {ResultParam_Power, 1, 1000}, {ResultParam_Power, 2, 1000}});
        TResultsTable& table = p.Fill();
        constexpr int row = 3;

        int priorities[ResultPriorityCount];
        SetResultPriorities(5, priorities);
        QTableWidget grid;
        // Passing the loss ratio as the chosen parameter makes its row current, so the checks
        // below find it through currentRow() whatever its place in the order.
        FillResultsGrid(&grid, table, &p.Scheduler, row, priorities, ResultParam_LossRatio);
        QCOMPARE(grid.item(grid.currentRow(), 0)->data(GridIdRole).toInt(), int(ResultParam_LossRatio));
        QStringList shown;
        for (int channel = 0; channel < 3; ++channel) {
            const QTableWidgetItem* cell = grid.item(grid.currentRow(), channel + 1);
            QVERIFY(!cell->text().isEmpty());
            const QBrush brush = cell->background();
            // Deviations of 0 and 10 against a norm of 5 stand for a sure pass and a sure fail,
            // which avoids repeating the colour values. Any other colour appears by its name in
            // the failure message.
            shown << (brush.style() == Qt::NoBrush       ? "none"
                    : brush.color() == NormColour(5, 0)  ? "green"
                    : brush.color() == NormColour(5, 10) ? "red"
                                                         : brush.color().name());
        }
        QCOMPARE(shown, colours);

        // The report on the same table says the same of the same deviations.
        QString html = QStringLiteral("<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\"></tr>"
                                      "<!--{PHASE1_BEGIN}--><tr class=\"ROW_LOSSESANDNOLOADCURRENT2\">({V15})</tr>"
                                      "{RESULT4}<!--{PHASE1_END}-->");
        // The template is filled in place: the row with {V15} appears once for each phase pair,
        // {RESULT4} becomes the verdict and the block markers disappear. The row tags are then
        // stripped so that only the text is compared.
        table.FillLossesReport(html);
        html.remove(QRegularExpression(QStringLiteral("</?tr[^>]*>")));
        QCOMPARE(html, report);
    }

    // Six phases beside the long parameter names of a turns-ratio step, in a grid as wide as the
    // window gives it on the instrument's screen, as a wide one, and as one too narrow for all.
    // The phase captions always show in full; the names wrap rather than push phases out of
    // view, and only where even wrapped names cannot make room does the grid scroll sideways.
    void sixPhasesShowTheirCaptions_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("wide") << 1400 << false << false;
        QTest::newRow("instrument") << 640 << true << false;
        QTest::newRow("narrow") << 420 << true << true;
    }

    void sixPhasesShowTheirCaptions()
    {
        QFETCH(int, width);
        QFETCH(bool, wraps);
        QFETCH(bool, scrolls);
        TTestsScheduler scheduler(nullptr, nullptr, 0);
        BuildProgram(scheduler, {TTestStep::StepKind_Measured});
        constexpr int row = 3;
        Table->RowHasData[row] = true;
        for (int id : {1, 3, 4, 5, 29, 50, 51, 52, 58, 59, 60}) {
            ShowParam(id);
            for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel) {
                Table->Valid[row][id][channel] = true;
                Table->Values[row][id][channel] = 1.2345;
            }
        }
        for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel) {
            Table->ChannelPresent[channel] = true;
            Table->ChannelName[channel] = WindingChannelName(channel);
        }
        int priorities[ResultPriorityCount];
        SetResultPriorities(1, priorities);
        QTableWidget grid;
        // The font has to be set before the fill, because the column widths depend on how wide the
        // texts are in it.
        grid.setFont(ResultFont(14));
        grid.verticalHeader()->hide();
        grid.resize(width, 300);
        grid.show();
        // Header and viewport sizes are only dependable once the window has been shown and laid
        // out. The events processed after the fill let pending layout work finish before anything
        // is measured.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        FillResultsGrid(&grid, *Table, &scheduler, row, priorities, -1);
        QCoreApplication::processEvents();

        const QHeaderView* header = grid.horizontalHeader();
        const QFontMetrics headerMetrics(header->font());
        const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column <= TResultsTable::ChannelCount; ++column) {
            const QString caption = grid.model()->headerData(column, Qt::Horizontal).toString();
            const QByteArray where = caption.toUtf8() + " at " + QByteArray::number(header->sectionPosition(column))
                + ", " + QByteArray::number(header->sectionSize(column)) + " px";
            // A column must hold its caption plus the style's margin on both sides, or the caption
            // would be cut. Column 0, the names, is checked too.
            QVERIFY2(header->sectionSize(column) >= headerMetrics.size(0, caption).width() + headerMargin,
                where.constData());
            // Where no scrolling is expected, the right edge of every column must lie inside the
            // viewport.
            if (!scrolls)
                QVERIFY2(header->sectionPosition(column) + header->sectionSize(column) <= grid.viewport()->width(),
                    where.constData());
        }
        QCOMPARE(grid.horizontalScrollBar()->maximum() > 0, scrolls);

        // Every parameter name shows whole: on one line, or wrapped over as many as its row holds.
        const QFontMetrics metrics(grid.font());
        // The cell's text margins and the grid line.
        const int room = grid.columnWidth(0) - 1
            - 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
        int tallest = 0;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const QString name = grid.item(r, 0)->text();
            const QRect text = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap | Qt::AlignLeft, name);
            const QByteArray where = name.toUtf8() + " in " + QByteArray::number(grid.columnWidth(0)) + " x "
                + QByteArray::number(grid.rowHeight(r)) + " px";
            // Wrapping breaks only between words, so a text wider than the room means that a
            // single word does not fit and would be cut off.
            QVERIFY2(text.width() <= room, where.constData());
            QVERIFY2(text.height() <= grid.rowHeight(r), where.constData());
            tallest = std::max(tallest, text.height());
        }
        // A name taller than one line of the font, with a pixel of tolerance, has wrapped. At
        // least one must do so at 640 and 420, and none at 1400.
        QCOMPARE(tallest > metrics.height() + 1, wraps);

        // Given the room again, the names go back to one line each.
        grid.resize(1400, 300);
        // FillResultsGrid is not called again, so the resize alone must bring the columns and row
        // heights back.
        QCoreApplication::processEvents();
        QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
        for (int r = 0; r < grid.rowCount(); ++r)
            QCOMPARE(grid.rowHeight(r), grid.verticalHeader()->defaultSectionSize());
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include after
// it is required because a class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestResultGrids)
#include "tst_resultgrids.moc"
