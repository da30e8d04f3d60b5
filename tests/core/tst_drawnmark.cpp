// What the screen shows of the program's windows on a real X server with no window manager, as the
// program hears it back: a window's content counts as there once the mark that follows its paint
// is back (or refused), and a tap before that is not the window's. A page that comes into a shown
// window, brought by the frame or switched by the window in place, is new until its own paint is
// marked; the Stop the screen still shows meanwhile is clicked once.
//
// Marks the server answers are held back here where a test needs the moment before the answer;
// fabricated presses are handed to the program's filters as the toolkit hands them those it reads.

#include "coveredstoppress.h"
#include "drawntap.h"
#include "firstpainthold.h"
#include "templatewin.h"
#include "x11operator.h"
#include "x11pressestaken.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

// A safety net for a test that fails, not a measure.
constexpr int LimitMs = 10000;

// An event as the connection hands it over: the server's 32 bytes and the full sequence.
using TRawEvent = std::array<char, sizeof(xcb_generic_event_t)>;

xcb_connection_t* ProgramConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The property the program appends nothing to after a window's paint.
xcb_atom_t MarkAtom()
{
    static const char name[] = "_QUELLON_WINDOW_DRAWN";
    xcb_connection_t* connection = ProgramConnection();
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, sizeof(name) - 1, name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Hands an event to the program's filters as the toolkit hands one it has read: true where one of
// them took it (the program withheld it).
bool Pass(TRawEvent event)
{
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event.data(), &result);
}

// A left press (or its lift) at a point of the screen on a window, at a server time.
TRawEvent Button(uint8_t type, const QWidget* window, const QPoint& global, xcb_timestamp_t time)
{
    TRawEvent raw{};
    auto* button = reinterpret_cast<xcb_button_press_event_t*>(raw.data());
    button->response_type = type;
    button->detail = XCB_BUTTON_INDEX_1;
    button->time = time;
    button->event = static_cast<xcb_window_t>(window->winId());
    button->root_x = static_cast<int16_t>(global.x());
    button->root_y = static_cast<int16_t>(global.y());
    button->same_screen = 1;
    return raw;
}

// Holds back the server's answers to the program's marks, of every window, as if the server had
// not answered yet. Installed after the program's own filter, it is asked first. Release hands
// them on in order; whatever is held at the end is handed on then.
class TMarkHold : public QAbstractNativeEventFilter
{
public:
    TMarkHold()
        : Atom(MarkAtom())
    {
        qGuiApp->installNativeEventFilter(this);
    }
    ~TMarkHold() override { Release(); }
    TMarkHold(const TMarkHold&) = delete;
    TMarkHold& operator=(const TMarkHold&) = delete;

    int Count() const { return int(Held.size()); }
    // The server's time of a held answer.
    xcb_timestamp_t TimeOf(int index) const
    {
        return reinterpret_cast<const xcb_property_notify_event_t*>(Held.at(index).data())->time;
    }

    void Release()
    {
        qGuiApp->removeNativeEventFilter(this);
        for (const TRawEvent& event : std::exchange(Held, {}))
            Pass(event);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY
            || reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom != Atom)
            return false;
        TRawEvent copy;
        std::memcpy(copy.data(), event, copy.size());
        Held.append(copy);
        return true;
    }

private:
    xcb_atom_t Atom;
    QList<TRawEvent> Held;
};

QPoint CentreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// A frame with a page of its own: two pages of one place, the second's button where the first's
// is, and a button shown later beside them; no layout moves them.
struct TPagedFrame {
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    QStackedWidget* Pages = nullptr;
    QPushButton* First = nullptr;
    QPushButton* Second = nullptr;
    QPushButton* Later = nullptr;

    TPagedFrame()
    {
        auto* content = new QWidget(Frame->ui.widgetBase);
        content->setMinimumSize(400, 300);
        Pages = new QStackedWidget(content);
        Pages->setGeometry(10, 10, 200, 100);
        First = new QPushButton(QStringLiteral("Первая"));
        Second = new QPushButton(QStringLiteral("Вторая"));
        Pages->addWidget(First);
        Pages->addWidget(Second);
        Later = new QPushButton(QStringLiteral("Потом"), content);
        Later->setGeometry(10, 150, 200, 100);
        Later->hide();
        Frame->SetContent(content);
        Frame->EnableButtons({TemplateButton_Stop});
    }
};

} // namespace

