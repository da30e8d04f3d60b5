/*
 * Turns the Show events of one widget into calls of a function, through an event filter.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

// Calls back whenever a widget is shown.
class TShowWatch : public QObject
{
public:
    TShowWatch(QWidget* widget, std::function<void()> atShow)
        : AtShow(std::move(atShow))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            AtShow();
        // The event still reaches the widget, which handles it after the callback.
        return false;
    }

private:
    std::function<void()> AtShow;
};
