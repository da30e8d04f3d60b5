/*
 * Declares a Qt Charts view that handles touch, mouse, wheel, key, paint and resize events itself,
 * together with free helpers for choosing and setting axis ranges. The event overrides are
 * protected, while the steps they can share, such as cursor moves, zooming and the virtual gesture
 * methods, are public and can also be called from outside. Cursors are addressed by their index in
 * one list, and the current one is such an index too, so reordering or shortening that list
 * changes what a stored index means.
 */
#pragma once

#include <QChartView>
#include <QList>

#include <cstdint>

class QAbstractAxis;
class QValueAxis;
class TChartCursor;

// The view of a chart: finger, mouse, wheel and key panning and zooming of the horizontal axis,
// and vertical cursor lines of which one can be the current one.
class ChartView : public QChartView
{
    Q_OBJECT
public:
    ChartView(QChart* chart, QWidget* parent = nullptr);
    ~ChartView() override;

    void EnableTouch();
    void SetXRange(double a, double b);
    int AddCursor(TChartCursor* cursor);
    void SelectCursor(int index);
    void ShowCursor(int index);
    void HideCursor(int index);
    void SetCursorValue(int index, double value);
    void MoveCurrentCursorToPixel(double x);
    void PlaceCursor(int index);
    void PlaceCursors();
    void ZoomInAt(double x);
    void ZoomOutAt(double x);
    void ZoomInAtFocus();
    void ZoomOutAtFocus();

    double XRangeMin = 0;
    double XRangeMax = 0;
    int TouchPointCount = 0;
    bool TouchActive = false;
    double TouchLeft = -1;
    double TouchRight = -1;
    bool TouchEnabled = false;
    double LastMouseX = 0;
    double LastMouseY = 0;
    // These are raw pointers, so an entry must leave the list before its cursor is deleted
    // elsewhere. QObject forbids copying, so two views cannot end up sharing the list through a
    // copy.
    QList<TChartCursor*> Cursors; // owned
    // The value -1 fails IsCursor, so Current() gives null until an index is set.
    int CurrentCursor = -1;

signals:
    void onNewCursorValue(uint32_t aCurNum, double aValue);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // Gesture steps, in pixels of the view.
    virtual void DragX(double fromX, double toX);
    virtual void PanByTouch(double oldLeft, double newLeft, double oldRight, double newRight);
    virtual void ZoomByTouch(double oldLeft, double newLeft, double oldRight, double newRight);

private:
    // Accepts 0 to size - 1: with two cursors 0 and 1 pass, -1 and 2 do not, and an empty list
    // rejects every index.
    bool IsCursor(int index) const { return index >= 0 && index < Cursors.size(); }
    // Callers must test for null, which covers both no selection and an index beyond the list.
    TChartCursor* Current() const { return IsCursor(CurrentCursor) ? Cursors.at(CurrentCursor) : nullptr; }
    // V(x): the horizontal value at pixel x; and back.
    double ValueAt(double x) const;
    double PixelOf(double value) const;
    double FocusX() const;
    void XRange(double* min, double* max) const;
    void ZoomAround(double x, double factor);
    void HandleTouch(QEvent* event);
};

void SetupChartView(QChartView* view, QWidget* fontSource);
double NiceNumber(bool up, bool nice, double x);
// All three arguments are non-const references, so a caller that still needs its raw limits must
// keep copies.
void NiceRange(double& min, double& max, int& ticks);
void SetAxisRange(QValueAxis* axis, unsigned mode, double min, double max);
void SetHorizontalAxisRange(QChart* chart, unsigned mode, double min, double max);
QAbstractAxis* FirstVerticalAxis(QChart* chart);
QAbstractAxis* FirstHorizontalAxis(QChart* chart);
