// Turns-ratio and vector-group reports.
#include "reportgenerator.h"

#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"

#include <cmath>

namespace {
// Measured, nominal, deviation from nominal, difference between phases: line or phase ratios.
constexpr int LineRatioSet[4] = {29, 58, 59, 60};
// Same slot order as the line set. The chosen set is copied into ReportParams, so the rows, charts
// and sentences below can ask for slot 2, the deviation, without knowing which kind of ratio the
// report shows.
constexpr int PhaseRatioSet[4] = {4, 50, 51, 52};

// Channels go in groups of three, and the step back wraps inside the group: channel 3 gives 3 + (0
// + 2) % 3 = 5, channel 4 gives 3. Adding 2 instead of subtracting 1 keeps the remainder from
// going negative.
int PrevPhase(int channel)
{
    return channel / 3 * 3 + (channel % 3 + 2) % 3;
}

// The same wrap forwards: channel 5 gives 3 + (2 + 1) % 3 = 3, so the last phase of a group is
// followed by the first of that group, not by the next group's.
int NextPhase(int channel)
{
    return channel / 3 * 3 + (channel % 3 + 1) % 3;
}

// Magnitudes are compared but the signed value is kept, so the report can tell which way the worst
// case went: after 0.3, a value of -0.5 replaces it. On a tie the earlier value stays.
void KeepLarger(double* worst, double value)
{
    if (std::abs(value) > std::abs(*worst))
        *worst = value;
}
} // namespace

