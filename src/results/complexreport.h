#pragma once

#include "databaseseams.h"
#include "seam.h"

#include <QString>

class QWidget;
class TMeasurementLevel;
class TMeasurementSettingsStruct;
class TObjectLevel;
class TReportWin;

// The settings of the measurement a complex report is reading at the moment.
extern TMeasurementSettingsStruct ReportSettings;

// The winding-pressing (vibration) diagnosis report of two vibration measurements, made by the
// result windows. The program registers one at start-up; without it a complex report leaves the
// vibration section out and says so.
class TVibrationDiagReport
{
public:
    virtual ~TVibrationDiagReport() = default;
    // Appends the report of the two measurements to html, its pictures added to the window;
    // complexPart empties "{PLANT}" and "{OBJECT}". False, html unchanged, when no report was made;
    // the operator has then been told why, or has declined the diagnosis himself.
    virtual bool Build(
        QString& html, TReportWin* window, TMeasurementLevel* first, TMeasurementLevel* second, bool complexPart)
        = 0;
};
// What the results subsystem needs of the result windows.
struct TResultsSeams {
    static TSeam<TVibrationDiagReport> VibrationReports;
};

// Whether a measurement of one test type serves the report section of another.
bool IsReportTypeMatch(int measurementType, int methodType);
// "dd.MM.yyyy HH:mm (comment)" of a measurement; empty without a node or a date.
QString MeasurementCaption(const TMeasurementLevel* measurement);
// Puts the body of a section where "{COMPLEX_REPORT}" stands, which then moves behind it.
void AppendToComplexReport(QString& complex, const QString& section);
void RemoveComplexReportSlot(QString& complex);

// Builds the complex report of the chosen measurements, shows it and saves it on request; true
// when the report window was shown.
bool BuildComplexReport(QWidget* parent, TObjectLevel* object, const TReportSelection* selection);
