#include "templatewin.h"

#include "constants.h"
#include "coveredstoppress.h"
#include "devicelocker.h"
#include "frameseams.h"
#include "helpdialog.h"
#include "icons.h"
#include "messagebox.h"
#include "titlelabel.h"
#include "virtualkeyboard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGestureEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpinBox>
#include <QTableWidget>
#include <QTapAndHoldGesture>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

// Buttons that start, change or confirm a measurement; the lock keeps them disabled.
static const int LockedButtonIds[] = {TemplateButton_TestList, TemplateButton_TestSingle, TemplateButton_TestUser,
    TemplateButton_TestConfig, TemplateButton_Ok, TemplateButton_Start, TemplateButton_StartSingle,
    TemplateButton_StartDown, TemplateButton_StopAndNext};

// The spin box styles put the minus button left of the value and the plus button right of it,
// while the style's size hint counts one narrow button only; the value gets its room beside both.
static void KeepValueRoom(QAbstractSpinBox* spin)
{
    const int width = spin->minimumSizeHint().width() + 2 * SpinBoxButtonWidth;
    if (spin->minimumWidth() < width)
        spin->setMinimumWidth(width);
}

TTemplateWin::TTemplateWin(QWidget* parent, TFrameSurface surface, TFrameShow show)
    : QDialog(parent)
{
    ui.setupUi(this);
    connect(ui.toolButton_Status, &QToolButton::clicked, this, [this]() {
        if (auto view = TFrameSeams::DeviceStatus.Require())
            view->ShowDeviceStatus(this);
    });
    connect(ui.toolButton_Lock, &QToolButton::clicked, &DeviceLocker, &TDeviceLocker::Toggle);
    connect(ui.toolButton_Keyboard, &QToolButton::clicked, this, &TTemplateWin::ShowVirtualKeyboard);

    for (int id = 0; id < TemplateButton_Count; ++id) {
        Buttons[id] = nullptr;
        ButtonAvailable[id] = false;
    }
    WasLocked = false;
    Buttons[TemplateButton_Scheme] = ui.toolButton_Scheme;
    Buttons[TemplateButton_TestList] = ui.toolButton_TestList;
    Buttons[TemplateButton_TestSingle] = ui.toolButton_TestSingle;
    Buttons[TemplateButton_TestUser] = ui.toolButton_TestUser;
    Buttons[TemplateButton_TestConfig] = ui.toolButton_TestConfig;
    Buttons[TemplateButton_Ok] = ui.toolButton_Ok;
    Buttons[TemplateButton_Cancel] = ui.toolButton_Cancel;
    Buttons[TemplateButton_Start] = ui.toolButton_Start;
    Buttons[TemplateButton_Stop] = ui.toolButton_Stop;
    Buttons[TemplateButton_Database] = ui.toolButton_Database;
    Buttons[TemplateButton_Status] = ui.toolButton_Status;
    Buttons[TemplateButton_Lock] = ui.toolButton_Lock;
    Buttons[TemplateButton_ViewMeasurement] = ui.toolButton_ViewMeasurement;
    Buttons[TemplateButton_Help] = ui.toolButton_Help;
    Buttons[TemplateButton_Report] = ui.toolButton_Report;
    Buttons[TemplateButton_USB] = ui.toolButton_USB;
    Buttons[TemplateButton_Settings] = ui.toolButton_Settings;
    Buttons[TemplateButton_Keyboard] = ui.toolButton_Keyboard;
    Buttons[TemplateButton_StartSingle] = ui.toolButton_StartSingle;
    Buttons[TemplateButton_StartDown] = ui.toolButton_StartDown;
    Buttons[TemplateButton_StopAndNext] = ui.toolButton_StopAndNext;
    // Stop answers the touch itself, not the finger's lift: whatever the run does in between (its
    // next page, a window opened over this one, a notice) cannot take the tap. Its tool tip comes
    // through the same watch.
    WatchTouch(ui.toolButton_Stop);
    TCoveredStopPress::Install();
    KeepAskingOnTop();

    if (parent) {
        const QRect outer = parent->frameGeometry();
        setGeometry(outer.x(), outer.y(), outer.width(), parent->height());
        setFont(parent->font());
    } else {
        QFont frameFont(QStringLiteral("Liberation Sans"), 12);
        frameFont.setBold(true);
        setFont(frameFont);
    }

    connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, &TTemplateWin::UpdateLockButton);
    DeviceLocker.UpdateWindows();

    setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The toolkit makes a shown window anew when OpenGL content first comes into it, and every tap
    // in between is lost (a Stop among them). An OpenGL widget here from the start, never shown,
    // has the window made for that content now.
    if (surface == TFrameSurface::OpenGL)
        (new QOpenGLWidget(this))->hide();
    // A frame shown now and hidden until it is used would come and go on the screen, and a tap in
    // between would reach a window about to vanish: one used later is only maximized for then.
    if (show == TFrameShow::AtOnce)
        showMaximized();
    else
        setWindowState(windowState() | Qt::WindowMaximized);

    EnableButtons({TemplateButton_Database, TemplateButton_Status, TemplateButton_Lock});
    WatchToolTips();

    auto helpAction = new QAction(ui.toolButton_Help->icon(), QString(), this);
    helpAction->setShortcut(QKeySequence::HelpContents);
    helpAction->setToolTip(ui.toolButton_Help->toolTip());
    ui.toolButton_Help->setDefaultAction(helpAction);
    connect(helpAction, &QAction::triggered, this, &TTemplateWin::ShowHelpWin);
}