// Walks the present channels and, for each, the tap positions, takes the first fitting row of
// results and inserts one table row for it. The worst values gathered on the way become the
// sentences below the table. ReportParams is left set to the chosen parameters, or to zeros when
// no row was found.
void TResultsTable::FillTurnsRatioReport(QString& html)
{
    FillReportHeader(html, 1);
    ReportParams[0] = 0;
    const TObjectParams* object = Object;
    const int mode = Settings ? Settings->TestMode : 0;
    const bool normActive = NormsJudge(TDevice::Test_TurnsRatio);
    // A limit of zero means no limit: both the excess column and the verdicts ask for a value
    // above zero.
    const double calculatedNorm = Settings ? Settings->TurnsRatio_Calculated : 0;
    const double phasesNorm = Settings ? Settings->TurnsRatio_Phases : 0;
    double worstDeviation = 0;
    double worstDifference = 0;
    double worstExcess = 0;
    bool anyRow = false;
    // Whether any row had a measured ratio to judge, and a pair of neighbouring phases to compare.
    bool deviationMeasured = false;
    bool differenceMeasured = false;
    // The channels with a measured ratio in some row of the report.
    int measuredChannels = 0;
    // Kept across all positions, so a phase measured at ten taps still counts as one measured
    // phase.
    bool channelMeasured[ChannelCount] = {};

    TReportRows rows(html, QStringLiteral("ROW_TURNSRATIO"));
    if (rows.Found() && Settings) {
        const TReportPositions positions = ReportPositions(Settings);
        for (int c = 0; c < ChannelCount; ++c) {
            if (!ChannelPresent[c])
                continue;
            // The end test stands at the bottom of the body, so the lowest position is tried even
            // when High equals Low, and j is not stepped past High.
            for (unsigned j = positions.Low;; ++j) {
                int k = 0;
                const TTestStep* step = nullptr;
                for (; k < RowCount; ++k) {
                    if (!RowHasData[k] || RowTestMode[k] != mode)
                        continue;
                    // Either deviation will do here, phase or line; which of the two sets the
                    // report shows is settled later, at the first row found.
                    if (!Valid[k][51][c] && !Valid[k][59][c])
                        continue;
                    step = StepOf(k);
                    // Without a tap changer in play the position is not compared, and the first
                    // row with data for this channel is taken.
                    if (step && (Settings->LTCChange == 0 || static_cast<unsigned>(step->Add_LTC_Pos) == j))
                        break;
                    // Cleared after each mismatch, so that a search running off the end leaves
                    // null; a non-null step afterwards means that k is a fitting row.
                    step = nullptr;
                }
                if (step) {
                    // Has to be cleared before the cells are filled: it is read after them to
                    // decide whether the copy goes into the table.
                    ReportRowHasValue = false;
                    // The set is chosen once, from the first row found, and holds for the whole
                    // report, so that columns, charts and sentences speak of the same parameters.
                    // The line set needs its measured ratio, nominal and deviation all valid in
                    // that row; otherwise the phase set is taken.
                    if (!anyRow) {
                        const bool line = Valid[k][29][c] && Valid[k][58][c] && Valid[k][59][c];
                        for (int slot = 0; slot < 4; ++slot)
                            ReportParams[slot] = line ? LineRatioSet[slot] : PhaseRatioSet[slot];
                        anyRow = true;
                    }
                    const int deviationId = ReportParams[2];
                    const int differenceId = ReportParams[3];
                    // The deviations are derived for every row with data; without a measured
                    // ratio they are zeros that say nothing about the windings.
                    const bool measured = Valid[k][ReportParams[0]][c];
                    // The stored difference counts towards the worst one only when this channel
                    // and its next phase both have a ratio in this same row.
                    const bool compared = measured && Valid[k][ReportParams[0]][NextPhaseChannel(c)];
                    double f = 0;
                    if (measured && Valid[k][differenceId][c]) {
                        // The cell shows a difference of deviations from nominal, not of the
                        // ratios themselves, and takes the neighbour that lies further away. With
                        // deviations 0.5, 0.1 and -0.2 on channels 0, 1 and 2, channel 0 has 0.4
                        // to the next and 0.7 to the previous, so 0.7 is shown.
                        const auto v = [&](int x) { return Values[k][deviationId][x]; };
                        const int prev = PrevPhase(c);
                        const int next = NextPhase(c);
                        // A neighbour counts only with a measured ratio of its own.
                        const bool prevCounts = Valid[k][differenceId][prev] && Valid[k][ReportParams[0]][prev];
                        const bool nextCounts = Valid[k][differenceId][next] && Valid[k][ReportParams[0]][next];
                        const double toPrev = v(c) - v(prev);
                        const double toNext = v(c) - v(next);
                        // Next wins a tie. When one neighbour does not count, the other is used
                        // whatever its distance; when neither does, f stays zero.
                        if (nextCounts && (!prevCounts || std::abs(toNext) >= std::abs(toPrev)))
                            f = toNext;
                        else if (prevCounts)
                            f = toPrev;
                    }
                    QString copy = rows.Template();
                    copy.replace(QStringLiteral("{V01}"), ReportTapPositionText(step, object));
                    copy.replace(QStringLiteral("{V02}"), ReportText(ChannelName[c]));
                    ReplaceCell(copy, QStringLiteral("{V03}"), k, ReportParams[1], c);
                    ReplaceCell(copy, QStringLiteral("{V04}"), k, ReportParams[0], c);
                    if (measured)
                        ReplaceCell(copy, QStringLiteral("{V05}"), k, deviationId, c);
                    else
                        copy.replace(QStringLiteral("{V05}"), QString());
                    // Zero leaves the cell empty, both for equal deviations and for a channel with
                    // no neighbour to compare.
                    copy.replace(
                        QStringLiteral("{V06}"), f == 0 ? QString() : FormatResultValue(differenceId, false, f));
                    ReplaceCell(copy, QStringLiteral("{V07}"), k, 17, c);
                    ReplaceCell(copy, QStringLiteral("{V08}"), k, 18, c);
                    ReplaceCell(copy, QStringLiteral("{V09}"), k, 1, c);
                    QString excessText = QStringLiteral(" ");
                    if (measured && normActive && calculatedNorm > 0 && Valid[k][deviationId][c]) {
                        const double d = Value(k, deviationId, c);
                        // Only the part beyond the limit is shown, with the sign of the deviation:
                        // a limit of 0.5 and a deviation of -0.7 give 0.2, written as -0.2. A
                        // deviation exactly at the limit has no excess.
                        const double excess = std::abs(d) - calculatedNorm;
                        if (excess > 0) {
                            const double signedExcess = std::copysign(excess, d);
                            excessText = FormatResultValue(deviationId, false, signedExcess);
                            KeepLarger(&worstExcess, signedExcess);
                        }
                    }
                    copy.replace(QStringLiteral("{V10}"), excessText);
                    if (ReportRowHasValue) {
                        rows.Insert(copy);
                        // Rows without a measured ratio stay out of the worst deviation, and a row
                        // that was not inserted does not influence the sentences either.
                        if (measured) {
                            KeepLarger(&worstDeviation, Value(k, deviationId, c));
                            deviationMeasured = true;
                            if (!channelMeasured[c])
                                ++measuredChannels;
                            channelMeasured[c] = true;
                        }
                        if (compared) {
                            KeepLarger(&worstDifference, Value(k, differenceId, c));
                            differenceMeasured = true;
                        }
                    }
                }
                if (j >= positions.High)
                    break;
            }
        }
    }
    // Without a row no parameter set was chosen: what an earlier report left must not decide
    // the formats and charts of this one.
    if (!anyRow) {
        for (int& slot : ReportParams)
            slot = 0;
    }

    html.replace(QStringLiteral("{LTC}"), ReportTapColumnTitle(Settings, object));
    // No scheduler is treated like a single step: in both cases no chart is placed.
    const bool single = !Scheduler || Scheduler->HasSingleStepNumber();
    // A picture only where its chart is drawn: a chart needs a measured point of its parameter.
    const auto graph = [&](int slot, const char* base) {
        return !single && ReportParams[slot] != 0 && HasReportChartPoints(*this, ReportParams[slot])
            ? ReportPictureTag(PictureName(QLatin1String(base)))
            : QString();
    };
    html.replace(QStringLiteral("{GRAPH1}"), graph(0, "turnsratio1"));
    html.replace(QStringLiteral("{GRAPH2}"), graph(2, "turnsratio2"));
    // Stands unless some inserted row had a measured ratio.
    QString result2 = ReportNoMeasurementParagraph();
    if (deviationMeasured) {
        result2 = QStringLiteral("<p>Максимальное отклонение номинального КТ: ")
            + FormatResultValue(ReportParams[2], true, worstDeviation) + QStringLiteral("%</p>\n");
        // An excess is recorded only when it is above zero, so a nonzero worst excess is the same
        // as a limit exceeded somewhere.
        if (normActive && calculatedNorm > 0)
            result2 += ReportNormVerdict(worstExcess != 0, ReportParams[2], calculatedNorm);
    }
    html.replace(QStringLiteral("{RESULT2}"), result2);
    // The comparison between phases belongs to a measurement with Phase 0; for others the third
    // chart and sentence are replaced by nothing, so no placeholder stays in the page.
    const bool allPhases = Settings && Settings->Phase == 0;
    html.replace(QStringLiteral("{GRAPH3}"), allPhases ? graph(3, "turnsratio3") : QString());
    QString result3;
    // The order matters: no ratio at all comes first, then ratios without a comparable pair, and
    // only then a difference that means something.
    if (allPhases && !deviationMeasured) {
        result3 = ReportNoMeasurementParagraph();
    } else if (allPhases && !differenceMeasured) {
        // Ratios were measured, but no two phases of one measurement to compare.
        result3 = ReportMissingParagraph(measuredChannels == 1
                ? QStringLiteral("Отклонение КТ между фазами не определено: измерена одна фаза.")
                : QStringLiteral("Отклонение КТ между фазами не определено: нет двух фаз, измеренных в одном замере."));
    } else if (allPhases) {
        result3 = QStringLiteral("<p>Максимальное отклонение КТ между фазами: ")
            + FormatResultValue(ReportParams[2], true, worstDifference) + QStringLiteral("%</p>\n");
        // The sign is dropped for the verdict, and a difference equal to the limit still passes.
        if (normActive && phasesNorm > 0)
            result3 += ReportNormVerdict(phasesNorm < std::abs(worstDifference), ReportParams[2], phasesNorm);
    }
    html.replace(QStringLiteral("{RESULT3}"), result3);
}

