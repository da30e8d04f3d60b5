#pragma once

#include <QWidgetList>

#include <functional>

// The program's shown top-level windows that count, as the X server stacks them, bottom to top;
// empty where the order cannot be read (not on X). Asked on the toolkit's own connection, the answer
// follows every raise and map the toolkit has asked for. With no window manager the server's order
// is the one the screen shows.
QWidgetList StackedWindows(const std::function<bool(const QWidget*)>& counts);
