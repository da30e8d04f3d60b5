/*
 * Builds the HTML report of a test from a template and the results table, and shows it with its
 * charts. ShowReport opens the window and calls BuildReport, which reads the template and passes
 * the text to the Fill method of the test; that method replaces placeholders in place with the
 * helpers here. The charts come afterwards, since a Fill method such as FillDrmReport leaves the
 * parameter to draw in ReportParams. Picture tags and added images meet only through the name from
 * PictureName, so PictureCount must not change between the two.
 */
#include "reportgenerator.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "measurementsettingsstruct.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "plantlevel.h"
#include "reportwin.h"
#include "resultcharts.h"
#include "resultstable.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <memory>
#include <typeinfo>

namespace {
// Result parameter ids and the ReportFormat codes share this one number space. Codes 5 and 22 do
// not get here, as FormatResultValue prints them whole.
int Decimals(int code)
{
    switch (code) {
    case 3:
        return 2;
    case 4:
    case 29:
    case 50:
    case 51:
    case 52:
    case 58:
    case 59:
    case 60:
        return 4;
    case 6:
    case 7:
    case 8:
    case 9:
        return 6;
    case 33:
    case 35:
    case 48:
    case ReportFormat_Percent:
    case ReportFormat_Millis:
        return 1;
    default:
        return 3;
    }
}

// For these modes ChangersOnTestedWindings reads the Windings setting as a pair of windings; for
// the others it is the index of a single one.
bool IsWindingPairReport(int mode)
{
    return mode == 1 || mode == 4 || mode == 9 || mode == 12;
}

bool IsUserMode(int mode)
{
    return mode == 21 || (mode >= 256 && mode <= 264);
}

// Which tap changers sit on the windings the settings test: bit 1 the on-load, bit 2 the no-load one.
int ChangersOnTestedWindings(const TMeasurementSettingsStruct* settings, const TObjectParams* object)
{
    if (!settings || !object || IsUserMode(settings->TestMode))
        return 0;
    int first = -1;
    int second = -1;
    // Setting 0 means windings 0 and 2, setting 1 means 0 and 1, setting 2 means 1 and 2. With an
    // on-load changer on winding 0 and a no-load one on winding 2, setting 0 gives 3 and setting 1
    // gives 1.
    if (IsWindingPairReport(settings->TestMode)) {
        switch (settings->Windings) {
        case 0:
            first = 0;
            second = 2;
            break;
        case 1:
            first = 0;
            second = 1;
            break;
        case 2:
            first = 1;
            second = 2;
            break;
        default:
            return 0;
        }
    } else {
        if (settings->Windings < 0 || settings->Windings > 2)
            return 0;
        // One winding fills both places, so the test below serves pairs and single windings alike.
        first = second = settings->Windings;
    }
    const auto tested = [&](int winding) { return winding >= 0 && (winding == first || winding == second); };
    return (tested(object->OLTC) ? 1 : 0) | (tested(object->NLTC) ? 2 : 0);
}

QString Unsigned(int value)
{
    return QString::number(static_cast<unsigned>(value));
}

// The first row a chart walks: the rows before it are the program's reserved entries.
constexpr int FirstChartRow = 3;
} // namespace

bool IsMeasuredReportCell(const TResultsTable& table, int row, int id, int channel)
{
    // The live grids leave the same cells blank.
    return table.HasValue(row, id, channel);
}

// Tells whether a chart of the parameter would have a point to show. Id 0 marks an empty
// ReportParams slot and gives false. Values that stand only in the reserved first rows do not
// count.
bool HasReportChartPoints(const TResultsTable& table, int id)
{
    if (id <= 0 || id >= TResultsTable::ParamCount)
        return false;
    for (int row = FirstChartRow; row < qMin(table.RowCount, TResultsTable::MaxRows); ++row) {
        if (!table.RowHasData[row])
            continue;
        for (int c = 0; c < TResultsTable::ChannelCount; ++c) {
            if (table.ChannelPresent[c] && IsMeasuredReportCell(table, row, id, c))
                return true;
        }
    }
    return false;
}

