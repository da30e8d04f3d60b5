#pragma once

// The moment a window opening over others is on the X server (mapped) and not drawn yet: the
// program is handed the window's first exposure, and paints it then; likewise the moment a new page
// has come into a shown window, whose next update paints it. A test holds that paint until it has
// done what it wants done at that moment, a click through the server say, so that the moment lasts
// as long as the test needs it, on a busy machine as on an idle one.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>

class TFirstPaintHold : public QObject
{
public:
    // At the first exposure or update of a top-level window that matches, before the program
    // handles it, runs atMapped once with that window; the paint follows once it returns.
    TFirstPaintHold(std::function<bool(QWidget* window)> matches, std::function<void(QWidget* window)> atMapped)
        : Matches(std::move(matches))
        , AtMapped(std::move(atMapped))
    {
        qApp->installEventFilter(this);
    }
    ~TFirstPaintHold() override { qApp->removeEventFilter(this); }
    TFirstPaintHold(const TFirstPaintHold&) = delete;
    TFirstPaintHold& operator=(const TFirstPaintHold&) = delete;

    // Whether a window's exposure was held.
    bool Held() const { return HeldOnce; }
    // Paints of a matching window's widgets before the hold: none, where the hold came first.
    int PaintsBefore = 0;
    // Paints of the held window's widgets since. The toolkit paints a window whole as it handles its
    // exposure, which a test sees done once it has seen one.
    int PaintsAfter = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            if (HeldOnce && window == Window)
                ++PaintsAfter;
            else if (!HeldOnce && Matches(window))
                ++PaintsBefore;
        } else if (!HeldOnce && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
            // The window system's exposure comes to a window's handle, the widgets' update to the
            // window itself.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if ((window == watched || window->windowHandle() == watched) && window->windowHandle()
                    && window->windowHandle()->isExposed() && Matches(window)) {
                    HeldOnce = true;
                    Window = window;
                    AtMapped(window);
                    break;
                }
            }
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> Matches;
    std::function<void(QWidget*)> AtMapped;
    bool HeldOnce = false;
    QPointer<QWidget> Window;
};
