/*
 * Tests the emergency alarm page and the hardware traffic window against a link that runs on
 * in-memory pins. Showing the alarm or a popup menu blocks the calling test, so the helpers at the
 * top arm timers beforehand, and these act from inside the nested event loop: they emit link
 * signals, click buttons or pick menu entries. The callbacks hand their findings back through
 * captured local variables, which the test checks once the blocking call has returned.
 */
#include "alarmwin.h"
#include "appconfigstruct.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "hardwaretrafficwin.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"
#include "templatewin.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The alarm frame while it runs modally.
TTemplateWin* OpenFrame()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* frame = qobject_cast<TTemplateWin*>(widget);
        // Visibility matters as well as type: a frame that is closed but not yet destroyed must
        // not count as an open alarm.
        if (frame && frame->isVisible() && frame->findChild<TAlarmWin*>())
            return frame;
    }
    return nullptr;
}

// Runs the steps one after another while the alarm page is open (every 100 ms).
void WhileAlarmOpen(QList<std::function<void()>> steps)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, steps]() mutable {
        // Ticks before the page appears are skipped without using up a step, which lets callers
        // arm the steps before calling ShowAlarm(). With two steps, the first runs on the first
        // tick that finds the page and the second a tick later, if the page is still open.
        if (!OpenFrame())
            return;
        if (steps.isEmpty()) {
            // The lambda is running from this timer's own signal and is owned by that connection,
            // so the timer may only be deleted after control returns to the event loop.
            timer->deleteLater();
            return;
        }
        steps.takeFirst()();
    });
    timer->start(100);
}

TStatusStruct StatusWith(int errors)
{
    TStatusStruct status;
    status.Errors = errors;
    return status;
}

// Clicks the action of the next popup menu whose text starts with the given text.
void ChooseInNextMenu(const QString& text, QStringList* seen)
{
    // Must be called before the mouse press that opens the menu, because the press does not return
    // until the menu closes. A non-null seen list has to stay alive until the shot has fired.
    QTimer::singleShot(100, qApp, [text, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (seen && !action->text().isEmpty())
                seen->append(action->text());
            // An empty text means "only look": every string starts with an empty one, so without
            // this check all actions would be triggered. Matching by prefix lets callers leave out
            // the changing number in the mark entry.
            if (!text.isEmpty() && action->text().startsWith(text))
                action->trigger();
        }
        menu->close();
    });
}
} // namespace

class TestDeviceWindows : public QObject
{
    Q_OBJECT