// The code picks the number of decimals, and for some codes a limit past which the value is shown
// as infinite. Codes 6 to 9 compare the signed value with 1000, code 57 the magnitude with 90.
QString FormatResultValue(int code, bool trimZeros, double value)
{
    if (code == 5 || code == 22)
        return AppLocale.toString(value, 'f', 0);
    if ((code >= 6 && code <= 9 && value > 1000) || (code == 57 && std::abs(value) > 90))
        return QStringLiteral("∞");
    QString text = AppLocale.toString(value, 'f', Decimals(code));
    // With code 4 the value 12 goes from 12,0000 to "12," and ends as 12,0. This relies on
    // Decimals giving at least 1: without a decimal part, 100 would be cut to 1.
    if (trimZeros) {
        static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
        text.remove(trailingZeros);
        if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(',')))
            text += QLatin1Char('0');
    }
    return text;
}

// The name is taken relative to the program's directory, not the working directory. A file that
// cannot be opened gives the same empty string as an empty one, and BuildReport treats both as a
// failure.
QString ReadAppTextFile(const QString& name)
{
    QFile file(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    return stream.readAll();
}

QString ReportTemplateName(int testMode)
{
    return QStringLiteral("report_") + TestModeFileWord(testMode) + QStringLiteral(".html");
}

QString ReadReportTemplate(int testMode)
{
    return ReadAppTextFile(ReportTemplateName(testMode));
}

// Has to agree with the switch in BuildReport. A mode listed only here would be refused there, and
// ShowReport would then blame the template.
bool IsReportTestMode(int testMode)
{
    switch (testMode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 12:
        return true;
    default:
        return false;
    }
}

// Single-winding tests name the winding itself, the others a pair. In a pair, any setting other
// than 1 and 2 gives the outer windings, the last one being НН2 when the object's winding kind is
// 4.
QString ReportWindingTitle(const TMeasurementSettingsStruct* settings, const TObjectParams* object)
{
    if (!settings || !object)
        return QString();
    const int mode = settings->TestMode;
    const int kind = object->Windings;
    if (mode == 3 || mode == 10 || mode == 5 || mode == 8 || IsUserMode(mode))
        return WindingName(kind, settings->Windings);
    if (mode == 1 || mode == 2 || mode == 4 || mode == 9 || mode == 12) {
        if (settings->Windings == 1)
            return WindingName(kind, 0) + QLatin1Char('-') + WindingName(kind, 1);
        if (settings->Windings == 2)
            return WindingName(kind, 1) + QLatin1Char('-') + WindingName(kind, 2);
        return QStringLiteral("ВН") + QLatin1Char('-') + (kind == 4 ? QStringLiteral("НН2") : QStringLiteral("НН"));
    }
    return QString();
}

// The soft hyphens let a narrow column break the word. The result is markup and must not go
// through ReportText, which would make the hyphens visible as text. It is empty when no changer
// sits on a tested winding.
QString ReportTapColumnTitle(const TMeasurementSettingsStruct* settings, const TObjectParams* object)
{
    const QString head = QStringLiteral("Поло&shy;же&shy;ние ");
    switch (ChangersOnTestedWindings(settings, object)) {
    case 3:
        return head + QStringLiteral("РПН") + QStringLiteral(" / ") + QStringLiteral("ПБВ");
    case 1:
        return head + QStringLiteral("РПН");
    case 2:
        return head + QStringLiteral("ПБВ");
    default:
        return QString();
    }
}

// Judges by the step's own settings, and puts the on-load position before the no-load one, as
// ReportTapColumnTitle does.
QString ReportTapPositionText(const TTestStep* step, const TObjectParams* object)
{
    if (!step)
        return QString();
    switch (ChangersOnTestedWindings(step, object)) {
    case 3:
        // Add_LTC_Pos replaces the position of the changer that LTCChange names: 1 the on-load, 2
        // the no-load. With LTCChange 2, LTCPos 5 and Add_LTC_Pos 3 the cell reads 5 / 3.
        if (step->LTCChange == 1)
            return Unsigned(step->Add_LTC_Pos) + QStringLiteral(" / ") + Unsigned(step->PBVPos);
        if (step->LTCChange == 2)
            return Unsigned(step->LTCPos) + QStringLiteral(" / ") + Unsigned(step->Add_LTC_Pos);
        return Unsigned(step->LTCPos) + QStringLiteral(" / ") + Unsigned(step->PBVPos);
    case 1:
    case 2:
        return Unsigned(step->Add_LTC_Pos);
    default:
        return QString();
    }
}

// Escaping comes before the brace is replaced; the other way round, the ampersand of the character
// reference would itself be escaped.
QString ReportText(const QString& text)
{
    // A brace written as a character reference looks the same but is never taken for a
    // placeholder that a later step replaces.
    return text.toHtmlEscaped().replace(QLatin1Char('{'), QStringLiteral("&#123;"));
}

// Climbs from the object upwards and prepends, so the outermost plant comes first. Plant B inside
// plant A grows from ", B" to ", A, B", and the final mid drops the leading separator.
QString ReportPlantNames(TObjectLevel* object)
{
    QString plants;
    TDBLevel* plant = object ? object->FindParentOfType(typeid(TPlantLevel)) : nullptr;
    while (plant) {
        plants.prepend(QStringLiteral(", ") + ReportText(plant->GetName()));
        // The search resumes at the parent level, so the plant just listed cannot be found again.
        plant = plant->ParentLevel ? plant->ParentLevel->FindParentOfType(typeid(TPlantLevel)) : nullptr;
    }
    return plants.mid(2);
}

// Each name is escaped on its own because the result carries line-break tags; escaping the whole
// again would show them as text. Empty fields leave no line behind.
QString ReportObjectText(const TObjectLevel* object)
{
    if (!object)
        return QString();
    QString text = ReportText(object->GetName());
    if (!object->Brand.isEmpty())
        text += QStringLiteral("<br>Марка: ") + ReportText(object->Brand);
    if (!object->FactoryNumber.isEmpty())
        text += QStringLiteral("<br>Заводской номер: ") + ReportText(object->FactoryNumber);
    return text;
}

const QString ReportNoMeasurementText = QStringLiteral("Нет данных измерения.");

QString ReportNoMeasurementParagraph()
{
    return QStringLiteral("<p>") + ReportNoMeasurementText + QStringLiteral("</p>\n");
}

void ReplaceReportParagraphs(QString& html, const QString& placeholder, const QString& replacement)
{
    // A paragraph is taken from its start tag to the nearest end tag, never across another
    // paragraph's tag, together with the line break that ends it.
    const QString inside = QStringLiteral("(?:(?!</?p[\\s>]).)*?");
    // The placeholder is escaped because braces have a meaning in a pattern. The blank or bracket
    // demanded after the p keeps tags such as pre from passing for a paragraph.
    const QRegularExpression paragraph(QStringLiteral("<p(?:\\s[^>]*)?>") + inside
            + QRegularExpression::escape(placeholder) + inside + QStringLiteral("</p>\\n?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    html.replace(paragraph, replacement);
    // Catches placeholders that stand outside a paragraph, in a table cell for example.
    html.replace(placeholder, replacement);
}

void RemoveReportParagraphs(QString& html, const QString& placeholder)
{
    ReplaceReportParagraphs(html, placeholder, QString());
}

// The text goes in as HTML, so a name placed in it must have passed ReportText.
QString ReportMissingParagraph(const QString& text)
{
    return QStringLiteral("<p>") + text + QStringLiteral("</p>\n");
}

// The tag is left open here, and ReportImageSize has to supply its end. The name must be the one
// the image is added under.
QString ReportPictureTag(const QString& pictureName)
{
    return QStringLiteral("<img src=\"") + pictureName + QStringLiteral("\" ") + ReportImageSize;
}

// Only words the verdict; the comparison is up to the caller. A norm of 2 is printed as 2,0
// because of the trimming.
QString ReportNormVerdict(bool exceeded, int code, double norm)
{
    QString text = exceeded ? QStringLiteral("<p><b>Превышает") : QStringLiteral("<p>Не превышает");
    text += QStringLiteral(" установленное допустимое отличие ") + FormatResultValue(code, true, norm);
    text += exceeded ? QStringLiteral("%</b></p>\n") : QStringLiteral("%</p>\n");
    return text;
}

// Deliberately incomplete: the caller adds the cell number and the closing brace, as in {VA plus
// 1} for {VA1}. n counts the phases present so far and is not a channel number.
QString ReportChannelPrefix(int n)
{
    switch (n) {
    case 1:
        return QStringLiteral("{VB");
    case 2:
        return QStringLiteral("{VC");
    default:
        return QStringLiteral("{VA");
    }
}

// The order of the two ends does not matter: 9 and 1 give the range 1 to 9. Without a tap change
// only the lower one is walked.
TReportPositions ReportPositions(const TMeasurementSettingsStruct* settings)
{
    TReportPositions range;
    if (!settings)
        return range;
    const unsigned first = static_cast<unsigned>(settings->OLTC0);
    const unsigned second = static_cast<unsigned>(settings->OLTC1);
    range.Low = qMin(first, second);
    range.High = settings->LTCChange != 0 ? qMax(first, second) : range.Low;
    // A position left at -1 reads as a huge unsigned number; no tap changer has more positions
    // than a nameplate holds, so the walk never runs past them.
    range.High = qMin(range.High, qMax(range.Low, unsigned(TObjectParams::MaxTaps)));
    return range;
}

// Packs the channels that are present to the left: with channels 0 and 2, the second goes into
// {PHASE_B} and {PHASE_C} is emptied. names and present must hold ChannelCount entries. The result
// is the number of columns named, at most 3.
int ReportPhaseNames(QString& html, const bool* present, const QString* names, bool showBlockByClearing)
{
    static const QString placeholders[3]
        = {QStringLiteral("{PHASE_A}"), QStringLiteral("{PHASE_B}"), QStringLiteral("{PHASE_C}")};
    int count = 0;
    for (int c = 0; c < TResultsTable::ChannelCount && count < 3; ++c) {
        if (present[c])
            html.replace(placeholders[count++], ReportText(names[c]));
    }
    if (count <= 1) {
        // Without a second phase its columns go; without any phase the first name stays empty.
        html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QStringLiteral("<!--"));
        // Each marker is a complete HTML comment in the template. Cut down to a bare opening and a
        // bare closing, the pair turns everything between them into one comment.
        html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QStringLiteral("-->"));
        for (int i = count; i < 3; ++i)
            html.replace(placeholders[i], QString());
    } else {
        // Two phases of three: the third column stays without a caption.
        html.replace(placeholders[2], QString());
        // Left in place, the markers show nothing either, being comments already.
        if (showBlockByClearing) {
            html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QString());
            html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QString());
        }
    }
    return count;
}
// Cuts the first row of the class out of the page as a template and remembers where it stood. The
// object keeps a reference to the page, which must outlive it, and Position is a plain offset:
// text changed before it between two Insert calls would send the next row to the wrong place.
TReportRows::TReportRows(QString& html, const QString& rowClass)
    : Html(html)
{
    // Lazy and dot-matches-all: one row, however long, without the backtracking of a nested form.
    const QRegularExpression pattern(QStringLiteral("<tr class=\"") + rowClass + QStringLiteral("\">.*?</tr>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(Html);
    if (!match.hasMatch())
        return;
    Matched = true;
    Position = int(match.capturedStart());
    Row = match.captured();
    Html.remove(Row);
}

void TReportRows::Insert(const QString& copy)
{
    Html.insert(Position, copy);
    // Moves past the new row, so rows appear in the order of the calls and not reversed.
    Position += int(copy.size());
}

const TTestStep* TResultsTable::StepOf(int row) const
{
    return Scheduler && IsRow(row) ? Scheduler->GetStep(row) : nullptr;
}

// The table may hold steps of other tests; only a measured step of the test in the current
// settings is returned.
const TTestStep* TResultsTable::MeasuredStep(int row) const
{
    const TTestStep* step = StepOf(row);
    if (!step || !Settings || !step->IsMeasured() || step->TestMode != Settings->TestMode)
        return nullptr;
    return step;
}

bool TResultsTable::NormsJudge(int testMode) const
{
    return Settings && Settings->NormsBelongTo(testMode);
}

// The parameter id doubles as the format code. ReportRowHasValue is set here but not cleared, so a
// caller that asks about a single row has to clear it beforehand.
QString TResultsTable::CellText(int row, int id, int channel)
{
    if (!IsRow(row) || id < 0 || id >= ParamCount || channel < 0 || channel >= ChannelCount || !Valid[row][id][channel])
        return QString();
    ReportRowHasValue = true;
    return FormatResultValue(id, false, Value(row, id, channel));
}

// A cell without a value empties its placeholder.
void TResultsTable::ReplaceCell(QString& html, const QString& placeholder, int row, int id, int channel)
{
    html.replace(placeholder, CellText(row, id, channel));
}

// With PictureCount 2 the base drm1 gives 2_drm1.png, with 0 plain drm1.png, so sections using the
// same base stay apart as long as their counts differ.
QString TResultsTable::PictureName(const QString& base) const
{
    if (PictureCount != 0)
        return QStringLiteral("%1_%2.png").arg(PictureCount).arg(base);
    return QStringLiteral("%1.png").arg(base);
}

// A testMode of 0 stands for the mode in the settings. Demagnetization is named without its
// winding. Without a scheduler the date is the current time.
void TResultsTable::FillReportHeader(QString& html, int testMode)
{
    if (testMode == 0 && Settings)
        testMode = Settings->TestMode;
    QString test;
    if (testMode == 10)
        test = QStringLiteral("Размагничивание");
    else
        test = TestTypeCaption(testMode) + QLatin1Char(' ') + ReportWindingTitle(Settings, Object);
    html.replace(QStringLiteral("{TEST}"), test);

    html.replace(QStringLiteral("{PLANT}"), ReportPlantNames(Object));
    html.replace(QStringLiteral("{OBJECT}"), ReportObjectText(Object));

    const QDateTime first = Scheduler ? Scheduler->GetFirstMeasurementTime() : QDateTime::currentDateTime();
    html.replace(QStringLiteral("{DATE}"), AppLocale.toString(first, QLocale::ShortFormat));
}

// Appends to out, so sections can be collected in one string; when the result is false, out and
// window are untouched. Without a window the text is built but no chart is drawn.
bool TResultsTable::BuildReport(QString& out, TReportWin* window, int testMode, bool complexPart)
{
    if (testMode == 0 && Settings)
        testMode = Settings->TestMode;
    if (!IsReportTestMode(testMode))
        return false;
    QString html = ReadReportTemplate(testMode);
    if (html.isEmpty())
        return false;
    // Has to come before the Fill methods, because FillReportHeader puts the names where these
    // placeholders stand.
    if (complexPart) {
        // The complex report names the plant and transformer once at its top; a section keeps
        // neither the placeholders nor the labels and paragraphs around them.
        RemoveReportParagraphs(html, QStringLiteral("{PLANT}"));
        RemoveReportParagraphs(html, QStringLiteral("{OBJECT}"));
    }

    // (picture base, parameter id) of the charts the report refers to.
    QList<QPair<QString, int>> charts;
    // In each case the Fill method runs before the ReportParams slots are read.
    switch (testMode) {
    case 1:
        FillTurnsRatioReport(html);
        if (ReportParams[0] != 0)
            charts.append({QStringLiteral("turnsratio1"), ReportParams[0]});
        charts.append({QStringLiteral("turnsratio2"), ReportParams[2]});
        if (Settings && Settings->Phase == 0)
            charts.append({QStringLiteral("turnsratio3"), ReportParams[3]});
        break;
    case 2:
        FillVectorGroupReport(html);
        break;
    case 3:
        FillWindingResistanceReport(html);
        if (ReportParams[0] != 0)
            charts.append({QStringLiteral("windingresistance1"), ReportParams[0]});
        if (ReportParams[1] != 0)
            charts.append({QStringLiteral("windingresistance2"), ReportParams[1]});
        if (!Object || Object->Phases != 1)
            charts.append({QStringLiteral("windingresistance3"), int(ResultParam_ResistancePhaseDiff)});
        break;
    case 4:
    case 9:
    case 12:
        FillShortCircuitReport(html);
        if (IsFrsl)
            charts.append({QStringLiteral("shortcircuitvoltage1"), int(ResultParam_ResistanceRk)});
        break;
    case 5:
        FillLossesReport(html);
        break;
    case 8:
        FillDrmReport(html);
        charts.append({QStringLiteral("drm1"), ReportParams[0]});
        break;
    case 10:
        FillDemagnetizationReport(html);
        break;
    default:
        return false;
    }

    if (window) {
        window->SetHtml(html);
        for (const auto& chart : charts) {
            // A slot left empty (no row chose a parameter), or a parameter without a measured
            // point, has no chart to draw.
            if (chart.second <= 0 || !HasReportChartPoints(*this, chart.second))
                continue;
            // Uses the same base names as the tags in the report text; a different name would
            // leave the tag without its picture.
            window->AddImage(PictureName(chart.first), RenderReportChart(this, window->Frame, chart.second));
        }
    }
    out += html;
    return true;
}

void TResultsTable::ShowReport(QWidget* parent)
{
    const int testMode = Settings ? Settings->TestMode : 0;
    auto frame = std::make_unique<TTemplateWin>(parent);
    auto window = new TReportWin(frame->ui.widgetBase);
    frame->SetContent(window);
    QString html;
    if (!BuildReport(html, window, testMode, false)) {
        // For a report mode the only failure left is a template that is unreadable or empty, so
        // the message names it. Other modes end silently.
        if (IsReportTestMode(testMode))
            ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
                QStringLiteral("Не удалось прочитать шаблон отчёта ") + ReportTemplateName(testMode),
                QStringLiteral("OK"));
        return;
    }
    // Set again now that the pictures have been added.
    window->SetHtml(html);
    if (frame->exec() == QDialog::Accepted)
        window->SaveReport(testMode);
}
