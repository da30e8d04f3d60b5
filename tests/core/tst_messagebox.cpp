#include "devicelocker.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "templatewin.h"
#include "windowpress.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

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
