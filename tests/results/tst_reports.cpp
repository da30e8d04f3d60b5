// The reports of each test type, filled from results tables, compared as exact HTML.
#include "measurementfiles.h"
#include "reportfixture.h"
#include "reportgenerator.h"
#include "reportwintestkit.h"
#include "resultcharts.h"

#include <QTemporaryDir>
#include <QtTest>

// addColumn and QFETCH look these types up as meta types. The declaration has to stand at global
// scope and before the first use, hence above the unnamed namespace.
Q_DECLARE_METATYPE(QVector<TReportCell>)
Q_DECLARE_METATYPE(QVector<QVector<TReportCell>>)

namespace {
// Rows of a table as "[...]" pieces, the rest of the template as plain text around them.
const QString TurnsRatioTemplate = QStringLiteral(
    "<body>{LTC}<table><tr class=\"ROW_TURNSRATIO\">[{V01}|{V02}|{V03}|{V04}|{V05}|{V06}|{V10}]</tr></table>"
    "G1={GRAPH1};G2={GRAPH2};G3={GRAPH3};{RESULT2}{RESULT3}</body>");

// Gives each listed channel the same measured ratio. A cell is (parameter, channel, value), and
// the results of several calls can be joined, as in Ratio(9.938, {0}) + Ratio(10.0, {1, 2}) for
// one deviating phase and two equal ones.
QVector<TReportCell> Ratio(double measured, std::initializer_list<int> channels)
{
    QVector<TReportCell> cells;
    for (int c : channels)
        cells += {ResultParam_TurnsRatioPhase, c, measured};
    return cells;
}
// Prints the whole text when it differs: QCOMPARE cuts long texts short.
bool SameHtml(const QString& actual, const QString& expected)
{
    if (actual != expected)
        qWarning().noquote() << "actual:" << actual << "\nexpected:" << expected;
    return actual == expected;
}

// The placeholders an operator would read: those outside HTML comments (hidden blocks and the
// block markers are comments and never show).
QStringList VisiblePlaceholders(QString html)
{
    // html is a copy, so cutting here leaves the caller's text whole. The lazy .*? stops at the
    // first closing mark; a greedy one would also swallow the visible text between two comments.
    // The option lets a hidden block span several lines.
    html.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
    QStringList found;
    // Matches braces around capitals, digits and underscores only, the form of {V11} or {PHASE_A},
    // so braces around lower-case style rules are passed over.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\{[A-Z0-9_]+\\}")).globalMatch(html);
    while (it.hasNext())
        found += it.next().captured();
    return found;
}
} // namespace

// A macro rather than a function, so that the return inside QVERIFY leaves the test itself and the
// failure is reported at the calling line.
#define COMPARE_HTML(actual, expected) QVERIFY(SameHtml(actual, expected))

