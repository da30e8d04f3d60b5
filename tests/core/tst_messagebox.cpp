#include "devicelocker.h"
#include "messagebox.h"
#include "modaldriver.h"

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