TTemplateWin::~TTemplateWin()
{
    // A page still open ends with the frame.
    if (PageLoop)
        PageLoop->exit();
}

QToolButton* TTemplateWin::StopAt(const QPoint& pos) const
{
    const QWidget* target = childAt(pos);
    QToolButton* stop = ui.toolButton_Stop;
    return target && (target == stop || stop->isAncestorOf(target)) ? stop : nullptr;
}

TVirtualKeyboard* TTemplateWin::VirtualKeyboard() const
{
    return Keyboard;
}

void TTemplateWin::UpdateLockButton(bool locked)
{
    const QString text
        = locked ? QStringLiteral("Разблокировать измерения") : QStringLiteral("Заблокировать измерения");
    ui.toolButton_Lock->setText(text);
    ui.toolButton_Lock->setToolTip(text);
    ui.toolButton_Lock->setIcon(
        QIcon(locked ? QStringLiteral(":/icons/onebit_23_unlock.png") : QStringLiteral(":/icons/onebit_24_lock.png")));
}

void TTemplateWin::SetButtonEnabled(int id, bool enabled)
{
    QToolButton* button = Buttons[id];
    button->setEnabled(enabled);
    // The help button runs through its action, which also carries the help key; keep both in step.
    if (QAction* action = button->defaultAction())
        action->setEnabled(enabled);
}

void TTemplateWin::EnableButtons(const std::vector<int>& ids)
{
    for (int id : ids) {
        if (id < 1 || id >= TemplateButton_Count || !Buttons[id])
            continue;
        ButtonAvailable[id] = true;
        SetButtonEnabled(id, !(WasLocked && DeviceLocker.Locked));
    }
}

void TTemplateWin::DisableButtons(const std::vector<int>& ids)
{
    for (int id : ids) {
        if (id < 1 || id >= TemplateButton_Count || !Buttons[id])
            continue;
        ButtonAvailable[id] = false;
        SetButtonEnabled(id, false);
    }
}

void TTemplateWin::SetLocked(bool locked)
{
    if (locked)
        WasLocked = true;
    ui.widgetBase->setEnabled(!locked);
    for (int id : LockedButtonIds)
        SetButtonEnabled(id, !locked && ButtonAvailable[id]);
}

void TTemplateWin::WatchTouch(QWidget* widget)
{
    widget->grabGesture(Qt::TapAndHoldGesture);
    widget->installEventFilter(this);
}

// Holding a finger on anything with a tool tip shows the tip.
void TTemplateWin::WatchToolTips()
{
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // The Stop is watched from the start.
        if (widget != ui.toolButton_Stop && !widget->toolTip().isEmpty())
            WatchTouch(widget);
    }
}

