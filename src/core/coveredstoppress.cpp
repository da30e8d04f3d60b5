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

// From the moment a window is mapped until its first content has reached the server, the screen
// still shows what was there before, and a tap there is meant for that; so too once a new page has
// come into a window that stays shown, until that page is on the server. The toolkit paints a window
// and puts its content on the server as it handles the window's exposure or update; a mark (an empty
// change of a property of the window) follows at once on the same connection, and the server's
// event for it, with the server's time, says which presses came after the content. A press the
// server handled before the mark, even within the mark's millisecond, counts as made before: the
// server's order is exact, its clock is not.
class TDrawing : public QObject
{
public:
    TDrawing(xcb_connection_t* connection, QObject* parent)
        : QObject(parent)
        , Connection(connection)
    {
        static const char name[] = "_QUELLON_WINDOW_DRAWN";
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, false, sizeof(name) - 1, name);
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            Mark = reply->atom;
            std::free(reply);
        }
    }

    // Windows a tap can reach; a tool tip takes none, and a window kept off the screen is never drawn.
    static bool Counts(const QWidget* window)
    {
        return window->isWindow() && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Desktop
            && !window->testAttribute(Qt::WA_DontShowOnScreen);
    }

    // The window is about to be mapped (again), or, with newContent, something new came into it while
    // it stays shown: not drawn until its next mark.
    void Shown(QWidget* window, bool newContent)
    {
        // A new page comes into a window the screen shows drawn: until the page is there, the screen
        // still shows the window as it was. So too for a page that follows one not drawn yet, which
        // the screen has not shown either.
        const TShown* before = Find(window);
        const bool seenAsItWas = newContent && before && (before->Drawn || before->SeenAsItWas);
        Hidden(window);
        QWindow* handle = window->windowHandle();
        if (Mark == XCB_ATOM_NONE || !handle || !Counts(window))
            return;
        Windows.push_back({window, ++Showings, seenAsItWas});
        // The window system's exposure comes to the window's handle, the widgets' update to the window.
        for (QObject* watched : {static_cast<QObject*>(handle), static_cast<QObject*>(window)}) {
            watched->removeEventFilter(this);
            watched->installEventFilter(this);
        }
        // The paint that puts the new content on the server may have gone already.
        if (newContent)
            window->update();
    }

    // Something of a shown window came or went in place (a page of its own switched, a step's
    // controls shown or hidden): a new page, as one the frame brings. A window being shown or
    // hidden has no entry here at that moment, and a window whose paint is still to come shows the
    // change with it.
    void ChangedInPlace(QWidget* window)
    {
        const TShown* shown = Find(window);
        if (shown && shown->MarkSent && window->isVisible())
            Shown(window, true);
    }

    void Hidden(const QWidget* window)
    {
        auto gone = [window](const TShown& shown) { return !shown.Window || shown.Window == window; };
        Windows.erase(std::remove_if(Windows.begin(), Windows.end(), gone), Windows.end());
    }

    // Whether the window had not been drawn yet when a press of this server time came.
    bool NotDrawnAt(const QWidget* window, xcb_timestamp_t time) const
    {
        const TShown* shown = Find(window);
        return shown && (!shown->Drawn || (shown->DrawnAt != 0 && Before(time, shown->DrawnAt)));
    }

    // Whether the screen still shows the window with what it held before its new page.
    bool SeenAsItWas(const QWidget* window) const
    {
        const TShown* shown = Find(window);
        return shown && shown->SeenAsItWas;
    }

    bool IsDrawn(const QWidget* window) const
    {
        const TShown* shown = Find(window);
        return !shown || shown->Drawn;
    }

    // Takes the server's event for a mark, or its error for one; false for any other event.
    bool MarkRead(const xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == 0)
            return MarkRefused(reinterpret_cast<const xcb_generic_error_t*>(event));
        if (type != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom != Mark || Mark == XCB_ATOM_NONE)
            return false;
        // The server answers one connection's requests in order: the first mark outstanding for the
        // window is this one.
        const auto sent = std::find_if(
            Marks.begin(), Marks.end(), [notify](const TMarkSent& mark) { return mark.Window == notify->window; });
        if (sent != Marks.end()) {
            const quint64 showing = sent->Showing;
            Marks.erase(sent);
            Drawn(showing, notify->time);
        }
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)
            return false;
        TShown* shown = nullptr;
        for (TShown& each : Windows)
            if (each.Window && (each.Window == watched || each.Window->windowHandle() == watched) && !each.MarkSent)
                shown = &each;
        QWindow* window = shown ? shown->Window->windowHandle() : nullptr;
        if (!window || !window->isExposed())
            return false;
        // The toolkit paints now; the mark must leave before the program reads another event.
        shown->MarkSent = true;
        const quint64 showing = shown->Showing;
        const QPointer<QWindow> guard(window);
        watched->event(event);
        if (!guard)
            return true;
        const auto id = static_cast<xcb_window_t>(window->winId());
        const xcb_void_cookie_t cookie
            = xcb_change_property(Connection, XCB_PROP_MODE_APPEND, id, Mark, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(Connection);
        Marks.push_back({id, showing, cookie.sequence});
        // Every mark comes back, as its event or as an error; one that did not would leave its window
        // deaf for good.
        if (Marks.size() > MarksOutstanding) {
            qWarning("Окно %lu не подтвердило отрисовку: касания снова принимаются",
                static_cast<unsigned long>(Marks.front().Window));
            Drawn(Marks.front().Showing, 0);
            Marks.pop_front();
        }
        return true;
    }

