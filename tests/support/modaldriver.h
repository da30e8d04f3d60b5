#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// Answers modal windows in tests: a timer waits for the next modal widget that is not
// `ignore` and runs the action on it. Gives up silently after `timeoutMs` (generous: the
// sanitizer builds on a loaded machine can take seconds to open a window).
void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 30000, QWidget* ignore = nullptr);

// Clicks, in the next modal window, the button with this object name, or, with an empty
// name, its message-box button (the default/first button).
void ClickInNextModal(const QString& objectName = QString(), int timeoutMs = 30000);
