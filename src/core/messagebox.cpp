#include "messagebox.h"

#include "templatewin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <memory>

QPointer<QMessageBox> CurrentMessageBox;

// Above the program's windows, without title-bar buttons.
static const Qt::WindowFlags MessageBoxFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint;

static QFont MessageBoxFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 14);
    font.setWeight(QFont::Bold);
    return font;
}

void StyleMessageBox(QMessageBox* box)
{
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlags(MessageBoxFlags);
    box->setFont(MessageBoxFont());
}

void StyleMessageBoxButton(QAbstractButton* button, const QString& text, const QString& iconPath)
{
    button->setFont(MessageBoxFont());
    button->setText(text);
    button->setIcon(QIcon(iconPath));
    button->setMinimumSize(128, 64);
    button->setIconSize(QSize(48, 48));
}

int ExecTrackedMessageBox(QMessageBox* box)
{
    // A box opened over another (from a timer, say) hands tracking back to the outer one.
    const QPointer<QMessageBox> outer = CurrentMessageBox;
    CurrentMessageBox = box;
    const int result = box->exec();
    CurrentMessageBox = outer;
    return result;
}

static int RunMessage(
    const QString& name, QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    auto box = std::make_unique<QMessageBox>(
        icon, title, text, QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setObjectName(name);
    StyleMessageBox(box.get());
    StyleMessageBoxButton(box->button(QMessageBox::Ok), buttonText, QStringLiteral(":/icons/onebit_34_ok.png"));
    return ExecTrackedMessageBox(box.get());
}

int ShowMessageResult(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    return RunMessage(QString(), icon, title, text, buttonText);
}

void ShowMessage(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    RunMessage(QString(), icon, title, text, buttonText);
}

void ShowNamedMessage(
    const QString& name, QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    RunMessage(name, icon, title, text, buttonText);
}

int AskQuestion(const QString& title, const QString& text, Qt::WindowFlags flags, TYesAnswer yes)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, nullptr, flags);
    StyleMessageBox(&box);
    // The styling gives every box the same flags; a question asked in other ones keeps them.
    box.setWindowFlags(flags);
    StyleMessageBoxButton(
        box.button(QMessageBox::Yes), QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    StyleMessageBoxButton(
        box.button(QMessageBox::No), QStringLiteral("Нет"), QStringLiteral(":/icons/onebit_33_cancel.png"));
    box.setDefaultButton(yes == TYesAnswer::LosesData ? QMessageBox::No : QMessageBox::Yes);
    return ExecTrackedMessageBox(&box);
}

bool AskYesNo(const QString& title, const QString& text, TYesAnswer yes)
{
    return AskQuestion(title, text, MessageBoxFlags, yes) == QMessageBox::Yes;
}

namespace {

// While notices stand, the windows below them take no input, as under a modal box, except the
// Stop of their frame: a notice informs, and one tap on Stop still stops the run. Input is refused
// where it first reaches a window, so that neither the window's controls nor their gestures see it.
class TNoticeGuard : public QObject
{
public:
    explicit TNoticeGuard(QObject* parent)
        : QObject(parent)
    { }

    void Hold(QMessageBox* notice)
    {
        if (Notices.isEmpty())
            qApp->installEventFilter(this);
        Notices.append(notice);
        connect(notice, &QObject::destroyed, this, [this, notice] {
            Notices.removeOne(notice);
            if (Notices.isEmpty()) {
                qApp->removeEventFilter(this);
                StopPressedIn = nullptr;
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut)
            return RefusesShortcut(watched);
        if (event->type() == QEvent::ZOrderChange) {
            KeepInFront(watched);
            return false;
        }
        if (!event->isInputEvent() || !watched->isWindowType())
            return false;
        QWidget* window = WindowWidget(static_cast<QWindow*>(watched));
        if (!window || !Holds(window) || ReachesStop(window, event))
            return false;
        // A touch left unanswered comes again as a mouse press, which meets the same test.
        if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate
            || event->type() == QEvent::TouchEnd)
            event->ignore();
        else
            event->accept();
        return true;
    }

private:
    static QWidget* WindowWidget(const QWindow* handle)
    {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window->windowHandle() == handle)
                return window;
        }
        return nullptr;
    }

    // As a window-modal box would: the window the notice stands on and the windows it was opened from.
    static bool StandsOn(const QMessageBox* notice, const QWidget* window)
    {
        if (!notice->isVisible())
            return false;
        for (const QWidget* below = notice->parentWidget(); below; below = below->window()->parentWidget()) {
            if (below->window() == window)
                return true;
        }
        return false;
    }

    bool Holds(const QWidget* window) const
    {
        for (const QMessageBox* notice : Notices) {
            if (StandsOn(notice, window))
                return true;
        }
        return false;
    }

    // There is no window manager to keep a notice in front: a window it holds raised over it (a
    // frame raises itself when its page comes) would hide it and take no input. The notices on
    // that window are raised again.
    void KeepInFront(QObject* watched)
    {
        if (Raising || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return;
        const auto* window = static_cast<QWidget*>(watched);
        Raising = true;
        for (QMessageBox* notice : std::as_const(Notices)) {
            if (StandsOn(notice, window))
                notice->raise();
        }
        Raising = false;
    }

    // A press on the frame's Stop, and the moves and the release of that press.
    bool ReachesStop(QWidget* window, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* frame = qobject_cast<TTemplateWin*>(window);
            const QWidget* stop = frame ? frame->Buttons[TemplateButton_Stop] : nullptr;
            const QWidget* target = window->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (!stop || !target || (target != stop && !stop->isAncestorOf(target)))
                return false;
            StopPressedIn = window;
            return true;
        }
        case QEvent::MouseMove:
            return StopPressedIn == window;
        case QEvent::MouseButtonRelease: {
            const bool pressed = StopPressedIn == window;
            StopPressedIn = nullptr;
            return pressed;
        }
        default:
            return false;
        }
    }

    // Key shortcuts go to their actions without passing the window.
    bool RefusesShortcut(QObject* receiver) const
    {
        QObject* owner = receiver;
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        return owner && Holds(static_cast<QWidget*>(owner)->window());
    }

    QList<QMessageBox*> Notices;
    QPointer<QWidget> StopPressedIn;
    bool Raising = false;
};

} // namespace

void OpenWarning(QWidget* parent, const QString& name, const QString& text)
{
    static QPointer<TNoticeGuard> guard;
    if (!guard)
        guard = new TNoticeGuard(qApp);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    StyleMessageBox(box);
    // Not modal: a modal box would take the Stop too. The guard refuses the rest.
    box->setWindowModality(Qt::NonModal);
    guard->Hold(box);
    box->show();
}
