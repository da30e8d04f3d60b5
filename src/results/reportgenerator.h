#pragma once

#include <QString>

class TMeasurementSettingsStruct;
class TObjectLevel;
class TObjectParams;
class TResultsTable;
class TTestStep;

// Extra format codes of report cells beside the result parameter ids.
enum TReportFormatCode : int {
    ReportFormat_Percent = 72, // comparisons in %, one decimal
    ReportFormat_Millis = 73,  // times in ms, one decimal
};

// Number text of a report cell: the decimals of the code, written by AppLocale; trimZeros drops
// trailing zeros but keeps one decimal (codes 5 and 22 have none and are never trimmed).
QString FormatResultValue(int code, bool trimZeros, double value);

// Whole text of a file of the program directory; empty when it cannot be read.
QString ReadAppTextFile(const QString& name);
// "report_" + the test type's file word + ".html".
QString ReportTemplateName(int testMode);
QString ReadReportTemplate(int testMode);
// Test types the report generator has a fill function for.
bool IsReportTestMode(int testMode);

// Tested winding or winding pair, such as "ВН-НН".
QString ReportWindingTitle(const TMeasurementSettingsStruct* settings, const TObjectParams* object);
// Head of the tap-position column: which tap changers sit on the tested windings.
QString ReportTapColumnTitle(const TMeasurementSettingsStruct* settings, const TObjectParams* object);
// Tap position(s) of one measured entry, in the order of ReportTapColumnTitle.
QString ReportTapPositionText(const TTestStep* step, const TObjectParams* object);

// A data text (names, captions, labels) made safe to stand inside report HTML: markup and
// placeholders in it are shown as written.
QString ReportText(const QString& text);
// "{PLANT}" of a report: the plants above the transformer, the outermost first, joined by ", ".
QString ReportPlantNames(TObjectLevel* object);
// "{OBJECT}" of a report: the transformer's name, then its brand and factory number when given.
QString ReportObjectText(const TObjectLevel* object);
// Takes out every paragraph ("<p>" to "</p>") that holds the placeholder, so that a label written
// around it does not stand alone; an occurrence outside a paragraph is emptied.
void RemoveReportParagraphs(QString& html, const QString& placeholder);
// The same, with each such paragraph, and each occurrence outside one, replaced by the given text.
void ReplaceReportParagraphs(QString& html, const QString& placeholder, const QString& replacement);
// The text a report gives in place of a verdict when nothing measured is there to be judged.
extern const QString ReportNoMeasurementText;
// That text as a paragraph of its own, where a summary line would stand.
QString ReportNoMeasurementParagraph();
// The text of a summary slot that says what is missing for a comparison, as a paragraph.
QString ReportMissingParagraph(const QString& text);

// Whether a cell stands on measured values: its own value when the unit measured it, and for the
// deviations derived from measured values, those values (a measured ratio, a pair of measured
// neighbouring phases). A derived cell is kept on every row with data; without its measured
// values it holds a zero that says nothing.
bool IsMeasuredReportCell(const TResultsTable& table, int row, int id, int channel);
// Whether a report chart of the parameter has a point to draw: a measured cell (as above) on one
// of the rows the chart walks.
bool HasReportChartPoints(const TResultsTable& table, int id);

// "<img src=\"name\" " + ReportImageSize.
QString ReportPictureTag(const QString& pictureName);
// The closing sentence on a norm: whether the worst value exceeds it.
QString ReportNormVerdict(bool exceeded, int code, double norm);
// The placeholder prefix of the n-th channel of a row: "{VA", "{VB", "{VC" (n above 2 reuses "{VA").
QString ReportChannelPrefix(int n);

// Names the first three present channels in "{PHASE_A}" to "{PHASE_C}"; with one, hides the
// block of the other phases, with more shows it by clearing its markers when asked to. The
// number of named channels.
int ReportPhaseNames(QString& html, const bool* present, const QString* names, bool showBlockByClearing);

// Tap positions a report walks: lo to hi of the settings' two positions (one when the test does
// not switch), compared as unsigned numbers as the unit stores them.
struct TReportPositions {
    unsigned Low = 0;
    unsigned High = 0;
};
TReportPositions ReportPositions(const TMeasurementSettingsStruct* settings);

// The row template of one table of a report: the first "<tr class=\"ROW_<name>\">" element. It is
// cut out of the text when found; filled copies then go where it stood, in the order inserted.
class TReportRows
{
public:
    TReportRows(QString& html, const QString& rowClass);
    bool Found() const { return Matched; }
    const QString& Template() const { return Row; }
    void Insert(const QString& copy);

private:
    QString& Html;
    QString Row;
    int Position = 0;
    bool Matched = false;
};
