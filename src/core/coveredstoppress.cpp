#include "coveredstoppress.h"

#include "templatewin.h"
#include "x11stacking.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

// A pointer's or a touch's input as the X server reports it: the window it came on (the frame's or
// that of one of its areas), the point of the screen and the server's time.
struct TInput {
    enum TKind { Press, Release, Motion } Kind = Press;
    bool Touch = false;
    // The button, or the touch's number.
    uint32_t Detail = 0;
    xcb_window_t Window = 0;
    QPointF Global;
    xcb_timestamp_t Time = 0;
};

double FromFixed(xcb_input_fp1616_t value)
{
    return value / 65536.0;
}

// inputOpcode: the input extension's major opcode, with which its events come as generic ones.
bool InputOf(const xcb_generic_event_t* event, int inputOpcode, TInput* input)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY) {
        // The three share one layout.
        const auto* core = reinterpret_cast<const xcb_button_press_event_t*>(event);
        const TInput::TKind kind = type == XCB_BUTTON_PRESS ? TInput::Press
            : type == XCB_BUTTON_RELEASE                    ? TInput::Release
                                                            : TInput::Motion;
        *input = {kind, false, core->detail, core->event, QPointF(core->root_x, core->root_y), core->time};
        return true;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != inputOpcode)
        return false;
    TInput::TKind kind = TInput::Press;
    bool touch = false;
    switch (generic->event_type) {
    case XCB_INPUT_TOUCH_BEGIN:
        touch = true;
        [[fallthrough]];
    case XCB_INPUT_BUTTON_PRESS:
        kind = TInput::Press;
        break;
    case XCB_INPUT_TOUCH_END:
        touch = true;
        [[fallthrough]];
    case XCB_INPUT_BUTTON_RELEASE:
        kind = TInput::Release;
        break;
    case XCB_INPUT_TOUCH_UPDATE:
        touch = true;
        [[fallthrough]];
    case XCB_INPUT_MOTION:
        kind = TInput::Motion;
        break;
    default:
        return false;
    }
    // The input extension's pointer and touch events share one layout.
    const auto* device = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
    // A press the server makes up from a touch is the touch's again.
    if (!touch && (device->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED))
        return false;
    *input = {kind, touch, device->detail, device->event, QPointF(FromFixed(device->root_x), FromFixed(device->root_y)),
        device->time};
    return true;
}

// A left press or a touch's beginning.
bool IsPress(const TInput& input)
{
    return input.Kind == TInput::Press && (input.Touch || input.Detail == XCB_BUTTON_INDEX_1);
}

// The server's clock wraps.
bool Before(xcb_timestamp_t time, xcb_timestamp_t other)
{
    return static_cast<int32_t>(time - other) < 0;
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

// From the moment a frame's window is mapped until its first content has reached the server, the
// screen still shows what was there before, and a tap there is meant for that. The toolkit paints
// a window and puts its content on the server as it handles the window's exposure; a mark (an empty
// change of a property of the window) follows at once on the same connection, and the server's
// event for it, with the server's time, says which presses came after the content.
class TDrawing : public QObject
{
public:
    TDrawing(xcb_connection_t* connection, QObject* parent)
        : QObject(parent)
        , Connection(connection)
    {
        static const char name[] = "_QUELLON_FRAME_DRAWN";
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, false, sizeof(name) - 1, name);
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            Mark = reply->atom;
            std::free(reply);
        }
    }

    // The frame is about to be mapped (again): not drawn until its next mark.
    void Shown(TTemplateWin* frame)
    {
        Hidden(frame);
        QWindow* window = frame->windowHandle();
        if (Mark == XCB_ATOM_NONE || !window)
            return;
        Frames.push_back({frame, ++Showings});
        window->installEventFilter(this);
    }

    void Hidden(const TTemplateWin* frame)
    {
        auto gone = [frame](const TShown& shown) { return !shown.Frame || shown.Frame == frame; };
        Frames.erase(std::remove_if(Frames.begin(), Frames.end(), gone), Frames.end());
    }

    // Whether the frame had not been drawn yet when a press of this server time came.
    bool NotDrawnAt(const TTemplateWin* frame, xcb_timestamp_t time) const
    {
        const TShown* shown = Find(frame);
        return shown && (!shown->Drawn || Before(time, shown->DrawnAt));
    }

    // Takes the server's event for a mark; false for any other event.
    bool MarkRead(const xcb_generic_event_t* event)
    {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom != Mark || Mark == XCB_ATOM_NONE)
            return false;
        // The server answers one connection's requests in order: the first mark outstanding for the
        // window is this one.
        const auto sent = std::find_if(
            Marks.begin(), Marks.end(), [notify](const TMarkSent& mark) { return mark.Window == notify->window; });
        if (sent == Marks.end())
            return true;
        const quint64 showing = sent->Showing;
        Marks.erase(sent);
        for (TShown& shown : Frames) {
            if (shown.Frame && shown.Showing == showing) {
                shown.Drawn = true;
                shown.DrawnAt = notify->time;
            }
        }
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)
            return false;
        auto* window = static_cast<QWindow*>(watched);
        TShown* shown = nullptr;
        for (TShown& each : Frames)
            if (each.Frame && each.Frame->windowHandle() == window && !each.MarkSent)
                shown = &each;
        if (!shown || !window->isExposed())
            return false;
        // The toolkit paints now; the mark must leave before the program reads another event.
        shown->MarkSent = true;
        const quint64 showing = shown->Showing;
        const QPointer<QWindow> guard(window);
        watched->event(event);
        if (!guard)
            return true;
        const auto id = static_cast<xcb_window_t>(window->winId());
        xcb_change_property(Connection, XCB_PROP_MODE_APPEND, id, Mark, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(Connection);
        Marks.push_back({id, showing});
        // A mark the server refused (its window gone) never comes back.
        if (Marks.size() > 32)
            Marks.pop_front();
        return true;
    }

