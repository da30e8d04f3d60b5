/*
 * Checks the behaviour of TTemplateWin, a dialog that surrounds an installed page with tool
 * buttons, lamps and an on-screen keyboard. Each test builds its own frame, usually installs a
 * page through SetContent, drives it with clicks, keys, gestures or direct calls, and compares the
 * resulting widget state. Table-driven tests take their inputs and expected results from the slot
 * of the same name ending in _data. The frames share the global DeviceLocker and the registered
 * seams, so init puts both into a known state before every test and cleanup drops the seam scope
 * afterwards.
 */
#include "devicelocker.h"
#include "frameseams.h"
#include "icons.h"
#include "modaldriver.h"
#include "seamscope.h"
#include "templatewin.h"
#include "virtualkey.h"
#include "virtualkeyboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpinBox>
#include <QTableWidget>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Editors whose class names differ from the toolkit's own.
class TDerivedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

// Q_OBJECT gives this class a meta-object of its own, so its class name reads TDerivedSpinBox
// although a cast to QSpinBox still succeeds. readOnlyPage depends on that difference.
class TDerivedSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
};

// A page as the program builds them: created inside widgetBase, then installed.
struct TPage {
    // The page and its editors belong to the Qt parent tree of the frame. These plain pointers own
    // nothing and are valid only while the frame lives.
    QWidget* Widget = nullptr;
    QScrollArea* Area = nullptr;
    QLineEdit* Edit = nullptr;
    QSpinBox* Spin = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPlainTextEdit* Text = nullptr;
    QPushButton* Push = nullptr;
    QDoubleSpinBox* DSpin = nullptr;
};

// Builds a page with one editor of each kind. The order in which the editors are created also
// fixes the focus chain (dspin, edit, spin, edit2, text, push), and keyRouting relies on it when
// "return" moves the focus on. The object names are what the tests use to find the editors and to
// compare the focus.
TPage MakeEditorPage(TTemplateWin& frame)
{
    TPage page;
    page.Widget = new QWidget(frame.ui.widgetBase);
    auto outer = new QVBoxLayout(page.Widget);
    page.Area = new QScrollArea(page.Widget);
    // Lets the scroll area stretch the inner widget to its viewport instead of keeping it at its
    // own size.
    page.Area->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it
    // with all the editors.
    auto inner = new QWidget;
    auto layout = new QVBoxLayout(inner);
    page.DSpin = new QDoubleSpinBox(inner);
    page.DSpin->setObjectName("dspin");
    page.Edit = new QLineEdit(inner);
    page.Edit->setObjectName("edit");
    page.Spin = new QSpinBox(inner);
    page.Spin->setObjectName("spin");
    // A spin box stops at 99 by default. The wider range is needed for keyRouting, where typing
    // "3" after "12" must give 123.
    page.Spin->setRange(0, 100000);
    page.Edit2 = new QLineEdit(inner);
    page.Edit2->setObjectName("edit2");
    page.Text = new QPlainTextEdit(inner);
    page.Text->setObjectName("text");
    page.Push = new QPushButton("push", inner);
    page.Push->setObjectName("push");
    page.Push->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* w :
        {static_cast<QWidget*>(page.DSpin), static_cast<QWidget*>(page.Edit), static_cast<QWidget*>(page.Spin),
            static_cast<QWidget*>(page.Edit2), static_cast<QWidget*>(page.Text), static_cast<QWidget*>(page.Push)})
        layout->addWidget(w);
    // Called once the layout is filled, so that the scroll area takes over a widget that already
    // knows its size.
    page.Area->setWidget(inner);
    outer->addWidget(page.Area);
    // Installed last, when all editors exist, because SetContent is expected to adjust the widgets
    // it finds on the page (see installingAPage).
    frame.SetContent(page.Widget);
    return page;
}

// Expected properties of one tool button in a newly built frame.
struct TButtonRow {
    // Index into both frame.Buttons and frame.ButtonAvailable.
    int Id;
    const char* Name;
    // Base name of the picture; formButtons expands it to :/icons/<name>.png.
    const char* Icon;
    const char* ToolTip;
    // True when the button text must equal the tool tip, false when the text must be empty.
    bool TextIsToolTip;
    // Expected isEnabled() right after construction. It differs from ButtonAvailable for Help:
    // enabled, yet not marked available.
    bool EnabledAtStart;
};

// Ids 0, 1, 2 and 6 are left out because they have no button. Id 15 has no row either, and
// toolButton_Lock is the one button not listed: its text changes with the lock, so
// lockButtonFollowsTheLock checks it instead.
const TButtonRow ButtonTable[] = {
    {3, "toolButton_Scheme", "onebit_scheme", "Схема подключения", true, false},
    {4, "toolButton_TestList", "onebit_add_test", "Создать новое испытание", false, false},
    {5, "toolButton_TestSingle", "onebit_06_run", "Начать испытание", false, false},
    {7, "toolButton_TestUser", "onebit_20_lighting", "Начать Измерение по параметрам пользователя", false, false},
    {8, "toolButton_TestConfig", "onebit_test_config", "Настройка испытания", false, false},
    {9, "toolButton_Ok", "onebit_34_ok", "Сохранить", true, false},
    {10, "toolButton_Cancel", "onebit_33_cancel", "Отмена", true, false},
    {11, "toolButton_Start", "onebit_20_lighting_red", "Пуск", true, false},
    {12, "toolButton_Stop", "onebit_35_stop2", "Остановить измерения", true, false},
    {13, "toolButton_Database", "onebit_database", "Работа с архивом информации", false, true},
    {14, "toolButton_Status", "onebit_10_status", "Состояние прибора", true, true},
    {16, "toolButton_ViewMeasurement", "onebit_16_view", "Просмотр замеров", false, false},
    {17, "toolButton_Help", "onebit_37_question", "Помощь по работе с прибором", false, true},
    {18, "toolButton_Report", "onebit_39_mr1", "Отчёт", false, false},
    {19, "toolButton_USB", "onebit_07_usb", "USB", true, false},
    {20, "toolButton_Settings", "onebit_21_parameters", "Настройки прибора", true, false},
    {21, "toolButton_Keyboard", "onebit_28_keyb", "Клавиатура", false, false},
    {22, "toolButton_StartSingle", "onebit_20_lighting_red_1", "Начать одно измерение из списка", true, false},
    {23, "toolButton_StartDown", "onebit_20_lighting_down", "Продолжить измерения", true, false},
    {24, "toolButton_StopAndNext", "onebit_20_lighting_right", "Перейти к следующему измерению", true, false},
};

