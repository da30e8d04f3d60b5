/*
 * Finds the stacking order of the program's own windows by asking the X server for the children of
 * the root window. Visible top-level widgets that pass the caller's test are first mapped by
 * window id; the server's list is then walked from bottom to top and each id found in the map adds
 * its widget.
 */
#include "x11stacking.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

namespace {
// A window's root and its children, bottom to top.
std::pair<xcb_window_t, QList<xcb_window_t>> TreeOf(xcb_connection_t* connection, xcb_window_t window)
{
    std::pair<xcb_window_t, QList<xcb_window_t>> tree{XCB_NONE, {}};
    if (window == XCB_NONE)
        return tree;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!reply)
        return tree;
    tree.first = reply->root;
    const xcb_window_t* children = xcb_query_tree_children(reply);
    // The children lie inside the reply, so they are copied before it is freed.
    tree.second = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    return tree;
}
} // namespace

QWidgetList StackedWindows(const std::function<bool(const QWidget*)>& counts)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    QHash<xcb_window_t, QWidget*> shown;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // internalWinId gives 0 for a widget without a native window, where winId would create
        // one.
        if (window->isVisible() && window->internalWinId() && counts(window))
            shown.insert(xcb_window_t(window->internalWinId()), window);
    }
    if (shown.isEmpty())
        return {};
    // The program's windows all stand on one screen's root, which stays.
    static xcb_window_t root = XCB_NONE;
    // Any of the windows can tell the root, so the first in the map is asked. If that query fails,
    // root stays XCB_NONE, the result is empty and the next call tries again.
    if (root == XCB_NONE)
        root = TreeOf(connection, shown.cbegin().key()).first;
    QWidgetList stacked;
    const QList<xcb_window_t> children = TreeOf(connection, root).second;
    for (const xcb_window_t child : children) {
        // An id that is not in the map, such as another program's window, gives null and is passed
        // over.
        if (QWidget* window = shown.value(child))
            stacked.append(window);
    }
    return stacked;
}
