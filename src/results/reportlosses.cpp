// No-load losses report.
#include "reportgenerator.h"

#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"

#include <cmath>

namespace {
// The verdict on the worst deviation from the factory data; none without a factory value to
// compare with, where the summary line says that the factory data are missing.
QString NormVerdictIfCompared(bool compared, bool normActive, double norm, double worst)
{
    // The comparison is strict and ignores the sign: with a norm of 5 a worst deviation of -7
    // exceeds it, while exactly -5 does not. A norm of zero or less counts as no norm, and the
    // empty result then simply clears the verdict slot.
    return compared && normActive && norm > 0 ? ReportNormVerdict(norm < std::abs(worst), ReportFormat_Percent, norm)
                                              : QString();
}
} // namespace

// Fills the loss table with one row per channel, then the table of loss ratios between phases. The
// first part collects each phase's name, measured loss and factory ratio, and the second works
// from those arrays alone. If the template has no first row, they stay empty and the ratio block
// is hidden as well.
void TResultsTable::FillLossesReport(QString& html)
{
    FillReportHeader(html, 5);
    // Decides only whether verdicts are written; deviations and their maxima are reported either
    // way.
    const bool normActive = NormsJudge(TDevice::Test_LossesAndNoLoadCurrent);
    QString phaseName[3];
    double loss[3] = {};
    double factoryRatio[3] = {};

    TReportRows rows(html, QStringLiteral("ROW_LOSSESANDNOLOADCURRENT1"));
    if (rows.Found()) {
        double worstLoss = 0;
        bool anyLoss = false;
        // Whether some measured loss had a factory loss to be compared with.
        bool anyDeviation = false;
        for (int c = 0; c < ChannelCount; ++c) {
            if (!ChannelPresent[c])
                continue;
            int i = 0;
            const TTestStep* step = nullptr;
            // Finds the channel's first measured entry with a valid loss. On success i stays on
            // that row, and the cells below are read from it.
            for (; i < RowCount; ++i) {
                step = MeasuredStep(i);
                if (step && Valid[i][11][c])
                    break;
                // Without this reset a last row that has a step but no valid loss would leave step
                // set, and the check after the loop would take the channel as measured.
                step = nullptr;
            }
            if (!step)
                continue;
            // Channels three apart share a phase, so channel 4 uses the factory data of phase 1.
            // If both have a loss, the later channel's name and loss are the ones kept for the
            // ratios.
            const int p = c % 3;
            const double factory = Object ? Object->NoLoadParams.NoLoad_Loses[p] : 0;
            const double measured = Values[i][11][c];
            anyLoss = true;
            // The flag is a member shared with the cell filling, so it has to be cleared before
            // each copy. It is tested after the cells are filled, and a copy for which it stays
            // false is not inserted.
            ReportRowHasValue = false;
            QString copy = rows.Template();
            copy.replace(QStringLiteral("{V02}"), ReportText(ChannelName[c]));
            ReplaceCell(copy, QStringLiteral("{V03}"), i, 2, c);
            ReplaceCell(copy, QStringLiteral("{V04}"), i, 1, c);
            ReplaceCell(copy, QStringLiteral("{V05}"), i, 3, c);
            ReplaceCell(copy, QStringLiteral("{V06}"), i, 16, c);
            ReplaceCell(copy, QStringLiteral("{V07}"), i, 11, c);
            QString factoryText;
            QString deviationText;
            // A factory loss of zero, which is also what a missing object gives, means there is
            // nothing to compare with. Both cells are then emptied and the division is avoided.
            if (factory != 0) {
                // Signed percentage of the factory value: 210 measured against 200 gives 5, and
                // 186 gives -7.
                const double d = (measured - factory) / factory * 100;
                factoryText = FormatResultValue(11, false, factory);
                deviationText = FormatResultValue(ReportFormat_Percent, false, d);
                // Compared by magnitude but stored with its sign, so after 5 a deviation of -7
                // becomes the worst and is printed as negative.
                if (std::abs(d) > std::abs(worstLoss))
                    worstLoss = d;
                anyDeviation = true;
            }
            copy.replace(QStringLiteral("{V08}"), factoryText);
            copy.replace(QStringLiteral("{V09}"), deviationText);
            phaseName[p] = ChannelName[c];
            loss[p] = measured;
            factoryRatio[p] = Object ? Object->NoLoadParams.NoLoad_Ratio[p] : 0;
            if (ReportRowHasValue)
                rows.Insert(copy);
            // The first channel with a loss replaces every occurrence of the placeholder, so the
            // position shown is that of its entry; later channels find nothing left to replace.
            if (Settings && (Settings->LTCAdjust != 0 || Settings->LTCChange != 0))
                html.replace(QStringLiteral("{LTC_POS}"),
                    ReportTapColumnTitle(Settings, Object) + QStringLiteral(": ")
                        + ReportTapPositionText(step, Object));
        }
        // Without a tap changer the position's paragraph would stand empty.
        RemoveReportParagraphs(html, QStringLiteral("{LTC_POS}"));
        const double norm = Settings ? Settings->LossesAndNoLoadCurrent_Base : 0;
        // Both result slots are filled in each of the three outcomes, so no placeholder is left in
        // the text.
        if (!anyLoss) {
            html.replace(QStringLiteral("{RESULT1}"), ReportNoMeasurementParagraph());
            html.replace(QStringLiteral("{RESULT2}"), QString());
        } else if (!anyDeviation) {
            // Measured, but the nameplate has no factory loss to compare with: no deviation of 0.
            html.replace(QStringLiteral("{RESULT1}"),
                ReportMissingParagraph(
                    QStringLiteral("Отклонение мощности потерь холостого хода не определено: нет заводских данных.")));
            html.replace(QStringLiteral("{RESULT2}"), QString());
        } else {
            html.replace(QStringLiteral("{RESULT1}"),
                QStringLiteral("<p>Максимальное отклонение мощности потерь холостого хода от заводских данных: ")
                    + FormatResultValue(ReportFormat_Percent, true, worstLoss) + QStringLiteral("%</p>\n"));
            html.replace(QStringLiteral("{RESULT2}"), NormVerdictIfCompared(anyDeviation, normActive, norm, worstLoss));
        }
    }

    // The ratios need a loss in all three phases. When one is lacking, the markers become a bare
    // comment start and end, which turns the whole block between them into an HTML comment.
    if (phaseName[0].isEmpty() || phaseName[1].isEmpty() || phaseName[2].isEmpty()) {
        html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QStringLiteral("<!--"));
        html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QStringLiteral("-->"));
        return;
    }
    html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QString());
    html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QString());
    TReportRows ratioRows(html, QStringLiteral("ROW_LOSSESANDNOLOADCURRENT2"));
    if (!ratioRows.Found())
        return;
    double worstRatio = 0;
    bool anyRatioDeviation = false;
    // The pairs run in a circle, each phase over the next, and the factory ratio is stored under
    // the first phase of its pair. Losses of 100, 80 and 100 give 1.25, 0.8 and 1.
    for (const auto& pair : {std::pair<int, int>{0, 1}, {1, 2}, {2, 0}}) {
        const int a = pair.first;
        const int b = pair.second;
        // A zero loss in the second phase gives a ratio of 0 instead of a division by zero.
        const double r = loss[b] != 0 ? loss[a] / loss[b] : 0;
        const double h = factoryRatio[a];
        QString copy = ratioRows.Template();
        copy.replace(QStringLiteral("{V11}"), ReportText(phaseName[a]));
        copy.replace(QStringLiteral("{V12}"),
            QStringLiteral("P") + ReportText(phaseName[a]) + QStringLiteral(" /<br>P") + ReportText(phaseName[b]));
        copy.replace(QStringLiteral("{V13}"), FormatResultValue(0, false, r));
        QString factoryText;
        QString deviationText;
        // The grids colour the ratio by the same deviation.
        double e = 0;
        // The deviation comes back through e, which is used only when the call returns true;
        // otherwise the factory and deviation cells are emptied and the pair does not count
        // towards the maximum.
        if (LossRatioDeviation(a, r, &e)) {
            factoryText = FormatResultValue(0, false, h);
            deviationText = FormatResultValue(ReportFormat_Percent, false, e);
            if (std::abs(e) > std::abs(worstRatio))
                worstRatio = e;
            anyRatioDeviation = true;
        }
        copy.replace(QStringLiteral("{V14}"), factoryText);
        copy.replace(QStringLiteral("{V15}"), deviationText);
        ratioRows.Insert(copy);
    }
    html.replace(QStringLiteral("{RESULT3}"),
        anyRatioDeviation ? QStringLiteral("<p>Максимальное отличие соотношений потерь: %1%</p>\n")
                                .arg(FormatResultValue(ReportFormat_Percent, true, worstRatio))
                          : ReportMissingParagraph(
                              QStringLiteral("Отличие соотношений потерь не определено: нет заводских данных.")));
    // The ratios are judged by a norm of their own, separate from the one for the losses above.
    const double norm = Settings ? Settings->LossesAndNoLoadCurrent_Ratio : 0;
    html.replace(QStringLiteral("{RESULT4}"), NormVerdictIfCompared(anyRatioDeviation, normActive, norm, worstRatio));
}