// Turns a column into a list of names that can be compared in one step. A spacer becomes "|", so
// the test also notices when a gap moves; a nested layout would add nothing. The column must have
// a layout.
QStringList ButtonsInLayoutOrder(QWidget* column)
{
    QStringList names;
    QLayout* layout = column->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* w = layout->itemAt(i)->widget())
            names << w->objectName();
        else if (layout->itemAt(i)->spacerItem())
            names << "|";
    }
    return names;
}

// Holds a finger (the left mouse button) on the widget until the condition holds or time runs out.
bool HoldFinger(QWidget* widget, const std::function<bool()>& until)
{
    // Presses the middle of the widget, away from borders and edge controls.
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    // qWaitFor keeps the event loop running, which the gesture timer needs in order to fire. With
    // the 150 ms set in initTestCase the limit is 150 + 2000 = 2150 ms, and the wait ends early
    // once the condition holds.
    const bool reached = QTest::qWaitFor(until, QTapAndHoldGesture::timeout() + 2000);
    // The release is sent even after a timeout, so a failed hold doesn't leave the button pressed
    // for the next test. The condition has already been evaluated by then, while the finger was
    // still down.
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    return reached;
}

} // namespace

// Qt Test finds the tests through the private slots. It calls initTestCase once, and init and
// cleanup around each test function and each of its data rows, so rows don't inherit lock or seam
// state from one another.
class TestTemplateWin : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSeamScope> Seams;

