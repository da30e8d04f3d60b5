/*
 * Shows a chart with vertical cursor lines and turns mouse, touch, wheel and key input into cursor
 * moves, panning and zooming. A cursor is kept as a value of the horizontal axis; its pixel
 * position is worked out again at each paint and resize, so it follows the axis. Cursors are
 * addressed by the index AddCursor returned, and the selected one takes left-button and one-finger
 * drags; with none selected, one finger pans. The free functions at the end prepare a view's looks
 * and choose rounded axis limits.
 */
#include "chartview.h"

#include "appconfigstruct.h"
#include "chartcursor.h"

#include <QAbstractSeries>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// The share of the plot's width that one zoom step keeps: 0.8 zooming in, 1 / 0.8 = 1.25 zooming
// out.
constexpr double ZoomStep = 0.8;
// A finger must move further than this from its last recorded place before anything happens.
constexpr double TouchSlopPx = 10;
// Two fingers whose movements differ by less than this pan; otherwise they zoom.
constexpr double PanTolerancePx = 20;
constexpr double MaxAxisSpan = 1e32;

QAbstractSeries* FirstSeries(const QChart* chart)
{
    const QList<QAbstractSeries*> series = chart->series();
    return series.isEmpty() ? nullptr : series.first();
}

QAbstractAxis* FirstAxis(QChart* chart, Qt::Orientation orientation)
{
    if (!chart)
        return nullptr;
    const QList<QAbstractAxis*> axes = chart->axes(orientation);
    return axes.isEmpty() ? nullptr : axes.first();
}

// A category axis is a QValueAxis to the toolkit, but its categories are no range to pan.
QValueAxis* HorizontalValueAxis(QChart* chart)
{
    QAbstractAxis* axis = FirstAxis(chart, Qt::Horizontal);
    return axis && axis->type() == QAbstractAxis::AxisTypeValue ? static_cast<QValueAxis*>(axis) : nullptr;
}
} // namespace

ChartView::ChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent)
{
    // Dragging with the left button belongs to the cursor, so it must not draw a zoom rectangle.
    setRubberBand(QChartView::NoRubberBand);
}

ChartView::~ChartView()
{
    // Leaving the scene before it goes, so it does not delete them a second time.
    qDeleteAll(Cursors);
    Cursors.clear();
}

// Besides touch itself, TouchEnabled switches on wheel zoom, the plus, minus, up and down keys and
// scrolling with the right button.
void ChartView::EnableTouch()
{
    TouchEnabled = true;
    setAttribute(Qt::WA_AcceptTouchEvents);
    if (chart())
        chart()->setAnimationOptions(QChart::NoAnimation);
}

void ChartView::SetXRange(double a, double b)
{
    // Kept in order even when there is no value axis, because XRange falls back on these two.
    XRangeMin = qMin(a, b);
    XRangeMax = qMax(a, b);
    if (QValueAxis* axis = HorizontalValueAxis(chart()))
        axis->setRange(XRangeMin, XRangeMax);
}

// The scene shows the cursor, but this view deletes it, so the caller must not. The first cursor
// gets index 0; null gives -1.
int ChartView::AddCursor(TChartCursor* cursor)
{
    if (!cursor)
        return -1;
    Cursors.append(cursor);
    scene()->addItem(cursor);
    return int(Cursors.size()) - 1;
}

// An index out of range deselects, after which drags no longer move a cursor. A selected cursor is
// marked as shown, yet stays invisible until its value is above 0.
void ChartView::SelectCursor(int index)
{
    if (!IsCursor(index)) {
        CurrentCursor = -1;
        return;
    }
    CurrentCursor = index;
    Cursors.at(index)->Shown = true;
    PlaceCursor(index);
}

// Unlike SelectCursor, leaves the current cursor as it is and ignores one whose value is not set.
void ChartView::ShowCursor(int index)
{
    if (IsCursor(index) && Cursors.at(index)->Value > 0) {
        Cursors.at(index)->Shown = true;
        PlaceCursor(index);
    }
}

void ChartView::HideCursor(int index)
{
    if (IsCursor(index)) {
        Cursors.at(index)->Shown = false;
        PlaceCursor(index);
    }
}

