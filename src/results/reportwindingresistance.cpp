// Winding-resistance and demagnetization reports.
#include "reportgenerator.h"

#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
// A non-breaking space, put where a value is missing so that the table cell or paragraph still has
// content.
const QString Blank = QStringLiteral("&nbsp;");

} // namespace

// Builds one table row per tap position with the phases side by side, so the walk goes over
// positions first and channels inside them. The worst difference, the number of phases found and
// the first step met are collected on the way and used for the texts and charts after the table.
void TResultsTable::FillWindingResistanceReport(QString& html)
{
    FillReportHeader(html, 3);
    // Without any measured phase the table still gets its empty rows and the result says why.
    const int phaseCount = ReportPhaseNames(html, ChannelPresent, ChannelName, false);
    const TObjectParams* object = Object;
    html.replace(QStringLiteral("{LTC}"), ReportTapColumnTitle(Settings, object));
    TReportRows rows(html, QStringLiteral("ROW_WINDINGRESISTANCE"));
    if (!rows.Found() || !Settings)
        return;

    // Cleared so that, with nothing found, the first two charts are not chosen by what an earlier
    // report left here.
    ReportParams[0] = 0;
    ReportParams[1] = 0;
    const bool singlePhaseObject = object && object->Phases == 1;
    const bool normActive = NormsJudge(TDevice::Test_WindingResistance);
    const double norm = Settings->WindingResistance_Phases;
    const TReportPositions positions = ReportPositions(Settings);
    // Its temperatures stand for the whole report in the measurement conditions below the table.
    const TTestStep* firstFound = nullptr;
    double worstDifference = 0;
    int mostFound = 0;
    // Whether some found channel and its next phase both had a corrected resistance, the only
    // case in which a difference between phases is derived; otherwise it is a zero of no meaning.
    bool differenceMeasured = false;
    // Both phases must have the same corrected parameter in the same row; one phase with the first
    // and its neighbour with the second make no pair.
    const auto hasDifference = [this](int row, int channel) {
        const int next = NextPhaseChannel(channel);
        for (const int id : {int(ResultParam_ResistanceCorrected), int(ResultParam_ResistanceCorrected2)}) {
            if (Valid[row][id][channel] && Valid[row][id][next])
                return true;
        }
        return false;
    };
    // The rows wait until the walk is over: without a resistance measured at some position the
    // table gets none, rather than a row of blanks for every position.
    QStringList copies;
    bool channelMeasured[ChannelCount] = {};
    // Ends by the test at the bottom, so the lowest position is handled even when it is also the
    // highest.
    for (unsigned j = positions.Low;; ++j) {
        QString copy = rows.Template();
        int found = 0;
        double w = 0;
        for (int c = 0; c < ChannelCount; ++c) {
            if (!ChannelPresent[c])
                continue;
            int l = 0;
            const TTestStep* step = nullptr;
            // Each channel searches on its own, so the phases of one position may come from
            // different rows, as when they were measured in separate steps.
            for (; l < RowCount; ++l) {
                step = MeasuredStep(l);
                if (step && Valid[l][10][c]
                    && (Settings->LTCChange == 0 || static_cast<unsigned>(step->Add_LTC_Pos) == j))
                    break;
                step = nullptr;
            }
            if (!step)
                continue;
            if (!firstFound)
                firstFound = step;
            // The first channel found names the position for the whole row; a position where none
            // was found gets a blank there.
            if (found == 0)
                copy.replace(QStringLiteral("{V11}"), ReportTapPositionText(step, object));
            // Parameters 6 and 7 are preferred, 8 and 9 stand in when 6 is not valid. ReportParams
            // is rewritten for each channel found, so the last one decides which parameters the
            // charts show.
            const bool measured = Valid[l][6][c];
            ReportParams[0] = measured ? 6 : 8;
            ReportParams[1] = measured ? 7 : 9;
            const QString prefix = ReportChannelPrefix(found);
            ReplaceCell(copy, prefix + QStringLiteral("1}"), l, ReportParams[0], c);
            ReplaceCell(copy, prefix + QStringLiteral("2}"), l, ReportParams[1], c);
            if (hasDifference(l, c))
                differenceMeasured = true;
            if (Valid[l][6][c] || Valid[l][8][c])
                channelMeasured[c] = true;
            const double d = Value(l, ResultParam_ResistancePhaseDiff, c);
            // The largest magnitude at this position wins but keeps its sign, as the excess below
            // needs it.
            if (std::abs(d) > std::abs(w))
                w = d;
            ++found;
        }
        // A difference needs at least two phases at this position; otherwise both cells are left
        // to the blanks below.
        if (found > 1 && !singlePhaseObject) {
            copy.replace(QStringLiteral("{V12}"), w == 0 ? Blank : FormatResultValue(57, false, w));
            QString excess = Blank;
            // Only the part beyond the limit is shown, signed like the difference: with a limit of
            // 2 and a difference of -3.5 the cell gets -1.5.
            if (normActive && norm > 0 && norm < std::abs(w))
                excess = FormatResultValue(57, false, std::copysign(std::abs(w) - norm, w));
            copy.replace(QStringLiteral("{V13}"), excess);
        }
        // Has to follow the filling above: placeholders already replaced are gone from the copy,
        // so this reaches just the cells that got no value.
        for (const char* placeholder :
            {"{V11}", "{VA1}", "{VA2}", "{VB1}", "{VB2}", "{VC1}", "{VC2}", "{V12}", "{V13}"})
            copy.replace(QLatin1String(placeholder), Blank);
        copies.append(copy);
        if (std::abs(w) > std::abs(worstDifference))
            worstDifference = w;
        mostFound = qMax(mostFound, found);
        if (j >= positions.High)
            break;
    }
    // Counts channels, not measurements: a phase measured at several positions is one.
    const int measuredChannels = int(std::count(std::begin(channelMeasured), std::end(channelMeasured), true));
    if (measuredChannels > 0) {
        for (const QString& copy : copies)
            rows.Insert(copy);
    }

    if (firstFound) {
        // With T0 zero the object's own temperature is given as the reference. The text closes and
        // opens paragraphs in its middle but not at its ends, so it relies on the template having
        // the placeholder inside a paragraph.
        const double reference = Settings->T0 != 0 ? firstFound->Add_TempRef : firstFound->Add_TempObj;
        html.replace(QStringLiteral("{PARAMS}"),
            QStringLiteral("Параметры проведения измерения:</p>\n<p>Температура воздуха: %1°С, объекта: %2°С</p>\n"
                           "<p>Температура приведения: %3°С")
                .arg(FormatResultValue(35, true, firstFound->Add_TempAir),
                    FormatResultValue(35, true, firstFound->Add_TempObj), FormatResultValue(35, true, reference)));
    } else {
        html.replace(QStringLiteral("{PARAMS}"), Blank);
    }

    // A position where several phases were measured is enough for the comparison; the last
    // position alone may lack some of them.
    const bool compared = mostFound > 1 && !singlePhaseObject;
    // Stays blank when there are measurements but no comparison to speak of, as for a single-phase
    // object.
    QString result = Blank;
    // Missing measurements are ruled out first, then phases that cannot be compared, so that a
    // zero difference is not reported as a result.
    if (phaseCount == 0 || measuredChannels == 0) {
        result = ReportNoMeasurementParagraph();
    } else if (phaseCount > 1 && !singlePhaseObject && !differenceMeasured) {
        // Resistances were measured, but no two phases of one measurement to compare.
        result = ReportMissingParagraph(measuredChannels == 1
                ? QStringLiteral("Отклонение сопротивления между фазами не определено: измерена одна фаза.")
                : QStringLiteral(
                    "Отклонение сопротивления между фазами не определено: нет двух фаз, измеренных в одном замере."));
    } else if (compared) {
        result = QStringLiteral("<p>Максимальное отклонение сопротивления между фазами: ")
            + FormatResultValue(57, false, worstDifference) + QStringLiteral("%</p>\n");
        // A difference equal to the limit passes; the sign does not matter.
        if (normActive && norm > 0)
            result += ReportNormVerdict(norm < std::abs(worstDifference), 57, norm);
    }
    html.replace(QStringLiteral("{RESULT}"), result);

    const bool single = !Scheduler || Scheduler->HasSingleStepNumber();
    // Done after the rows are filled: the cells of the second parameter stay in the table and only
    // its chart is dropped.
    if (!single && Settings->T0 == 0)
        ReportParams[1] = 0;
    // A picture only where its chart is drawn: a chart needs a measured point of its parameter.
    const auto graph = [&](int id, const char* base) {
        return !single && id != 0 && HasReportChartPoints(*this, id)
            ? ReportPictureTag(PictureName(QLatin1String(base)))
            : QString();
    };
    html.replace(QStringLiteral("{GRAPH1}"), graph(ReportParams[0], "windingresistance1"));
    html.replace(QStringLiteral("{GRAPH2}"), graph(ReportParams[1], "windingresistance2"));
    // The chart of differences needs two phases found at one position, besides what the other
    // charts need.
    html.replace(QStringLiteral("{GRAPH3}"),
        compared ? graph(ResultParam_ResistancePhaseDiff, "windingresistance3") : QString());
}

