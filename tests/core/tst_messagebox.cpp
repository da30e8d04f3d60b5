#include "devicelocker.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "standingnotice.h"
#include "templatewin.h"
#include "windowpress.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// The areas of a frame that are windows of their own.
static QList<QWidget*> NativeAreas(const QWidget& frame)
{
    QList<QWidget*> areas;
    const QList<QWidget*> children = frame.findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!child->isWindow() && child->internalWinId())
            areas.append(child);
    }
    return areas;
}

// A tap on a control as the window system gives it: to the window it lies in, the frame's or
// that of an area of it that is a window of its own.
static void TapInItsWindow(QWidget* target, TTap::TBy by)
{
    QWidget* host = target->nativeParentWidget();
    QWindow* window = host->windowHandle();
    const QPoint at = target->mapTo(host, target->rect().center());
    if (by == TTap::ByMouse) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    } else {
        QTest::touchEvent(window, TouchScreen()).press(0, at, window);
        QTest::touchEvent(window, TouchScreen()).release(0, at, window);
    }
}

// A control that takes a finger's touch itself, as a text field does.
class TTouchArea : public QWidget
{
public:
    explicit TTouchArea(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_AcceptTouchEvents);
        setMinimumSize(120, 80);
    }

    int Touches = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::TouchBegin) {
            ++Touches;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CloseNotices(); }

    void pressedButtonGivesOk()
    {
        QString buttonText;
        QSize minimum, iconSize;
        WhenModal([&](QWidget* modal) {
            auto box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box, CurrentMessageBox.data());
            QCOMPARE(box->font().family(), QString("Liberation Sans"));
            QCOMPARE(box->font().pointSize(), 14);
            QVERIFY(box->font().bold());
            QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            auto button = box->button(QMessageBox::Ok);
            buttonText = button->text();
            minimum = button->minimumSize();
            iconSize = button->iconSize();
            button->click();
        });
        const int result = ShowMessageResult(QMessageBox::Warning, "Quellon", "Текст", "Понятно");
        QCOMPARE(result, int(QMessageBox::Ok));
        QCOMPARE(buttonText, QString("Понятно"));
        QCOMPARE(minimum, QSize(128, 64));
        QCOMPARE(iconSize, QSize(48, 48));
        QVERIFY(CurrentMessageBox.isNull());
    }

    void closedFromOutsideGivesZero()
    {
        QTimer::singleShot(50, this, [] {
            QVERIFY(CurrentMessageBox);
            CurrentMessageBox->done(0);
        });
        QCOMPARE(ShowMessageResult(QMessageBox::Information, "t", "x", "OK"), 0);
        QVERIFY(CurrentMessageBox.isNull());
    }

    void innerBoxHandsTrackingBackToOuter()
    {
        bool restoredOuter = false;
        WhenModal([&](QWidget* first) {
            auto outer = qobject_cast<QMessageBox*>(first);
            // A second box opened over the first one, as a timer of the program might.
            WhenModal([&](QWidget* second) { qobject_cast<QMessageBox*>(second)->button(QMessageBox::Ok)->click(); },
                      5000, first);
            ShowMessage(QMessageBox::Information, "inner", "inner", "OK");
            restoredOuter = CurrentMessageBox == outer;
            outer->done(0);
        });
        ShowMessage(QMessageBox::Information, "outer", "outer", "OK");
        QVERIFY(restoredOuter);
        QVERIFY(CurrentMessageBox.isNull());
    }

    // A notice over a frame (on the frame itself, as the changers' record opens one, or on its
    // page, as a lost switching does) does not stand between the operator and the frame's Stop:
    // one tap on it answers and the notice stays to be read. Every other control of the frame and
    // of its page, and the keys, wait until the notice is dismissed.
    void noticeLeavesTheStopFree_data()
    {
        QTest::addColumn<bool>("onPage");
        QTest::newRow("on the frame") << false;
        QTest::newRow("on its page") << true;
    }

    void noticeLeavesTheStopFree()
    {
        QFETCH(bool, onPage);
        TTemplateWin frame;
        auto* page = new QWidget(frame.ui.widgetBase);
        auto* pageButton = new QPushButton(QStringLiteral("Продолжить"), page);
        frame.SetContent(page);
        frame.EnableButtons({TemplateButton_Start, TemplateButton_Stop});
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QToolButton* stop = frame.Buttons[TemplateButton_Stop];
        QToolButton* start = frame.Buttons[TemplateButton_Start];
        QSignalSpy stops(stop, &QToolButton::clicked);
        QSignalSpy starts(start, &QToolButton::clicked);
        QSignalSpy pageClicks(pageButton, &QPushButton::clicked);
        QSignalSpy rejected(&frame, &QDialog::rejected);

        OpenWarning(onPage ? page : static_cast<QWidget*>(&frame), QStringLiteral("messageBox_Notice"),
            QStringLiteral("Не удалось сохранить положение переключателя отпаек."));
        QPointer<QMessageBox> box = StandingNotice(QStringLiteral("messageBox_Notice"));
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QVERIFY(!box->frameGeometry().intersects(QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size())));

        PressThroughWindow(start);
        PressThroughWindow(pageButton);
        QTest::keyClick(frame.windowHandle(), Qt::Key_Escape);
        QCOMPARE(starts.count(), 0);
        QCOMPARE(pageClicks.count(), 0);
        QCOMPARE(rejected.count(), 0);

        PressThroughWindow(stop);
        QCOMPARE(stops.count(), 1);
        QVERIFY(!stop->isDown());
        QVERIFY(box && box->isVisible());
        PressThroughWindow(stop);
        QCOMPARE(stops.count(), 2);

        // Dismissed, the notice gives the frame back.
        PressThroughWindow(box->button(QMessageBox::Ok));
        QTRY_VERIFY(!box);
        PressThroughWindow(start);
        PressThroughWindow(pageButton);
        QCOMPARE(starts.count(), 1);
        QCOMPARE(pageClicks.count(), 1);
    }

    // A notice holds every window of the program, not only the one it was opened on: a window
    // opened later over that one (a run's control window) and one that stood beside it take no
    // tap, by mouse or finger, no key and no shortcut, but for their Stop; and the notice, which
    // no window's modality blocks, is answered by a tap on its OK at any time.
    void noticeHoldsEveryWindow_data()
    {
        QTest::addColumn<bool>("opensOverIt");
        QTest::addColumn<int>("by");
        for (const bool over : {true, false}) {
            for (const int by : {TTap::ByMouse, TTap::ByFinger}) {
                QTest::addRow("%s, by %s", over ? "a window opened over the notice's" : "a window beside it",
                    by == TTap::ByMouse ? "mouse" : "finger")
                    << over << by;
            }
        }
    }

    void noticeHoldsEveryWindow()
    {
        QFETCH(bool, opensOverIt);
        QFETCH(int, by);
        const auto tap = [by](QWidget* target) { TTap(target, TTap::TBy(by)).Tap(); };
        TTemplateWin first;
        first.SetContent(new QWidget(first.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        std::unique_ptr<TTemplateWin> other;
        if (!opensOverIt)
            other = std::make_unique<TTemplateWin>();
        QPointer<QMessageBox> box = OpenNotice(&first);
        QVERIFY(box);
        if (opensOverIt)
            other = std::make_unique<TTemplateWin>(&first);
        auto* page = new QWidget(other->ui.widgetBase);
        auto* pageButton = new QPushButton(QStringLiteral("Продолжить"), page);
        other->SetContent(page);
        other->EnableButtons({TemplateButton_Start, TemplateButton_Stop});
        auto* shortcut = new QAction(other.get());
        shortcut->setShortcut(Qt::Key_F5);
        shortcut->setShortcutContext(Qt::ApplicationShortcut);
        other->addAction(shortcut);
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QSignalSpy stops(other->Buttons[TemplateButton_Stop], &QToolButton::clicked);
        QSignalSpy starts(other->Buttons[TemplateButton_Start], &QToolButton::clicked);
        QSignalSpy pageClicks(pageButton, &QPushButton::clicked);
        QSignalSpy triggered(shortcut, &QAction::triggered);
        QSignalSpy rejected(other.get(), &QDialog::rejected);

        tap(other->Buttons[TemplateButton_Start]);
        tap(pageButton);
        QTest::keyClick(other->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(other->windowHandle(), Qt::Key_F5);
        // Nor from the notice, where the keyboard stands while it is the active window.
        QTest::keyClick(box->windowHandle(), Qt::Key_F5);
        QCOMPARE(starts.count(), 0);
        QCOMPARE(pageClicks.count(), 0);
        QCOMPARE(triggered.count(), 0);
        QCOMPARE(rejected.count(), 0);
        tap(other->Buttons[TemplateButton_Stop]);
        QCOMPARE(stops.count(), 1);
        QVERIFY(box && box->isVisible());

        tap(box->button(QMessageBox::Ok));
        QTRY_VERIFY(!box);
        tap(other->Buttons[TemplateButton_Start]);
        tap(pageButton);
        QCOMPARE(starts.count(), 1);
        QCOMPARE(pageClicks.count(), 1);
    }

    // One tap on a running frame's Stop stops, whatever happens between the finger's touch and its
    // lift: the frame raises itself or changes its page, a notice comes or goes, a control window
    // opens over the frame. The Stop answers the touch itself, so nothing in between can take it.
    void oneTapOnStopWhateverHappensMeanwhile_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<bool>("noticeStands");
        QTest::addColumn<QString>("meanwhile");
        for (const int by : {TTap::ByMouse, TTap::ByFinger}) {
            for (const bool stands : {false, true}) {
                QStringList changes = {QStringLiteral("the frame raises itself"), QStringLiteral("its page changes"),
                    QStringLiteral("a notice comes"), QStringLiteral("a control window opens over it")};
                if (stands)
                    changes << QStringLiteral("the notice goes");
                for (const QString& change : changes) {
                    QTest::addRow("by %s, %s, %s", by == TTap::ByMouse ? "mouse" : "finger",
                        stands ? "under a notice" : "no notice", qPrintable(change))
                        << by << stands << change;
                }
            }
        }
    }

    void oneTapOnStopWhateverHappensMeanwhile()
    {
        QFETCH(int, by);
        QFETCH(bool, noticeStands);
        QFETCH(QString, meanwhile);
        TTemplateWin frame;
        auto* page = new QWidget(frame.ui.widgetBase);
        auto* pageButton = new QPushButton(QStringLiteral("Продолжить"), page);
        frame.SetContent(page);
        frame.EnableButtons({TemplateButton_Stop});
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        pageButton->setFocus();
        QPointer<QMessageBox> box;
        if (noticeStands) {
            box = OpenNotice(&frame);
            QVERIFY(box && box->isVisible());
        }
        QToolButton* stop = frame.Buttons[TemplateButton_Stop];
        QSignalSpy stops(stop, &QToolButton::clicked);

        TTap tap(stop, TTap::TBy(by));
        tap.Press();
        std::unique_ptr<TTemplateWin> control;
        if (meanwhile == QLatin1String("the frame raises itself")) {
            frame.SetContent(nullptr);
        } else if (meanwhile == QLatin1String("its page changes")) {
            auto* next = new QWidget(frame.ui.widgetBase);
            auto* nextButton = new QPushButton(QStringLiteral("Начать измерение"), next);
            page->hide();
            frame.SetContent(next);
            nextButton->setFocus();
        } else if (meanwhile == QLatin1String("a notice comes")) {
            OpenWarning(&frame, QStringLiteral("messageBox_Later"), QStringLiteral("Не удалось сохранить положение."));
        } else if (meanwhile == QLatin1String("the notice goes")) {
            box->close();
        } else {
            control = std::make_unique<TTemplateWin>(&frame);
            control->EnableButtons({TemplateButton_Stop});
        }
        QCoreApplication::processEvents();
        tap.Release();
        QCOMPARE(stops.count(), 1);
        QVERIFY(!stop->isDown());
    }

    // A notice leaves the window under it as it was: no area of it becomes a window of its own,
    // which the guard could not hold and the window system would draw apart from the rest.
    void noticeLeavesItsWindowWhole_data()
    {
        QTest::addColumn<bool>("onPage");
        QTest::newRow("on the frame") << false;
        QTest::newRow("on its page") << true;
    }

    void noticeLeavesItsWindowWhole()
    {
        QFETCH(bool, onPage);
        TTemplateWin frame;
        auto* page = new QWidget(frame.ui.widgetBase);
        new QPushButton(QStringLiteral("Продолжить"), page);
        frame.SetContent(page);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QList<QWidget*> before = NativeAreas(frame);

        QPointer<QMessageBox> box = OpenNotice(onPage ? page : static_cast<QWidget*>(&frame));
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QCOMPARE(NativeAreas(frame), before);
        box->close();
        QTRY_VERIFY(!box);
    }

    // The window a notice was opened over may close under it (a run ends, a frame is left): the
    // notice stays, holding what remains, until its OK is tapped.
    void noticeOutlivesTheWindowItStoodOn_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("the window closed") << false;
        QTest::newRow("the window deleted") << true;
    }

    void noticeOutlivesTheWindowItStoodOn()
    {
        QFETCH(bool, deleted);
        TTemplateWin menu;
        menu.SetContent(new QWidget(menu.ui.widgetBase));
        menu.EnableButtons({TemplateButton_Start});
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        auto run = std::make_unique<TTemplateWin>(&menu);
        QVERIFY(QTest::qWaitForWindowExposed(run.get()));
        QPointer<QMessageBox> box = OpenNotice(run.get());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));

        if (deleted)
            run.reset();
        else
            run->reject();
        QCoreApplication::processEvents();
        QVERIFY(box && box->isVisible());
        QToolButton* start = menu.Buttons[TemplateButton_Start];
        QSignalSpy starts(start, &QToolButton::clicked);
        PressThroughWindow(start);
        QCOMPARE(starts.count(), 0);

        PressThroughWindow(box->button(QMessageBox::Ok));
        QTRY_VERIFY(!box);
        PressThroughWindow(start);
        QCOMPARE(starts.count(), 1);
    }

    // Where an area of a frame is a window of its own, for whatever cause, the notice holds it as
    // it holds its frame: a tap there is refused, by mouse or by finger, and a press on the Stop in
    // it stops.
    void areaThatIsAWindowIsHeldWithItsFrame_data()
    {
        QTest::addColumn<int>("by");
        QTest::newRow("by mouse") << int(TTap::ByMouse);
        QTest::newRow("by finger") << int(TTap::ByFinger);
    }

    void areaThatIsAWindowIsHeldWithItsFrame()
    {
        QFETCH(int, by);
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        frame.EnableButtons({TemplateButton_Start, TemplateButton_Stop});
        QToolButton* start = frame.Buttons[TemplateButton_Start];
        QToolButton* stop = frame.Buttons[TemplateButton_Stop];
        start->parentWidget()->setAttribute(Qt::WA_NativeWindow);
        stop->parentWidget()->setAttribute(Qt::WA_NativeWindow);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(start->nativeParentWidget() != &frame);
        QVERIFY(stop->nativeParentWidget() != &frame);
        QPointer<QMessageBox> box = OpenNotice(&frame);
        QVERIFY(box);
        QSignalSpy starts(start, &QToolButton::clicked);
        QSignalSpy stops(stop, &QToolButton::clicked);

        TapInItsWindow(start, TTap::TBy(by));
        QCOMPARE(starts.count(), 0);
        TapInItsWindow(stop, TTap::TBy(by));
        QCOMPARE(stops.count(), 1);

        PressThroughWindow(box->button(QMessageBox::Ok));
        QTRY_VERIFY(!box);
        TapInItsWindow(start, TTap::TBy(by));
        QCOMPARE(starts.count(), 1);
    }

    // A finger under a notice reaches no control as a touch either: a finger held on a field would
    // select its text and bring the keyboard.
    void touchUnderANoticeReachesNoControl()
    {
        TTemplateWin frame;
        auto* page = new QWidget(frame.ui.widgetBase);
        auto* area = new TTouchArea(page);
        frame.SetContent(page);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPointer<QMessageBox> box = OpenNotice(&frame);
        QVERIFY(box);

        TTap(area, TTap::ByFinger).Tap();
        QCOMPARE(area->Touches, 0);

        PressThroughWindow(box->button(QMessageBox::Ok));
        QTRY_VERIFY(!box);
        TTap(area, TTap::ByFinger).Tap();
        QCOMPARE(area->Touches, 1);
    }

    // A popup that opens while a notice stands (a list dropped down) takes its own tap: held, it
    // would keep the pointer's grab, and no tap could reach the notice's OK.
    void popupUnderANoticeTakesItsTap()
    {
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPointer<QMessageBox> box = OpenNotice(&frame);
        QVERIFY(box);

        QMenu menu(&frame);
        QAction* item = menu.addAction(QStringLiteral("Фаза A"));
        QSignalSpy triggered(item, &QAction::triggered);
        menu.popup(frame.mapToGlobal(QPoint(100, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(item).center());
        QTRY_COMPARE(triggered.count(), 1);
        QTRY_VERIFY(!menu.isVisible());

        PressThroughWindow(box->button(QMessageBox::Ok));
        QTRY_VERIFY(!box);
    }

    void lockerSignals()
    {
        TDeviceLocker locker;
        QSignalSpy spy(&locker, &TDeviceLocker::LockChanged);
        locker.Lock();
        locker.Lock();
        QCOMPARE(spy.count(), 1);
        locker.UpdateWindows();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toBool(), true);
        locker.Unlock();
        locker.Unlock();
        QCOMPARE(spy.count(), 3);
        locker.Toggle();
        locker.Toggle();
        QCOMPARE(spy.count(), 5);
        QCOMPARE(locker.Locked, false);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