// Changes the value only; the line moves at the next PlaceCursor. An equal value sends no signal,
// so a listener that writes the same value back starts no loop.
void ChartView::SetCursorValue(int index, double value)
{
    if (!IsCursor(index) || Cursors.at(index)->Value == value)
        return;
    Cursors.at(index)->Value = value;
    emit onNewCursorValue(uint32_t(index), value);
}

void ChartView::MoveCurrentCursorToPixel(double x)
{
    if (Current())
        SetCursorValue(CurrentCursor, ValueAt(x));
}

void ChartView::PlaceCursor(int index)
{
    if (!IsCursor(index) || !chart())
        return;
    TChartCursor* cursor = Cursors.at(index);
    const QRectF plot = chart()->plotArea();
    const double x = PixelOf(cursor->Value);
    cursor->setLine(x, plot.top() + 1, x, plot.top() + plot.height() - 1);
    // Shown is left alone when the line falls outside the plot, so the cursor comes back once
    // panning or zooming brings its value into view.
    cursor->setVisible(cursor->Shown && cursor->Value > 0 && x >= plot.left() && x <= plot.left() + plot.width());
}

void ChartView::PlaceCursors()
{
    for (int i = 0; i < Cursors.size(); ++i)
        PlaceCursor(i);
}

// Scales the distances from x to both plot edges, so the value under x stays in place. With the
// plot from 0 to 100, x = 25 and factor 0.8, the rectangle runs from 5 to 85, and 25 still lies a
// quarter of the way in. A factor above 1 gives a rectangle wider than the plot, so the same call
// zooms out.
void ChartView::ZoomAround(double x, double factor)
{
    if (!chart())
        return;
    const QRectF plot = chart()->plotArea();
    const double left = x - factor * (x - plot.left());
    const double right = x + factor * (plot.left() + plot.width() - x);
    chart()->zoomIn(QRectF(left, plot.top(), right - left, plot.height()));
}

void ChartView::ZoomInAt(double x)
{
    ZoomAround(x, ZoomStep);
}

void ChartView::ZoomOutAt(double x)
{
    ZoomAround(x, 1 / ZoomStep);
}

// The shown current cursor's line, else the middle of the plot.
double ChartView::FocusX() const
{
    const TChartCursor* cursor = Current();
    if (cursor && cursor->Shown)
        return PixelOf(cursor->Value);
    const QRectF plot = chart() ? chart()->plotArea() : QRectF();
    return plot.left() + plot.width() * 0.5;
}

void ChartView::ZoomInAtFocus()
{
    ZoomInAt(FocusX());
}

void ChartView::ZoomOutAtFocus()
{
    ZoomOutAt(FocusX());
}

// Measured along the axes of the first series. The vertical coordinate is a dummy, as only x of
// the result is used; PixelOf is the reverse.
double ChartView::ValueAt(double x) const
{
    if (!chart())
        return 0;
    return chart()->mapToValue(QPointF(x, 0), FirstSeries(chart())).x();
}

double ChartView::PixelOf(double value) const
{
    if (!chart())
        return -1;
    return chart()->mapToPosition(QPointF(value, 0), FirstSeries(chart())).x();
}

void ChartView::XRange(double* min, double* max) const
{
    if (const QValueAxis* axis = HorizontalValueAxis(chart())) {
        *min = axis->min();
        *max = axis->max();
    } else {
        *min = XRangeMin;
        *max = XRangeMax;
    }
}

// With a cursor selected the drag moves it to toX and fromX plays no part; otherwise the range is
// panned.
void ChartView::DragX(double fromX, double toX)
{
    if (TChartCursor* cursor = Current()) {
        cursor->Shown = true;
        SetCursorValue(CurrentCursor, ValueAt(toX));
        return;
    }
    double min = 0;
    double max = 0;
    XRange(&min, &max);
    // The range moves against the finger so that the curve moves with it. On an axis 0 to 10 over
    // 100 pixels, a drag from pixel 20 to 50 is a shift of 3; the range becomes -3 to 7 and the
    // value 2 now lies at pixel 50.
    const double shift = ValueAt(toX) - ValueAt(fromX);
    SetXRange(min - shift, max - shift);
}

void ChartView::PanByTouch(double oldLeft, double newLeft, double oldRight, double newRight)
{
    double min = 0;
    double max = 0;
    XRange(&min, &max);
    const double s1 = ValueAt(newLeft) - ValueAt(oldLeft);
    const double s2 = ValueAt(newRight) - ValueAt(oldRight);
    // The finger that moved further decides the shift.
    const double shift = std::fabs(s1) < std::fabs(s2) ? s2 : s1;
    SetXRange(min - shift, max - shift);
}

