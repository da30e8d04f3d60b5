#include "coveredstoppress.h"

#include "templatewin.h"

#include <QToolButton>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace {

TTemplateWin* FrameOf(QWindow* handle)
{
    return qobject_cast<TTemplateWin*>(QWidget::find(handle->winId()));
}

// The enabled Stop under the screen point of a frame that another frame blocks and covers there.
QToolButton* CoveredStop(QWindow* handle, const QPointF& global)
{
    QWindow* blocking = nullptr;
    if (!handle || !QGuiApplicationPrivate::instance()->isWindowBlocked(handle, &blocking) || !blocking)
        return nullptr;
    TTemplateWin* frame = FrameOf(handle);
    TTemplateWin* over = FrameOf(blocking);
    if (!frame || !over || !over->frameGeometry().contains(global.toPoint()))
        return nullptr;
    QToolButton* stop = frame->StopAt(frame->mapFromGlobal(global.toPoint()));
    return stop && stop->isEnabled() ? stop : nullptr;
}

class THandler : public QWindowSystemEventHandler
{
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        QPointer<QToolButton> stop = StopPressedBy(event);
        // The toolkit has its say first (it drops the press); the Stop then may end the window above.
        const bool handled = QWindowSystemEventHandler::sendEvent(event);
        if (stop && stop->isEnabled())
            stop->click();
        return handled;
    }

private:
    static QToolButton* StopPressedBy(QWindowSystemInterfacePrivate::WindowSystemEvent* event)
    {
        if (event->type == QWindowSystemInterfacePrivate::Mouse) {
            auto* mouse = static_cast<QWindowSystemInterfacePrivate::MouseEvent*>(event);
            if (mouse->buttonType != QEvent::MouseButtonPress || mouse->button != Qt::LeftButton)
                return nullptr;
            return CoveredStop(mouse->window, mouse->globalPos);
        }
        if (event->type == QWindowSystemInterfacePrivate::Touch) {
            auto* touch = static_cast<QWindowSystemInterfacePrivate::TouchEvent*>(event);
            if (touch->touchType != QEvent::TouchBegin || touch->points.isEmpty())
                return nullptr;
            return CoveredStop(touch->window, touch->points.first().globalPosition());
        }
        return nullptr;
    }
};

} // namespace

void TCoveredStopPress::Install()
{
    static THandler handler;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler);
}
