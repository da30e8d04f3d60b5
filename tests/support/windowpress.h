#pragma once

// The operator's tap on a button: through the window system, as a finger on the screen comes, so
// that a window another one blocks does not get it, nor a control its window refuses.

#include <QAbstractButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

inline void PressThroughWindow(QAbstractButton* button)
{
    QWidget* window = button->window();
    QTest::mouseClick(
        window->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(window, button->rect().center()));
}