// Divides the range by the growth of the finger distance. On a range of 0 to 10, fingers going
// from values 4 and 6 to 3 and 7 keep the centre 5 and give k = 2, so the new range is 2.5 to 7.5.
void ChartView::ZoomByTouch(double oldLeft, double newLeft, double oldRight, double newRight)
{
    if (oldRight == oldLeft || newRight == newLeft)
        return;
    double min = 0;
    double max = 0;
    XRange(&min, &max);
    const double oldCentre = (ValueAt(oldLeft) + ValueAt(oldRight)) / 2;
    const double newCentre = (ValueAt(newLeft) + ValueAt(newRight)) / 2;
    const double oldSpan = ValueAt(oldRight) - ValueAt(oldLeft);
    // This and the check of k below keep the divisions from having a zero divisor.
    if (oldSpan == 0)
        return;
    const double k = (ValueAt(newRight) - ValueAt(newLeft)) / oldSpan;
    if (k == 0)
        return;
    SetXRange(newCentre - (oldCentre - min) / k, newCentre - (oldCentre - max) / k);
}

bool ChartView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        HandleTouch(event);
        // Qt sends the updates of a touch only to a widget that accepted its beginning.
        event->accept();
        return true;
    default:
        return QChartView::event(event);
    }
}

// The viewport may be the one the touch arrives at; the gesture is the view's all the same.
bool ChartView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return ChartView::event(event);
    default:
        return QChartView::viewportEvent(event);
    }
}

void ChartView::HandleTouch(QEvent* event)
{
    const auto* touch = static_cast<QTouchEvent*>(event);
    // In the chart's pixels, whichever of the view and its viewport the touch came to.
    QList<double> points;
    for (const QEventPoint& point : touch->points())
        points.append(viewport()->mapFromGlobal(point.globalPosition()).x());
    switch (event->type()) {
    case QEvent::TouchBegin:
        if (!TouchEnabled)
            return;
        TouchActive = true;
        TouchPointCount = int(points.size());
        // -1 means no recorded position yet.
        TouchLeft = -1;
        TouchRight = -1;
        if (!points.isEmpty())
            TouchLeft = points.first();
        return;
    case QEvent::TouchUpdate: {
        if (!TouchEnabled || !TouchActive)
            return;
        // Keeps the largest number of fingers seen, so a two-finger gesture that ends with one
        // finger is not taken for a tap.
        TouchPointCount = qMax(TouchPointCount, int(points.size()));
        if (points.size() == 1) {
            const double x = points.first();
            // The recorded position moves on only after a drag, so small steps add up: from 100, a
            // move to 106 does nothing, and one to 112 drags from 100 to 112.
            if (TouchLeft >= 0 && std::fabs(TouchLeft - x) > TouchSlopPx) {
                DragX(TouchLeft, x);
                TouchLeft = x;
            } else if (TouchLeft < 0) {
                TouchLeft = x;
            }
            return;
        }
        if (points.isEmpty())
            return;
        // Ordered by position, so it does not matter in which order the points are reported.
        const double lo = *std::min_element(points.cbegin(), points.cend());
        const double hi = *std::max_element(points.cbegin(), points.cend());
        if (TouchLeft >= 0 && TouchRight >= 0 && std::fabs(TouchLeft - lo) > TouchSlopPx
            && std::fabs(TouchRight - hi) > TouchSlopPx) {
            // Fingers going from 100 and 300 to 130 and 335 moved by 30 and 35, so they pan; going
            // to 80 and 330 they moved apart, a difference of 50, so they zoom.
            if (std::fabs((TouchLeft - lo) - (TouchRight - hi)) < PanTolerancePx)
                PanByTouch(TouchLeft, lo, TouchRight, hi);
            else
                ZoomByTouch(TouchLeft, lo, TouchRight, hi);
            TouchLeft = lo;
            TouchRight = hi;
        }
        if (TouchLeft < 0)
            TouchLeft = lo;
        if (TouchRight < 0)
            TouchRight = hi;
        return;
    }
    case QEvent::TouchEnd:
        // A touch that used one finger throughout leaves the selected cursor at the last recorded
        // position, even without a drag.
        if (TouchActive && TouchPointCount == 1 && Current() && TouchLeft >= 0) {
            Current()->Shown = true;
            MoveCurrentCursorToPixel(TouchLeft);
            PlaceCursor(CurrentCursor);
        }
        TouchActive = false;
        return;
    default:
        TouchActive = false;
        return;
    }
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    // While the view is not interactive, the mouse, wheel and key handlers drop the event without
    // passing it to the base class.
    if (!isInteractive())
        return;
    switch (event->button()) {
    case Qt::MiddleButton:
        if (chart())
            chart()->zoomReset();
        event->accept();
        return;
    case Qt::LeftButton:
        LastMouseX = std::round(event->position().x());
        LastMouseY = std::round(event->position().y());
        if (TChartCursor* cursor = Current()) {
            cursor->Shown = true;
            MoveCurrentCursorToPixel(event->position().x());
            // Needed because setting the value does not move the line.
            PlaceCursor(CurrentCursor);
        }
        QChartView::mousePressEvent(event);
        return;
    case Qt::RightButton:
        LastMouseX = std::round(event->position().x());
        LastMouseY = std::round(event->position().y());
        event->accept();
        return;
    default:
        QChartView::mousePressEvent(event);
        return;
    }
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (!isInteractive())
        return;
    const double x = std::round(event->position().x());
    if ((event->buttons() & Qt::LeftButton) && Current()) {
        Current()->Shown = true;
        MoveCurrentCursorToPixel(x);
        event->accept();
        return;
    }
    if (event->buttons() & Qt::RightButton) {
        // The visible part moves against the pointer: from 100 to 110 it scrolls by -10, and the
        // curve follows the pointer. The last position is renewed at each move, so each scroll
        // covers only the newest step.
        if (TouchEnabled && chart())
            chart()->scroll(LastMouseX - x, 0);
        LastMouseX = x;
        LastMouseY = std::round(event->position().y());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isInteractive())
        return;
    if (event->button() == Qt::LeftButton && Current()) {
        Current()->Shown = true;
        MoveCurrentCursorToPixel(std::round(event->position().x()));
    }
    QChartView::mouseReleaseEvent(event);
}