TTemplateWin* TTemplateWin::ConnectOkCancel(QWidget* page, std::function<void()> onOk)
{
    auto frame = page ? qobject_cast<TTemplateWin*>(page->window()) : nullptr;
    if (!frame)
        return nullptr;
    connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
    if (onOk)
        connect(frame->ui.toolButton_Ok, &QToolButton::clicked, page, std::move(onOk));
    else
        connect(frame->ui.toolButton_Ok, &QToolButton::clicked, frame, &QDialog::accept);
    frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard});
    return frame;
}

void TTemplateWin::SetContent(QWidget* content, QWidget* host)
{
    if (!content) {
        setAttribute(Qt::WA_AcceptTouchEvents);
        raise();
        return;
    }
    // Without a unit link the lamps stay dark; that is no missing function.
    if (auto lamps = TFrameSeams::Lamps.Get())
        lamps->ConnectLamps(this);
    setAttribute(Qt::WA_AcceptTouchEvents);

    if (!host)
        host = ui.widgetBase;
    content->setFont(font());
    if (content->parentWidget() != host)
        content->setParent(host);
    if (QLayout* layout = host->layout()) {
        layout->addWidget(content);
        // The keyboard stays below the page, even when it was opened before this page came.
        if (Keyboard && layout == ui.layoutBase) {
            ui.layoutBase->removeWidget(Keyboard);
            ui.layoutBase->addWidget(Keyboard, ui.layoutBase->rowCount(), 0);
        }
    }

    if (!content->whatsThis().isEmpty())
        setWhatsThis(content->whatsThis());

    for (QScrollBar* bar : content->findChildren<QScrollBar*>())
        bar->setStyleSheet(ScrollBarStyle);
    for (QSpinBox* spin : content->findChildren<QSpinBox*>()) {
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        spin->setButtonSymbols(QAbstractSpinBox::PlusMinus);
        spin->setStyleSheet(SpinBoxStyle);
        spin->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        KeepValueRoom(spin);
        WatchTouch(spin);
    }
    for (QDoubleSpinBox* spin : content->findChildren<QDoubleSpinBox*>()) {
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        spin->setButtonSymbols(QAbstractSpinBox::PlusMinus);
        spin->setStyleSheet(DoubleSpinBoxStyle);
        spin->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        KeepValueRoom(spin);
        WatchTouch(spin);
    }
    for (QLineEdit* edit : content->findChildren<QLineEdit*>())
        WatchTouch(edit);
    for (QPlainTextEdit* edit : content->findChildren<QPlainTextEdit*>())
        WatchTouch(edit);
    // A caption keeps the room its text needs. A wrapping label takes its height from the width
    // the layout gives it: its size hint is a narrow guess of several lines, which frozen as its
    // minimum would push the page past the screen on a long name.
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (!label->wordWrap()) {
            label->setMinimumSize(label->sizeHint());
        } else if (label->hasHeightForWidth()) {
            // From the first width the layout gives it on.
            label->installEventFilter(this);
        }
    }
    // A title cut short shows its whole text under the finger.
    for (TTitleLabel* title : content->findChildren<TTitleLabel*>())
        WatchTouch(title);
    if (QScrollArea* area = content->findChild<QScrollArea*>()) {
        QScroller::grabGesture(area, QScroller::LeftMouseButtonGesture);
        area->setAttribute(Qt::WA_AcceptTouchEvents);
    }
    for (QTableWidget* table : content->findChildren<QTableWidget*>()) {
        table->setAttribute(Qt::WA_AcceptTouchEvents);
        QScroller::grabGesture(table, QScroller::LeftMouseButtonGesture);
        table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        WatchTouch(table);
    }

    WatchToolTips();
    if (!content->windowTitle().isEmpty())
        setWindowTitle(content->windowTitle());
    raise();
}

void TTemplateWin::LedsChanged(const LED_STATE* LedState, bool* LedOn)
{
    static const char* const Prefixes[3] = {"panel_led_red_", "panel_led_green_", "panel_led_blue_"};
    QLabel* const labels[3] = {ui.label_Red, ui.label_Green, ui.label_Blue};
    for (int lamp = 0; lamp < 3; ++lamp) {
        QString suffix;
        switch (LedState[lamp]) {
        case LedState_Off:
            suffix = QStringLiteral("off");
            break;
        case LedState_On:
            suffix = QStringLiteral("on");
            break;
        default:
            suffix = LedOn[lamp] ? QStringLiteral("on1") : QStringLiteral("off1");
            break;
        }
        labels[lamp]->setPixmap(GetPixmap(QLatin1String(Prefixes[lamp]) + suffix, 0));
    }
}

