#pragma once

// A frame the operator opens over a running measurement with a button of the run's frame (its
// device status or the manual), caught at the moment its window is on the X server, over the run's
// frame, and not drawn yet: the screen still shows the run's frame there.

#include "drawntap.h"
#include "firstpainthold.h"
#include "helpdialog.h"
#include "modaldriver.h"
#include "showdevicestatuswin.h"
#include "templatewin.h"
#include "x11operator.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <utility>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

// Counts the input events of these kinds that reach a frame: its window or one of its widgets.
class TFrameInput : public QObject
{
public:
    TFrameInput(QWidget* frame, QList<QEvent::Type> kinds)
        : Frame(frame)
        , Kinds(std::move(kinds))
    {
        qApp->installEventFilter(this);
    }
    ~TFrameInput() override { qApp->removeEventFilter(this); }
    TFrameInput(const TFrameInput&) = delete;
    TFrameInput& operator=(const TFrameInput&) = delete;
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Kinds.contains(event->type()))
            return false;
        if (watched == Frame->windowHandle()
            || (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == Frame))
            ++Count;
        return false;
    }

private:
    QWidget* Frame;
    QList<QEvent::Type> Kinds;
};

// Taps a place of the frame that does nothing (its lamps) through the server and waits until the
// frame has been given that tap, or is gone: the server hands taps over in order, so a tap before
// it has been dealt with then. False when neither came within the limit.
inline bool TapNothingOn(TX11Operator& server, TTemplateWin* frame, int limitMs)
{
    const TFrameInput releases(frame, {QEvent::MouseButtonRelease});
    const QPointer<TTemplateWin> window(frame);
    QLabel* lamp = frame->ui.label_Green;
    if (!TapDrawn(server, lamp, limitMs))
        return false;
    return QTest::qWaitFor([&] { return releases.Count > 0 || !window || window->isHidden(); }, limitMs);
}

// Taps the opener (TemplateButton_Status or TemplateButton_Help) of the run's frame through the
// server. atMapped acts once the frame it opens is on the server, before the frame's first paint,
// which waits for it; answer then acts in the frame's own loop once the program has heard that the
// frame is drawn, and the frame is closed after it.
inline void OpenFrameOverTheRun(TX11Operator& server, TTemplateWin* run, int opener,
    const std::function<void(TTemplateWin* over)>& atMapped, const std::function<void(TTemplateWin* over)>& answer,
    int limitMs)
{
    QToolButton* button = run->Buttons[opener];
    QVERIFY(button && button->isEnabled());
    const auto opened = [opener](QWidget* window) {
        if (!qobject_cast<TTemplateWin*>(window))
            return false;
        // The frame's own page: a frame opened over another is the other's child.
        const QList<QWidget*> widgets = window->findChildren<QWidget*>();
        return std::any_of(widgets.begin(), widgets.end(), [window, opener](QWidget* page) {
            const bool kind = opener == TemplateButton_Status ? bool(qobject_cast<TShowDeviceStatusWin*>(page))
                                                              : bool(qobject_cast<THelpDialog*>(page));
            return kind && page->window() == window;
        });
    };
    QString failure;
    TFirstPaintHold hold(opened, [&](QWidget* window) {
        bool mapped = false;
        for (const TX11Operator::TWindow& shown : server.ShownWindows(TX11Operator::OwnInstance()))
            mapped = mapped || shown.Id == window->internalWinId();
        if (!mapped)
            failure = QStringLiteral("the frame is not on the server at its first exposure");
        else
            atMapped(static_cast<TTemplateWin*>(window));
    });
    const auto inFrame = [&](QWidget* page) {
        auto* over = static_cast<TTemplateWin*>(page->window());
        // The tap at the frame's mapping comes first, while its paint is held.
        if (!failure.isEmpty()
            || (QTest::qWaitFor([&] { return hold.Held(); }, limitMs) && WaitUntilDrawn(over, limitMs)))
            answer(over);
        else
            failure = QStringLiteral("the frame was not drawn");
        over->reject();
    };
    TModalScript script({opener == TemplateButton_Status ? ExpectModalOf<TShowDeviceStatusWin>(inFrame)
                                                         : ExpectModalOf<THelpDialog>(inFrame)});
    QVERIFY(TapDrawn(server, button, limitMs));
    QVERIFY(script.Wait(limitMs));
    script.Finish();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(hold.Held());
    QCOMPARE(hold.PaintsBefore, 0);
}

