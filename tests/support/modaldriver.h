#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// Polls every 20 ms for an active, visible modal widget that `accepts`, runs the action on it
// from inside its own modal loop, and gives up silently after `timeoutMs`.
void WhenModalMatches(
    std::function<bool(QWidget* modal)> accepts, std::function<void(QWidget* modal)> action, int timeoutMs);

// Answers modal windows in tests: a timer waits for the next modal widget that is not
// `ignore` and runs the action on it. Gives up silently after `timeoutMs` (generous: the
// sanitizer builds on a loaded machine can take seconds to open a window).
void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 30000, QWidget* ignore = nullptr);

// Clicks, in the next modal window, the button with this object name, or, with an empty
// name, its message-box button (the default/first button).
void ClickInNextModal(const QString& objectName = QString(), int timeoutMs = 30000);

// Runs the action on the next modal window of the given kind; modal windows of other kinds
// (a page's progress pop-up, say) are passed over.
template <typename T> void WhenModalOf(std::function<void(T*)> action, int timeoutMs = 30000)
{
    WhenModalMatches([](QWidget* modal) { return qobject_cast<T*>(modal) != nullptr; },
        [action](QWidget* modal) { action(qobject_cast<T*>(modal)); }, timeoutMs);
}
