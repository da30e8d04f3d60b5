/*
 * Merges the selected measurements of one transformer into a single HTML report, shows it in a
 * modal dialog and saves it if the operator accepts. BuildComplexReport walks the selection in a
 * fixed type order, loads each measurement file, fills the shared results table from it and
 * splices the rendered section into the template at a placeholder. A pair of vibration
 * measurements takes another path, through a registered diagnosis report. ReportSettings and
 * ResultsTable are shared and overwritten for each loaded measurement, so a section must be
 * finished before the next load, and two builds must not overlap.
 */
#include "complexreport.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementsettingsstruct.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "reportgenerator.h"
#include "reportwin.h"
#include "resultstable.h"
#include "templatewin.h"
#include "testsscheduler.h"

#include <QRegularExpression>

#include <memory>

TMeasurementSettingsStruct ReportSettings;
TSeam<TVibrationDiagReport> TResultsSeams::VibrationReports("vibration diagnosis report");

namespace {
// A document without this text takes no sections, because replacing a missing placeholder changes
// nothing.
const QString ReportSlot = QStringLiteral("{COMPLEX_REPORT}");

// Types 4, 9 and 12 form one group, interchangeable in IsReportTypeMatch.
bool IsShortCircuitType(int type)
{
    return type == 4 || type == 9 || type == 12;
}

// The name of a left-out section in the operator's message.
QString SectionName(int type, const TMeasurementLevel* measurement)
{
    const QString caption = MeasurementCaption(measurement);
    return caption.isEmpty() ? TestTypeCaption(type) : TestTypeCaption(type) + QStringLiteral(", ") + caption;
}
} // namespace

bool IsReportTypeMatch(int measurementType, int methodType)
{
    // The match is one-way: measurement type 1 serves method 2, but measurement type 2 does not
    // serve method 1.
    if (methodType == 2)
        return measurementType == 1 || measurementType == 2;
    // Any member of the group serves any other, so a measurement of type 9 fits a section of type
    // 4.
    if (IsShortCircuitType(methodType))
        return IsShortCircuitType(measurementType);
    return measurementType == methodType;
}

QString MeasurementCaption(const TMeasurementLevel* measurement)
{
    // Without a valid date even an existing comment is dropped, and SectionName then falls back to
    // the type caption alone.
    if (!measurement || !measurement->DateTime.isValid())
        return QString();
    QString caption = AppLocale.toString(measurement->DateTime, QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!measurement->Comment.isEmpty())
        caption += QStringLiteral(" (") + measurement->Comment + QLatin1Char(')');
    return caption;
}