// The usual course: a TReportProgram is made for a test type, limits and nameplate data are set on
// it, Add appends entries made of cells, Fill computes the results table, and one of the report
// methods replaces the placeholders of a short template in place. Settings and step fields are set
// before Fill; channel names are overridden after it, just before the report is filled. Tests that
// call BuildReport use the real templates instead of a short one.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests: the expected texts have decimal points, and BuildReport needs
    // the templates in the program directory.
    void initTestCase()
    {
        UsePlainLocale();
        QVERIFY(CopyRealTemplates());
    }

    // The nominal ratio is 1000 / 100 = 10. Phase A deviates by (9.938 - 10) / 10 = -0.62 %, 0.12
    // beyond the 0.5 % limit, hence -0.1200 in its last cell. The cell before it holds the largest
    // difference to another phase's deviation: -0.62 for A, 0 + 0.62 for B and C. The summary
    // divides by the other phase's ratio instead, so C against A gives (10 - 9.938) / 9.938 =
    // 0.6239 %.
    void turnsRatioWithoutSwitchingGivesOneRowPerChannel()
    {
        TReportProgram p(1);
        p.Settings.HVV = 1000;
        p.Settings.LVV = 100;
        p.Settings.TurnsRatio_Calculated = 0.5;
        p.Settings.TurnsRatio_Phases = 2;
        p.Add(Ratio(9.938, {0}) + Ratio(10.0, {1, 2}));
        // Without tap switching a channel takes its row from the first entry that has it. Taking
        // this entry would show 12.0000 and a deviation of 20 %.
        p.Add(Ratio(12.0, {0, 1, 2}));
        QString html = TurnsRatioTemplate;
        p.Fill().FillTurnsRatioReport(html);
        COMPARE_HTML(html,
            QStringLiteral("<body><table>"
                           "<tr class=\"ROW_TURNSRATIO\">[|A|10.0000|9.9380|-0.6200|-0.6200|-0.1200]</tr>"
                           "<tr class=\"ROW_TURNSRATIO\">[|B|10.0000|10.0000|0.0000|0.6200| ]</tr>"
                           "<tr class=\"ROW_TURNSRATIO\">[|C|10.0000|10.0000|0.0000|0.6200| ]</tr></table>"
                           "G1=;G2=;G3=;<p>Максимальное отклонение номинального КТ: -0.62%</p>\n"
                           "<p><b>Превышает установленное допустимое отличие 0.5%</b></p>\n"
                           "<p>Максимальное отклонение КТ между фазами: 0.6239%</p>\n"
                           "<p>Не превышает установленное допустимое отличие 2.0%</p>\n</body>"));
        // ReportParams holds, by slot, the code of a parameter to draw, and slot 2 is the one
        // turnsratio2.png is drawn from. A slot at 0 has no parameter.
        QCOMPARE(p.Table->ReportParams[0], 4);
        QCOMPARE(p.Table->ReportParams[2], 51);
    }

    // The rows run through the positions within a channel: all five of A, then B, then C. The
    // set-up range goes from 5 down to 1, yet the rows rise from 1 to 5. The capitals and line
    // breaks of the template have to survive in each copied row.
    void turnsRatioOverPositionsGroupsRowsByChannel()
    {
        TReportProgram p(1);
        p.Object.OLTC = 0;
        p.Settings.HVV = 1000;
        p.Settings.LVV = 100;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 5;
        p.Settings.OLTC1 = 1;
        p.Settings.Phase = 1;
        // TestMode exists both in the settings and in their base TNormsStruct. The cast reaches
        // the base field, which tells whose norms apply; 0 means that none do, so no verdict is
        // expected.
        static_cast<TNormsStruct&>(p.Settings).TestMode = 0;
        // The second argument of Add is the tap position. The differing StepNumber values are set
        // as well, since the report refers to charts only when there is more than one step.
        for (int position = 1; position <= 5; ++position)
            p.Add(Ratio(10.0, {0, 1, 2}), position)->StepNumber = position;
        QString html
            = QStringLiteral("<TR CLASS=\"ROW_TURNSRATIO\">\n[{V01}{V02}]\n</TR>{LTC}|{GRAPH1}|{GRAPH3}|{RESULT3}");
        p.Fill().FillTurnsRatioReport(html);
        QString rows;
        for (const QString& channel : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            for (int position = 1; position <= 5; ++position)
                rows += QStringLiteral("<TR CLASS=\"ROW_TURNSRATIO\">\n[%1%2]\n</TR>").arg(position).arg(channel);
        }
        // One phase measured: no comparison between phases and no third chart.
        COMPARE_HTML(html,
            rows
                + QStringLiteral(
                    "Поло&shy;же&shy;ние РПН|<img src=\"turnsratio1.png\" width = \"630\" height=\"340\" >\n||"));
    }

    void unsetPositionDoesNotWalkFourBillionTaps()
    {
        // -1 reads as the largest unsigned position; the walk stops at the last possible tap.
        TReportProgram p(3);
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        p.Settings.OLTC1 = -1;
        // One entry at tap 1 is enough: taps without a value keep their row as long as a
        // resistance was measured somewhere, so the number of rows equals the length of the walk.
        p.Add({{ResultParam_Stability, 0, 0.1}, {ResultParam_Resistance, 0, 0.8}}, 1);
        QString html = QStringLiteral("<tr class=\"ROW_WINDINGRESISTANCE\">[{V11}]</tr>");
        p.Fill().FillWindingResistanceReport(html);
        QCOMPARE(html.count(QStringLiteral("<tr ")), TObjectParams::MaxTaps);
    }

    // Codes left from an earlier fill must not survive, or a chart could be asked for a parameter
    // that this report does not show. The entry has a current only, which makes no turns ratio
    // row, so slots 1 to 3 go back to 0.
    void turnsRatioWithoutRowsClearsEveryParameterSlot()
    {
        TReportProgram p(1);
        p.Table->ReportParams[1] = 58;
        p.Table->ReportParams[2] = 59;
        p.Table->ReportParams[3] = 60;
        p.Add({{ResultParam_Current, 0, 1.0}});
        QString html = TurnsRatioTemplate;
        p.Fill().FillTurnsRatioReport(html);
        for (int slot = 0; slot < 4; ++slot)
            QCOMPARE(p.Table->ReportParams[slot], 0);
        // Nothing was measured: no maximum and no verdict is claimed.
        QVERIFY2(html.contains(QStringLiteral("<p>Нет данных измерения.</p>")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("Максимальное")), qPrintable(html));
    }

    // Rows whose ratio was not measured still show their nominal ratio, but their derived
    // deviations (zeros) are neither shown nor judged; a summary without a measured value says so.
    void turnsRatioVerdictNeedsAMeasuredRatio_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("expected");
        // A voltage is enough to give a channel its row with the nominal 10.0000; the measured
        // ratio and the cells derived from it then stay empty.
        const QVector<TReportCell> voltages{
            {ResultParam_VoltageHV, 0, 1000.0}, {ResultParam_VoltageHV, 1, 1000.0}, {ResultParam_VoltageHV, 2, 1000.0}};
        // {RESULT2} and {RESULT3} each fall back to this text, so it stands twice when no ratio
        // was measured.
        const QString noData = QStringLiteral("<p>Нет данных измерения.</p>\n");
        QTest::newRow("no ratio measured")
            << voltages
            << QStringLiteral("<tr class=\"ROW_TURNSRATIO\">[|A|10.0000|||| ]</tr>"
                              "<tr class=\"ROW_TURNSRATIO\">[|B|10.0000|||| ]</tr>"
                              "<tr class=\"ROW_TURNSRATIO\">[|C|10.0000|||| ]</tr></table>G1=;G2=;G3=;")
                + noData + noData;
        // The unmeasured phase C is no neighbour to compare A or B with.
        QTest::newRow("phase C not measured")
            << voltages + Ratio(9.938, {0}) + Ratio(9.96, {1})
            << QStringLiteral("<tr class=\"ROW_TURNSRATIO\">[|A|10.0000|9.9380|-0.6200|-0.2200|-0.1200]</tr>"
                              "<tr class=\"ROW_TURNSRATIO\">[|B|10.0000|9.9600|-0.4000|0.2200| ]</tr>"
                              "<tr class=\"ROW_TURNSRATIO\">[|C|10.0000|||| ]</tr></table>G1=;G2=;G3=;"
                              "<p>Максимальное отклонение номинального КТ: -0.62%</p>\n"
                              "<p><b>Превышает установленное допустимое отличие 0.5%</b></p>\n"
                              "<p>Максимальное отклонение КТ между фазами: -0.2209%</p>\n"
                              "<p>Не превышает установленное допустимое отличие 2.0%</p>\n");
        // Measured, but with nothing to compare with: the report says what is missing.
        QTest::newRow("one phase only: no comparison between phases")
            << voltages + Ratio(10.0, {1})
            << QStringLiteral("<tr class=\"ROW_TURNSRATIO\">[|A|10.0000|||| ]</tr>"
                              "<tr class=\"ROW_TURNSRATIO\">[|B|10.0000|10.0000|0.0000|| ]</tr>"
                              "<tr class=\"ROW_TURNSRATIO\">[|C|10.0000|||| ]</tr></table>G1=;G2=;G3=;"
                              "<p>Максимальное отклонение номинального КТ: 0.0%</p>\n"
                              "<p>Не превышает установленное допустимое отличие 0.5%</p>\n"
                              "<p>Отклонение КТ между фазами не определено: измерена одна фаза.</p>\n");
    }
    // With A and B measured, their deviations of -0.62 and -0.40 differ by 0.22, which the cells
    // show with opposite signs. The summary takes A against B, (9.938 - 9.96) / 9.96 = -0.2209 %.
    // With B alone the deviation from nominal is still judged, while the second summary gives the
    // reason why there is no comparison instead of claiming 0 %.
    void turnsRatioVerdictNeedsAMeasuredRatio()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, expected);
        TReportProgram p(1);
        p.Settings.HVV = 1000;
        p.Settings.LVV = 100;
        p.Settings.TurnsRatio_Calculated = 0.5;
        p.Settings.TurnsRatio_Phases = 2;
        p.Add(cells);
        QString html = TurnsRatioTemplate;
        p.Fill().FillTurnsRatioReport(html);
        COMPARE_HTML(html, QStringLiteral("<body><table>") + expected + QStringLiteral("</body>"));
    }

    // Without a result row no chart is drawn, so no picture may stand in for one.
    void turnsRatioWithoutRowsHasNoPictureFrame()
    {
        TReportProgram p(1);
        for (int number = 1; number <= 2; ++number)
            p.Add({{ResultParam_Current, 0, 1.0}})->StepNumber = number;
        TResultsTable& table = p.Fill();
        // Makes sure that the empty chart slots do not come from a single step number: there are
        // two, so the lack of rows alone must keep the pictures out.
        QVERIFY(!p.Scheduler.HasSingleStepNumber());
        QString html = TurnsRatioTemplate;
        table.FillTurnsRatioReport(html);
        QVERIFY2(html.contains(QStringLiteral("G1=;G2=;G3=;")), qPrintable(html));
    }

    void vectorGroupVerdict_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<bool>("rowTemplate");
        QTest::addColumn<QString>("verdict");
        const QString fits = QStringLiteral("Группа соединений обмоток соответствует паспортным данным.");
        const QString fails = QStringLiteral("<b>Группа соединений обмоток не соответствует паспортным данным.</b>");
        QTest::newRow("same group") << 11.0 << true << fits;
        // The comparison cuts the fraction off, so 10.9 counts as 10 and does not match the
        // nameplate's 11.
        QTest::newRow("10.9 truncates to 10") << 10.9 << true << fails;
        QTest::newRow("no row class still judged as fitting") << 10.9 << false << fits;
    }

    // The check passes only on a measured group: without one the report says there is nothing to judge.
    void vectorGroupWithoutMeasuredGroup_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("rows");
        QTest::newRow("no measured row") << QVector<TReportCell>{} << QString();
        QTest::newRow("a row without the group") << QVector<TReportCell>{
            {ResultParam_Phase, 0, 330.0}} << QStringLiteral("<tr class=\"ROW_VECTORGROUPCHECK\">[A|330.00||11]</tr>");
    }
    // Two ways of having no group are covered: no row at all, and a row with a phase angle of
    // 330.00 whose group cell stays empty beside the nameplate's 11. Both must lead to the same
    // notice instead of a verdict.
    void vectorGroupWithoutMeasuredGroup()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, rows);
        TReportProgram p(2);
        p.Object.GroupNumber[2] = 11;
        // An empty cell list means that no entry is added at all, not an entry without values.
        if (!cells.isEmpty())
            p.Add(cells);
        QString html = QStringLiteral("<tr class=\"ROW_VECTORGROUPCHECK\">[{V02}|{V05}|{V06}|{V07}]</tr><p>{V20}</p>");
        p.Fill().FillVectorGroupReport(html);
        COMPARE_HTML(html, rows + QStringLiteral("<p>Нет данных измерения.</p>"));
    }
    void vectorGroupVerdict()
    {
        QFETCH(double, measured);
        QFETCH(bool, rowTemplate);
        QFETCH(QString, verdict);
        TReportProgram p(2);
        // Index 2 is the entry read for the HV-LV pair tested here; {V07} prints it and the
        // measured group is compared with it.
        p.Object.GroupNumber[2] = 11;
        p.Add({{ResultParam_VectorGroup, 0, measured}, {ResultParam_Phase, 0, 330.0}});
        QString html = QStringLiteral("{WINDING1}-{WINDING2}:")
            + (rowTemplate ? QStringLiteral("<tr class=\"ROW_VECTORGROUPCHECK\">[{V02}|{V05}|{V06}|{V07}]</tr>")
                           : QString())
            + QStringLiteral("{V20}");
        p.Fill().FillVectorGroupReport(html);
        // The cell is printed without decimals, so 10.9 appears as 11 even where the comparison
        // uses 10.
        const QString row = QStringLiteral("[A|330.00|%1|11]").arg(measured, 0, 'f', 0);
        COMPARE_HTML(html,
            QStringLiteral("ВН-НН:")
                + (rowTemplate ? QStringLiteral("<tr class=\"ROW_VECTORGROUPCHECK\">") + row + QStringLiteral("</tr>")
                               : QString())
                + verdict);
    }

    // Shows how the other phases are hidden. With one channel the two PHASE1 marker comments are
    // reduced to a bare opening and a bare closing mark, so that everything between them becomes
    // one HTML comment. With two channels both markers stay, the text between them is visible, and
    // only the third phase is blanked: its caption is empty and its cells hold a non-breaking
    // space.
    void windingResistanceRows_data()
    {
        QTest::addColumn<QVector<int>>("channels");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one channel hides the other phases")
            << QVector<int>{0}
            << QStringLiteral("A<!-- --><tr "
                              "class=\"ROW_WINDINGRESISTANCE\">[1|0.800000|0.810000|<!--&nbsp;|&nbsp;|&nbsp;&nbsp;|&"
                              "nbsp;|&nbsp;-->]</tr>"
                              "<tr "
                              "class=\"ROW_WINDINGRESISTANCE\">[2|0.800000|0.810000|<!--&nbsp;|&nbsp;|&nbsp;&nbsp;|&"
                              "nbsp;|&nbsp;-->]</tr>"
                              "R=&nbsp;|G3=");
        QTest::newRow("two channels leave the third caption empty")
            << QVector<int>{0, 1}
            << QStringLiteral("A<!--{PHASE1_BEGIN}-->B <!--{PHASE1_END}--><tr "
                              "class=\"ROW_WINDINGRESISTANCE\">[1|0.800000|0.810000|<!--{PHASE1_BEGIN}-->0.800000|0."
                              "810000|&nbsp;&nbsp;|&nbsp;|&nbsp;<!--{PHASE1_END}-->]</tr>"
                              "<tr "
                              "class=\"ROW_WINDINGRESISTANCE\">[2|0.800000|0.810000|<!--{PHASE1_BEGIN}-->0.800000|0."
                              "810000|&nbsp;&nbsp;|&nbsp;|&nbsp;<!--{PHASE1_END}-->]</tr>"
                              "R=<p>Максимальное отклонение сопротивления между фазами: 0.000%</p>\n"
                              "<p>Не превышает установленное допустимое отличие 2.0%</p>\n|G3=<img "
                              "src=\"windingresistance3.png\" width = \"630\" height=\"340\" >\n");
    }
    void windingResistanceRows()
    {
        QFETCH(QVector<int>, channels);
        QFETCH(QString, expected);
        TReportProgram p(3);
        p.Object.OLTC = 0;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        p.Settings.OLTC1 = 2;
        for (int position = 1; position <= 2; ++position) {
            QVector<TReportCell> cells;
            // Each channel gets a stability value beside its resistance because the report finds
            // its rows by the stability. The corrected value differs from the measured one, 0.81
            // against 0.8, so that swapped columns would show.
            for (int c : channels)
                cells += {{ResultParam_Stability, c, 0.1}, {ResultParam_Resistance, c, 0.8},
                    {ResultParam_ResistanceCorrected, c, 0.81}};
            p.Add(cells, position)->StepNumber = position;
        }
        QString html = QStringLiteral("{PHASE_A}<!--{PHASE1_BEGIN}-->{PHASE_B} {PHASE_C}<!--{PHASE1_END}-->"
                                      "<tr "
                                      "class=\"ROW_WINDINGRESISTANCE\">[{V11}|{VA1}|{VA2}|<!--{PHASE1_BEGIN}-->{VB1}|{"
                                      "VB2}|{VC1}{VC2}|{V12}|{V13}<!--{PHASE1_END}-->]</tr>"
                                      "R={RESULT}|G3={GRAPH3}");
        p.Fill().FillWindingResistanceReport(html);
        COMPARE_HTML(html, expected);
    }

    void windingResistanceResultLooksAtEveryPosition()
    {
        // Three phases at position 1, one phase only at the last position 2.
        TReportProgram p(3);
        p.Object.OLTC = 0;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        p.Settings.OLTC1 = 2;
        // With T0 at 0 the report names the object's own temperature, 18.0, as the reference, and
        // not Add_TempRef, which is 20 here.
        p.Settings.T0 = 0;
        QVector<TReportCell> cells;
        // The resistances become 1, 2 and 3, far enough apart that the differences between phases
        // cannot be mistaken for rounding.
        for (int c = 0; c < 3; ++c)
            cells += {{ResultParam_Stability, c, 0.1}, {ResultParam_Resistance, c, 1.0 + c},
                {ResultParam_ResistanceCorrected, c, 1.0 + c}};
        TTestStep* first = p.Add(cells, 1);
        first->StepNumber = 1;
        first->Add_TempAir = 12.5;
        first->Add_TempObj = 18;
        first->Add_TempRef = 20;
        // Position 2 has phase A only and offers no pair to compare. A result taken from the last
        // position alone would lose the deviation found at position 1.
        p.Add({{ResultParam_Stability, 0, 0.1}, {ResultParam_Resistance, 0, 1.0},
                  {ResultParam_ResistanceCorrected, 0, 1.0}},
             2)
            ->StepNumber
            = 2;
        QString html
            = QStringLiteral("<tr class=\"ROW_WINDINGRESISTANCE\">[{V12}]</tr>{PARAMS}|{RESULT}|{GRAPH2}|{GRAPH3}");
        p.Fill().FillWindingResistanceReport(html);
        // B against C: (2 - 3) / 3 = -33.3 %; C against A: (3 - 1) / 1 = 200 %, shown as infinite.
        COMPARE_HTML(html,
            QStringLiteral(
                "<tr class=\"ROW_WINDINGRESISTANCE\">[∞]</tr><tr class=\"ROW_WINDINGRESISTANCE\">[&nbsp;]</tr>"
                "Параметры проведения измерения:</p>\n<p>Температура воздуха: 12.5°С, объекта: 18.0°С</p>\n"
                "<p>Температура приведения: 18.0°С|<p>Максимальное отклонение сопротивления между фазами: ∞%</p>\n"
                "<p><b>Превышает установленное допустимое отличие 2.0%</b></p>\n||"
                "<img src=\"windingresistance3.png\" width = \"630\" height=\"340\" >\n"));
        // The empty slot goes with the empty {GRAPH2} above: the report does not refer to a second
        // chart here.
        QCOMPARE(p.Table->ReportParams[1], 0);
    }

    // The phases are judged only on a difference between two measured resistances: a row found by
    // its stability alone derives a difference of zero that says nothing about the windings.
    void windingResistanceVerdictNeedsMeasuredResistances_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("expected");
        // Builds a fully measured channel. Resistance and corrected resistance are equal, so the
        // expected numbers hold whichever of the two a cell is taken from.
        const auto measured = [](int channel, double ohms) {
            return QVector<TReportCell>{{ResultParam_Stability, channel, 0.1}, {ResultParam_Resistance, channel, ohms},
                {ResultParam_ResistanceCorrected, channel, ohms}};
        };
        const QVector<TReportCell> stabilityOnly{
            {ResultParam_Stability, 0, 0.1}, {ResultParam_Stability, 1, 0.1}, {ResultParam_Stability, 2, 0.1}};
        // Nothing measured: no row of blanks, and the result says so.
        QTest::newRow("no resistance measured")
            << stabilityOnly << QStringLiteral("R=<p>Нет данных измерения.</p>\n|G3=");
        // mid(1) drops the stability of channel 0, which measured() already supplies, so that no
        // channel gets the same cell twice. B and C have a row by their stability but no
        // resistance, and their cells stay empty.
        QTest::newRow("one phase only: no pair to compare")
            << measured(0, 1.0) + stabilityOnly.mid(1)
            << QStringLiteral("<tr class=\"ROW_WINDINGRESISTANCE\">[1.000000|||&nbsp;|&nbsp;]</tr>"
                              "R=<p>Отклонение сопротивления между фазами не определено: измерена одна фаза.</p>\n"
                              "|G3=");
        // A against B is measured: (1.0 - 1.02) / 1.02 = -1.961 %; C takes no part.
        QTest::newRow("two phases measured")
            << measured(0, 1.0) + measured(1, 1.02) + stabilityOnly.mid(2)
            << QStringLiteral("<tr class=\"ROW_WINDINGRESISTANCE\">[1.000000|1.020000||-1.961|&nbsp;]</tr>"
                              "R=<p>Максимальное отклонение сопротивления между фазами: -1.961%</p>\n"
                              "<p>Не превышает установленное допустимое отличие 2.0%</p>\n"
                              "|G3=<img src=\"windingresistance3.png\" width = \"630\" height=\"340\" >\n");
    }
    void windingResistanceVerdictNeedsMeasuredResistances()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, expected);
        TReportProgram p(3);
        // Without switching the report has a single row even though two entries follow, so each
        // expected text lists one row at most.
        p.Settings.LTCChange = 0;
        // Two numbered entries, so that the charts are referred to.
        for (int number = 1; number <= 2; ++number)
            p.Add(cells)->StepNumber = number;
        QString html = QStringLiteral(
            "<tr class=\"ROW_WINDINGRESISTANCE\">[{VA1}|{VB1}|{VC1}|{V12}|{V13}]</tr>R={RESULT}|G3={GRAPH3}");
        p.Fill().FillWindingResistanceReport(html);
        COMPARE_HTML(html, expected);
    }

    void demagnetizationTakesTheFirstRowOfEachChannel()
    {
        TReportProgram p(10);
        // {V03} prints this set-up current, 2.000, in both rows, since the entries hold no
        // measured current.
        p.Settings.Current = 2;
        p.Add({{ResultParam_MagnetisationStart, 0, 60}, {ResultParam_MagnetisationEnd, 0, 1.5}});
        // Channel 0 already has its row from the first entry, so its 70 is ignored. Channel 1
        // appears here for the first time and gets its row from this later entry, with 55 and 2.
        p.Add({{ResultParam_MagnetisationStart, 0, 70}, {ResultParam_MagnetisationStart, 1, 55},
            {ResultParam_MagnetisationEnd, 1, 2}});
        QString html = QStringLiteral("{TEST}:<tr class=\"ROW_DEMAGNETIZATION\">[{V02}|{V03}|{V04}|{V05}]</tr>");
        p.Fill().FillDemagnetizationReport(html);
        COMPARE_HTML(html,
            QStringLiteral("Размагничивание:<tr class=\"ROW_DEMAGNETIZATION\">[A|2.000|60.000|1.500]</tr>"
                           "<tr class=\"ROW_DEMAGNETIZATION\">[B|2.000|55.000|2.000]</tr>"));
    }

    void shortCircuitWithoutFrsl()
    {
        TReportProgram p(4);
        p.Settings.LTCAdjust = 0;
        p.Settings.LTCChange = 0;
        for (int c = 0; c < 3; ++c)
            ;
        // The cells use plain parameter codes: 2 fills {V03}, 12 fills {V10} and 40 feeds {V15}.
        // {V17} is the mean of the three values of code 12: (10.1 + 10.3 + 10.5) / 3 = 10.3.
        p.Add({{2, 0, 30}, {12, 0, 10.1}, {40, 0, 50}, {2, 1, 31}, {12, 1, 10.3}, {40, 1, 50}, {2, 2, 32},
            {12, 2, 10.5}, {40, 2, 49.9}});
        // The FRSL section is hidden by merging its two markers into one comment. HTML comments do
        // not nest, so the PHASE1 markers inside have to be removed as well; the closing mark of
        // the first would otherwise end the hidden part early and let the rest show.
        QString html = QStringLiteral(
            "<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[{V02}|{V03}|{V10}]</tr>{LTC_POS}|{V15}|{V17}|"
            "<!--{FRSL_BEGIN}-->{FRSL_TITLE}<!--{PHASE1_BEGIN}-->x<!--{PHASE1_END}--><!--{FRSL_END}-->");
        p.Fill().FillShortCircuitReport(html);
        COMPARE_HTML(html,
            QStringLiteral(
                "<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[A|30.000|10.100]</tr><tr "
                "class=\"ROW_SHORTCIRCUITVOLTAGE\">[B|31.000|10.300]</tr>"
                "<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[C|32.000|10.500]</tr>|49.9|10.3|<!--{FRSL_TITLE}x-->"));
    }

    // The averaged short-circuit voltage and its deviation stand on measured voltages only; a row
    // without one shows no deviation from the nameplate value.
    void shortCircuitSummaryNeedsAMeasuredVoltage_data()
    {
        // Each deviation is taken from the nameplate's 10 %: 10.5 gives (10.5 - 10) / 10 = 5 % and
        // 11.5 gives 15 %.
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* cells) {
            return QStringLiteral("<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[%1]</tr>").arg(QLatin1String(cells));
        };
        // The test voltages alone give the three channels their rows; both further cells must then
        // stay empty.
        const QVector<TReportCell> voltages{
            {ResultParam_Voltage, 0, 30}, {ResultParam_Voltage, 1, 31}, {ResultParam_Voltage, 2, 32}};
        const QString noData = QStringLiteral("<p>Нет данных измерения.</p>\n");
        // An entry without values makes no row, and a single notice takes the place of both
        // summary paragraphs.
        QTest::newRow("entry without values") << QVector<TReportCell>{} << noData;
        QTest::newRow("no short-circuit voltage measured") << voltages << row("A||") + row("B||") + row("C||") + noData;
        // (10.5 + 11.5) / 2 = 11.0 % against the nameplate's 10 %.
        const QString summary = QStringLiteral("<p>Uк среднее: 11.0%</p>\n<p>Отклонение среднего Zк: 10.0% </p>\n");
        QTest::newRow("phase C without a short-circuit voltage")
            << voltages
                + QVector<TReportCell>{{ResultParam_ShortCircuitVoltage, 0, 10.5},
                    {ResultParam_ShortCircuitVoltage, 1, 11.5}}
            << row("A|10.500|5.000") + row("B|11.500|15.000") + row("C||") + summary;
        // The mean stays (10.5 + 11.5 + 11.0) / 3 = 11.0, so the summary equals that of the case
        // above and only the row of C changes. Counting an unmeasured C as 0 there would have
        // given 7.3 instead.
        QTest::newRow("all phases measured")
            << voltages
                + QVector<TReportCell>{{ResultParam_ShortCircuitVoltage, 0, 10.5},
                    {ResultParam_ShortCircuitVoltage, 1, 11.5}, {ResultParam_ShortCircuitVoltage, 2, 11.0}}
            << row("A|10.500|5.000") + row("B|11.500|15.000") + row("C|11.000|10.000") + summary;
    }
    void shortCircuitSummaryNeedsAMeasuredVoltage()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, expected);
        TReportProgram p(4);
        p.Add(cells);
        QString html = QStringLiteral("<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[{V02}|{V10}|{V11}]</tr>"
                                      "<p>Uк среднее: {V17}%</p>\n<p>Отклонение среднего Zк: {V18}% {V19}</p>\n");
        p.Fill().FillShortCircuitReport(html);
        COMPARE_HTML(html, expected);
    }

    void frslSection_data()
    {
        QTest::addColumn<bool>("rowTemplate");
        QTest::addColumn<QString>("expected");
        // The middle frequency keeps its row with a blank cell, so the list of frequencies has no
        // gap.
        QTest::newRow("rows and range")
            << true
            << QStringLiteral("FRSL тест в диапазоне частот от 25.0 до 100.0 Гц|1|A<!---->|"
                              "<tr class=\"ROW_FRSL\">[25.0|0.900]</tr><tr class=\"ROW_FRSL\">[50.0|&nbsp;]</tr><tr "
                              "class=\"ROW_FRSL\">[100.0|1.100]</tr>"
                              "<img src=\"shortcircuitvoltage1.png\" width = \"630\" height=\"340\" >\n");
        // The range in the title and the chart come from the steps, not from the written rows, so
        // they stand even if the template has no FRSL row.
        QTest::newRow("range without a row template")
            << false
            << QStringLiteral("FRSL тест в диапазоне частот от 25.0 до 100.0 Гц|1|A<!---->|"
                              "<img src=\"shortcircuitvoltage1.png\" width = \"630\" height=\"340\" >\n");
    }
    void frslSection()
    {
        QFETCH(bool, rowTemplate);
        QFETCH(QString, expected);
        TReportProgram p(4);
        p.Settings.FRSL_Active = 3;
        // The ordinary short-circuit entry comes first. The FRSL steps that follow are told apart
        // from it by TestMode 9, which is set on the step after Add.
        p.Add({{2, 0, 30}});
        const double frequencies[3] = {25, 50, 100};
        const double rk[3] = {0.9, 0, 1.1};
        for (int f = 0; f < 3; ++f) {
            // A 0 in rk means that the step has no such value. It gets a cell of code 40 instead,
            // so that it still holds a measurement and its frequency is listed.
            TTestStep* step
                = p.Add(rk[f] != 0 ? QVector<TReportCell>{{14, 0, rk[f]}} : QVector<TReportCell>{{40, 0, 50}});
            step->TestMode = 9;
            step->Freq = frequencies[f];
        }
        // A measured Rk needs one row that has it; the middle frequency lacks it.
        QString html
            = QStringLiteral("{FRSL_TITLE}|{PHASES}|{PHASE_A}<!--{PHASE1_BEGIN}-->{PHASE_B}<!--{PHASE1_END}-->|")
            + (rowTemplate ? QStringLiteral("<tr class=\"ROW_FRSL\">[{V20}|{VA2}]</tr>") : QString())
            + QStringLiteral("{GRAPH1}");
        p.Fill().FillShortCircuitReport(html);
        COMPARE_HTML(html, expected);
    }

    void frslTitleIsEmptyWithoutMeasuredFrequencies()
    {
        TReportProgram p(4);
        p.Settings.FRSL_Active = 3;
        TTestStep* step = p.Add({{14, 0, 0.9}});
        step->TestMode = 9;
        step->Freq = 25;
        step->Results().Averages = 0; // not measured: no FRSL channel, the section stays hidden
        QString html = QStringLiteral("<!--{FRSL_BEGIN}-->{FRSL_TITLE}<!--{FRSL_END}-->");
        p.Fill().FillShortCircuitReport(html);
        COMPARE_HTML(html, QStringLiteral("<!--{FRSL_TITLE}-->"));
        // The largest double prints with e+308. Finding it would mean that a range had been
        // written out although no measured frequency narrowed it down.
        QVERIFY(!html.contains(QStringLiteral("e+308")));
    }

    void lossesAgainstFactoryData_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("expected");
        // Against factory losses of 1000 the deviations are 0, 20 and 10 %, and the largest one is
        // judged. The ratios go round the phases: 1000 / 1200 = 0.833, 1200 / 1100 = 1.091 and
        // 1100 / 1000 = 1.100. No factory ratio is set, so those are listed but not judged.
        QTest::newRow("three phases with ratios")
            << QVector<TReportCell>{{11, 3, 1000}, {11, 4, 1200}, {11, 5, 1100}}
            << QStringLiteral(
                   "[a|1000.000|1000.000|0.0][b|1200.000|1000.000|20.0][c|1100.000|1000.000|10.0]"
                   "<p>Максимальное отклонение мощности потерь холостого хода от заводских данных: 20.0%</p>\n"
                   "<p><b>Превышает установленное допустимое отличие 3.0%</b></p>\n"
                   "<tr class=\"ROW_LOSSESANDNOLOADCURRENT2\">(a|0.833||)</tr>"
                   "<tr class=\"ROW_LOSSESANDNOLOADCURRENT2\">(b|1.091||)</tr>"
                   "<tr class=\"ROW_LOSSESANDNOLOADCURRENT2\">(c|1.100||)</tr>"
                   "<p>Отличие соотношений потерь не определено: нет заводских данных.</p>\n");
        // A loss of 0 that is present as a cell counts as measured and gives -100 %. The worst
        // deviation is chosen by size, not by sign, so it beats the 5 % of the first phase. With
        // two phases the whole ratio block turns into a comment, its placeholders left as they
        // are.
        QTest::newRow("two phases hide the ratios")
            << QVector<TReportCell>{{11, 3, 1050}, {11, 4, 0}}
            << QStringLiteral(
                   "[a|1050.000|1000.000|5.0][b|0.000|1000.000|-100.0]"
                   "<p>Максимальное отклонение мощности потерь холостого хода от заводских данных: -100.0%</p>\n"
                   "<p><b>Превышает установленное допустимое отличие 3.0%</b></p>\n"
                   "<!--<tr class=\"ROW_LOSSESANDNOLOADCURRENT2\">({V11}|{V13}|{V14}|{V15})</tr>{RESULT3}-->");
    }
    void lossesAgainstFactoryData()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, expected);
        TReportProgram p(5);
        for (double& loss : p.Object.NoLoadParams.NoLoad_Loses)
            loss = 1000;
        p.Settings.LossesAndNoLoadCurrent_Base = 3;
        p.Add(cells);
        const QString names[6]
            = {QString(), QString(), QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // Fill comes first and the names a, b and c are put in afterwards, so the report shows
        // these instead of the captions that belong to channels 3 to 5.
        p.Fill();
        for (int c = 3; c < 6; ++c)
            p.Table->ChannelName[c] = names[c];
        QString html = QStringLiteral(
            "<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\">[{V02}|{V07}|{V08}|{V09}]</tr>{RESULT1}{RESULT2}"
            "<!--{PHASE1_BEGIN}--><tr "
            "class=\"ROW_LOSSESANDNOLOADCURRENT2\">({V11}|{V13}|{V14}|{V15})</tr>{RESULT3}<!--{PHASE1_END}-->");
        p.Table->FillLossesReport(html);
        // The opening tags of the first table and the closing tags of both are cut from the
        // result, and the closing tags from the expected text too. That keeps the expectations
        // short; the opening tags of the second table are still compared.
        html.remove(QStringLiteral("<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\">"));
        html.remove(QStringLiteral("</tr>"), Qt::CaseSensitive);
        QString wanted = expected;
        wanted.remove(QStringLiteral("</tr>"));
        COMPARE_HTML(html, wanted);
    }

    // Without a measured loss there is no deviation from the factory data to judge.
    void lossesVerdictNeedsAMeasuredLoss_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("expected");
        QTest::newRow("entry without values")
            << QVector<TReportCell>{} << QStringLiteral("<p>Нет данных измерения.</p>\n");
        // Voltage and current alone give no row in this report; only a loss does.
        QTest::newRow("voltage and current but no loss") << QVector<TReportCell>{{ResultParam_Voltage, 3, 400},
            {ResultParam_Current, 3, 0.5}} << QStringLiteral("<p>Нет данных измерения.</p>\n");
        // (1010 - 1000) / 1000 = 1.0 %, within the limit of 3 %.
        QTest::newRow("measured loss")
            << QVector<TReportCell>{{ResultParam_Voltage, 3, 400}, {ResultParam_Power, 3, 1010}}
            << QStringLiteral(
                   "<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\">[1010.000|1.0]</tr>"
                   "<p>Максимальное отклонение мощности потерь холостого хода от заводских данных: 1.0%</p>\n"
                   "<p>Не превышает установленное допустимое отличие 3.0%</p>\n");
    }
    void lossesVerdictNeedsAMeasuredLoss()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, expected);
        TReportProgram p(5);
        for (double& loss : p.Object.NoLoadParams.NoLoad_Loses)
            loss = 1000;
        p.Settings.LossesAndNoLoadCurrent_Base = 3;
        p.Add(cells);
        QString html = QStringLiteral("<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\">[{V07}|{V09}]</tr>{RESULT1}{RESULT2}");
        p.Fill().FillLossesReport(html);
        COMPARE_HTML(html, expected);
    }

    // A measured loss is judged against the nameplate's factory data only: without them neither a
    // deviation nor a verdict is claimed, and the summary says that the factory data are missing.
    // The ratios between phases are judged against the factory ratios in the same way.
    void lossesVerdictNeedsFactoryData_data()
    {
        QTest::addColumn<QVector<double>>("factoryLosses");
        QTest::addColumn<double>("factoryRatio");
        QTest::addColumn<int>("normsTestMode");
        QTest::addColumn<QString>("expected");
        // Zeros stand for a nameplate without factory data. They must not be divided by, nor read
        // as a factory loss of 0.
        const QVector<double> none{0, 0, 0};
        const auto losses = [](const char* worst) {
            return QStringLiteral(
                "<p>Максимальное отклонение мощности потерь холостого хода от заводских данных: %1%</p>\n")
                .arg(QLatin1String(worst));
        };
        const auto ratios = [](const char* worst) {
            return QStringLiteral("<p>Максимальное отличие соотношений потерь: %1%</p>\n").arg(QLatin1String(worst));
        };
        const QString within = QStringLiteral("<p>Не превышает установленное допустимое отличие 3.0%</p>\n");
        const QString beyond = QStringLiteral("<p><b>Превышает установленное допустимое отличие 3.0%</b></p>\n");
        // Measured 1000, 1010 and 990 W: loss ratios 0.990, 1.020 and 0.990 against a factory 1.0.
        const QString judgedRatios = QStringLiteral("(-1.0)(2.0)(-1.0)");
        // Losses measured without factory data: no deviation of 0 and no verdict, whatever the norms.
        const QString noFactory
            = QStringLiteral("<p>Отклонение мощности потерь холостого хода не определено: нет заводских данных.</p>\n"
                             "()()()<p>Отличие соотношений потерь не определено: нет заводских данных.</p>\n");
        QTest::newRow("no factory data, norms set") << none << 0.0 << 5 << QStringLiteral("[][][]") + noFactory;
        QTest::newRow("no factory data, no norms") << none << 0.0 << 0 << QStringLiteral("[][][]") + noFactory;
        // Only the second phase has a factory loss, so only its cell is filled: (1010 - 1000) /
        // 1000 = 1.0 %. The other two stay empty and take no part in the maximum.
        QTest::newRow("factory losses of one phase are judged")
            << QVector<double>{0, 1000, 0} << 1.0 << 5
            << QStringLiteral("[][1.0][]") + losses("1.0") + within + judgedRatios + ratios("2.0") + within;
        QTest::newRow("factory data of all phases")
            << QVector<double>{1000, 1000, 1000} << 1.0 << 5
            << QStringLiteral("[0.0][1.0][-1.0]") + losses("1.0") + within + judgedRatios + ratios("2.0") + within;
        // 50 / 950 = 5.3 %, 60 / 950 = 6.3 % and 40 / 950 = 4.2 %. The worst is beyond 3 %, while
        // the ratios, which do not depend on the factory losses, stay within their own limit.
        QTest::newRow("factory data, losses beyond the norm")
            << QVector<double>{950, 950, 950} << 1.0 << 5
            << QStringLiteral("[5.3][6.3][4.2]") + losses("6.3") + beyond + judgedRatios + ratios("2.0") + within;
        // With the norms switched off the deviations and their maxima are still reported; only the
        // verdict sentences disappear.
        QTest::newRow("factory data, no norms") << QVector<double>{1000, 1000,
            1000} << 1.0 << 0 << QStringLiteral("[0.0][1.0][-1.0]") + losses("1.0") + judgedRatios + ratios("2.0");
    }
    void lossesVerdictNeedsFactoryData()
    {
        QFETCH(QVector<double>, factoryLosses);
        QFETCH(double, factoryRatio);
        QFETCH(int, normsTestMode);
        QFETCH(QString, expected);
        TReportProgram p(5);
        for (int phase = 0; phase < 3; ++phase) {
            p.Object.NoLoadParams.NoLoad_Loses[phase] = factoryLosses[phase];
            p.Object.NoLoadParams.NoLoad_Ratio[phase] = factoryRatio;
        }
        p.Settings.LossesAndNoLoadCurrent_Base = 3;
        p.Settings.LossesAndNoLoadCurrent_Ratio = 3;
        // Sets the norms' own type in the base struct, not the test type of the program. 5 matches
        // the losses test and lets the limits apply, 0 leaves the results without a verdict.
        static_cast<TNormsStruct&>(p.Settings).TestMode = normsTestMode;
        // The losses lie on channels 0 to 2, and each is compared with the factory loss of the
        // same index, as the case with a single factory loss shows.
        p.Add({{ResultParam_Power, 0, 1000}, {ResultParam_Power, 1, 1010}, {ResultParam_Power, 2, 990}});
        QString html = QStringLiteral("<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\">[{V09}]</tr>{RESULT1}{RESULT2}"
                                      "<!--{PHASE1_BEGIN}--><tr class=\"ROW_LOSSESANDNOLOADCURRENT2\">({V15})</tr>"
                                      "{RESULT3}{RESULT4}<!--{PHASE1_END}-->");
        p.Fill().FillLossesReport(html);
        // The rows' tags are left out: the deviations and the summary are what is looked at.
        html.remove(QRegularExpression(QStringLiteral("</?tr[^>]*>")));
        COMPARE_HTML(html, expected);
    }

    // The tap position has a paragraph of its own, which goes when no tap changer was switched.
    void tapPositionParagraph_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<bool>("switching");
        QTest::addColumn<QString>("expected");
        // The entry is added without a position and reads as tap 1. The soft hyphens are part of
        // the caption and have to match exactly.
        const QString position = QStringLiteral("<p>Поло&shy;же&shy;ние РПН: 1</p>\n");
        const QString losses = QStringLiteral("<tr class=\"ROW_LOSSESANDNOLOADCURRENT1\">[A]</tr>");
        const QString shortCircuit = QStringLiteral("<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[A]</tr>");
        QTest::newRow("losses, tap changer switched") << 5 << true << position + losses;
        QTest::newRow("losses, no tap changer") << 5 << false << losses;
        QTest::newRow("short circuit, tap changer switched") << 4 << true << position + shortCircuit;
        QTest::newRow("short circuit, no tap changer") << 4 << false << shortCircuit;
    }
    void tapPositionParagraph()
    {
        QFETCH(int, testMode);
        QFETCH(bool, switching);
        QFETCH(QString, expected);
        TReportProgram p(testMode);
        p.Object.OLTC = 0;
        p.Settings.Windings = 0;
        p.Settings.LTCAdjust = 0;
        // This alone decides about the paragraph: the object has a tap changer in all four cases,
        // so its mere presence must not bring the position into the report.
        p.Settings.LTCChange = switching ? 1 : 0;
        p.Add({{ResultParam_Voltage, 0, 400}, {ResultParam_Power, 0, 1000}});
        const QString rowClass
            = testMode == 5 ? QStringLiteral("ROW_LOSSESANDNOLOADCURRENT1") : QStringLiteral("ROW_SHORTCIRCUITVOLTAGE");
        // The paragraph and its line break are removed together when there is no position, so the
        // expected text then starts directly with the row.
        QString html = QStringLiteral("<p>{LTC_POS}</p>\n<tr class=\"%1\">[{V02}]</tr>").arg(rowClass);
        TResultsTable& table = p.Fill();
        // Captions differ between the test types; the paragraph is what is looked at.
        table.ChannelName[0] = QStringLiteral("A");
        if (testMode == 5)
            table.FillLossesReport(html);
        else
            table.FillShortCircuitReport(html);
        COMPARE_HTML(html, expected);
    }

    // A measurement whose entries brought no value on any channel still gives a whole report:
    // every placeholder of the real templates is filled, and where a verdict or result would
    // stand the report says that nothing was measured.
    void reportWithoutValuesLeavesNoPlaceholder_data()
    {
        // Each report type is built in three ways: with two entries that hold no cells, with no
        // entry at all, and with one entry as a section of a complex report. The last column tells
        // whether the notice about absent data is required.
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("complexPart");
        QTest::addColumn<bool>("saysNoData");
        const struct {
            int mode;
            const char* name;
            bool verdict;
        } reports[] = {{1, "turns ratio", true}, {2, "vector group", true}, {3, "winding resistance", true},
            {4, "short circuit", true}, {5, "losses", true}, {8, "DRM", true}, {9, "FRSL", true},
            {10, "demagnetization", true}, {12, "short circuit at high currents", true}};
        for (const auto& report : reports) {
            QTest::addRow("%s, entries without values", report.name) << report.mode << 2 << false << report.verdict;
            QTest::addRow("%s, no entry", report.name) << report.mode << 0 << false << report.verdict;
            QTest::addRow("%s, section of a complex report", report.name) << report.mode << 1 << true << report.verdict;
        }
    }
    void reportWithoutValuesLeavesNoPlaceholder()
    {
        QFETCH(int, testMode);
        QFETCH(int, entries);
        QFETCH(bool, complexPart);
        QFETCH(bool, saysNoData);
        TReportProgram p(testMode);
        p.Object.OLTC = 0;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        p.Settings.OLTC1 = 2;
        // Add with an empty cell list still creates an entry with its position and step number.
        // With entries at 0 the loop does not run and the program stays empty.
        for (int number = 1; number <= entries; ++number)
            p.Add({}, number)->StepNumber = number;
        QString html;
        // A null window is allowed: the text is built without a place to put charts.
        QVERIFY(p.Fill().BuildReport(html, nullptr, testMode, complexPart));
        const QStringList left = VisiblePlaceholders(html);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        if (saysNoData)
            QVERIFY2(html.contains(QStringLiteral("<p>Нет данных измерения.</p>")), qPrintable(html));
        // No chart has anything to draw, so no picture frame stands empty.
        QVERIFY2(!html.contains(QStringLiteral("<img")), qPrintable(html));
    }

    // Two measured phases of three: the third phase's caption and cells stay empty, never a raw
    // placeholder in the report the operator reads.
    void reportWithTwoPhasesLeavesNoPlaceholder_data()
    {
        // Channels 0 and 1 are measured and channel 2 is not, in each case. One phase would hide
        // the others as a block; two keep the block visible, so the captions and cells of the
        // third phase have to be blanked one by one.
        QTest::addColumn<int>("testMode");
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<bool>("frsl");
        QTest::newRow("winding resistance")
            << 3
            << QVector<TReportCell>{{ResultParam_Stability, 0, 0.1}, {ResultParam_Resistance, 0, 0.8},
                   {ResultParam_ResistanceCorrected, 0, 0.81}, {ResultParam_Stability, 1, 0.1},
                   {ResultParam_Resistance, 1, 0.8}, {ResultParam_ResistanceCorrected, 1, 0.81}}
            << false;
        QTest::newRow("DRM") << 8
                             << QVector<TReportCell>{{ResultParam_Current, 0, 10},
                                    {ResultParam_SwitchingCurrentMin, 0, 9.5}, {ResultParam_Current, 1, 10},
                                    {ResultParam_SwitchingCurrentMin, 1, 9.5}}
                             << false;
        // FRSL is part of the short-circuit report, so the type is 4 here and the steps themselves
        // are switched to type 9 below.
        QTest::newRow("FRSL") << 4 << QVector<TReportCell>{{14, 0, 0.9}, {14, 1, 1.1}} << true;
    }
    void reportWithTwoPhasesLeavesNoPlaceholder()
    {
        QFETCH(int, testMode);
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(bool, frsl);
        TReportProgram p(testMode);
        p.Object.OLTC = 0;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        p.Settings.OLTC1 = 2;
        // The FRSL case needs an ordinary short-circuit entry followed by one step for each
        // frequency; the other types walk over two tap positions instead.
        if (frsl) {
            p.Settings.FRSL_Active = 3;
            p.Add({{2, 0, 30}, {2, 1, 30}});
            for (double frequency : {25.0, 50.0}) {
                TTestStep* step = p.Add(cells);
                step->TestMode = 9;
                step->Freq = frequency;
            }
        } else {
            for (int number = 1; number <= 2; ++number)
                p.Add(cells, number)->StepNumber = number;
        }
        QString html;
        QVERIFY(p.Fill().BuildReport(html, nullptr, testMode, false));
        // Placeholders inside comments do not count, since a hidden block may keep its own. Those
        // found are printed in the failure text.
        const QStringList left = VisiblePlaceholders(html);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    // The norms judge a switching by its time marks; switchings that have values but no marks
    // were never judged, so the result does not read as if nothing had been found.
    void drmResultNeedsMarkedSwitchings_data()
    {
        // The difference is given in seconds and the limit in milliseconds: 0.001 is 1 ms and
        // within the limit of 5, 0.0123 is 12.3 ms and beyond it.
        QTest::addColumn<bool>("marked");
        QTest::addColumn<double>("startDifference");
        QTest::addColumn<QString>("expected");
        const QString unflagged = QStringLiteral("<tr class=\"ROW_DRM1\">[&nbsp;]</tr>");
        const QString picture = QStringLiteral("|G=<img src=\"drm1.png\" ");
        QTest::newRow("no switching marked") << false << 0.0
                                             << unflagged
                + QStringLiteral("R=<p>Переключения не оценены по нормам: нет отметок времени переключения.</p>\n")
                + picture;
        // A judged switching without a finding leaves the result empty. That has to differ from
        // the case above, where an empty result would look like a passed check.
        QTest::newRow("marked within the norms") << true << 0.001 << unflagged + QStringLiteral("R=") + picture;
        QTest::newRow("marked beyond a norm")
            << true << 0.0123
            << QStringLiteral("<tr class=\"ROW_DRM1\">[Да]</tr>R=<p>При переключении 3►4 (A) выявлено отклонение "
                              "разновременности переключения от нормы.</p>\n")
                + picture;
    }
    void drmResultNeedsMarkedSwitchings()
    {
        QFETCH(bool, marked);
        QFETCH(double, startDifference);
        QFETCH(QString, expected);
        TReportProgram p(8);
        // Only the start difference has a limit; the other two are 0, so the single message
        // expected can come from nowhere else.
        p.Settings.DRM_DifferentSwitchingTime = 5;
        p.Settings.DRM_TotalSwitchingTime = 0;
        p.Settings.DRM_DynamicResistanceJump = 0;
        TTestStep* step = p.Add({{ResultParam_Current, 0, 10}, {ResultParam_SwitchingCurrentMin, 0, 9.5}});
        step->Prev_OLTC_Pos = 3;
        step->LTCPos = 4;
        step->DRMTimesValid = marked;
        step->DifferenceSwitchingStartTime[0] = startDifference;
        p.Fill();
        p.Table->ChannelName[0] = QStringLiteral("A");
        QString html = QStringLiteral("<tr class=\"ROW_DRM1\">[{V12}]</tr>R={RESULT1}|G={GRAPH1}");
        p.Table->FillDrmReport(html);
        // The text is cut before the picture's size, so the expected string ends right after the
        // file name and does not depend on the size.
        COMPARE_HTML(html.left(html.indexOf(QStringLiteral("width"))), expected);
        // The first chart shows the smallest current during switching, although the entry holds
        // the test current as well.
        QCOMPARE(p.Table->ReportParams[0], int(ResultParam_SwitchingCurrentMin));
    }

    // The frequency of a short-circuit test: the measured one, else the test's set-up frequency,
    // never a measured zero.
    void shortCircuitFrequency_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<double>("setup");
        QTest::addColumn<QString>("expected");
        const QVector<TReportCell> voltage{{ResultParam_Voltage, 0, 30}};
        // Both frequencies are present and differ, so the 49.9 shows that the measured one wins
        // over the set-up 50.0.
        QTest::newRow("measured") << voltage + QVector<TReportCell>{{ResultParam_Frequency, 0, 49.9}} << 50.0
                                  << "<p>Частота: 49.9 Гц</p>";
        QTest::newRow("not measured: the set-up frequency") << voltage << 60.0 << "<p>Частота: 60.0 Гц</p>";
        // With neither value a dash is printed; 0.0 would read as a measured frequency.
        QTest::newRow("neither") << voltage << 0.0 << "<p>Частота: – Гц</p>";
    }
    void shortCircuitFrequency()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(double, setup);
        QFETCH(QString, expected);
        TReportProgram p(4);
        p.Settings.Freq = setup;
        p.Add(cells);
        QString html = QStringLiteral("<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[{V02}]</tr><p>Частота: {V15} Гц</p>");
        p.Fill().FillShortCircuitReport(html);
        COMPARE_HTML(html, QStringLiteral("<tr class=\"ROW_SHORTCIRCUITVOLTAGE\">[A]</tr>") + expected);
    }

    // The drive's heading and table show only with a drive value to list.
    void drmDriveSection_data()
    {
        QTest::addColumn<bool>("driveMeasured");
        QTest::addColumn<QString>("expected");
        // Both markers vanish when the section is shown. Without a drive value the template row
        // goes too, and the markers shrink to the two ends of one comment around the heading.
        QTest::newRow("drive measured") << true << "<h2>Параметры привода</h2><tr class=\"ROW_DRM2\">(3►4|1.200)</tr>";
        QTest::newRow("no drive value") << false << "<!--<h2>Параметры привода</h2>-->";
    }
    void drmDriveSection()
    {
        QFETCH(bool, driveMeasured);
        QFETCH(QString, expected);
        TReportProgram p(8);
        QVector<TReportCell> cells{{ResultParam_Current, 0, 10}, {ResultParam_SwitchingCurrentMin, 0, 9.5}};
        if (driveMeasured)
            cells += {ResultParam_DriveCurrent, 0, 1.2};
        // The switching currents are there in both cases, so the drive value alone decides about
        // the section. The two positions become the 3►4 of its row.
        TTestStep* step = p.Add(cells);
        step->Prev_OLTC_Pos = 3;
        step->LTCPos = 4;
        QString html = QStringLiteral("<!--{DRIVE_BEGIN}--><h2>Параметры привода</h2>"
                                      "<tr class=\"ROW_DRM2\">({V21}|{V23})</tr><!--{DRIVE_END}-->");
        p.Fill().FillDrmReport(html);
        COMPARE_HTML(html, expected);

        // The real template: without a drive value its heading is not to be read.
        QString report;
        // The table filled above is used again, which checks the marker names of the real template
        // against the code that looks for them.
        QVERIFY(p.Table->BuildReport(report, nullptr, 8, false));
        report.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
        QCOMPARE(report.contains(QStringLiteral("Параметры привода")), driveMeasured);
    }

    // A demagnetization without a measured value says so under its table.
    void demagnetizationWithoutRowsSaysSo_data()
    {
        QTest::addColumn<QVector<TReportCell>>("cells");
        QTest::addColumn<QString>("expected");
        QTest::newRow("measured") << QVector<TReportCell>{{ResultParam_MagnetisationStart, 0, 60}}
                                  << "<table><tr class=\"ROW_DEMAGNETIZATION\">[60.000]</tr></table>";
        // A current is a value, but not one that this report lists, so the table stays empty and
        // the notice follows it. In the measured case {RESULT} leaves nothing behind.
        QTest::newRow("nothing measured")
            << QVector<TReportCell>{{ResultParam_Current, 0, 2}} << "<table></table><p>Нет данных измерения.</p>\n";
    }
    void demagnetizationWithoutRowsSaysSo()
    {
        QFETCH(QVector<TReportCell>, cells);
        QFETCH(QString, expected);
        TReportProgram p(10);
        p.Add(cells);
        QString html = QStringLiteral("<table><tr class=\"ROW_DEMAGNETIZATION\">[{V04}]</tr></table>{RESULT}");
        p.Fill().FillDemagnetizationReport(html);
        COMPARE_HTML(html, expected);
    }

    // A winding resistance walked over three positions: a position without a measured channel
    // keeps its row beside a measured one, but without any measured resistance there are no
    // rows of blanks.
    void windingResistanceRowsNeedAMeasuredResistance_data()
    {
        // The second number is the count of rows expected: with position 2 measured all three
        // positions are listed, with none measured not even one.
        QTest::addColumn<QVector<int>>("measuredPositions");
        QTest::addColumn<int>("rows");
        QTest::newRow("one of three positions measured") << QVector<int>{2} << 3;
        QTest::newRow("none measured") << QVector<int>{} << 0;
    }
    void windingResistanceRowsNeedAMeasuredResistance()
    {
        QFETCH(QVector<int>, measuredPositions);
        QFETCH(int, rows);
        TReportProgram p(3);
        p.Object.OLTC = 0;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        p.Settings.OLTC1 = 3;
        for (int position = 1; position <= 3; ++position) {
            // Each position has a current, so the entries are not empty; only the added stability
            // and resistance count as a measurement here.
            QVector<TReportCell> cells{{ResultParam_Current, 0, 1.0}};
            if (measuredPositions.contains(position))
                cells += {{ResultParam_Stability, 0, 0.1}, {ResultParam_Resistance, 0, 0.8}};
            p.Add(cells, position)->StepNumber = position;
        }
        QString html;
        QVERIFY(p.Fill().BuildReport(html, nullptr, 3, false));
        QCOMPARE(int(html.count(QStringLiteral("<tr class=\"ROW_WINDINGRESISTANCE\">"))), rows);
        // The notice and the rows exclude each other: the report has either rows or the sentence,
        // not both and not neither.
        QCOMPARE(html.contains(QStringLiteral("<p>Нет данных измерения.</p>")), rows == 0);
    }

    // A report chart draws the points the report's rows show: a deviation derived where no ratio
    // was measured is no point of it, and a parameter without any measured point has no chart
    // and no picture frame.
    void reportChartsTakeOnlyMeasuredPoints_data()
    {
        // A position is one cell list, so each row of data describes a whole walk over the taps,
        // and the last column names the pictures expected in order.
        QTest::addColumn<int>("testMode");
        QTest::addColumn<QVector<QVector<TReportCell>>>("positions");
        QTest::addColumn<QStringList>("charts");
        const QVector<TReportCell> voltage{{ResultParam_VoltageHV, 0, 1000.0}};
        const QVector<TReportCell> ratio{{ResultParam_VoltageHV, 0, 1000.0}, {ResultParam_TurnsRatioPhase, 0, 9.5}};
        QTest::newRow("turns ratio, no ratio measured")
            << 1 << QVector<QVector<TReportCell>>{voltage, voltage, voltage} << QStringList{};
        // One channel gives the ratio chart and the chart of its deviation from nominal. The third
        // compares phases and has nothing to draw.
        QTest::newRow("turns ratio, one position measured")
            << 1 << QVector<QVector<TReportCell>>{voltage, ratio, voltage}
            << QStringList{"turnsratio1.png", "turnsratio2.png"};
        const QVector<TReportCell> stability{{ResultParam_Stability, 0, 0.1}, {ResultParam_Stability, 1, 0.1}};
        const QVector<TReportCell> phaseB{{ResultParam_Stability, 0, 0.1}, {ResultParam_Stability, 1, 0.1},
            {ResultParam_Resistance, 1, 0.8}, {ResultParam_ResistanceCorrected, 1, 0.81}};
        // Both channels have a stability at each position, but only B has a resistance, so no
        // difference between phases exists anywhere and the third chart is left out.
        QTest::newRow("winding resistance, one phase: no difference chart")
            << 3 << QVector<QVector<TReportCell>>{stability, phaseB, phaseB}
            << QStringList{"windingresistance1.png", "windingresistance2.png"};
    }
    void reportChartsTakeOnlyMeasuredPoints()
    {
        QFETCH(int, testMode);
        QFETCH(QVector<QVector<TReportCell>>, positions);
        QFETCH(QStringList, charts);
        TReportProgram p(testMode);
        p.Object.OLTC = 0;
        p.Settings.HVV = 1000;
        p.Settings.LVV = 100;
        p.Settings.LTCChange = 1;
        p.Settings.OLTC0 = 1;
        // The walk ends at the last listed position, so the number of cell lists also sets the tap
        // range.
        p.Settings.OLTC1 = int(positions.size());
        for (int position = 1; position <= positions.size(); ++position)
            p.Add(positions[position - 1], position)->StepNumber = position;
        TResultsTable& table = p.Fill();
        TShownReport report;
        QString html;
        QVERIFY(table.BuildReport(html, report.Window, testMode, false));
        // The window's picture list and the img tags in the text are checked separately: a tag
        // without a picture would show as an empty frame, a picture without a tag would not show
        // at all.
        QCOMPARE(report.Window->ImageNames, charts);
        QCOMPARE(int(html.count(QStringLiteral("<img "))), int(charts.size()));
        // What follows applies only to the turns ratio case with a measured position; the others
        // have no deviation chart to compare.
        if (!charts.contains(QStringLiteral("turnsratio2.png")))
            return;

        // The deviation chart equals one drawn from the measured position alone, and differs from
        // one that takes the other positions' placeholders as well; the table keeps its derived cells.
        const int deviation = table.ReportParams[2];
        const int unmeasuredRow = 3;
        // The derived deviation is marked valid although its ratio is not. The chart therefore
        // cannot go by the deviation's own flag and has to look at the ratio's.
        QVERIFY(table.Valid[unmeasuredRow][deviation][0]);
        const QImage shown = report.Image(QStringLiteral("turnsratio2.png"));
        const QImage measuredOnly = RenderReportChart(&table, report.Window->Frame, deviation).toImage();
        // Marking the ratio valid on the two unmeasured rows lets their zero deviations into the
        // chart. This must happen after measuredOnly has been drawn, since both are drawn from the
        // same table.
        table.Valid[unmeasuredRow][ResultParam_TurnsRatioPhase][0] = true;
        table.Valid[unmeasuredRow + 2][ResultParam_TurnsRatioPhase][0] = true;
        const QImage withZeros = RenderReportChart(&table, report.Window->Frame, deviation).toImage();
        // QImage compares unequal when the formats differ, so the freshly drawn pictures are
        // brought to ARGB32 before the comparison. The second check proves that the first can fail
        // at all.
        QVERIFY(shown == measuredOnly.convertToFormat(QImage::Format_ARGB32));
        QVERIFY(shown != withZeros.convertToFormat(QImage::Format_ARGB32));
    }

    // Row 3►4 for A: a start difference of 12.3 ms is beyond 5, a switching time of 140 - 100 = 40
    // ms is within 50, and a jump of 12.5 is not judged because its limit is 0. Row 4►5 has no
    // marks, so its cells show dashes and no message refers to it.
    void drmRows()
    {
        TReportProgram p(8);
        p.Settings.DRM_DifferentSwitchingTime = 5;
        p.Settings.DRM_TotalSwitchingTime = 50;
        p.Settings.DRM_DynamicResistanceJump = 0;
        p.Settings.Current = 10;
        // Switching 3►4 with marks: A starts 12.3 ms late; B has T1 after Ts by 60 ms.
        TTestStep* marked = p.Add({{1, 0, 10}, {1, 1, 10}, {27, 0, 1.2}, {32, 0, 380}});
        marked->Prev_OLTC_Pos = 3;
        marked->LTCPos = 4;
        marked->DRMTimesValid = true;
        marked->DifferenceSwitchingStartTime[0] = 0.0123;
        marked->DRMTimes[0] = 0.100;
        marked->DRMTimes[3] = 0.140;
        // The marks of the second channel start at index 4. Its last mark comes before its first,
        // 140 - 200 = -60 ms: the time cell stays blank, while the size of 60 is beyond the limit
        // of 50 and leads to the second message.
        marked->DRMTimes[4] = 0.200;
        marked->DRMTimes[7] = 0.140;
        marked->JumpResistance[0] = 12.5;
        // Switching 4►5 without marks and without a drive current.
        TTestStep* unmarked = p.Add({{1, 0, 10}, {1, 1, 10}});
        // With no drive value at all this switching gets no line in the drive table, which lists
        // 3►4 only.
        unmarked->Prev_OLTC_Pos = 4;
        unmarked->LTCPos = 5;
        p.Fill();
        p.Table->ChannelName[0] = QStringLiteral("A");
        // A channel name is data and has to be escaped in the caption as well as in the message
        // text.
        p.Table->ChannelName[1] = QStringLiteral("B<&>");
        QString html
            = QStringLiteral("{PHASE_A}<!--{PHASE1_BEGIN}-->{PHASE_B}<!--{PHASE1_END}-->"
                             "<tr class=\"ROW_DRM1\">[{V11}|{VA1}|{VA2}|{VA3}|{VB1}|{VB2}|{VB3}|{V12}]</tr>"
                             "{V01}|{V02}|{V03}|{V04}|{RESULT1}|<tr class=\"ROW_DRM2\">({V21}|{V22}|{V23})</tr>");
        p.Table->FillDrmReport(html);
        COMPARE_HTML(html,
            QStringLiteral(
                "AB&lt;&amp;&gt;"
                "<tr class=\"ROW_DRM1\">[3►4|12.3|40.0|12.5|–|&nbsp;|&nbsp;|Да]</tr>"
                "<tr class=\"ROW_DRM1\">[4►5|–|–|–|–|–|–|&nbsp;]</tr>"
                "10.0|5.0|50.0||"
                "<p>При переключении 3►4 (A) выявлено отклонение разновременности переключения от нормы.</p>\n"
                "<p>При переключении 3►4 (B&lt;&amp;&gt;) выявлено отклонение времени переключения от нормы.</p>\n|"
                "<tr class=\"ROW_DRM2\">(3►4|380.000|1.200)</tr>"));
    }

    // The DRM report judges a switching only by the DRM norms the operator chose. A test saved
    // with "Не используются" stores no limit, and its file reads back the default ones (5 ms,
    // 50 ms, 50 %), which judge nothing: no switching is flagged, no deviation is told, no norm
    // is named. The values lie above those defaults, so that the DRM norms flag all three.
    void drmReportJudgesOnlyByTheDrmNorms_data()
    {
        // This is the type that the chosen norms belong to, not the type of the test, which is DRM
        // in each case.
        QTest::addColumn<int>("normsMode");
        QTest::addColumn<QString>("expected");
        const QString rows = QStringLiteral("<tr class=\"ROW_DRM1\">[3►4|12.3|60.0|60.0|%1]</tr>");
        const QString unjudged = rows.arg(QStringLiteral("&nbsp;")) + QStringLiteral("N=||;R=");
        QTest::newRow("norms not used") << 0 << unjudged;
        // Norms chosen for another test type count the same as none at all.
        QTest::newRow("another type's norms") << 3 << unjudged;
        QTest::newRow("DRM norms") << 8
                                   << rows.arg(QStringLiteral("Да"))
                + QStringLiteral(
                    "N=5.0|50.0|50.0;R=<p>При переключении 3►4 (A) выявлено отклонение разновременности "
                    "переключения от нормы.</p>\n<p>При переключении 3►4 (A) выявлено отклонение времени "
                    "переключения от нормы.</p>\n<p>При переключении 3►4 (A) выявлено отклонение изменения "
                    "динамического сопротивления.</p>\n");
    }
    void drmReportJudgesOnlyByTheDrmNorms()
    {
        QFETCH(int, normsMode);
        QFETCH(QString, expected);
        TReportProgram p(8);
        // The reference gives access to the TestMode of the base struct, which the settings' own
        // field of the same name hides. The test type itself stays 8.
        TNormsStruct& norms = p.Settings;
        norms.TestMode = normsMode;
        norms.Name.clear();
        TTestStep* step = p.Add({{ResultParam_Current, 0, 10}});
        step->Prev_OLTC_Pos = 3;
        step->LTCPos = 4;
        step->DRMTimesValid = true;
        // The three values are 12.3 ms, 160 - 100 = 60 ms and 60 %, against the limits of 5 ms, 50
        // ms and 50 %. Each is too large, so three messages appear as soon as the norms apply.
        step->DifferenceSwitchingStartTime[0] = 0.0123;
        step->DRMTimes[0] = 0.100;
        step->DRMTimes[3] = 0.160;
        step->JumpResistance[0] = 60;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("measurement_20260305_140700_drm.json"));
        // The detour over a file matters: the limits that judge nothing are filled in while
        // reading, so a table made from p directly would not show the case.
        QVERIFY(
            SaveMultiResultMeasurementFile(file, &p.Settings, &p.Scheduler, QString(), QDateTime::currentDateTime()));

        // Read back as the report reads a saved measurement.
        TMeasurementSettingsStruct settings;
        TTestsScheduler program(nullptr, &p.Object, 0);
        // Loads into a second settings object and a second program, so nothing set above can reach
        // the report except through the file. Only the object with its nameplate is shared.
        QVERIFY(LoadMeasurementFile(file, &settings, &program, nullptr, nullptr));
        auto table = std::make_unique<TResultsTable>();
        table->Fill(&p.Object, &program, &settings);
        table->ChannelName[0] = QStringLiteral("A");
        // {V02} to {V04} print the limits and must be empty unless the DRM norms apply; otherwise
        // the report would name norms that the operator did not choose.
        QString html = QStringLiteral("<tr class=\"ROW_DRM1\">[{V11}|{VA1}|{VA2}|{VA3}|{V12}]</tr>"
                                      "N={V02}|{V03}|{V04};R={RESULT1}");
        table->FillDrmReport(html);
        COMPARE_HTML(html, expected);
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