    std::shared_ptr<TGpioMemory::TPins> Pins;
    std::unique_ptr<THardwareInterface> Link;

private slots:
    void init()
    {
        AppConfig.EmulateHardware = 0;
        Pins = std::make_shared<TGpioMemory::TPins>();
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(Pins), 0);
        HardwareInterface = Link.get();
    }

    void cleanup()
    {
        HardwareInterface = nullptr;
        Link.reset();
    }

    void alarmClosesOnceTheButtonIsReleased()
    {
        // Each flag starts at the opposite of its expected value, so a step that never ran makes
        // the test fail.
        bool secondCall = false;
        bool stillOpenWithAlarm = false;
        bool stopUsable = false;
        bool okUsable = true;
        WhileAlarmOpen({
            [&] {
                TTemplateWin* frame = OpenFrame();
                stopUsable = frame->ui.toolButton_Stop->isEnabled();
                okUsable = frame->ui.toolButton_Ok->isEnabled();
                secondCall = TAlarmWin::ShowAlarm(nullptr); // returns at once, opens nothing
                TStatusStruct pressed = StatusWith(DeviceError_EmergencyButton | DeviceError_Source1);
                emit Link->onGetStatusStruct(&pressed);
            },
            [&] {
                stillOpenWithAlarm = OpenFrame() != nullptr;
                // The source fault stays set on purpose: the page must close because the button
                // bit is gone, not because the whole fault word is zero.
                TStatusStruct released = StatusWith(DeviceError_Source1);
                emit Link->onGetStatusStruct(&released);
            },
        });
        QVERIFY(TAlarmWin::ShowAlarm(nullptr));
        QVERIFY(secondCall);
        QVERIFY(stillOpenWithAlarm);
        QVERIFY(stopUsable);
        QVERIFY(!okUsable);
        QVERIFY(!OpenFrame());
        // Watching ended with the page: later records reach no alarm page.
        TStatusStruct released = StatusWith(0);
        emit Link->onGetStatusStruct(&released);
    }

    void alarmAcceptsOnResultsToo()
    {
        WhileAlarmOpen({[&] {
            // A default-constructed results record does not report the button as pressed, so it
            // ends the alarm with true just as a status record does.
            TMeasurementResultsStruct results;
            emit Link->onGetMeasurementResultsStruct(&results);
        }});
        QVERIFY(TAlarmWin::ShowAlarm(nullptr));
    }

    void alarmIsRejectedByAStopOrTheStopButton_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("unit stopped") << false;
        QTest::newRow("Stop button") << true;
    }

    void alarmIsRejectedByAStopOrTheStopButton()
    {
        QFETCH(bool, byButton);
        // Both routes must make ShowAlarm() return false, unlike a released button, which makes it
        // return true.
        WhileAlarmOpen({[&] {
            if (byButton)
                OpenFrame()->ui.toolButton_Stop->click();
            else
                emit Link->onStopMeasurement();
        }});
        QVERIFY(!TAlarmWin::ShowAlarm(nullptr));
    }

    void alarmPollsTheUnitOnceASecond()
    {
        bool polled = false;
        WhileAlarmOpen({[] {},
            [&] {
                // On failure this macro returns from the lambda, not from the test, so polled is
                // set only after it succeeds and is checked again outside. The 2000 ms limit
                // leaves room for a one-second poll.
                QTRY_VERIFY_WITH_TIMEOUT(Link->Queue.count(THardwareInterface::Request_Status) == 1, 2000);
                polled = true;
                TStatusStruct released = StatusWith(0);
                emit Link->onGetStatusStruct(&released);
            }});
        QVERIFY(TAlarmWin::ShowAlarm(nullptr));
        QVERIFY(polled);
    }

    void trafficWindowWithoutLog()
    {
        // Set before the window is constructed. The log widget still exists in this mode and can
        // be found, but it is hidden.
        AppConfig.ShowJSONTraffic = 0;
        THardwareTrafficWin window;
        window.show();
        auto* log = window.findChild<QPlainTextEdit*>("plainTextEditLog");
        QVERIFY(log);
        QVERIFY(!log->isVisible());
        QCOMPARE(window.height(), 338);
        QCOMPARE(window.windowTitle(), QString("Управление прибором"));

        // The on-screen lamps follow the outputs, blinking included.
        Link->LedOn[THardwareInterface::Led_Red] = true;
        // Writing LedOn tells nobody; EmitLedsChanged() is what brings the check boxes up to date.
        // Green is left alone to show that the lamps are independent.
        Link->LedOn[THardwareInterface::Led_Blue] = true;
        Link->EmitLedsChanged();
        QVERIFY(window.findChild<QCheckBox*>("checkBox_Red")->isChecked());
        QVERIFY(!window.findChild<QCheckBox*>("checkBox_Green")->isChecked());
        QVERIFY(window.findChild<QCheckBox*>("checkBox_Blue")->isChecked());

        // No menu on the hidden log; Escape does not close the window.
        QStringList seen;
        ChooseInNextMenu(QString(), &seen);
        QTest::mousePress(log->viewport(), Qt::RightButton);
        // The press opens no menu and returns at once, so the wait lets the 100 ms shot fire while
        // seen still exists.
        QTest::qWait(200);
        QVERIFY(seen.isEmpty());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());

        // The on-screen start button stands for the panel button.
        auto* start = window.findChild<QToolButton*>("toolButton_Start");
        // setDown() changes the button's state without emitting a signal, so pressed() and
        // released() are emitted by hand.
        start->setDown(true);
        emit start->pressed();
        QCOMPARE(Pins->Levels.value(15), 1);
        emit start->released();
        QCOMPARE(Pins->Levels.value(15), 0);
    }

    void trafficLogMarksAndClearing()
    {
        AppConfig.ShowJSONTraffic = 1;
        // The second pass shows that a new window starts with an empty log and numbers its marks
        // from 1 again.
        for (int windowNumber = 0; windowNumber < 2; ++windowNumber) {
            THardwareTrafficWin window;
            window.show();
            auto* log = window.findChild<QPlainTextEdit*>("plainTextEditLog");
            QVERIFY(log->isVisible());
            QJsonDocument document(QJsonObject{{"STATUS", QJsonObject{{"Status", 2}}}});
            window.AppendTraffic(QStringLiteral("GET status"), &document, QJsonDocument::Compact);
            QJsonDocument array(QJsonArray{1});
            window.AppendTraffic(QString(), &array);
            const QStringList lines = log->toPlainText().split('\n');
            // The first call adds a title line and a JSON line; the second has an empty title and
            // adds only its JSON, giving 2 + 1 = 3 lines.
            QCOMPARE(lines.size(), 3);
            QVERIFY(lines.at(0).endsWith("\t\tGET status"));
            QCOMPARE(lines.at(1), QString(R"({"STATUS":{"Status":2}})"));
            QVERIFY(!lines.at(2).contains('\t'));

            for (int mark = 1; mark <= 2; ++mark) {
                QStringList seen;
                ChooseInNextMenu(QStringLiteral("Поставить отметку"), &seen);
                QTest::mousePress(log->viewport(), Qt::RightButton);
                QVERIFY(seen.contains(QStringLiteral("Стереть Лог")));
                // The menu offers the number about to be written, and the log must then end with
                // that same number: 1 on the first round, 2 on the next.
                QVERIFY(seen.contains(QStringLiteral("Поставить отметку  -----  %1  -----").arg(mark)));
                QVERIFY(log->toPlainText().endsWith(QStringLiteral("----------  %1  ----------").arg(mark)));
            }
            ChooseInNextMenu(QStringLiteral("Стереть Лог"), nullptr);
            QTest::mousePress(log->viewport(), Qt::RightButton);
            QCOMPARE(log->toPlainText(), QString());
        }
        AppConfig.ShowJSONTraffic = 0;
    }
};

// Supplies the QApplication that the windows and the qApp timers need. The .moc include follows
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDeviceWindows)
#include "tst_devicewindows.moc"