private slots:
    // The timeout is a static setting of the gesture class, so one call covers all tests. The
    // short value keeps the holding tests quick, and HoldFinger derives its limit from it.
    void initTestCase() { QTapAndHoldGesture::setTimeout(150); }

    void init()
    {
        // The locker is global and outlives the frames; a test that failed half-way may have left
        // it locked. Plain assignment resets the flag without going through Lock or Unlock.
        DeviceLocker.Locked = false;
        Seams = std::make_unique<TSeamScope>();
        // Starts with no seam filled, so a test sees only the recorders it registers itself.
        Seams->EmptyAll();
    }

    // Tests register recorders that live on their own stack. Ending the scope here keeps it from
    // outlasting the test by more than this call.
    void cleanup() { Seams.reset(); }

    void formButtons_data()
    {
        QTest::addColumn<int>("row");
        // A row carries only an index into ButtonTable, so the struct needs no registration as a
        // meta type. The object name serves as the row name in the test output.
        for (int i = 0; i < int(std::size(ButtonTable)); ++i)
            QTest::newRow(ButtonTable[i].Name) << i;
    }
    void formButtons()
    {
        QFETCH(int, row);
        const TButtonRow& expected = ButtonTable[row];
        TTemplateWin frame;
        // The search goes through all descendants, so the button is found whichever column it sits
        // in.
        QToolButton* button = frame.findChild<QToolButton*>(expected.Name);
        QVERIFY(button);
        // The id table and the form must point to the same widget; otherwise EnableButtons would
        // act on the wrong button.
        QCOMPARE(frame.Buttons[expected.Id], button);
        QCOMPARE(button->toolTip(), QString::fromUtf8(expected.ToolTip));
        // The expected strings are UTF-8 literals with Cyrillic text, so they are converted
        // explicitly before the comparison.
        QCOMPARE(button->text(), expected.TextIsToolTip ? QString::fromUtf8(expected.ToolTip) : QString());
        QCOMPARE(button->isEnabled(), expected.EnabledAtStart);
        // Availability is separate from being enabled. Only ids 13 and 14 start as available,
        // while Help (17) starts enabled with its flag still false.
        QCOMPARE(frame.ButtonAvailable[expected.Id], expected.Id == 13 || expected.Id == 14);
        QCOMPARE(button->iconSize(), QSize(48, 48));
        QVERIFY(button->minimumWidth() >= 64 && button->minimumHeight() >= 64);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Asks for the normal-mode picture, so buttons that start disabled give the same pixels as
        // enabled ones.
        const QPixmap icon = button->icon().pixmap(48, 48);
        QVERIFY(!icon.isNull());
        // An icon may return a pixmap smaller than requested, so the expected picture is scaled to
        // the size actually received. Both images are converted to one format because QImage
        // treats different formats as unequal even when the pixels match.
        QCOMPARE(icon.toImage().convertToFormat(QImage::Format_ARGB32),
            QPixmap(QStringLiteral(":/icons/%1.png").arg(expected.Icon))
                .scaled(icon.size())
                .toImage()
                .convertToFormat(QImage::Format_ARGB32));
    }

    void emptyIdsNameNoButton()
    {
        TTemplateWin frame;
        // These ids exist in the numbering but must map to null, so code that walks Buttons has to
        // test each entry before using it.
        for (int id : {0, 1, 2, 6})
            QCOMPARE(frame.Buttons[id], nullptr);
        // The 20 rows of ButtonTable plus toolButton_Lock make 21. A button added to the form
        // without a row in the table makes this count fail.
        QCOMPARE(frame.findChildren<QToolButton*>().size(), 21);
    }

    void formLayout()
    {
        // No show() follows: the constructor itself is expected to make the frame visible, as
        // checked below.
        TTemplateWin frame;
        QCOMPARE(frame.font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(frame.font().pointSize(), 12);
        QVERIFY(frame.font().bold());
        QVERIFY(frame.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(frame.windowModality(), Qt::WindowModal);
        QVERIFY(frame.isVisible());
        QCOMPARE(ButtonsInLayoutOrder(frame.ui.frame_LeftMenu),
            QStringList(
                {"toolButton_Database", "toolButton_ViewMeasurement", "toolButton_Report", "|", "toolButton_Keyboard",
                    "toolButton_USB", "toolButton_Settings", "toolButton_Status", "toolButton_Lock"}));
        QCOMPARE(ButtonsInLayoutOrder(frame.ui.frame_RightMenu),
            QStringList({"toolButton_Scheme", "toolButton_TestSingle", "toolButton_TestConfig", "toolButton_TestList",
                "toolButton_TestUser", "|", "toolButton_Help", "toolButton_Ok", "toolButton_Cancel"}));
        // The spacers at both ends keep the measurement buttons together in the middle; the names
        // between them fix their order from top to bottom.
        QCOMPARE(ButtonsInLayoutOrder(frame.ui.frame_Meas),
            QStringList({"|", "|", "toolButton_Start", "toolButton_StartDown", "toolButton_StartSingle",
                "toolButton_StopAndNext", "toolButton_Stop", "|", "|"}));
        QCOMPARE(ButtonsInLayoutOrder(frame.ui.frame_Leds),
            QStringList({"|", "label_Green", "label_Red", "label_Blue", "|"}));
        for (QLabel* lamp : {frame.ui.label_Green, frame.ui.label_Red, frame.ui.label_Blue}) {
            QVERIFY(lamp->hasScaledContents());
            // With scaled contents the picture follows the label size, and this maximum keeps a
            // lamp from growing with its column.
            QCOMPARE(lamp->maximumSize(), QSize(64, 64));
            QVERIFY(lamp->text().isEmpty());
        }
        // Before any LedsChanged call all three lamps must show their "off" picture. The images
        // are compared by pixels here.
        QCOMPARE(frame.ui.label_Green->pixmap().toImage(), GetPixmap("panel_led_green_off", 0).toImage());
        QCOMPARE(frame.ui.label_Red->pixmap().toImage(), GetPixmap("panel_led_red_off", 0).toImage());
        QCOMPARE(frame.ui.label_Blue->pixmap().toImage(), GetPixmap("panel_led_blue_off", 0).toImage());
    }

    void parentGivesGeometryAndFont()
    {
        // Declared before the frame so that it is destroyed after it. In the opposite order the
        // parent would try to delete a child that lives on the stack.
        QWidget parent;
        QFont font("DejaVu Sans", 15);
        parent.setFont(font);
        parent.setGeometry(10, 20, 500, 300);
        // With a parent the frame takes the parent's font instead of the Liberation Sans 12 bold
        // that formLayout expects without one.
        TTemplateWin frame(&parent);
        QCOMPARE(frame.font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(frame.font().pointSize(), 15);
        // A dialog is a window of its own, so it can be visible although the parent was never
        // shown.
        QVERIFY(frame.isVisible());
    }

    void lockButtonFollowsTheLock()
    {
        TTemplateWin frame;
        QCOMPARE(frame.ui.toolButton_Lock->text(), QStringLiteral("Заблокировать измерения"));
        QCOMPARE(frame.ui.toolButton_Lock->toolTip(), QStringLiteral("Заблокировать измерения"));
        // click() does nothing on a disabled button, so this also shows that the lock button is
        // usable from the start.
        frame.ui.toolButton_Lock->click();
        QVERIFY(DeviceLocker.Locked);
        QCOMPARE(frame.ui.toolButton_Lock->text(), QStringLiteral("Разблокировать измерения"));
        QCOMPARE(frame.ui.toolButton_Lock->toolTip(), QStringLiteral("Разблокировать измерения"));
        // A frame built while locked shows the current state at once.
        TTemplateWin second;
        QCOMPARE(second.ui.toolButton_Lock->text(), QStringLiteral("Разблокировать измерения"));
        // The click goes to the first frame but the text is checked on the second one. Each frame
        // must therefore follow the shared locker and not just its own button.
        frame.ui.toolButton_Lock->click();
        QVERIFY(!DeviceLocker.Locked);
        QCOMPARE(second.ui.toolButton_Lock->text(), QStringLiteral("Заблокировать измерения"));
    }

    void statusButtonOpensTheDeviceStatus()
    {
        TTemplateWin frame;
        // Stands in for the status window and only remembers the widget it was asked to open over.
        struct TStatusRecorder : TDeviceStatusView {
            QWidget* Over = nullptr;
            void ShowDeviceStatus(QWidget* parent) override { Over = parent; }
        } status;
        Seams->Fill<TDeviceStatusView>(TFrameSeams::DeviceStatus, &status);
        frame.ui.toolButton_Status->click();
        QCOMPARE(status.Over, &frame);

        // Nothing registered: the operator is told the function is not there yet.
        Seams->Fill<TDeviceStatusView>(TFrameSeams::DeviceStatus, nullptr);
        QString told;
        // Set up before the click because the message box is modal: click() would not return until
        // somebody answers the box.
        WhenModalOf<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        // Must be announced before the message is logged. It also works as a check, since Qt Test
        // fails the test if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, "seam not filled: device status window");
        frame.ui.toolButton_Status->click();
        QCOMPARE(told, FunctionNotAvailableText);
    }

    // A page that obeys the lock, as the result windows connect it.
    void lockTable_data()
    {
        // Whether the test connects LockChanged to the frame's SetLocked. Without that connection
        // the page and the measurement buttons don't react to the lock.
        QTest::addColumn<bool>("frameHearsLock");
        QTest::addColumn<bool>("disableWhileLocked");
        QTest::addColumn<bool>("startWhileLocked");
        // Expected ButtonAvailable flag, which records the last request made through EnableButtons
        // or DisableButtons even while the lock keeps the button itself disabled.
        QTest::addColumn<bool>("availableWhileLocked");
        QTest::addColumn<bool>("startAfterUnlock");
        // Start is requested while locked: the flag becomes true at once, the button stays
        // disabled, and the unlock enables it.
        QTest::newRow("enabled while locked waits for the unlock") << true << false << false << true << true;
        QTest::newRow("frame never told about the lock") << false << false << true << true << true;
        // The later DisableButtons clears the flag, so the unlock finds nothing to restore and
        // Start stays disabled.
        QTest::newRow("disabled while locked stays disabled") << true << true << false << false << false;
    }
    void lockTable()
    {
        QFETCH(bool, frameHearsLock);
        QFETCH(bool, disableWhileLocked);
        QFETCH(bool, startWhileLocked);
        QFETCH(bool, availableWhileLocked);
        QFETCH(bool, startAfterUnlock);
        TTemplateWin frame;
        if (frameHearsLock) {
            connect(&DeviceLocker, &TDeviceLocker::LockChanged, &frame, &TTemplateWin::SetLocked);
            DeviceLocker.UpdateWindows();
        }
        // Both are enabled before the lock, so the checks below show that the lock leaves them
        // alone.
        frame.EnableButtons({TemplateButton_Stop, TemplateButton_Cancel});
        // The order matters: Start is enabled only after locking, which is the case where the
        // request and the visible state can differ.
        DeviceLocker.Lock();
        frame.EnableButtons({TemplateButton_Start});
        if (disableWhileLocked)
            frame.DisableButtons({TemplateButton_Start});
        QCOMPARE(frame.ui.toolButton_Start->isEnabled(), startWhileLocked);
        QCOMPARE(frame.ButtonAvailable[TemplateButton_Start], availableWhileLocked);
        // The whole content host is disabled as one, so the editors on the page are blocked
        // without being touched one by one.
        QCOMPARE(frame.ui.widgetBase->isEnabled(), !frameHearsLock);
        // Stop, Cancel and the left column stay usable, so a locked screen can still be left.
        QVERIFY(frame.ui.toolButton_Stop->isEnabled());
        QVERIFY(frame.ui.toolButton_Cancel->isEnabled());
        QVERIFY(frame.ui.toolButton_Lock->isEnabled());
        QVERIFY(frame.ui.toolButton_Help->isEnabled());
        // The button state after this is rebuilt from ButtonAvailable, not from how the buttons
        // looked before the lock.
        DeviceLocker.Unlock();
        QCOMPARE(frame.ui.toolButton_Start->isEnabled(), startAfterUnlock);
        QVERIFY(frame.ui.widgetBase->isEnabled());
    }

    void lockDisablesOnlyMeasurementButtons()
    {
        TTemplateWin frame;
        std::vector<int> all;
        for (int id = 1; id < TemplateButton_Count; ++id)
            all.push_back(id);
        // Everything is switched on first, so any disabled button found afterwards was disabled by
        // the lock. The list also contains ids without a button, which EnableButtons must skip.
        frame.EnableButtons(all);
        // Calls the slot directly, so only this frame is locked and the global DeviceLocker is not
        // involved.
        frame.SetLocked(true);
        QVERIFY(frame.WasLocked);
        // Ids the lock must disable: those that start or set up measurements, and Ok (9). Stop
        // (12) and Cancel (10) are not among them.
        const QList<int> locked = {4, 5, 7, 8, 9, 11, 22, 23, 24};
        // The comparison below works as an exclusive or. Id 9 is in the list, so it must be
        // disabled; id 12 is not, so it must be enabled. Ids without a button are skipped.
        for (int id = 1; id < TemplateButton_Count; ++id) {
            if (frame.Buttons[id])
                QVERIFY2(frame.Buttons[id]->isEnabled() != locked.contains(id), qPrintable(QString::number(id)));
        }
        frame.SetLocked(false);
        for (int id : locked)
            QVERIFY(frame.Buttons[id]->isEnabled());
        // WasLocked stays true after unlocking: it tells that the frame has been locked at some
        // time, not that it is locked now.
        QVERIFY(frame.WasLocked);
    }

    void idsWithoutButtonAreIgnored()
    {
        TTemplateWin frame;
        // Covers a negative id, ids with no button (0, 1, 2, 6) and ids above 24, the highest in
        // ButtonTable. None of them may lead to an access outside the arrays or through a null
        // entry.
        frame.EnableButtons({-1, 0, 1, 2, 6, 25, 1000});
        frame.DisableButtons({-1, 0, 1, 2, 6, 25, 1000});
        for (int id : {0, 1, 2, 6})
            QVERIFY(!frame.ButtonAvailable[id]);
        // A button that was enabled from the start must not be affected by the ignored ids.
        QVERIFY(frame.ui.toolButton_Database->isEnabled());
    }

    void helpKeyFollowsTheHelpButton()
    {
        TTemplateWin frame;
        // The help button is driven by an action that also carries the shortcut. A disabled action
        // ignores its shortcut, so disabling the button must reach the action too, or the key
        // would still open the help.
        QAction* help = frame.ui.toolButton_Help->defaultAction();
        QVERIFY(help);
        QCOMPARE(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
        QCOMPARE(help->toolTip(), QStringLiteral("Помощь по работе с прибором"));
        frame.DisableButtons({TemplateButton_Help});
        QVERIFY(!frame.ui.toolButton_Help->isEnabled());
        QVERIFY(!help->isEnabled());
        frame.EnableButtons({TemplateButton_Help});
        QVERIFY(help->isEnabled());
    }

    void closing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("handler"); // 0 none, 1 ignores, 2 accepts
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("escape, no handler") << true << 0 << false;
        QTest::newRow("escape, page refuses") << true << 1 << true;
        QTest::newRow("escape, page agrees") << true << 2 << false;
        QTest::newRow("close, no handler") << false << 0 << false;
        QTest::newRow("close, page refuses") << false << 1 << true;
        QTest::newRow("close, page agrees") << false << 2 << false;
    }
    void closing()
    {
        QFETCH(bool, escape);
        QFETCH(int, handler);
        QFETCH(bool, stillOpen);
        TTemplateWin frame;
        int asked = 0;
        if (handler != 0) {
            // The handler runs while the close event is being processed, so the answer it stores
            // in the event still decides whether the frame closes.
            connect(&frame, &TTemplateWin::onCloseEvent, &frame, [&](QCloseEvent* event) {
                ++asked;
                // A close event starts out accepted. Handler 2 therefore only counts the call and
                // leaves the event as it is.
                if (handler == 1)
                    event->ignore();
            });
        }
        QSignalSpy rejected(&frame, &QDialog::rejected);
        if (escape)
            QTest::keyClick(&frame, Qt::Key_Escape);
        else
            frame.close();
        QCOMPARE(frame.isVisible(), stillOpen);
        // The page must be asked exactly once per attempt, also when Escape is the way out; a
        // second question would show up as 2.
        QCOMPARE(asked, handler != 0 ? 1 : 0);
        // rejected() is expected only when Escape really closes the frame. A plain close() emits
        // none, even in the two rows where the frame goes away.
        QCOMPARE(rejected.count(), escape && !stillOpen ? 1 : 0);
    }

    void escapeEndsAModalFrame()
    {
        auto frame = std::make_unique<TTemplateWin>();
        frame->EnableButtons({TemplateButton_Ok});
        // Arranged before exec(), which blocks in its own event loop; the key has to arrive from
        // inside that loop.
        WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        // Ok is enabled, but Escape must still end the dialog with Rejected.
        QCOMPARE(frame->exec(), int(QDialog::Rejected));
    }

    void wheelNeverChangesASpinBox()
    {
        TTemplateWin frame;
        TPage page = MakeEditorPage(frame);
        QDoubleSpinBox* dspin = page.DSpin;
        page.Spin->setValue(50);
        dspin->setValue(5.0);
        // Has no connection to the frame and receives the same event. If it didn't change either,
        // the unchanged values of the other two would prove nothing.
        QSpinBox control;
        control.setRange(0, 100000);
        control.setValue(50);
        for (QAbstractSpinBox* spin : {static_cast<QAbstractSpinBox*>(page.Spin), static_cast<QAbstractSpinBox*>(dspin),
                 static_cast<QAbstractSpinBox*>(&control)}) {
            const QPointF at(spin->width() / 2, spin->height() / 2);
            // An angle delta of 120 is one notch of an ordinary wheel, which normally moves a spin
            // box by one step.
            QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
            // An event left unaccepted can travel on to the parents, so the page can still scroll
            // when the pointer rests on a spin box.
            if (spin != &control)
                QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(page.Spin->value(), 50);
        QCOMPARE(dspin->value(), 5.0);
        QVERIFY(control.value() != 50); // the same event does turn a spin box outside the frame
    }

    void installingAPage()
    {
        TTemplateWin frame;
        auto page = new QWidget(frame.ui.widgetBase);
        page->setWindowTitle("Испытание");
        page->setWhatsThis("Главное меню");
        auto layout = new QVBoxLayout(page);
        auto spin = new QSpinBox(page);
        auto dspin = new QDoubleSpinBox(page);
        auto label = new QLabel("Длинная надпись на странице", page);
        auto table = new QTableWidget(3, 3, page);
        auto area = new QScrollArea(page);
        auto tipped = new QPushButton("x", page);
        tipped->setToolTip("подсказка");
        for (QWidget* w : {static_cast<QWidget*>(spin), static_cast<QWidget*>(dspin), static_cast<QWidget*>(label),
                 static_cast<QWidget*>(table), static_cast<QWidget*>(area), static_cast<QWidget*>(tipped)})
            layout->addWidget(w);
        // Counts the calls and keeps the frame it was given, which shows when SetContent asks for
        // the lamps to be connected.
        struct TLampRecorder : TFrameLamps {
            TTemplateWin* Frame = nullptr;
            int Connected = 0;
            void ConnectLamps(TTemplateWin* f) override
            {
                Frame = f;
                ++Connected;
            }
        } lamps;
        // Has to be registered before SetContent, which is where the hook is called.
        Seams->Fill<TFrameLamps>(TFrameSeams::Lamps, &lamps);
        frame.SetContent(page);
        QCOMPARE(lamps.Connected, 1);
        QCOMPARE(lamps.Frame, &frame);
        QCOMPARE(frame.windowTitle(), QStringLiteral("Испытание"));
        QCOMPARE(frame.whatsThis(), QStringLiteral("Главное меню"));
        QCOMPARE(page->parentWidget(), frame.ui.widgetBase);
        QVERIFY(frame.ui.layoutBase->indexOf(page) >= 0);
        QCOMPARE(page->font(), frame.font());
        QVERIFY(frame.testAttribute(Qt::WA_AcceptTouchEvents));
        for (QAbstractSpinBox* s : {static_cast<QAbstractSpinBox*>(spin), static_cast<QAbstractSpinBox*>(dspin)}) {
            QCOMPARE(s->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
            QCOMPARE(s->buttonSymbols(), QAbstractSpinBox::PlusMinus);
            // The alignment also holds vertical flags, so only the horizontal bit is tested.
            QVERIFY(s->alignment() & Qt::AlignHCenter);
        }
        QVERIFY(spin->styleSheet().contains("QSpinBox"));
        QVERIFY(dspin->styleSheet().contains("QDoubleSpinBox"));
        // The minimum equals the size the text needs, so the layout can't squeeze the label and
        // cut it off.
        QCOMPARE(label->minimumSize(), label->sizeHint());
        QCOMPARE(table->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QVERIFY(table->testAttribute(Qt::WA_AcceptTouchEvents));
        // Zero means that no scroller gesture is grabbed. The table and the scroll area must both
        // have one, so that they can be scrolled by finger.
        QVERIFY(QScroller::grabbedGesture(table) != Qt::GestureType(0));
        QVERIFY(QScroller::grabbedGesture(area) != Qt::GestureType(0));
        QVERIFY(!table->verticalScrollBar()->styleSheet().isEmpty());

        // A second page with an empty topic keeps the frame's topic; the lamp hook runs again
        // (the hook itself makes its connection unique).
        auto second = new QWidget(frame.ui.widgetBase);
        frame.SetContent(second);
        QCOMPARE(lamps.Connected, 2);
        QCOMPARE(frame.whatsThis(), QStringLiteral("Главное меню"));
        // Null is a permitted argument: it installs nothing and doesn't call the lamp hook, so the
        // count stays at 2.
        frame.SetContent(nullptr);
        QCOMPARE(lamps.Connected, 2);

        // A page built elsewhere moves into the content host and shows there.
        auto stray = new QWidget;
        // The widget has no parent until here; afterwards the frame's widget tree owns it and
        // deletes it.
        frame.SetContent(stray);
        QCOMPARE(stray->parentWidget(), frame.ui.widgetBase);
        // Changing the parent hides a widget, so it has to be shown again. The check is repeated
        // with the event loop running, because that may happen a little later.
        QTRY_VERIFY(stray->isVisible());
    }

    void lampPictures_data()
    {
        // The input arrays run red, green, blue while the expected pictures run green, red, blue,
        // so the first two change places between input and result.
        QTest::addColumn<QList<int>>("states"); // red, green, blue
        QTest::addColumn<QList<bool>>("on");
        QTest::addColumn<QStringList>("pictures"); // green, red, blue labels
        // For a steady lamp the on flag is ignored. Red has state On with flag false and still
        // shows panel_led_red_on; green is Off with flag true and still shows panel_led_green_off.
        QTest::newRow("steady") << QList<int>{LedState_On, LedState_Off, LedState_On} << QList<bool>{false, true, false}
                                << QStringList{"panel_led_green_off", "panel_led_red_on", "panel_led_blue_on"};
        // A blinking lamp uses the flag: lit gives the "_on1" picture, dark gives "_off1". Blue is
        // Off here, so its true flag changes nothing.
        QTest::newRow("blinking, lit") << QList<int>{LedState_Blink, LedState_Blink, LedState_Off}
                                       << QList<bool>{true, true, true}
                                       << QStringList{"panel_led_green_on1", "panel_led_red_on1", "panel_led_blue_off"};
        QTest::newRow("blinking, dark") << QList<int>{LedState_Blink, LedState_On, LedState_Blink}
                                        << QList<bool>{false, false, false}
                                        << QStringList{
                                               "panel_led_green_on", "panel_led_red_off1", "panel_led_blue_off1"};
    }
    void lampPictures()
    {
        QFETCH(QList<int>, states);
        QFETCH(QList<bool>, on);
        QFETCH(QStringList, pictures);
        TTemplateWin frame;
        // The table stores the states as plain int, so they are converted back to the enum for the
        // call.
        LED_STATE state[3] = {LED_STATE(states[0]), LED_STATE(states[1]), LED_STATE(states[2])};
        bool lit[3] = {on[0], on[1], on[2]};
        frame.LedsChanged(state, lit);
        const QLabel* labels[3] = {frame.ui.label_Green, frame.ui.label_Red, frame.ui.label_Blue};
        for (int i = 0; i < 3; ++i) {
            const QPixmap expected = GetPixmap(pictures[i], 0);
            // Checked first because a null pixmap has the cache key 0: with a misspelt picture
            // name two null pixmaps would compare as equal.
            QVERIFY2(!expected.isNull(), qPrintable(pictures[i]));
            // Equal keys mean that the label shares the very pixmap GetPixmap returns, which is
            // stricter than equal pixels.
            QCOMPARE(labels[i]->pixmap().cacheKey(), expected.cacheKey());
        }
    }

    void blinkingLampAlternates()
    {
        TTemplateWin frame;
        // Index 1 is the green lamp, which is why only label_Green is read below.
        LED_STATE state[3] = {LedState_Off, LedState_Blink, LedState_Off};
        bool lit[3] = {false, true, false};
        frame.LedsChanged(state, lit);
        const qint64 litKey = frame.ui.label_Green->pixmap().cacheKey();
        // The state stays Blink and only the flag flips, as one blink phase follows another.
        lit[1] = false;
        frame.LedsChanged(state, lit);
        const qint64 darkKey = frame.ui.label_Green->pixmap().cacheKey();
        QCOMPARE(litKey, GetPixmap("panel_led_green_on1", 0).cacheKey());
        QCOMPARE(darkKey, GetPixmap("panel_led_green_off1", 0).cacheKey());
        // The two phases must be different pictures, or the lamp would not appear to blink.
        QVERIFY(litKey != darkKey);
    }

    void keyRouting_data()
    {
        // Object name of the editor that has the focus. The cursor column is a character position
        // in the initial text, and focusAfter is the object name expected to hold the focus after
        // the key.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("focusAfter");
        // With "ab" and the cursor at 1, the digit goes between the letters and gives "a1b"; a key
        // must not simply append to the text.
        QTest::newRow("digit at the cursor") << "edit"
                                             << "ab" << 1 << "1"
                                             << "a1b"
                                             << "edit";
        QTest::newRow("letter at the end") << "edit"
                                           << "ab" << 2 << "й"
                                           << "abй"
                                           << "edit";
        QTest::newRow("back") << "edit"
                              << "abc" << 2 << "back"
                              << "ac"
                              << "edit";
        QTest::newRow("clear") << "edit"
                               << "abc" << 1 << "clear"
                               << ""
                               << "edit";
        // A key text of more than one character that isn't a known command types nothing. "Caps"
        // is such a key: it switches the layout and must not end up in the editor.
        QTest::newRow("several characters") << "edit"
                                            << "ab" << 2 << "Caps"
                                            << "ab"
                                            << "edit";
        // Only the exact word "back" deletes; a similar word is ignored like any other unknown
        // one.
        QTest::newRow("unknown word") << "edit"
                                      << "ab" << 2 << "backspace"
                                      << "ab"
                                      << "edit";
        QTest::newRow("return moves on") << "edit"
                                         << "ab" << 2 << "return"
                                         << "ab"
                                         << "spin";
        QTest::newRow("spin box digit") << "spin"
                                        << "12" << 2 << "3"
                                        << "123"
                                        << "spin";
        QTest::newRow("spin box back") << "spin"
                                       << "12" << 2 << "back"
                                       << "1"
                                       << "spin";
        // A spin box contains a line edit of its own. The focus must go from the spin box straight
        // to edit2 and not stop at that inner editor.
        QTest::newRow("spin box return skips its inner editor") << "spin"
                                                                << "12" << 2 << "return"
                                                                << "12"
                                                                << "edit2";
        // In a multi-line editor "return" is text: it adds a line break and the focus stays.
        QTest::newRow("text line break") << "text"
                                         << "ab" << 2 << "return"
                                         << "ab\n"
                                         << "text";
        QTest::newRow("text back") << "text"
                                   << "ab" << 2 << "back"
                                   << "a"
                                   << "text";
        QTest::newRow("text clear") << "text"
                                    << "ab" << 1 << "clear"
                                    << ""
                                    << "text";
        QTest::newRow("text letter") << "text"
                                     << "ab" << 1 << "x"
                                     << "axb"
                                     << "text";
        // The push button is the last widget of the page, so the focus goes on to the first tool
        // button that accepts it.
        QTest::newRow("button return") << "push"
                                       << "" << 0 << "return"
                                       << ""
                                       << "toolButton_Database";
        QTest::newRow("button letter") << "push"
                                       << "" << 0 << "x"
                                       << ""
                                       << "push";
    }
    void keyRouting()
    {
        QFETCH(QString, target);
        QFETCH(QString, initial);
        QFETCH(int, cursor);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(QString, focusAfter);
        TTemplateWin frame;
        TPage page = MakeEditorPage(frame);
        // Moving the focus along the chain skips widgets that aren't visible, so the window has to
        // be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto text = [&]() -> QString {
            if (target == "edit")
                return page.Edit->text();
            if (target == "spin")
                return page.Spin->text();
            if (target == "text")
                return page.Text->toPlainText();
            return QString();
        };
        if (target == "edit") {
            page.Edit->setText(initial);
            page.Edit->setCursorPosition(cursor);
            page.Edit->setFocus();
        } else if (target == "spin") {
            page.Spin->setValue(initial.toInt());
            // Set after the value, because setValue rewrites the text and would move the cursor.
            page.Spin->findChild<QLineEdit*>()->setCursorPosition(cursor);
            page.Spin->setFocus();
        } else if (target == "text") {
            page.Text->setPlainText(initial);
            // textCursor() returns a copy, so the moved cursor has to be put back with
            // setTextCursor.
            QTextCursor c = page.Text->textCursor();
            c.setPosition(cursor);
            page.Text->setTextCursor(c);
            page.Text->setFocus();
        } else {
            // Tool buttons come after the page in the focus chain; let the first one take focus.
            frame.ui.toolButton_Database->setFocusPolicy(Qt::StrongFocus);
            page.Push->setFocus();
        }
        // Confirms the starting point, so that a wrong focus isn't blamed on the key. The frame's
        // own focusWidget() is used because it doesn't need the window to be active.
        QCOMPARE(frame.focusWidget()->objectName(), target);
        // Calls the slot directly with the key text, so no keyboard has to be open.
        frame.onVirtualKeyboardKeyPressed(key);
        QCOMPARE(text(), expected);
        QCOMPARE(frame.focusWidget()->objectName(), focusAfter);
    }

    void keyWithoutFocusDoesNothing()
    {
        // No page is installed, so nothing in the frame has the focus. Both a character and the
        // focus-moving key must cope with a null focus widget.
        TTemplateWin frame;
        frame.onVirtualKeyboardKeyPressed("1");
        frame.onVirtualKeyboardKeyPressed("return");
        QCOMPARE(frame.focusWidget(), nullptr);
    }

    void keyboardLayoutSuitsTheEditor_data()
    {
        QTest::addColumn<QString>("target");
        // Index of the keyboard page to show: 0 for the text editors, 5 for the spin box.
        QTest::addColumn<int>("layout");
        QTest::newRow("line edit") << "edit" << 0;
        QTest::newRow("spin box") << "spin" << 5;
        QTest::newRow("text") << "text" << 0;
    }
    void keyboardLayoutSuitsTheEditor()
    {
        QFETCH(QString, target);
        QFETCH(int, layout);
        TTemplateWin frame;
        TPage page = MakeEditorPage(frame);
        frame.findChild<QWidget*>(target)->setFocus();
        // The keyboard doesn't exist until it is first opened, so callers must expect null here.
        QCOMPARE(frame.VirtualKeyboard(), nullptr);
        frame.OpenVirtualKeyboard();
        TVirtualKeyboard* keyboard = frame.VirtualKeyboard();
        QVERIFY(keyboard);
        QCOMPARE(keyboard->currentIndex(), layout);
        // Tests the keyboard's own hidden flag, which doesn't depend on whether its parents are on
        // screen yet.
        QVERIFY(!keyboard->isHidden());
        // Below the page in the content host.
        int pageRow, keyboardRow, span;
        // Only the row matters; column and both spans are written into the same throw-away
        // variable.
        frame.ui.layoutBase->getItemPosition(frame.ui.layoutBase->indexOf(page.Widget), &pageRow, &span, &span, &span);
        frame.ui.layoutBase->getItemPosition(frame.ui.layoutBase->indexOf(keyboard), &keyboardRow, &span, &span, &span);
        QVERIFY(keyboardRow > pageRow);
    }

    void keyboardButtonTogglesTheKeyboard()
    {
        TTemplateWin frame;
        TPage page = MakeEditorPage(frame);
        // The keyboard button starts disabled, and click() on a disabled button would have no
        // effect.
        frame.EnableButtons({TemplateButton_Keyboard});
        page.Spin->setFocus();
        frame.ui.toolButton_Keyboard->click();
        TVirtualKeyboard* keyboard = frame.VirtualKeyboard();
        QVERIFY(keyboard && !keyboard->isHidden());
        QCOMPARE(keyboard->currentIndex(), 5);
        frame.ui.toolButton_Keyboard->click();
        QVERIFY(keyboard->isHidden());
        // The focus moves to another editor while the keyboard is hidden. The next click must
        // choose the layout anew, so the index goes from 5 to 0.
        page.Edit->setFocus();
        frame.ui.toolButton_Keyboard->click();
        QCOMPARE(frame.VirtualKeyboard(), keyboard); // kept, not rebuilt
        QVERIFY(!keyboard->isHidden());
        QCOMPARE(keyboard->currentIndex(), 0);
    }

    void typingOnTheKeyboardKeepsTheFocus()
    {
        TTemplateWin frame;
        TPage page = MakeEditorPage(frame);
        // QApplication::focusWidget() is null unless a window of the program is active, so the
        // focus checks below need this.
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        page.Edit->setFocus();
        frame.OpenVirtualKeyboard();
        TVirtualKeyboard* keyboard = frame.VirtualKeyboard();
        QVERIFY(QTest::qWaitFor([&]() { return keyboard->currentWidget()->isVisible(); }));
        // The keys carry their character as object name. The search covers only the current
        // layout, since other layouts may have keys of the same name.
        auto key = keyboard->currentWidget()->findChild<TVirtualKey*>("й");
        QVERIFY(key);
        // A real mouse click, unlike a direct call of the slot, would reveal a key that takes the
        // focus away from the editor.
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(page.Edit->text(), QStringLiteral("й"));
        QCOMPARE(QApplication::focusWidget(), page.Edit);
        // A switching key changes the layout and types nothing.
        QTest::mouseClick(keyboard->currentWidget()->findChild<TVirtualKey*>("Caps"), Qt::LeftButton);
        QCOMPARE(keyboard->currentIndex(), 1);
        // Looked up after "Caps" has switched to layout 1, where the capital letter is found.
        QTest::mouseClick(keyboard->currentWidget()->findChild<TVirtualKey*>("Й"), Qt::LeftButton);
        QCOMPARE(page.Edit->text(), QStringLiteral("йЙ"));
        QCOMPARE(QApplication::focusWidget(), page.Edit);
    }

    void holdingShowsTheToolTip()
    {
        TTemplateWin frame;
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The tool tip must appear while the finger is still down, because the condition is
        // evaluated before HoldFinger releases the button.
        QVERIFY(HoldFinger(frame.ui.toolButton_Database, []() { return QToolTip::isVisible(); }));
        QCOMPARE(QToolTip::text(), QStringLiteral("Работа с архивом информации"));
        // The tool tip is global to the program, so it is removed here and can't satisfy a later
        // check.
        QToolTip::hideText();
    }

    void holdingAnEditor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("keyboardEnabled");
        QTest::addColumn<int>("layout"); // -1: no keyboard
        // Holding selects the whole text in each row; the keyboard opens only if its button has
        // been enabled.
        QTest::newRow("line edit, keyboard usable") << "edit" << true << 0;
        QTest::newRow("line edit, keyboard not usable") << "edit" << false << -1;
        QTest::newRow("spin box, keyboard usable") << "spin" << true << 5;
    }
    void holdingAnEditor()
    {
        QFETCH(QString, target);
        QFETCH(bool, keyboardEnabled);
        QFETCH(int, layout);
        TTemplateWin frame;
        TPage page = MakeEditorPage(frame);
        if (keyboardEnabled)
            frame.EnableButtons({TemplateButton_Keyboard});
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        page.Edit->setText("abc");
        page.Spin->setValue(42);
        QWidget* widget = frame.findChild<QWidget*>(target);
        widget->setFocus();
        // A spin box has no selectedText() of its own, so the selection is read from its inner
        // line edit.
        QLineEdit* edit = target == "spin" ? page.Spin->findChild<QLineEdit*>() : page.Edit;
        // Starts without a selection, so any selection seen later comes from the hold.
        edit->deselect();
        // The finger lands on the inner editor of a spin box.
        QWidget* pressed = target == "spin" ? static_cast<QWidget*>(edit) : widget;
        QString selected;
        // The selection is copied inside the condition, while the finger is down, because the
        // release could change it.
        QVERIFY(HoldFinger(pressed, [&]() {
            selected = edit->selectedText();
            return !selected.isEmpty();
        }));
        // All of the text must be selected: "abc" for the line edit, "42" for the spin box.
        QCOMPARE(selected, edit->text());
        if (layout < 0) {
            QVERIFY(!frame.VirtualKeyboard());
        } else {
            QVERIFY(frame.VirtualKeyboard());
            QCOMPARE(frame.VirtualKeyboard()->currentIndex(), layout);
        }
    }

    void readOnlyPage()
    {
        TTemplateWin frame;
        auto page = new QWidget(frame.ui.widgetBase);
        auto layout = new QVBoxLayout(page);
        auto edit = new QLineEdit(page);
        auto derivedEdit = new TDerivedLineEdit(page);
        auto spin = new QSpinBox(page);
        auto derivedSpin = new TDerivedSpinBox(page);
        auto dspin = new QDoubleSpinBox(page);
        auto text = new QPlainTextEdit(page);
        auto check = new QCheckBox(page);
        auto radio = new QRadioButton(page);
        auto tool = new QToolButton(page);
        auto combo = new QComboBox(page);
        auto push = new QPushButton(page);
        // Limited to direct children. A full search would also return inner parts such as the line
        // edit of a spin box, and adding those to the layout would pull them out of their owners.
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            layout->addWidget(w);
        frame.SetContent(page);
        frame.EnableButtons({TemplateButton_Ok, TemplateButton_Keyboard, TemplateButton_Cancel});
        // Called after the page is installed and the buttons are enabled, so it has something to
        // switch off in both places.
        frame.SetReadOnly();
        QVERIFY(edit->isReadOnly());
        QVERIFY(spin->isReadOnly());
        QVERIFY(dspin->isReadOnly());
        QVERIFY(text->isReadOnly());
        QVERIFY(!check->isEnabled());
        QVERIFY(!radio->isEnabled());
        QVERIFY(!tool->isEnabled());
        // Only the drop-down list is disabled. The combo box itself stays enabled, as the next
        // check shows.
        QVERIFY(!combo->view()->isEnabled());
        QVERIFY(combo->isEnabled());
        QVERIFY(push->isEnabled());
        // Specialised editors keep their own behaviour.
        QVERIFY(!derivedEdit->isReadOnly());
        QVERIFY(!derivedSpin->isReadOnly());
        // The inner editor is an ordinary QLineEdit, so a walk over all descendants would catch it
        // unless editors inside a specialised spin box are left out.
        QVERIFY(!derivedSpin->findChild<QLineEdit*>()->isReadOnly());
        // The availability flags must be cleared along with the buttons; otherwise a later unlock
        // would restore them from the flags, as lockTable shows. Database (13) is on from the
        // start, while Ok (9) and Keyboard (21) were enabled above.
        for (int id : {13, 9, 21, 15}) {
            QVERIFY(!frame.Buttons[id]->isEnabled());
            QVERIFY(!frame.ButtonAvailable[id]);
        }
        // Cancel was enabled above and must survive, so that a read-only page can still be left.
        QVERIFY(frame.ui.toolButton_Cancel->isEnabled());
        QVERIFY(frame.ui.toolButton_Status->isEnabled());
    }
};

// Creates the application object and runs the test class. The moc output is included after it
// because the Q_OBJECT classes are defined in this source and not in a header.
QTEST_MAIN(TestTemplateWin)
#include "tst_templatewin.moc"