void TTemplateWin::KeepWrappedLines(QLabel* label)
{
    // The layouts heed a label's height for its width only as far as its minimum says.
    const int height = label->heightForWidth(label->width());
    if (height > 0 && label->minimumHeight() != height)
        label->setMinimumHeight(height);
}

bool TTemplateWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.toolButton_Stop
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        TCoveredStopPress::Delivered();
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !ui.toolButton_Stop->isEnabled())
            return false;
        ui.toolButton_Stop->click();
        return true;
    }
    if (event->type() == QEvent::Resize) {
        auto label = qobject_cast<QLabel*>(watched);
        if (label && label->wordWrap() && label->hasHeightForWidth())
            KeepWrappedLines(label);
    } else if (event->type() == QEvent::Gesture) {
        if (GestureEvent(watched, static_cast<QGestureEvent*>(event)))
            return true;
    } else if (event->type() == QEvent::Wheel) {
        // The wheel never changes a value; the area around the spin box may scroll instead.
        if (qobject_cast<QSpinBox*>(watched) || qobject_cast<QDoubleSpinBox*>(watched)) {
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TTemplateWin::GestureEvent(QObject* watched, QGestureEvent* event)
{
    QGesture* gesture = event->gesture(Qt::TapAndHoldGesture);
    if (!gesture || gesture->state() != Qt::GestureFinished)
        return false;
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (widget && !widget->toolTip().isEmpty()) {
        QToolTip::showText(widget->mapToGlobal(QPoint(0, 0)) - QPoint(0, 40), widget->toolTip(), widget);
        return true;
    }
    // A title shown whole has nothing more to show.
    if (qobject_cast<QLabel*>(watched))
        return true;
    if (qobject_cast<QSpinBox*>(watched) || qobject_cast<QDoubleSpinBox*>(watched)) {
        if (auto edit = watched->findChild<QLineEdit*>())
            edit->selectAll();
    } else if (auto edit = qobject_cast<QLineEdit*>(watched)) {
        edit->selectAll();
    } else if (auto edit = qobject_cast<QPlainTextEdit*>(watched)) {
        edit->selectAll();
    }
    if (ui.toolButton_Keyboard->isEnabled())
        OpenVirtualKeyboard();
    return true;
}

void TTemplateWin::CreateKeyboard()
{
    if (Keyboard)
        return;
    QFile description(QStringLiteral(":/layout_ru.json"));
    Keyboard = new TVirtualKeyboard(&description, ui.widgetBase);
    connect(Keyboard, &TVirtualKeyboard::keyPressed, this, &TTemplateWin::onVirtualKeyboardKeyPressed);
    ui.layoutBase->addWidget(Keyboard, ui.layoutBase->rowCount(), 0);
}

void TTemplateWin::OpenVirtualKeyboard()
{
    CreateKeyboard();
    QWidget* focused = focusWidget();
    if (focused) {
        static const QStringList NumericClasses = {QStringLiteral("QSpinBox"), QStringLiteral("QDoubleSpinBox"),
            QStringLiteral("QDateTimeEdit"), QStringLiteral("QTableWidget"), QStringLiteral("QExpandingLineEdit")};
        const bool numeric = NumericClasses.contains(QLatin1String(focused->metaObject()->className()));
        // Layout 5 is the numeric pad, layout 0 the Russian letters.
        Keyboard->setCurrentIndex(numeric ? 5 : 0);
    }
    Keyboard->show();
    if (focused) {
        QScrollArea* area = findChild<QScrollArea*>();
        if (area && area->widget() && area->widget()->isAncestorOf(focused))
            area->ensureWidgetVisible(focused, 50, 50);
    }
}

void TTemplateWin::ShowVirtualKeyboard()
{
    if (!Keyboard || Keyboard->isHidden())
        OpenVirtualKeyboard();
    else
        Keyboard->hide();
}

void TTemplateWin::onVirtualKeyboardKeyPressed(QString key)
{
    const bool command
        = key == QLatin1String("back") || key == QLatin1String("return") || key == QLatin1String("clear");
    if (key.size() > 1 && !command)
        return;
    QWidget* focused = focusWidget();
    if (!focused)
        return;

    QLineEdit* edit = qobject_cast<QLineEdit*>(focused);
    if (!edit
        && (qobject_cast<QSpinBox*>(focused) || qobject_cast<QDoubleSpinBox*>(focused)
            || qobject_cast<QDateTimeEdit*>(focused)))
        edit = focused->findChild<QLineEdit*>();
    if (edit) {
        if (!TypeIntoLineEdit(edit, key) && key == QLatin1String("return"))
            FocusNextWidget(focused);
        return;
    }
    if (auto text = qobject_cast<QPlainTextEdit*>(focused)) {
        if (key == QLatin1String("back")) {
            QTextCursor cursor = text->textCursor();
            cursor.deletePreviousChar();
            text->setTextCursor(cursor);
        } else if (key == QLatin1String("return")) {
            text->insertPlainText(QStringLiteral("\n"));
        } else if (key == QLatin1String("clear")) {
            text->clear();
        } else {
            text->insertPlainText(key);
        }
        return;
    }
    if (key == QLatin1String("return"))
        FocusNextWidget(focused);
}

void TTemplateWin::FocusNextWidget(QWidget* from)
{
    if (!from)
        return;
    QWidget* next = from->nextInFocusChain();
    while (next && next != from) {
        // The inner editor of a spin box takes its focus through the spin box itself.
        const bool accepts = (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible();
        if (accepts && next->objectName() != QLatin1String("qt_spinbox_lineedit"))
            break;
        next = next->nextInFocusChain();
    }
    if (!next || next == from)
        return;
    QScrollArea* area = findChild<QScrollArea*>();
    if (area && area->widget() && area->widget()->isAncestorOf(next))
        area->ensureWidgetVisible(next, 50, 50);
    next->setFocus(Qt::OtherFocusReason);
}

void TTemplateWin::ShowHelpWin()
{
    ShowHelp(whatsThis());
}

void TTemplateWin::SetReadOnly()
{
    const QList<QWidget*> widgets = ui.widgetBase->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Exact classes only: specialised editors derived from these keep their own behaviour.
        const QLatin1String cls(widget->metaObject()->className());
        // A spin box's inner editor follows its spin box, which decides by its own class.
        if (widget->objectName() == QLatin1String("qt_spinbox_lineedit"))
            continue;
        if (cls == QLatin1String("QLineEdit"))
            static_cast<QLineEdit*>(widget)->setReadOnly(true);
        else if (cls == QLatin1String("QPlainTextEdit"))
            static_cast<QPlainTextEdit*>(widget)->setReadOnly(true);
        else if (cls == QLatin1String("QSpinBox") || cls == QLatin1String("QDoubleSpinBox"))
            static_cast<QAbstractSpinBox*>(widget)->setReadOnly(true);
        else if (cls == QLatin1String("QRadioButton") || cls == QLatin1String("QCheckBox")
            || cls == QLatin1String("QToolButton"))
            widget->setEnabled(false);
        else if (cls == QLatin1String("QComboBox"))
            static_cast<QComboBox*>(widget)->view()->setEnabled(false);
    }
    DisableButtons({TemplateButton_Database, TemplateButton_Ok, TemplateButton_Keyboard, TemplateButton_Lock});
}

bool TTemplateWin::event(QEvent* event)
{
    // Should the toolkit still make a new native window for a frame that has been shown, it shows it
    // without the frame's modality: it would open behind the window below it and take no input.
    // The new window gets it before it is shown.
    if (event->type() == QEvent::WinIdChange && windowHandle())
        windowHandle()->setModality(windowModality());
    if (event->type() == QEvent::WindowBlocked && !Blocked) {
        Blocked = true;
        TCoveredStopPress::Blocked(this);
    } else if (event->type() == QEvent::WindowUnblocked) {
        Blocked = false;
    }
    return QDialog::event(event);
}

void TTemplateWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        QCloseEvent closeEvent;
        emit onCloseEvent(&closeEvent);
        if (closeEvent.isAccepted())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTemplateWin::closeEvent(QCloseEvent* event)
{
    emit onCloseEvent(event);
}
