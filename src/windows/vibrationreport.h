// The winding-pressing diagnosis report: two saved vibration measurements of one transformer, one
// at no load and one under load, run through the diagnosis library and written into the vibration
// report template with four scheme pictures coloured point by point.
#pragma once

#include <QRgb>

#include <cstdint>

class QImage;
class QPoint;
class QString;
class QWidget;
class TMeasurementLevel;
class TMeasurementSettingsStruct;
class TObjectParams;
class TReportWin;
class TVibrationPointList;
struct TTransData;

// Appends the filled template to html and gives window the four pictures; true when the report was
// made. False, with html unchanged, when it was not: the operator is told why, unless he answered
// No to the doubt about the loads. complexPart empties "{PLANT}" and "{OBJECT}".
bool BuildVibrationDiagReport(
    QString& html, TReportWin* window, TMeasurementLevel* first, TMeasurementLevel* second, bool complexPart);
// Steps 2 to 5 of the window's report action: the report in a frame of its own, saved when accepted.
void ShowVibrationDiagReport(QWidget* frame, TMeasurementLevel* first, TMeasurementLevel* second);

// Default limits, the norms' warning and alarm levels of a vibration test, and the norm and scales
// of the transformer's voltages, the settings' L1 and L2 and its first phase power in kVA.
void FillDiagTransData(TTransData* trans, const TObjectParams* object, const TMeasurementSettingsStruct* settings);

// Kinds of point placeholders in the template.
enum TDiagPointKind : int {
    DiagPoint_Steel = 0,
    DiagPoint_Coil = 1,
    DiagPoint_Construction = 2,
    DiagPoint_Full = 3,
    DiagPoint_IdleRms = 5,
    DiagPoint_LoadRms = 6,
};
// "{STEEL_07}" and the like of a point (from 0); empty where the template has none for it.
QString DiagPointPlaceholder(const TMeasurementSettingsStruct* settings, int point, int kind);

// The reasons to doubt a diagnosis of these loads, one line each; empty when there is none.
QString VibrationLoadDoubts(int loadedPercent, int idlePercent);
// The point's RMS when the list has it and it is measured, else 0.
double VibrationPointRms(const TVibrationPointList* points, int index);
// Whether bit point (from 0) of a point mask is set. A point is rated when it was measured at no
// load and under load (IsVibrationPointMeasured); the others are shown as not measured. Overall
// values and a state are given only when every point of the scheme is rated.
bool IsPointRated(std::uint64_t rated, int point);

// Colours the region of each rated seed by its value: green from warning up, yellow from alarm,
// else red; the regions of the other seeds stay as drawn.
void PaintPointRegions(QImage& image, int count, const QPoint* seeds, const double* values, double warning,
    double alarm, std::uint64_t rated = ~std::uint64_t(0));
// Gives colour to the opaque white pixels reached from (x, y) through opaque white pixels, moving
// left, right, up and down. A seed that is not opaque white colours nothing.
void FloodFillWhite(QImage& image, int x, int y, QRgb colour);