// Qt delivers a press and a release before the double click, so a selected cursor has already
// jumped to this point when the zoom is reset.
void ChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!isInteractive())
        return;
    if (event->button() == Qt::LeftButton) {
        if (chart())
            chart()->zoomReset();
        event->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    if (!isInteractive())
        return;
    const int delta = event->angleDelta().y();
    // A purely sideways wheel movement has no vertical delta and goes to the base class.
    if (TouchEnabled && delta != 0) {
        if (delta > 0)
            ZoomInAt(event->position().x());
        else
            ZoomOutAt(event->position().x());
        event->accept();
        return;
    }
    QChartView::wheelEvent(event);
}

void ChartView::keyPressEvent(QKeyEvent* event)
{
    if (!isInteractive())
        return;
    if (TouchEnabled) {
        switch (event->key()) {
        case Qt::Key_Plus:
            ZoomInAtFocus();
            event->accept();
            return;
        case Qt::Key_Minus:
            ZoomOutAtFocus();
            event->accept();
            return;
        case Qt::Key_Up:
            if (chart())
                chart()->scroll(0, 1);
            event->accept();
            return;
        case Qt::Key_Down:
            if (chart())
                chart()->scroll(0, -1);
            event->accept();
            return;
        default:
            break;
        }
    }
    const TChartCursor* cursor = Current();
    if (cursor && cursor->Shown && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Steps by one pixel from the line as last placed, so the step in value shrinks with
        // zooming in: 0.02 on a range of 0 to 10 over 500 pixels.
        const double x = cursor->line().x1() + (event->key() == Qt::Key_Left ? -1 : 1);
        SetCursorValue(CurrentCursor, ValueAt(x));
        PlaceCursor(CurrentCursor);
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

void ChartView::paintEvent(QPaintEvent* event)
{
    QChartView::paintEvent(event);
    // Any zoom or range change ends in a repaint, which puts the lines right. Setting an unchanged
    // line is ignored by Qt, so this does not keep causing repaints.
    PlaceCursors();
}

void ChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // After the base class, which lays the chart out for the new size.
    PlaceCursors();
}

// A null fontSource leaves the fonts as they are; a null view is ignored.
void SetupChartView(QChartView* view, QWidget* fontSource)
{
    if (!view)
        return;
    QChart* chart = view->chart();
    if (fontSource) {
        view->setFont(fontSource->font());
        if (chart) {
            chart->setFont(fontSource->font());
            chart->setTitleFont(fontSource->font());
        }
    }
    view->setContentsMargins(0, 0, 0, 0);
    view->viewport()->setContentsMargins(0, 0, 0, 0);
    if (chart) {
        chart->setMargins(QMargins());
        if (chart->layout())
            chart->layout()->setContentsMargins(0, 0, 0, 0);
    }
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (chart) {
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setAnimationDuration(0);
        chart->setDropShadowEnabled(false);
        // Numbers as the tables and reports write them: the program's locale, no group separator.
        chart->setLocale(AppLocale);
        chart->setLocalizeNumbers(true);
    }
}

// Splits x into sign, power of ten and a leading factor from 1 to below 10, then rounds the
// factor: to a whole number, or with nice to 1, 2, 5 or 10. For 37, up gives 40 and down 30; with
// nice, up gives 50, and down also 50, since 3.7 lies between 3 and 7. x must not be 0, which has
// no logarithm; NiceRange checks before calling.
double NiceNumber(bool up, bool nice, double x)
{
    const double sign = x < 0 ? -1 : 1;
    const double magnitude = std::fabs(x);
    const double p = std::pow(10.0, std::floor(std::log10(magnitude)));
    const double m = magnitude / p;
    double factor = 0;
    if (!nice)
        factor = up ? std::ceil(m) : std::floor(m);
    else if (up)
        factor = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10;
    else
        factor = m < 1.5 ? 1 : m < 3 ? 2 : m < 7 ? 5 : 10;
    return sign * factor * p;
}

// Widens the range to whole multiples of a rounded step and sets ticks to match. From 3 to 17 with
// 6 ticks, the span 14 becomes 20, the step 20 / 5 = 4 is rounded up to 5, and the result is 0 to
// 20 with 5 ticks. An empty range or fewer than two ticks leaves the limits unrounded.
void NiceRange(double& min, double& max, int& ticks)
{
    if (min > max)
        std::swap(min, max);
    const double span = max - min;
    if (span == 0 || ticks < 2)
        return;
    double step = NiceNumber(true, false, span) / (ticks - 1);
    if (step == 0)
        return;
    step = NiceNumber(true, true, step);
    if (step == 0)
        return;
    const double lo = std::floor(min / step);
    const double hi = std::ceil(max / step);
    ticks = int(hi - lo) + 1;
    min = lo * step;
    max = hi * step;
}

void SetAxisRange(QValueAxis* axis, unsigned mode, double min, double max)
{
    if (!axis || std::fabs(max - min) > MaxAxisSpan)
        return;
    if (min == 0 && max == 0) {
        axis->setRange(0, 0);
        return;
    }
    // Modes 0 and 1 move each limit outwards by one percent: 100 to 200 becomes 99 to 202, and
    // -100 as the lower limit becomes -101.
    if (mode <= 1) {
        min *= min >= 0 ? 0.99 : 1.01;
        max *= max >= 0 ? 1.01 : 0.99;
    } else if (mode < 100) {
        // Modes 2 to 99 add one step of the span at each end, but a limit of 0 stays: mode 11
        // turns 0 to 100 into 0 to 110 before rounding. From mode 100 on there is no padding.
        const double step = (max - min) / (mode - 1);
        if (min != 0)
            min -= step;
        if (max != 0)
            max += step;
    }
    int ticks = axis->tickCount();
    NiceRange(min, max, ticks);
    axis->setTickCount(ticks);
    axis->setRange(min, max);
}

void SetHorizontalAxisRange(QChart* chart, unsigned mode, double min, double max)
{
    // With a category axis the lookup gives null, and the call changes nothing.
    SetAxisRange(HorizontalValueAxis(chart), mode, min, max);
}

// Returns an axis of whatever type, category axes included, or null when there is no chart or no
// such axis.
QAbstractAxis* FirstVerticalAxis(QChart* chart)
{
    return FirstAxis(chart, Qt::Vertical);
}

QAbstractAxis* FirstHorizontalAxis(QChart* chart)
{
    return FirstAxis(chart, Qt::Horizontal);
}
