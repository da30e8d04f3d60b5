#include "coveredstoppress.h"

#include "templatewin.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QToolButton>

#include <cstdint>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

// A left press or a touch's beginning as the X server reports it: the window it came on (the
// frame's or that of one of its areas) and the point of the screen.
struct TPress {
    xcb_window_t Window = 0;
    QPointF Global;
    xcb_timestamp_t Time = 0;
};

double FromFixed(xcb_input_fp1616_t value)
{
    return value / 65536.0;
}

// inputOpcode: the input extension's major opcode, with which its events come as generic ones.
bool PressOf(const xcb_generic_event_t* event, int inputOpcode, TPress* press)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_BUTTON_PRESS) {
        const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (button->detail != XCB_BUTTON_INDEX_1)
            return false;
        *press = {button->event, QPointF(button->root_x, button->root_y), button->time};
        return true;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != inputOpcode)
        return false;
    // A button press and a touch's beginning share one layout. A press the server makes up from a
    // touch is the touch's again.
    const auto* device = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
    const bool left = generic->event_type == XCB_INPUT_BUTTON_PRESS && device->detail == XCB_BUTTON_INDEX_1
        && !(device->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED);
    if (!left && generic->event_type != XCB_INPUT_TOUCH_BEGIN)
        return false;
    *press = {device->event, QPointF(FromFixed(device->root_x), FromFixed(device->root_y)), device->time};
    return true;
}

// A press on a frame's Stop read from the server and not yet handed on by the toolkit.
struct TPending {
    QPointer<TTemplateWin> Frame;
    QPointer<QToolButton> Stop;
    QPoint Global;
    xcb_timestamp_t Time = 0;
};

TPending& Pending()
{
    static TPending pending;
    return pending;
}

// Whether the window answered first, a frame other than this one, covers the point.
bool CoveredAt(const TTemplateWin* frame, const QPoint& global)
{
    auto* over = qobject_cast<TTemplateWin*>(QApplication::activeModalWidget());
    return over && over != frame && over->isVisible() && over->frameGeometry().contains(global);
}

// After the toolkit is done with the press: the Stop may end the window above.
void ClickSoon(QToolButton* stop)
{
    QMetaObject::invokeMethod(
        stop,
        [stop = QPointer<QToolButton>(stop)] {
            if (stop && stop->isEnabled())
                stop->click();
        },
        Qt::QueuedConnection);
}

// The toolkit hands on the server's input in the order the server gave it: an input event of a
// window as late as the pending press means the toolkit has given that press to a window or
// dropped it (a popup took it, say). The press counts for that moment only: no window opened
// later clicks its Stop.
class TDeliveryWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Pending().Frame || !watched->isWindowType() || !event->isInputEvent())
            return false;
        const auto time = static_cast<xcb_timestamp_t>(static_cast<QInputEvent*>(event)->timestamp());
        // Events the toolkit makes itself carry no time; the server's clock wraps; the press's own
        // event has its time.
        if (time != 0 && static_cast<int32_t>(time - Pending().Time) >= 0)
            Pending() = {};
        return false;
    }
};

class TFilter : public QAbstractNativeEventFilter
{
public:
    // The extension's data as the connection has it already (the toolkit asked for it): no round
    // trip to the server.
    explicit TFilter(xcb_connection_t* connection)
    {
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
        InputOpcode = input && input->present ? input->major_opcode : -1;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        TPress press;
        if (type != "xcb_generic_event_t" || !PressOf(static_cast<xcb_generic_event_t*>(message), InputOpcode, &press))
            return false;
        // The server may report one press both ways, the input extension's and the core one.
        if (press.Time == LastTime)
            return false;
        LastTime = press.Time;
        Pending() = {};
        auto* widget = QWidget::find(press.Window);
        auto* frame = widget ? qobject_cast<TTemplateWin*>(widget->window()) : nullptr;
        if (!frame)
            return false;
        const QPoint global = (press.Global / frame->devicePixelRatioF()).toPoint();
        QToolButton* stop = frame->StopAt(frame->mapFromGlobal(global));
        if (!stop || !stop->isEnabled())
            return false;
        if (!frame->IsBlocked())
            Pending() = {frame, stop, global, press.Time};
        else if (CoveredAt(frame, global))
            ClickSoon(stop);
        return false;
    }

private:
    int InputOpcode = -1;
    xcb_timestamp_t LastTime = 0;
};

} // namespace

void TCoveredStopPress::Install()
{
    static TFilter* filter = nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (filter || !x11 || !x11->connection())
        return;
    filter = new TFilter(x11->connection());
    qGuiApp->installNativeEventFilter(filter);
    qGuiApp->installEventFilter(new TDeliveryWatch(qGuiApp));
}

void TCoveredStopPress::Blocked(TTemplateWin* frame)
{
    // The window that blocks this frame may block others too (the run's hidden control window,
    // say): their turn leaves this frame's press alone.
    if (Pending().Frame != frame)
        return;
    const TPending pending = std::exchange(Pending(), {});
    if (pending.Stop && pending.Stop->isEnabled() && CoveredAt(frame, pending.Global))
        ClickSoon(pending.Stop);
}

void TCoveredStopPress::Delivered()
{
    Pending() = {};
}
