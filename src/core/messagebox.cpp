#include "messagebox.h"

#include "templatewin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <memory>
#include <utility>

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

// While notices stand, every window of the program takes no input, as under a modal box, except
// the Stop of a frame: a notice informs, and one tap on Stop still stops the run. Input is refused
// where it first reaches a window, so that neither the window's controls nor their gestures see
// it. A box that asks (an application-modal one) blocks the notices below it, so it is answered
// first and stands above them. Nothing else may cover a notice: the instrument has no window
// manager to keep it on top, so whatever raises, opens or shows a window behind it raises the
// notices again.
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
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ZOrderChange:
            if (!Restacking && CoversNotices(watched, event->type()))
                RestackSoon();
            return false;
        case QEvent::Shortcut:
            return RefusesShortcut(watched);
        default:
            break;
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
    // The top-level widget of a window as the window system knows it; the toolkit maps its ids.
    static QWidget* WindowWidget(const QWindow* handle)
    {
        QWidget* widget = handle->handle() ? QWidget::find(handle->winId()) : nullptr;
        return widget && widget->isWindow() ? widget : nullptr;
    }

    // The top-level widget an event on either side of a window is for: the toolkit's widget (a
    // raise) or the window system's window (a show, also of a native window made anew).
    static QWidget* TopLevel(QObject* watched)
    {
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            return widget->isWindow() ? widget : nullptr;
        }
        return watched->isWindowType() ? WindowWidget(static_cast<QWindow*>(watched)) : nullptr;
    }

    bool IsNotice(const QWidget* window) const
    {
        for (const QMessageBox* notice : Notices) {
            if (window == notice)
                return true;
        }
        return false;
    }

    // Popups and tool tips come and go with a gesture of their own.
    static bool IsPassing(const QWidget* window)
    {
        const Qt::WindowType type = window->windowType();
        return type == Qt::Popup || type == Qt::ToolTip;
    }

    // A box that asks blocks the notices and must be answered first.
    static bool IsAsking(const QWidget* window) { return window->windowModality() == Qt::ApplicationModal; }

    bool Standing() const
    {
        for (const QMessageBox* notice : Notices) {
            if (notice->isVisible())
                return true;
        }
        return false;
    }

    bool Holds(const QWidget* window) const
    {
        return Standing() && !IsNotice(window) && !IsPassing(window) && !IsAsking(window);
    }

    // A window of the program raised or shown (a frame raising itself, a window opened or shown
    // again, a native window made anew for OpenGL content) goes above the notices; so does a notice
    // or a box that asks, shown over the rest.
    bool CoversNotices(QObject* watched, QEvent::Type type) const
    {
        const QWidget* window = TopLevel(watched);
        if (!window || IsPassing(window) || !Standing())
            return false;
        return type == QEvent::Show || !(IsNotice(window) || IsAsking(window));
    }

    // A window is shown on the screen after its show event, so the notices go up once it is there.
    void RestackSoon()
    {
        if (RestackDue)
            return;
        RestackDue = true;
        QMetaObject::invokeMethod(
            this, [this] { Restack(); }, Qt::QueuedConnection);
    }

    void Restack()
    {
        RestackDue = false;
        Restacking = true;
        for (QMessageBox* notice : std::as_const(Notices)) {
            if (notice->isVisible())
                notice->raise();
        }
        QWidget* asking = QApplication::activeModalWidget();
        if (asking && IsAsking(asking) && !IsNotice(asking))
            asking->raise();
        Restacking = false;
    }

    // A press on the frame's Stop, and the moves and the release of that press.
    bool ReachesStop(QWidget* window, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* frame = qobject_cast<TTemplateWin*>(window);
            if (!frame || !frame->StopAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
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
    bool RestackDue = false;
    bool Restacking = false;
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
    // Nor is it its window's transient: a window opened over that one later (a run's control
    // window) would block it, and its OK would take no tap.
    box->winId();
    box->windowHandle()->setTransientParent(nullptr);
    guard->Hold(box);
    box->show();
}