// Unlike the ratio report, this one shows a single row of results, preferably the one taken at the
// nominal tap, with a table row per channel. Each valid measured group in it is compared with the
// nameplate's.
void TResultsTable::FillVectorGroupReport(QString& html)
{
    FillReportHeader(html, 2);
    const int kind = Object ? Object->Windings : 2;
    const int windings = Settings ? Settings->Windings : 0;
    // With Windings 2 the pair starts at the winding WindingName gives; with 1 that winding is the
    // second of the pair; with other values the pair is ВН and НН, or НН2 for kind 4.
    html.replace(QStringLiteral("{WINDING1}"), windings == 2 ? WindingName(kind, 1) : QStringLiteral("ВН"));
    html.replace(QStringLiteral("{WINDING2}"),
        windings == 1 ? WindingName(kind, 1) : (kind == 4 ? QStringLiteral("НН2") : QStringLiteral("НН")));
    // The index follows the pair named above: entry 1 for Windings 1, entry 2 otherwise. The zero
    // used without an object is not compared, since the rows below need one.
    const int expected = Object ? Object->GroupNumber[windings == 1 ? 1 : 2] : 0;
    bool passed = true;
    // A template without the row class judges nothing and keeps the fitting sentence; with it, a
    // verdict needs a measured group in one of the rows shown.
    TReportRows rows(html, QStringLiteral("ROW_VECTORGROUPCHECK"));
    bool judged = !rows.Found();
    if (rows.Found() && Settings && Object) {
        // A tap changer index outside the nameplate's windings has no nominal tap to look for.
        const auto nominalTap
            = [this](int winding) { return winding >= 0 && winding <= 2 ? Object->NominalTap[winding] : -1; };
        // Stays -1 when there is no nominal tap to look for; the search then normally ends with
        // the first row with data.
        int target = -1;
        if (Settings->LTCChange == 1)
            target = nominalTap(Object->OLTC);
        else if (Settings->LTCChange == 2)
            target = nominalTap(Object->NLTC);
        int first = -1;
        int chosen = -1;
        for (int k = 0; k < RowCount && chosen < 0; ++k) {
            if (!RowHasData[k] || RowTestMode[k] != Settings->TestMode)
                continue;
            // Remembered as the fallback before the step is looked at, so it needs no step and no
            // matching tap.
            if (first < 0)
                first = k;
            const TTestStep* step = StepOf(k);
            if (step && (Settings->LTCChange == 0 || step->Add_LTC_Pos == target))
                chosen = k;
        }
        if (chosen < 0)
            chosen = first;
        // With no row of this test, chosen is still -1 here, the loop does not run, and the
        // verdict says that nothing was measured.
        for (int c = 0; chosen >= 0 && c < ChannelCount; ++c) {
            if (!ChannelPresent[c])
                continue;
            ReportRowHasValue = false;
            QString copy = rows.Template();
            copy.replace(QStringLiteral("{V02}"), ReportText(ChannelName[c]));
            ReplaceCell(copy, QStringLiteral("{V03}"), chosen, 17, c);
            ReplaceCell(copy, QStringLiteral("{V04}"), chosen, 18, c);
            ReplaceCell(copy, QStringLiteral("{V05}"), chosen, 3, c);
            ReplaceCell(copy, QStringLiteral("{V06}"), chosen, 5, c);
            copy.replace(QStringLiteral("{V07}"), FormatResultValue(5, false, expected));
            // Truncated toward zero, as a whole group number; compared as a double, so that no
            // value of the unit is out of range.
            if (Valid[chosen][5][c]) {
                judged = true;
                // One differing channel fails the whole report, as passed is not set back to true.
                // For example, 11.2 becomes 11 and fits an expected 11, while 10.9 becomes 10 and
                // does not.
                if (std::trunc(Values[chosen][5][c]) != expected)
                    passed = false;
            }
            if (ReportRowHasValue)
                rows.Insert(copy);
        }
    }
    QString verdict = ReportNoMeasurementText;
    if (judged) {
        verdict = passed ? QStringLiteral("Группа соединений обмоток соответствует паспортным данным.")
                         : QStringLiteral("<b>Группа соединений обмоток не соответствует паспортным данным.</b>");
    }
    html.replace(QStringLiteral("{V20}"), verdict);
}