void AppendToComplexReport(QString& complex, const QString& section)
{
    // The lazy group stops at the first closing tag, and the dot has to match line breaks because
    // a body spans many lines. The object is static so that the pattern is compiled once.
    static const QRegularExpression body(QStringLiteral("<body>(.*?)</body>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = body.match(section);
    if (!match.hasMatch())
        return;
    // With no argument this returns the whole match, tags included, which the two replacements
    // below rely on.
    QString part = match.captured();
    part.replace(QStringLiteral("<body>"), QStringLiteral("<p>&nbsp;</p>"));
    // The closing tag turns into the new slot, so sections keep the order of the calls:
    // "A{COMPLEX_REPORT}B" plus a body "x" gives "A<p>&nbsp;</p>x{COMPLEX_REPORT}B".
    part.replace(QStringLiteral("</body>"), ReportSlot);
    complex.replace(ReportSlot, part);
}

void RemoveComplexReportSlot(QString& complex)
{
    complex.replace(ReportSlot, QString());
}

bool BuildComplexReport(QWidget* parent, TObjectLevel* object, const TReportSelection* selection)
{
    if (!object || !selection || selection->isEmpty())
        return false;

    int count = 0;
    int vibrationCount = 0;
    TMeasurementLevel* vibration[2] = {};
    for (auto it = selection->cbegin(); it != selection->cend(); ++it) {
        if (!it.value())
            continue;
        // Null entries are not counted. The total later decides whether one report stands alone or
        // sections are merged.
        ++count;
        if (it.key() == 7 && it.value()->TestMode == 7) {
            // The array holds two entries, but the counter runs on so that a third measurement is
            // noticed below.
            if (vibrationCount < 2)
                vibration[vibrationCount] = it.value();
            ++vibrationCount;
        }
    }
    if (count == 0)
        return false;
    // The diagnosis compares two different measurements, so one, three or the same node twice is
    // refused, while none at all is fine.
    if (vibrationCount > 2 || vibrationCount == 1 || (vibrationCount == 2 && vibration[0] == vibration[1])) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), VibrationLoadHint, QStringLiteral("OK"));
        return false;
    }

    QString complex = ReadReportTemplate(20);
    if (complex.isEmpty()) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
            QStringLiteral("Не удалось прочитать шаблон отчёта ") + ReportTemplateName(20), QStringLiteral("OK"));
        return false;
    }
    auto frame = std::make_unique<TTemplateWin>(parent);
    auto window = new TReportWin(frame->ui.widgetBase);
    frame->SetContent(window);

    QDateTime latest;
    // 20 stands for the merged report; it is replaced when a single report becomes the whole
    // document.
    int saveType = 20;
    bool first = true;
    // The pair yields one section: the first of the two met in the loop builds it and clears this
    // flag, and the second is passed over.
    bool vibrationPending = vibrationCount == 2;
    QStringList leftOut;
    for (const int type : ComplexReportOrder) {
        // Entries sharing a key are adjacent in the map, so this visits each measurement of the
        // type; a type that was not selected gives no pass.
        for (auto it = selection->lowerBound(type); it != selection->cend() && it.key() == type; ++it) {
            TMeasurementLevel* measurement = it.value();
            if (!measurement)
                continue;
            if (!latest.isValid() || measurement->DateTime > latest)
                latest = measurement->DateTime;
            QString section;
            if (type == 7 && measurement->TestMode == 7) {
                if (!vibrationPending)
                    continue;
                vibrationPending = false;
                TVibrationDiagReport* diagnosis = TResultsSeams::VibrationReports.RequireQuietly();
                if (!diagnosis) {
                    leftOut.append(TestTypeCaption(7) + QStringLiteral(": диагностика недоступна"));
                    continue;
                }
                // The diagnosis has told the operator why, unless he declined it himself.
                if (!diagnosis->Build(section, window, vibration[0], vibration[1], count > 2))
                    return false;
                // Both vibration measurements are present here, so a count of 2 means nothing else
                // was selected and their report replaces the template.
                if (count == 2) {
                    complex = section;
                    saveType = 7;
                } else {
                    AppendToComplexReport(complex, section);
                }
                continue;
            }
            if (!IsReportTypeMatch(measurement->TestMode, type))
                continue;
            // Each section gets a fresh scheduler, so no steps carry over from the previous
            // measurement.
            auto program = std::make_unique<TTestsScheduler>(frame.get(), object, 0);
            if (!LoadMeasurementFile(measurement, &ReportSettings, program.get(), nullptr, nullptr)) {
                leftOut.append(SectionName(type, measurement) + QStringLiteral(": файл измерения не читается"));
                continue;
            }
            // Fill must follow the load and precede the header and the section, which are both
            // produced from the table.
            ResultsTable.Fill(object, program.get(), &ReportSettings);
            if (first)
                ResultsTable.FillReportHeader(complex, type);
            bool built = false;
            // A lone measurement is rendered as a complete document; several are rendered as
            // parts, with the picture number advanced before each.
            if (count == 1) {
                built = ResultsTable.BuildReport(section, window, type, false);
                if (built) {
                    complex = section;
                    saveType = ReportSettings.TestMode;
                }
            } else {
                ResultsTable.NextPictureNumber();
                built = ResultsTable.BuildReport(section, window, type, true);
                if (built)
                    AppendToComplexReport(complex, section);
            }
            if (!built)
                leftOut.append(SectionName(type, measurement) + QStringLiteral(": не прочитан шаблон ")
                    + ReportTemplateName(type));
            // Cleared after the first file that loads, even if its section failed, because the
            // header has been filled by then.
            first = false;
            // The program goes with this section; the shared table must not point at it.
            ResultsTable.Scheduler = nullptr;
        }
    }

    if (first) {
        // No test section filled the common header (only the vibration diagnosis, or no file
        // read): the transformer is still named, and no test or date is claimed.
        complex.replace(QStringLiteral("{PLANT}"), ReportPlantNames(object));
        complex.replace(QStringLiteral("{OBJECT}"), ReportObjectText(object));
        RemoveReportParagraphs(complex, QStringLiteral("{TEST}"));
        RemoveReportParagraphs(complex, QStringLiteral("{DATE}"));
    }
    // This has to wait until the loop is done, since each append needs the slot.
    RemoveComplexReportSlot(complex);
    complex.replace(QStringLiteral("{LAST_DATE}"),
        latest.isValid() ? AppLocale.toString(latest.date(), QLocale::ShortFormat) : QString());
    if (!leftOut.isEmpty())
        ShowMessage(QMessageBox::Warning, QStringLiteral("Внимание!"),
            QStringLiteral("В отчёт не вошли:\n") + leftOut.join(QLatin1Char('\n')), QStringLiteral("OK"));
    window->SetHtml(complex);
    // Closing the dialog without accepting skips the save, yet the function still returns true
    // because the report was shown.
    if (frame->exec() == QDialog::Accepted)
        window->SaveReport(saveType);
    return true;
}
