// DRM report: switching times per switching and phase, with the drive values.
#include "reportgenerator.h"

#include "measurementsettingsstruct.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"

#include <cmath>

namespace {
const QString Dash = QStringLiteral("–");
const QString Blank = QStringLiteral("&nbsp;");

// A norm of the entry is broken when it is set and the value's magnitude is above it.
bool Breaks(double norm, double value)
{
    return norm > 0 && norm < std::abs(value);
}
} // namespace

void TResultsTable::FillDrmReport(QString& html)
{
    FillReportHeader(html, 8);
    // Without any measured phase the report still goes on: its tables stay empty and the
    // result says that nothing was measured.
    const int phases = ReportPhaseNames(html, ChannelPresent, ChannelName, true);
    const int mode = Settings ? Settings->TestMode : 0;
    QString flagged[3];
    // The chart needs a measured switching current; the norms judge only switchings with marks.
    const bool charted = HasReportChartPoints(*this, ResultParam_SwitchingCurrentMin);
    bool anySwitching = false;
    bool anyMarked = false;
    for (int k = 0; k < RowCount; ++k) {
        if (!RowHasData[k] || RowTestMode[k] != mode)
            continue;
        anySwitching = true;
        const TTestStep* entry = StepOf(k);
        anyMarked = anyMarked || (entry && entry->DRMTimesValid);
    }
    ReportParams[0] = charted ? int(ResultParam_SwitchingCurrentMin) : 0;

    TReportRows rows(html, QStringLiteral("ROW_DRM1"));
    for (int k = 0; rows.Found() && k < RowCount; ++k) {
        if (!RowHasData[k] || RowTestMode[k] != mode)
            continue;
        QString copy = rows.Template();
        bool rowFlagged = false;
        const TTestStep* entry = StepOf(k);
        int n = 0;
        for (int c = 0; c < ChannelCount && n < 3; ++c) {
            if (!ChannelPresent[c])
                continue;
            const int p = c % 3;
            const QString prefix = ReportChannelPrefix(n);
            if (n == 0)
                copy.replace(QStringLiteral("{V11}"), ReportText(RowLabel[k]));
            ++n;
            if (!entry || !entry->DRMTimesValid) {
                for (const char* suffix : {"1}", "2}", "3}"})
                    copy.replace(prefix + QLatin1String(suffix), Dash);
                continue;
            }
            // Only the DRM norms the operator chose judge a switching: an entry saved without
            // norms reads its limits back at their defaults, which nobody chose.
            const bool judged = entry->NormsBelongTo(TDevice::Test_DRM);
            const QString flag = ReportText(RowLabel[k]) + QStringLiteral(" (") + ReportText(ChannelName[c])
                + QStringLiteral(")") + QStringLiteral(", ");
            const double difference = entry->DifferenceSwitchingStartTime[p];
            const double s = difference * 1000;
            copy.replace(prefix + QStringLiteral("1}"),
                difference == 0 ? Dash : FormatResultValue(ReportFormat_Millis, false, s));
            if (judged && Breaks(entry->DRM_DifferentSwitchingTime, s)) {
                flagged[0] += flag;
                rowFlagged = true;
            }
            const double t1 = entry->DRMTimes[4 * p];
            const double ts = entry->DRMTimes[4 * p + 3];
            const double length = t1 > 0 && ts > 0 ? ts - t1 : 0;
            copy.replace(prefix + QStringLiteral("2}"),
                length > 0 ? FormatResultValue(ReportFormat_Millis, false, length * 1000) : Blank);
            if (judged && Breaks(entry->DRM_TotalSwitchingTime, length * 1000)) {
                flagged[1] += flag;
                rowFlagged = true;
            }
            const double jump = entry->JumpResistance[p];
            copy.replace(prefix + QStringLiteral("3}"),
                jump == 0 ? Blank : FormatResultValue(ReportFormat_Percent, false, jump));
            if (judged && Breaks(entry->DRM_DynamicResistanceJump, jump)) {
                flagged[2] += flag;
                rowFlagged = true;
            }
        }
        if (n == 0) {
            // No phase brought a value: the switching is listed, its first phase's cells unmeasured.
            copy.replace(QStringLiteral("{V11}"), ReportText(RowLabel[k]));
            for (const char* suffix : {"1}", "2}", "3}"})
                copy.replace(ReportChannelPrefix(0) + QLatin1String(suffix), Dash);
        }
        // The cells of phases that were not measured stay empty.
        for (int absent = qMax(n, 1); absent < 3; ++absent) {
            for (const char* suffix : {"1}", "2}", "3}"})
                copy.replace(ReportChannelPrefix(absent) + QLatin1String(suffix), Blank);
        }
        copy.replace(QStringLiteral("{V12}"), rowFlagged ? QStringLiteral("Да") : Blank);
        rows.Insert(copy);
    }

    if (Settings) {
        html.replace(QStringLiteral("{V01}"), FormatResultValue(1, true, Settings->Current));
        // The norms are named only when they are the test's own.
        const bool named = NormsJudge(TDevice::Test_DRM);
        const auto norm = [named](int code, double value) {
            return !named || value == 0 ? QString() : FormatResultValue(code, false, value);
        };
        html.replace(QStringLiteral("{V02}"), norm(ReportFormat_Millis, Settings->DRM_DifferentSwitchingTime));
        html.replace(QStringLiteral("{V03}"), norm(ReportFormat_Millis, Settings->DRM_TotalSwitchingTime));
        html.replace(QStringLiteral("{V04}"), norm(ReportFormat_Percent, Settings->DRM_DynamicResistanceJump));
    }
    static const QString endings[3] = {
        QStringLiteral(" выявлено отклонение разновременности переключения от нормы.</p>\n"),
        QStringLiteral(" выявлено отклонение времени переключения от нормы.</p>\n"),
        QStringLiteral(" выявлено отклонение изменения динамического сопротивления.</p>\n"),
    };
    QString result;
    for (int list = 0; list < 3; ++list) {
        if (flagged[list].isEmpty())
            continue;
        flagged[list].chop(2);
        result += QStringLiteral("<p>При переключении ") + flagged[list] + endings[list];
    }
    if (!anySwitching || phases == 0)
        result = ReportNoMeasurementParagraph();
    else if (!anyMarked)
        // Switchings were recorded, but without time marks none was judged against the norms.
        result = ReportMissingParagraph(
            QStringLiteral("Переключения не оценены по нормам: нет отметок времени переключения."));
    html.replace(QStringLiteral("{RESULT1}"), result);
    html.replace(
        QStringLiteral("{GRAPH1}"), charted ? ReportPictureTag(PictureName(QStringLiteral("drm1"))) : QString());

    TReportRows driveRows(html, QStringLiteral("ROW_DRM2"));
    bool anyDrive = false;
    for (int k = 0; driveRows.Found() && k < RowCount; ++k) {
        if (!RowHasData[k] || RowTestMode[k] != mode)
            continue;
        int drive = -1;
        for (int c = ChannelCount - 1; c >= 0 && drive < 0; --c) {
            if (Valid[k][27][c])
                drive = c;
        }
        if (drive < 0)
            continue;
        QString copy = driveRows.Template();
        copy.replace(QStringLiteral("{V21}"), ReportText(RowLabel[k]));
        ReplaceCell(copy, QStringLiteral("{V22}"), k, 32, drive);
        ReplaceCell(copy, QStringLiteral("{V23}"), k, 27, drive);
        ReplaceCell(copy, QStringLiteral("{V24}"), k, 26, drive);
        ReplaceCell(copy, QStringLiteral("{V25}"), k, 33, drive);
        ReplaceCell(copy, QStringLiteral("{V26}"), k, 34, drive);
        driveRows.Insert(copy);
        anyDrive = true;
    }
    // The drive's section, heading and table, shows only with a drive value to list.
    html.replace(QStringLiteral("<!--{DRIVE_BEGIN}-->"), anyDrive ? QString() : QStringLiteral("<!--"));
    html.replace(QStringLiteral("<!--{DRIVE_END}-->"), anyDrive ? QString() : QStringLiteral("-->"));
}
