#pragma once

// The operator's tap on a button: through the window system, as a finger on the screen comes, so
// that a window another one blocks does not get it, nor a control its window refuses.

#include <QAbstractButton>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>

inline void PressThroughWindow(QAbstractButton* button)
{
    QWidget* window = button->window();
    QTest::mouseClick(
        window->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(window, button->rect().center()));
}

// The screen's touch panel, as the toolkit sees a finger.
inline QPointingDevice* TouchScreen()
{
    static QPointingDevice* const device = QTest::createTouchDevice();
    return device;
}

// One tap on a widget, by mouse or by finger, in its two halves, so that a test can put what the
// program does at that moment between the press and the release. Both halves go to the window the
// press met, at the same point, as the window system sends them.
class TTap
{
public:
    enum TBy { ByMouse, ByFinger };

    TTap(QWidget* target, TBy by)
        : By(by)
        , Window(target->window()->windowHandle())
        , At(target->mapTo(target->window(), target->rect().center()))
    { }

    void Press()
    {
        if (By == ByMouse)
            QTest::mousePress(Window, Qt::LeftButton, Qt::NoModifier, At);
        else
            QTest::touchEvent(Window, TouchScreen()).press(0, At, Window.data());
    }

    void Release()
    {
        if (!Window)
            return;
        if (By == ByMouse)
            QTest::mouseRelease(Window, Qt::LeftButton, Qt::NoModifier, At);
        else
            QTest::touchEvent(Window, TouchScreen()).release(0, At, Window.data());
    }

    void Tap()
    {
        Press();
        Release();
    }

private:
    TBy By;
    QPointer<QWindow> Window;
    QPoint At;
};