class TestDrawnMark : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
        TCoveredStopPress::Install();
    }

    // A frame stands over another, both with their Stop at one place. Pages come into the frame
    // (one, two before the first is painted, or the second while the first's mark is on its way),
    // and the operator taps the Stop the screen shows, the frame's, before the last page is
    // painted: the frame's Stop is clicked, once, and the one under it is not.
    void stopSeenWhilePagesComeIsTheFramesOnce_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("markOnItsWay");
        QTest::newRow("one page") << 1 << false;
        QTest::newRow("two pages before the first is painted") << 2 << false;
        QTest::newRow("three pages before the first is painted") << 3 << false;
        QTest::newRow("second page while the first's mark is on its way") << 2 << true;
    }

    void stopSeenWhilePagesComeIsTheFramesOnce()
    {
        QFETCH(int, pages);
        QFETCH(bool, markOnItsWay);
        TTemplateWin under;
        under.SetContent(new QWidget(under.ui.widgetBase));
        under.EnableButtons({TemplateButton_Stop});
        auto* frame = new TTemplateWin(&under);
        frame->SetContent(new QWidget(frame->ui.widgetBase));
        frame->EnableButtons({TemplateButton_Stop});
        QVERIFY(WaitUntilDrawn(&under, LimitMs) && WaitUntilDrawn(frame, LimitMs));
        QToolButton* stop = frame->Buttons[TemplateButton_Stop];
        QCOMPARE(under.StopAt(under.mapFromGlobal(CentreOf(stop))), under.Buttons[TemplateButton_Stop]);
        QCOMPARE(WindowTappedAt(CentreOf(stop)), frame);
        QSignalSpy frameStops(stop, &QToolButton::clicked);
        QSignalSpy underStops(under.Buttons[TemplateButton_Stop], &QToolButton::clicked);

        TMarkHold marks;
        if (markOnItsWay) {
            TCoveredStopPress::NewContent(frame);
            QTRY_COMPARE_WITH_TIMEOUT(marks.Count(), 1, LimitMs);
            --pages;
        }
        QString failure;
        TFirstPaintHold hold([frame](QWidget* window) { return window == frame; },
            [&](QWidget*) {
                if (!Operator.Click(CentreOf(stop)) || !Operator.Sync())
                    failure = QStringLiteral("no click");
            });
        for (int page = 0; page < pages; ++page)
            TCoveredStopPress::NewContent(frame);
        QVERIFY(!TCoveredStopPress::IsDrawn(frame));
        QTRY_VERIFY_WITH_TIMEOUT(hold.Held(), LimitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        marks.Release();
        // The tap came before the mark of the page's paint.
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
        QTRY_COMPARE_WITH_TIMEOUT(frameStops.count() + underStops.count(), 1, LimitMs);
        QCoreApplication::processEvents();
        QCOMPARE(underStops.count(), 0);
        QCOMPARE(frameStops.count(), 1);
    }

    // The frame changes its page in place (its own page switched, a control shown): until that
    // is painted, the screen shows the frame as it was, and a tap there goes to nothing that came
    // in; the frame's Stop, seen as ever, is clicked once.
    void pageChangedInPlaceTakesNoTapUntilPainted_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("tapped");
        QTest::newRow("page switched") << QStringLiteral("page") << QStringLiteral("second");
        QTest::newRow("control shown") << QStringLiteral("show") << QStringLiteral("later");
        QTest::newRow("Stop as the page switches") << QStringLiteral("page") << QStringLiteral("stop");
    }

    void pageChangedInPlaceTakesNoTapUntilPainted()
    {
        QFETCH(QString, change);
        QFETCH(QString, tapped);
        TPagedFrame paged;
        TTemplateWin* frame = paged.Frame.get();
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
        QAbstractButton* target = tapped == QLatin1String("second") ? paged.Second
            : tapped == QLatin1String("later")                      ? static_cast<QAbstractButton*>(paged.Later)
                                                                    : frame->Buttons[TemplateButton_Stop];
        QSignalSpy clicks(target, &QAbstractButton::clicked);
        TX11PressesTaken presses(Operator);
        bool changed = false;
        QString failure;
        TFirstPaintHold hold([&](QWidget* window) { return window == frame && changed; },
            [&](QWidget*) {
                if (!target->isVisible())
                    failure = QStringLiteral("nothing to tap");
                else if (!Operator.Click(CentreOf(target)) || !Operator.Sync())
                    failure = QStringLiteral("no click");
            });
        if (change == QLatin1String("page"))
            paged.Pages->setCurrentIndex(1);
        else
            paged.Later->show();
        changed = true;
        QVERIFY2(!TCoveredStopPress::IsDrawn(frame), "a page changed in place counts as drawn before its paint");
        QTRY_VERIFY_WITH_TIMEOUT(hold.Held(), LimitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(presses.Count(), 1, LimitMs);
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
        // Whatever the program hands on of the tap has reached the button.
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        const bool stop = tapped == QLatin1String("stop");
        if (stop)
            QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), 1, LimitMs);
        QCOMPARE(clicks.count(), stop ? 1 : 0);
        QVERIFY(!target->isDown());
        // Drawn, the page takes the tap.
        if (!stop) {
            QVERIFY(TapDrawn(Operator, target));
            QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), 1, LimitMs);
        }
    }

    // A frame hidden keeps no page of its own to wait for, however its controls go and come while
    // it is hidden; shown again, it is drawn as any window shown.
    void hiddenFrameWaitsForNoPage()
    {
        TPagedFrame paged;
        TTemplateWin* frame = paged.Frame.get();
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
        paged.Later->show();
        frame->hide();
        QVERIFY(TCoveredStopPress::IsDrawn(frame));
        paged.Pages->setCurrentIndex(1);
        paged.Later->hide();
        QVERIFY(TCoveredStopPress::IsDrawn(frame));
        frame->show();
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
    }

    // A new page that changes no pixel of the frame is still painted, and the frame drawn again:
    // a frame left waiting for a paint that never comes would take no tap.
    void pageThatChangesNothingIsDrawnAgain()
    {
        TPagedFrame paged;
        TTemplateWin* frame = paged.Frame.get();
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
        TCoveredStopPress::NewContent(frame);
        QVERIFY(!TCoveredStopPress::IsDrawn(frame));
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
    }

    // A press the server handled before the mark of a page's paint, even in the mark's own
    // millisecond, is withheld; one it handled after, in that millisecond, is taken. The server's
    // order is exact, its clock is not: a press read before the mark came before it.
    void pressAtTheMarksTime_data()
    {
        QTest::addColumn<int>("fromMark");
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<bool>("withheld");
        QTest::newRow("a millisecond before the mark, read after it") << -1 << false << true;
        QTest::newRow("in the mark's millisecond, read before it") << 0 << true << true;
        QTest::newRow("in the mark's millisecond, read after it") << 0 << false << false;
    }

    void pressAtTheMarksTime()
    {
        QFETCH(int, fromMark);
        QFETCH(bool, readBefore);
        QFETCH(bool, withheld);
        TPagedFrame paged;
        TTemplateWin* frame = paged.Frame.get();
        QVERIFY(WaitUntilDrawn(frame, LimitMs));
        TMarkHold marks;
        TCoveredStopPress::NewContent(frame);
        QTRY_COMPARE_WITH_TIMEOUT(marks.Count(), 1, LimitMs);
        const xcb_timestamp_t time = marks.TimeOf(0) + fromMark;
        // A place of the frame that does nothing: its lamps.
        const QPoint at = CentreOf(frame->ui.label_Green);
        bool taken = false;
        if (readBefore)
            taken = Pass(Button(XCB_BUTTON_PRESS, frame, at, time));
        marks.Release();
        QVERIFY(TCoveredStopPress::IsDrawn(frame));
        if (!readBefore)
            taken = Pass(Button(XCB_BUTTON_PRESS, frame, at, time));
        // The lift ends the tap either way.
        const bool liftTaken = Pass(Button(XCB_BUTTON_RELEASE, frame, at, time + 1));
        QCOMPARE(taken, withheld);
        QCOMPARE(liftTaken, withheld);
    }

    // The server refuses the mark of a window destroyed before the mark reached it (here from
    // another connection, at the window's first exposure, before the program paints): the program
    // counts that mark as back, and the window as drawn, or it would take no tap for good.
    void refusedMarkCountsAsBack()
    {
        TTemplateWin frame(nullptr, TFrameSurface::Raster, TFrameShow::Later);
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        QString failure;
        TFirstPaintHold hold([&frame](QWidget* window) { return window == &frame; },
            [&](QWidget* window) {
                xcb_connection_t* other = xcb_connect(nullptr, nullptr);
                if (xcb_connection_has_error(other)) {
                    failure = QStringLiteral("no second connection");
                } else {
                    xcb_destroy_window(other, static_cast<xcb_window_t>(window->winId()));
                    // Done once the server answers a request after it.
                    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
                }
                xcb_disconnect(other);
            });
        frame.show();
        QTRY_VERIFY_WITH_TIMEOUT(hold.Held(), LimitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(WaitUntilDrawn(&frame, LimitMs), "a refused mark left its window undrawn");
    }

    // Marks the server never answers (here held back) are not waited for without end: once 256
    // more are outstanding, the oldest one's window counts as drawn, and the program says so.
    void unansweredMarkIsGivenUpAtTheLimit()
    {
        TPagedFrame deaf;
        TPagedFrame busy;
        QVERIFY(WaitUntilDrawn(deaf.Frame.get(), LimitMs) && WaitUntilDrawn(busy.Frame.get(), LimitMs));
        TMarkHold marks;
        TCoveredStopPress::NewContent(deaf.Frame.get());
        QTRY_COMPARE_WITH_TIMEOUT(marks.Count(), 1, LimitMs);
        constexpr int Outstanding = 256;
        for (int mark = 1; mark <= Outstanding; ++mark) {
            QVERIFY2(!TCoveredStopPress::IsDrawn(deaf.Frame.get()),
                qPrintable(QStringLiteral("given up with %1 marks outstanding").arg(mark)));
            if (mark == Outstanding)
                QTest::ignoreMessage(QtWarningMsg,
                    qPrintable(QStringLiteral("Окно %1 не подтвердило отрисовку: касания снова принимаются")
                                   .arg(deaf.Frame->winId())));
            TCoveredStopPress::NewContent(busy.Frame.get());
            QTRY_COMPARE_WITH_TIMEOUT(marks.Count(), mark + 1, LimitMs);
        }
        QVERIFY(TCoveredStopPress::IsDrawn(deaf.Frame.get()));
        QVERIFY(!TCoveredStopPress::IsDrawn(busy.Frame.get()));
        marks.Release();
        QVERIFY(TCoveredStopPress::IsDrawn(busy.Frame.get()));
    }
};

QTEST_MAIN(TestDrawnMark)
#include "tst_drawnmark.moc"
