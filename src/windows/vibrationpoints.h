#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

class TVibrationPointList;

// The measuring points of the vibration window: how many it shows, where their boxes stand on
// the scheme picture, what they are called, how their values are written and averaged, and
// what makes a point list doubtful for the diagnosis.

// The window has boxes for this many points; a file that names more is shown up to here.
constexpr int MaxWindowVibrationPoints = 20;

// The box of a point inside the scheme area (width × height; top: the area's top in its
// parent): the first half of the points left of the centre line, the rest right of it, two
// per column, even points above and odd ones below; the second measurement's boxes 40 pixels
// further in. With fewer than two points the box keeps `current`.
QRect VibrationPointBoxRect(
    int point, bool second, int pointCount, int width, int height, int top, const QRect& current);

// Where the scheme picture stands inside the scheme area: the full width between the upper and the
// lower row of boxes (the second measurement's rows, which stand further in, when withSecond), so
// that no box covers it; the whole area when the boxes keep their places (fewer than two points)
// or the rows leave no room between them.
QRect VibrationSchemeRect(int pointCount, bool withSecond, int width, int height, int top);

// "<terminal> <ВН|НН> <Верх|Низ>", for example "A ВН Верх"; empty outside the points.
QString VibrationPointCaption(int point, int pointCount, int notation);

// One decimal in the program locale, never fewer.
QString FormatVibrationValue(double value);

// The size of the averaging of a point: the settings' averages from 1 to 10, else 10.
int VibrationRingSize(int averages);
// Whether a point is finished after `made` measurements: never for averages 0 or below (the
// point is measured until the operator ends it), else once that many are made.
bool VibrationPointFinished(int averages, int made);

// One measurement of a point: its RMS vibration velocity and its 16 harmonic amplitudes.
struct TVibrationSample {
    double Rms = 0;
    std::array<double, 16> Spectrum{};
};

// The last N measurements of a point (N from 1 to 10) and their mean.
class TVibrationRing
{
public:
    static constexpr int MaxSize = 10;

    // Empties the ring and gives it a size from 1 to MaxSize.
    void Reset(int size);
    void Insert(const TVibrationSample& sample);
    // The number of measurements the mean takes: min(inserted, N).
    int Count() const;
    // The arithmetic mean of the last Count() measurements; zero when empty.
    TVibrationSample Mean() const;
    int Size() const { return N; }

private:
    int N = 1;
    int Head = 0;
    int Tail = 0;
    bool Empty = true;
    std::array<TVibrationSample, MaxSize + 1> Slots{};
};

// Whether the list has the point and it was measured: read and averaged at least once. The one
// rule by which saving warns of a point and the diagnosis report leaves it unrated.
bool IsVibrationPointMeasured(const TVibrationPointList* points, int index);
// The numbers (from 1) of the points up to pointCount that are not measured.
QStringList UnmeasuredVibrationPoints(const TVibrationPointList& points, int pointCount);

// The doubts about a point list before it is saved for the diagnosis: points not measured,
// with a low RMS value, or without the main harmonic (at twice the line frequency); empty when
// there are none. Points are numbered from 1.
QString VibrationSaveWarning(const TVibrationPointList& points, int pointCount, double lineFrequency);
