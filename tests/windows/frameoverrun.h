#pragma once

// A frame the operator opens over a running measurement with a button of the run's frame (its
// device status or the manual), caught at the moment its window is on the X server, over the run's
// frame, and not drawn yet: the screen still shows the run's frame there.

#include "firstpainthold.h"
#include "helpdialog.h"
#include "modaldriver.h"
#include "showdevicestatuswin.h"
#include "templatewin.h"
#include "x11operator.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <functional>

// Taps a place of the frame that does nothing (its lamps) through the server and waits until the
// frame has been given that tap, or is gone: the server hands taps over in order, so a tap before
// it has been dealt with then. False when neither came within the limit.
inline bool TapNothingOn(TX11Operator& server, TTemplateWin* frame, int limitMs)
{
    class TReleases : public QObject
    {
    public:
        explicit TReleases(QWidget* window)
            : Window(window)
        {
            qApp->installEventFilter(this);
        }
        ~TReleases() override { qApp->removeEventFilter(this); }
        int Count = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
                && static_cast<QWidget*>(watched)->window() == Window)
                ++Count;
            return false;
        }

    private:
        QWidget* Window;
    } releases(frame);
    const QPointer<TTemplateWin> window(frame);
    QLabel* lamp = frame->ui.label_Green;
    if (!server.Click(lamp->mapToGlobal(lamp->rect().center())))
        return false;
    return QTest::qWaitFor([&] { return releases.Count > 0 || !window || window->isHidden(); }, limitMs);
}

// Taps the opener (TemplateButton_Status or TemplateButton_Help) of the run's frame through the
// server. atMapped acts once the frame it opens is on the server, before the frame's first paint,
// which waits for it; answer then acts in the frame's own loop once the frame is drawn, and the
// frame is closed after it.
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
        if (QTest::qWaitFor([&] { return hold.PaintsAfter > 0 || !failure.isEmpty(); }, limitMs))
            answer(over);
        else
            failure = QStringLiteral("the frame was not drawn");
        over->reject();
    };
    TModalScript script({opener == TemplateButton_Status ? ExpectModalOf<TShowDeviceStatusWin>(inFrame)
                                                         : ExpectModalOf<THelpDialog>(inFrame)});
    QGuiApplication::sync();
    QVERIFY(server.Click(button->mapToGlobal(button->rect().center())));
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
            QVERIFY(server.Click(CentreOf(over->ui.toolButton_Cancel)));
            QTRY_VERIFY_WITH_TIMEOUT(over->isHidden(), limitMs);
        },
        limitMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(!tookIt, "the frame not drawn yet took the tap on its Cancel");
}

// The rows of a test that opens a frame over the run: by its device status, by its help.
inline void AddOpenerRows()
{
    QTest::addColumn<int>("opener");
    QTest::newRow("device status") << int(TemplateButton_Status);
    QTest::newRow("help") << int(TemplateButton_Help);
}
