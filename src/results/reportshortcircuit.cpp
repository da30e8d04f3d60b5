// Short-circuit voltage report, with its FRSL section.
#include "reportgenerator.h"

#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

namespace {
// Accepts a null step, so callers can pass the result of StepOf unchecked. The channel search and
// the frequency table both use this test and so agree on which rows belong to the FRSL section.
bool IsMeasuredFrslEntry(const TTestStep* step)
{
    return step && step->IsMeasured() && step->TestMode == 9;
}
} // namespace

// Fills the main table with one row per channel, then the summary values gathered on the way, and
// last the FRSL section. That section is commented out and the method returns early when there is
// nothing to show in it.
void TResultsTable::FillShortCircuitReport(QString& html)
{
    FillReportHeader(html, 0);
    double nominalVoltage = 0;
    double averagedVoltage = 0;
    double averagedDeviation = 0;
    double frequency = 0;
    bool frequencyMeasured = false;
    const TTestStep* lastEntry = nullptr;
    // The averaged voltage and its deviation stand on measured short-circuit voltages only.
    bool anyVoltage = false;

    TReportRows rows(html, QStringLiteral("ROW_SHORTCIRCUITVOLTAGE"));
    if (rows.Found()) {
        for (int c = 0; c < ChannelCount; ++c) {
            if (!ChannelPresent[c])
                continue;
            int l = 0;
            const TTestStep* step = nullptr;
            // Stops at the channel's first measured entry with a valid value of parameter 2. A
            // step without one is set back to null, which keeps the search going.
            for (; l < RowCount && !step; ++l) {
                step = MeasuredStep(l);
                if (step && !Valid[l][2][c])
                    step = nullptr;
            }
            lastEntry = step;
            if (!step)
                continue;
            // The loop still increments l after the hit: an entry found in row 2 leaves l at 3.
            // Stepping back makes the cells read the right row, and it must come after the null
            // check, since without a hit l is already past the end.
            --l;
            // Cleared for each copy, so that a value found for the previous channel does not get
            // an otherwise empty row inserted.
            ReportRowHasValue = false;
            QString copy = rows.Template();
            copy.replace(QStringLiteral("{V02}"), ReportText(ChannelName[c]));
            ReplaceCell(copy, QStringLiteral("{V03}"), l, 2, c);
            ReplaceCell(copy, QStringLiteral("{V04}"), l, 1, c);
            ReplaceCell(copy, QStringLiteral("{V05}"), l, 3, c);
            ReplaceCell(copy, QStringLiteral("{V06}"), l, 13, c);
            ReplaceCell(copy, QStringLiteral("{V07}"), l, 14, c);
            ReplaceCell(copy, QStringLiteral("{V08}"), l, 15, c);
            ReplaceCell(copy, QStringLiteral("{V10}"), l, 12, c);
            // Without a measured voltage the deviation from the nameplate is derived from nothing.
            const bool measured = Valid[l][12][c];
            if (measured)
                ReplaceCell(copy, QStringLiteral("{V11}"), l, 54, c);
            else
                copy.replace(QStringLiteral("{V11}"), QString());
            // The summary values are plain assignments, so where several channels have one, the
            // last of them is shown.
            if (Valid[l][53][c])
                nominalVoltage = Values[l][53][c];
            if (measured) {
                anyVoltage = true;
                // Taken as a ready value from parameter 67; nothing is averaged here.
                averagedVoltage = Value(l, 67, c);
                if (Valid[l][55][c])
                    averagedDeviation = Value(l, 55, c);
            }
            if (Valid[l][40][c]) {
                frequency = Values[l][40][c];
                frequencyMeasured = true;
            }
            if (ReportRowHasValue)
                rows.Insert(copy);
        }
        if (lastEntry && Settings && (Settings->LTCAdjust != 0 || Settings->LTCChange != 0))
            html.replace(QStringLiteral("{LTC_POS}"),
                ReportTapColumnTitle(Settings, Object) + QStringLiteral(": ")
                    + ReportTapPositionText(lastEntry, Object));
    }
    // Without a tap changer the position's paragraph would stand empty.
    RemoveReportParagraphs(html, QStringLiteral("{LTC_POS}"));
    // Has to run before the replacements of these two placeholders below. Once their paragraphs
    // are gone those calls find nothing, and the initial zeros are not printed as results.
    if (!anyVoltage) {
        ReplaceReportParagraphs(html, QStringLiteral("{V17}"), ReportNoMeasurementParagraph());
        RemoveReportParagraphs(html, QStringLiteral("{V18}"));
    }
    // Without a measured frequency the test's set-up frequency is shown, never a measured zero.
    const double setupFrequency = Settings ? Settings->Freq : 0;
    // With neither a measured nor a positive set-up frequency, a dash is shown.
    html.replace(QStringLiteral("{V15}"),
        frequencyMeasured        ? FormatResultValue(40, true, frequency)
            : setupFrequency > 0 ? FormatResultValue(40, true, setupFrequency)
                                 : QStringLiteral("–"));
    html.replace(QStringLiteral("{V16}"), FormatResultValue(53, true, nominalVoltage));
    html.replace(QStringLiteral("{V17}"), FormatResultValue(67, true, averagedVoltage));
    html.replace(QStringLiteral("{V18}"), FormatResultValue(55, true, averagedDeviation));
    html.replace(QStringLiteral("{V19}"), QString());

    // The channels with a measured Rk at some FRSL frequency, in channel order.
    QList<int> frslChannels;
    for (int c = 0; c < ChannelCount; ++c) {
        if (!ChannelPresent[c])
            continue;
        // One matching row is enough; leaving the loop there keeps a channel from being listed
        // twice.
        for (int k = 0; k < RowCount; ++k) {
            if (Valid[k][14][c] && IsMeasuredFrslEntry(StepOf(k))) {
                frslChannels.append(c);
                break;
            }
        }
    }
    // The section needs both the FRSL flag and at least one channel with data. The PHASE1 markers
    // are deleted here because HTML comments do not nest: a "-->" left inside the hidden block
    // would end it too early.
    if (frslChannels.isEmpty() || !IsFrsl) {
        html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QString());
        html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QString());
        html.replace(QStringLiteral("<!--{FRSL_BEGIN}-->"), QStringLiteral("<!--"));
        html.replace(QStringLiteral("<!--{FRSL_END}-->"), QStringLiteral("-->"));
        return;
    }
    html.replace(QStringLiteral("<!--{FRSL_BEGIN}-->"), QString());
    html.replace(QStringLiteral("<!--{FRSL_END}-->"), QString());
    // The template has places for three phases, so the first three channels in order are kept.
    while (frslChannels.size() > 3)
        frslChannels.removeLast();
    // With two or three channels the markers may stay as they are: each is a complete HTML comment
    // by itself and hides nothing.
    if (frslChannels.size() == 1) {
        html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QStringLiteral("<!--"));
        html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QStringLiteral("-->"));
    }
    html.replace(QStringLiteral("{PHASES}"), QString::number(frslChannels.size()));
    static const QString phases[3]
        = {QStringLiteral("{PHASE_A}"), QStringLiteral("{PHASE_B}"), QStringLiteral("{PHASE_C}")};
    static const QString cells[3] = {QStringLiteral("{VA2}"), QStringLiteral("{VB2}"), QStringLiteral("{VC2}")};
    // Placeholders beyond the number of channels are emptied, so two channels leave the third name
    // blank.
    for (int n = 0; n < 3; ++n)
        html.replace(phases[n], n < frslChannels.size() ? ReportText(ChannelName[frslChannels[n]]) : QString());

    TReportRows frslRows(html, QStringLiteral("ROW_FRSL"));
    // The range comes from the measured frequencies whether or not the template lists them.
    bool anyFrequency = false;
    double low = 0;
    double high = 0;
    for (int k = 0; k < RowCount; ++k) {
        const TTestStep* step = StepOf(k);
        if (!IsMeasuredFrslEntry(step))
            continue;
        // The first entry sets both limits, as a minimum started from 0 would stay at 0.
        // Frequencies of 50, 20 and 400 end as 20 and 400, whatever their order.
        low = anyFrequency ? qMin(low, step->Freq) : step->Freq;
        high = anyFrequency ? qMax(high, step->Freq) : step->Freq;
        anyFrequency = true;
        if (!frslRows.Found())
            continue;
        QString copy = frslRows.Template();
        copy.replace(QStringLiteral("{V20}"), FormatResultValue(40, true, step->Freq));
        for (int n = 0; n < 3; ++n) {
            // The value -1 marks a column without a channel. It is tested before Valid is indexed,
            // and such a column gets a non-breaking space, just like a channel with no valid value
            // at this frequency.
            const int c = n < frslChannels.size() ? frslChannels[n] : -1;
            copy.replace(cells[n],
                c >= 0 && Valid[k][14][c] ? FormatResultValue(14, false, Values[k][14][c]) : QStringLiteral("&nbsp;"));
        }
        frslRows.Insert(copy);
    }
    // Both limits go into one arg call, which fills the two places together.
    html.replace(QStringLiteral("{FRSL_TITLE}"),
        anyFrequency ? QStringLiteral("FRSL тест в диапазоне частот от %1 до %2 Гц")
                           .arg(FormatResultValue(40, true, low), FormatResultValue(40, true, high))
                     : QString());
    html.replace(QStringLiteral("{GRAPH1}"), ReportPictureTag(PictureName(QStringLiteral("shortcircuitvoltage1"))));
}
