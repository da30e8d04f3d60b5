#include "devicelocker.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "templatewin.h"
#include "windowpress.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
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
        QPointer<QMessageBox> box = frame.findChild<QMessageBox*>(QStringLiteral("messageBox_Notice"));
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
        OpenWarning(&first, QStringLiteral("messageBox_Notice"), QStringLiteral("Не удалось сохранить положение."));
        QPointer<QMessageBox> box = first.findChild<QMessageBox*>(QStringLiteral("messageBox_Notice"));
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
            OpenWarning(&frame, QStringLiteral("messageBox_Notice"), QStringLiteral("Не удалось сохранить положение."));
            box = frame.findChild<QMessageBox*>(QStringLiteral("messageBox_Notice"));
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

    // A press the screen gave to a frame's Stop just before a control window covered the frame
    // comes to the program once the frame is blocked; it still stops. A box that asks blocks the
    // frame below it as ever.
    void stopPressedJustBeforeAWindowCoversTheFrame_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<bool>("covered");
        for (const int by : {TTap::ByMouse, TTap::ByFinger}) {
            const char* device = by == TTap::ByMouse ? "mouse" : "finger";
            QTest::addRow("by %s, a control window over the frame", device) << by << true;
            QTest::addRow("by %s, a box that asks", device) << by << false;
        }
    }

    void stopPressedJustBeforeAWindowCoversTheFrame()
    {
        QFETCH(int, by);
        QFETCH(bool, covered);
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        frame.EnableButtons({TemplateButton_Stop});
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QToolButton* stop = frame.Buttons[TemplateButton_Stop];
        QSignalSpy stops(stop, &QToolButton::clicked);
        std::unique_ptr<QWidget> over;
        if (covered) {
            over = std::make_unique<TTemplateWin>(&frame);
        } else {
            auto box = std::make_unique<QMessageBox>(
                QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), QMessageBox::Yes);
            StyleMessageBox(box.get());
            box->show();
            over = std::move(box);
        }
        QVERIFY(QTest::qWaitForWindowExposed(over.get()));

        // As the window system sends it: queued, and met by the program only now.
        QWindow* window = frame.windowHandle();
        const QPoint local = stop->mapTo(&frame, stop->rect().center());
        const QPoint global = frame.mapToGlobal(local);
        if (by == TTap::ByMouse) {
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        } else {
            QWindowSystemInterface::TouchPoint point;
            point.id = 0;
            point.area = QRectF(global.x() - 2, global.y() - 2, 4, 4);
            point.state = QEventPoint::State::Pressed;
            QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, TouchScreen(), {point});
            point.state = QEventPoint::State::Released;
            QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, TouchScreen(), {point});
        }
        QWindowSystemInterface::flushWindowSystemEvents();
        QCOMPARE(stops.count(), covered ? 1 : 0);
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
