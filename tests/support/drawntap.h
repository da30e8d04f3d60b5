#pragma once

// The operator taps what the screen shows: a window or a page just shown takes a tap only once the
// program has heard back from the server that its content is there, and a tap made before is not
// the window's. A test that taps a window the program has just shown waits for that moment, as the
// program does; a paint or an exposure seen in the test says nothing of what the server has.

#include "coveredstoppress.h"
#include "x11operator.h"
#include "x11stacking.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

// The program's top-level window a tap at this point of the screen reaches: the top-most one shown
// there, as the server stacks them (no window manager); null where none is.
inline QWidget* WindowTappedAt(const QPoint& global)
{
    QGuiApplication::sync();
    const QWidgetList stacked
        = StackedWindows([&](const QWidget* window) { return window->frameGeometry().contains(global); });
    return stacked.isEmpty() ? nullptr : stacked.last();
}

// Waits until the program has heard that what the window shows is on the server; false when the
// limit ran out first or the window went.
inline bool WaitUntilDrawn(const QWidget* window, int limitMs)
{
    const QPointer<const QWidget> watched(window);
    return QTest::qWaitFor([&] { return watched && TCoveredStopPress::IsDrawn(watched); }, limitMs) && watched;
}

// A safety net for a test that fails, not a measure.
constexpr int DrawnLimitMs = 10000;

// A left click through the server at a point, once the window it reaches there is drawn.
inline bool TapDrawn(TX11Operator& server, const QPoint& at, int limitMs = DrawnLimitMs)
{
    if (QWidget* window = WindowTappedAt(at); window && !WaitUntilDrawn(window, limitMs))
        return false;
    return server.Click(at);
}

inline bool TapDrawn(TX11Operator& server, const QWidget* widget, int limitMs = DrawnLimitMs)
{
    return TapDrawn(server, widget->mapToGlobal(widget->rect().center()), limitMs);
}