private:
    struct TShown {
        QPointer<TTemplateWin> Frame;
        quint64 Showing = 0;
        bool MarkSent = false;
        bool Drawn = false;
        xcb_timestamp_t DrawnAt = 0;
    };
    struct TMarkSent {
        xcb_window_t Window = 0;
        quint64 Showing = 0;
    };

    const TShown* Find(const TTemplateWin* frame) const
    {
        for (const TShown& shown : Frames)
            if (shown.Frame == frame)
                return &shown;
        return nullptr;
    }

    xcb_connection_t* Connection;
    xcb_atom_t Mark = XCB_ATOM_NONE;
    quint64 Showings = 0;
    std::vector<TShown> Frames;
    std::deque<TMarkSent> Marks;
};

TDrawing* Drawing = nullptr;

// The toolkit hands on the server's input in the order the server gave it: an input event of a
// window as late as the pending press means the toolkit has given that press to a window or
// dropped it (a popup took it, say). The press counts for that moment only: no window opened
// later clicks its Stop. It also tells the drawing watch when a frame is mapped and unmapped.
class TDeliveryWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous()) {
            auto* frame = qobject_cast<TTemplateWin*>(watched);
            if (frame && frame->isWindow())
                type == QEvent::Show ? Drawing->Shown(frame) : Drawing->Hidden(frame);
            return false;
        }
        if (!Pending().Frame || !watched->isWindowType() || !event->isInputEvent())
            return false;
        const auto time = static_cast<xcb_timestamp_t>(static_cast<QInputEvent*>(event)->timestamp());
        // Events the toolkit makes itself carry no time; the press's own event has its time.
        if (time != 0 && !Before(time, Pending().Time))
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
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (Drawing->MarkRead(event))
            return true;
        TInput input;
        if (!InputOf(event, InputOpcode, &input))
            return false;
        if (!IsPress(input))
            return Withheld(input);
        // The server may report one press both ways, the input extension's and the core one.
        if (input.Time == LastTime)
            return Withholding.Window != 0;
        LastTime = input.Time;
        LastLift = 0;
        Pending() = {};
        Withholding = {};
        auto* widget = QWidget::find(input.Window);
        auto* frame = widget ? qobject_cast<TTemplateWin*>(widget->window()) : nullptr;
        if (!frame)
            return false;
        const QPoint global = (input.Global / frame->devicePixelRatioF()).toPoint();
        if (Drawing->NotDrawnAt(frame, input.Time)) {
            // The screen shows what is under the frame: a Stop seen there stops, and the frame takes
            // nothing of this tap.
            auto* seen = qobject_cast<TTemplateWin*>(SeenUnder(frame, global, input.Time));
            QToolButton* stop = seen ? seen->StopAt(seen->mapFromGlobal(global)) : nullptr;
            if (stop && stop->isEnabled())
                ClickSoon(stop);
            Withholding = input;
            return true;
        }
        QToolButton* stop = frame->StopAt(frame->mapFromGlobal(global));
        if (!stop || !stop->isEnabled())
            return false;
        if (!frame->IsBlocked())
            Pending() = {frame, stop, global, input.Time};
        else if (CoveredAt(frame, global))
            ClickSoon(stop);
        return false;
    }

private:
    // The rest of a tap withheld from a frame not drawn yet, up to its lift, is withheld too.
    bool Withheld(const TInput& input)
    {
        // The server may report the lift both ways too.
        if (input.Kind == TInput::Release && input.Time == LastLift)
            return true;
        const TInput& tap = Withholding;
        if (tap.Window == 0 || input.Window != tap.Window || input.Touch != tap.Touch
            || (input.Touch && input.Detail != tap.Detail))
            return false;
        if (input.Kind == TInput::Release && input.Detail == tap.Detail) {
            LastLift = input.Time;
            Withholding = {};
        }
        return true;
    }

    // The top-level window the screen shows at a point under a frame not drawn yet: the highest one
    // below it there that is drawn; null where none of this program's is.
    static QWidget* SeenUnder(const TTemplateWin* frame, const QPoint& global, xcb_timestamp_t time)
    {
        const QWidgetList stacked = StackedWindows([&](const QWidget* window) {
            auto* other = qobject_cast<const TTemplateWin*>(window);
            return other == frame
                || (window->frameGeometry().contains(global) && !(other && Drawing->NotDrawnAt(other, time)));
        });
        const qsizetype at = stacked.indexOf(const_cast<TTemplateWin*>(frame));
        return at > 0 ? stacked.at(at - 1) : nullptr;
    }

    int InputOpcode = -1;
    xcb_timestamp_t LastTime = 0;
    xcb_timestamp_t LastLift = 0;
    TInput Withholding;
};

} // namespace

void TCoveredStopPress::Install()
{
    static TFilter* filter = nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (filter || !x11 || !x11->connection())
        return;
    Drawing = new TDrawing(x11->connection(), qGuiApp);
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