inline QPoint CentreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Opens a frame over the run and clicks the run's Stop, which the screen still shows, through the
// server while that frame is not drawn yet; once it is drawn, waits for the one click of the Stop
// that stops spies.
inline void ClickStopOverAFrameNotDrawnYet(
    TX11Operator& server, TTemplateWin* run, int opener, QSignalSpy& stops, int limitMs)
{
    QToolButton* stop = run->Buttons[TemplateButton_Stop];
    QVERIFY(stop->isEnabled());
    QString clicked;
    OpenFrameOverTheRun(
        server, run, opener,
        [&](TTemplateWin*) {
            if (!server.Click(CentreOf(stop)) || !server.Sync())
                clicked = QStringLiteral("no click");
        },
        [&](TTemplateWin*) { QTRY_COMPARE_WITH_TIMEOUT(stops.count(), 1, limitMs); }, limitMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(clicked.isEmpty(), qPrintable(clicked));
}

// Opens a frame over the run and taps its Cancel through the server while the frame is not drawn
// yet (the run's frame shows no Stop there): no window may take that tap. Once drawn, the frame is
// given the same tap and goes.
inline void TapCancelOfAFrameNotDrawnYet(TX11Operator& server, TTemplateWin* run, int opener, int limitMs)
{
    QString failure;
    bool tookIt = false;
    OpenFrameOverTheRun(
        server, run, opener,
        [&](TTemplateWin* over) {
            const QPoint at = CentreOf(over->ui.toolButton_Cancel);
            if (!over->ui.toolButton_Cancel->isEnabled())
                failure = QStringLiteral("the frame's Cancel is disabled");
            else if (run->StopAt(run->mapFromGlobal(at)))
                failure = QStringLiteral("the run's Stop is under the frame's Cancel");
            else if (!server.Click(at) || !server.Sync())
                failure = QStringLiteral("no click");
        },
        [&](TTemplateWin* over) {
            if (!failure.isEmpty())
                return;
            // Drawn now, the frame is given a tap after that one.
            QVERIFY(TapNothingOn(server, over, limitMs));
            tookIt = over->isHidden();
            if (tookIt)
                return;
            QVERIFY(TapDrawn(server, over->ui.toolButton_Cancel, limitMs));
            QTRY_VERIFY_WITH_TIMEOUT(over->isHidden(), limitMs);
        },
        limitMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(!tookIt, "the frame not drawn yet took the tap on its Cancel");
}

// The pointer's presses and lifts on one window that the program hands on to the toolkit, as the
// window system reports them. Installed before the program's own filter (before its first frame),
// it is asked after that filter, and sees only what the program lets through.
class TInputHandedOn : public QAbstractNativeEventFilter
{
public:
    static TInputHandedOn& Install()
    {
        static auto* const filter = new TInputHandedOn;
        return *filter;
    }

    void Watch(WId window)
    {
        Window = static_cast<xcb_window_t>(window);
        Presses = 0;
        Lifts = 0;
    }

    int Presses = 0;
    int Lifts = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || Window == 0)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        xcb_window_t on = 0;
        bool press = false;
        if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
            on = reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
            press = kind == XCB_BUTTON_PRESS;
        } else if (kind == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension != InputOpcode
                || (generic->event_type != XCB_INPUT_BUTTON_PRESS && generic->event_type != XCB_INPUT_BUTTON_RELEASE))
                return false;
            on = reinterpret_cast<const xcb_input_button_press_event_t*>(event)->event;
            press = generic->event_type == XCB_INPUT_BUTTON_PRESS;
        }
        if (on == Window)
            ++(press ? Presses : Lifts);
        return false;
    }

private:
    TInputHandedOn()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const xcb_query_extension_reply_t* input
            = x11 ? xcb_get_extension_data(x11->connection(), &xcb_input_id) : nullptr;
        InputOpcode = input && input->present ? input->major_opcode : -1;
        qGuiApp->installNativeEventFilter(this);
    }

    int InputOpcode = -1;
    xcb_window_t Window = 0;
};

// Opens a frame over the run and presses on its Cancel through the server while the frame is not
// drawn yet, letting go only once the program has heard that it is drawn: neither half of that tap
// reaches the frame, which stays. TInputHandedOn must have been installed before the first frame.
inline void PressOnAFrameNotDrawnYetLetGoOnceDrawn(TX11Operator& server, TTemplateWin* run, int opener, int limitMs)
{
    QString failure;
    int reached = -1;
    bool stayed = false;
    OpenFrameOverTheRun(
        server, run, opener,
        [&](TTemplateWin* over) {
            TInputHandedOn::Install().Watch(over->winId());
            if (!server.Press(CentreOf(over->ui.toolButton_Cancel)) || !server.Sync())
                failure = QStringLiteral("no press");
        },
        [&](TTemplateWin* over) {
            if (!failure.isEmpty())
                return;
            int lifts = 0;
            {
                const TFrameInput input(
                    over, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::TouchBegin, QEvent::TouchEnd});
                QVERIFY(server.Release() && server.Sync());
                // The server has given the lift out: the program's own round trip reads it, and
                // hands on what it hands on.
                QGuiApplication::sync();
                lifts = input.Count + TInputHandedOn::Install().Lifts;
                // A filter that saw the press stands before the program's: it would see the lift too.
                QVERIFY2(TInputHandedOn::Install().Presses == 0,
                    "the program handed on the press, or the test's "
                    "filter was installed after the program's");
            }
            QVERIFY(TapNothingOn(server, over, limitMs));
            reached = lifts;
            stayed = over->isVisible();
        },
        limitMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(reached == 0, "the lift of a press withheld from the frame reached its Cancel");
    QVERIFY2(stayed, "the frame went at the lift of a press it did not take");
}

// The rows of a test that opens a frame over the run: by its device status, by its help.
inline void AddOpenerRows()
{
    QTest::addColumn<int>("opener");
    QTest::newRow("device status") << int(TemplateButton_Status);
    QTest::newRow("help") << int(TemplateButton_Help);
}