// Gives each present channel at most one row, taken from the first measured step in which
// parameter 23 is valid for it.
void TResultsTable::FillDemagnetizationReport(QString& html)
{
    FillReportHeader(html, 10);
    TReportRows rows(html, QStringLiteral("ROW_DEMAGNETIZATION"));
    bool anyRow = false;
    for (int c = 0; rows.Found() && c < ChannelCount; ++c) {
        if (!ChannelPresent[c])
            continue;
        for (int i = 0; i < RowCount; ++i) {
            const TTestStep* step = MeasuredStep(i);
            if (!step || !Valid[i][23][c])
                continue;
            ReportRowHasValue = false;
            QString copy = rows.Template();
            copy.replace(QStringLiteral("{V02}"), ReportText(ChannelName[c]));
            // This current is the one set for the step, not a measured value, so it is written
            // directly and does not go through ReplaceCell.
            copy.replace(QStringLiteral("{V03}"), FormatResultValue(1, false, step->Settings().Current));
            ReplaceCell(copy, QStringLiteral("{V04}"), i, 23, c);
            ReplaceCell(copy, QStringLiteral("{V05}"), i, 24, c);
            if (ReportRowHasValue) {
                rows.Insert(copy);
                anyRow = true;
            }
            // Reached at the first fitting row whether or not its copy was inserted, so later
            // steps of the same channel are not looked at.
            break;
        }
    }
    // Under a table without rows the report says why it is empty.
    html.replace(QStringLiteral("{RESULT}"), rows.Found() && !anyRow ? ReportNoMeasurementParagraph() : QString());
}