private:
    struct TShown {
        QPointer<QWidget> Window;
        quint64 Showing = 0;
        // Shown with what it held before its new page: that is what a tap meets until the mark.
        bool SeenAsItWas = false;
        bool MarkSent = false;
        bool Drawn = false;
        xcb_timestamp_t DrawnAt = 0;
    };
    struct TMarkSent {
        xcb_window_t Window = 0;
        quint64 Showing = 0;
        unsigned int Sequence = 0;
    };
    static constexpr std::size_t MarksOutstanding = 256;

    const TShown* Find(const QWidget* window) const
    {
        for (const TShown& shown : Windows)
            if (shown.Window == window)
                return &shown;
        return nullptr;
    }

    void Drawn(quint64 showing, xcb_timestamp_t time)
    {
        for (TShown& shown : Windows) {
            if (shown.Window && shown.Showing == showing) {
                shown.Drawn = true;
                shown.DrawnAt = time;
            }
        }
    }

    // The server refused a mark: its window is gone (destroyed before the mark reached it), and no
    // tap can reach it any more.
    bool MarkRefused(const xcb_generic_error_t* error)
    {
        if (error->major_code != XCB_CHANGE_PROPERTY)
            return false;
        const auto sent = std::find_if(Marks.begin(), Marks.end(),
            [error](const TMarkSent& mark) { return mark.Sequence == error->full_sequence; });
        if (sent == Marks.end())
            return false;
        const quint64 showing = sent->Showing;
        Marks.erase(sent);
        Drawn(showing, 0);
        return true;
    }

    xcb_connection_t* Connection;
    xcb_atom_t Mark = XCB_ATOM_NONE;
    quint64 Showings = 0;
    std::vector<TShown> Windows;
    std::deque<TMarkSent> Marks;
};

TDrawing* Drawing = nullptr;

// The toolkit hands on the server's input in the order the server gave it: an input event of a
// window as late as the pending press means the toolkit has given that press to a window or
// dropped it (a popup took it, say). The press counts for that moment only: no window opened
// later clicks its Stop. It also tells the drawing watch when a window is mapped and unmapped, and
// when a part of a shown window is shown or hidden in place (every window that switches its own
// pages or step controls does so).
class TDeliveryWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous()) {
            if (!watched->isWidgetType())
                return false;
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->isWindow())
                Drawing->ChangedInPlace(widget->window());
            else
                type == QEvent::Show ? Drawing->Shown(widget, false) : Drawing->Hidden(widget);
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
        QWidget* window = widget ? widget->window() : nullptr;
        if (!window)
            return false;
        const QPoint global = (input.Global / window->devicePixelRatioF()).toPoint();
        if (Drawing->NotDrawnAt(window, input.Time)) {
            // The screen shows what is under the window, or the window as it was before its new
            // page: a Stop seen there stops, and the window takes nothing of this tap.
            auto* seen = qobject_cast<TTemplateWin*>(
                Drawing->SeenAsItWas(window) ? window : SeenUnder(window, global, input.Time));
            QToolButton* stop = seen ? seen->StopAt(seen->mapFromGlobal(global)) : nullptr;
            if (stop && stop->isEnabled())
                ClickSoon(stop);
            Withholding = input;
            return true;
        }
        auto* frame = qobject_cast<TTemplateWin*>(window);
        if (!frame)
            return false;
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
    // The rest of a tap withheld from a window not drawn yet, up to its lift, is withheld too.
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

    // The top-level window the screen shows at a point under a window not drawn yet: the highest one
    // below it there that is drawn; null where none of this program's is.
    static QWidget* SeenUnder(const QWidget* window, const QPoint& global, xcb_timestamp_t time)
    {
        const QWidgetList stacked = StackedWindows([&](const QWidget* other) {
            return other == window || (other->frameGeometry().contains(global) && !Drawing->NotDrawnAt(other, time));
        });
        const qsizetype at = stacked.indexOf(const_cast<QWidget*>(window));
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

void TCoveredStopPress::NewContent(QWidget* window)
{
    if (Drawing && window && window->isVisible())
        Drawing->Shown(window->window(), true);
}

bool TCoveredStopPress::IsDrawn(const QWidget* window)
{
    return !Drawing || !window || Drawing->IsDrawn(window->window());
}
