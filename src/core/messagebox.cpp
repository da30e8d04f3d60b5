#include "messagebox.h"

#include "templatewin.h"
#include "x11stacking.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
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
    KeepAskingOnTop();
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

// A notice: a window of its own, with no parent, so that it outlives the window it was opened over
// and leaves that window as it was (a child box asked for its native window would make every area
// of its parent a native window too). It stands centred on that window.
class TNoticeBox : public QMessageBox
{
public:
    TNoticeBox(QWidget* over, const QString& text)
        : QMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"), text, QMessageBox::Ok)
        , Over(over)
    { }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (Over && !event->spontaneous())
            CentreOn(Over->window());
    }

private:
    // The toolkit's own placement leaves room for a title bar that no window manager draws here.
    void CentreOn(const QWidget* window)
    {
        const QRect over = window->frameGeometry();
        QRect stands(QPoint(), frameGeometry().size());
        stands.moveTopLeft(
            over.topLeft() + QPoint((over.width() - stands.width()) / 2, (over.height() - stands.height()) / 2));
        // On the screen, where the window is smaller than the notice.
        if (const QScreen* screen = window->screen()) {
            const QRect room = screen->availableGeometry();
            stands.moveRight(qMin(stands.right(), room.right()));
            stands.moveBottom(qMin(stands.bottom(), room.bottom()));
            stands.moveLeft(qMax(stands.left(), room.left()));
            stands.moveTop(qMax(stands.top(), room.top()));
        }
        move(stands.topLeft());
    }

    QPointer<QWidget> Over;
};

// Keeps the program's windows in the order the operator must answer them, and holds input while
// notices stand. A box that asks (an application-modal one) stands above every other window: it
// blocks the rest, the notices included, so it is answered first. The notices stand above the
// remaining windows, and while they stand every window takes no input, as under a modal box,
// except the Stop of a frame: a notice informs, and one tap on Stop still stops the run. Input is
// refused where it first reaches a window (of a frame's area too, where it is a window of its own),
// so that neither the window's controls nor their gestures see it. The instrument has no window
// manager to keep anything on top, so whatever raises, opens or shows a window behind a notice or
// a box that asks puts them back above it.
class TWindowOrder : public QObject
{
public:
    static QPointer<TWindowOrder>& Existing()
    {
        static QPointer<TWindowOrder> order;
        return order;
    }

    static TWindowOrder* Instance()
    {
        QPointer<TWindowOrder>& order = Existing();
        if (!order) {
            order = new TWindowOrder(qApp);
            qApp->installEventFilter(order);
            // A box that asks already standing is older than any shown from now on.
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows) {
                if (window->isVisible())
                    order->Remember(window);
            }
            // Notices have no parent to take them along when the program ends.
            qAddPostRoutine([] {
                if (TWindowOrder* order = Existing())
                    qDeleteAll(std::exchange(order->Notices, {}));
            });
        }
        return order;
    }

    void Hold(QMessageBox* notice)
    {
        Notices.append(notice);
        connect(notice, &QObject::destroyed, this, [this, notice] {
            Notices.removeOne(notice);
            if (Notices.isEmpty())
                StopPressedIn = nullptr;
        });
    }

    bool Standing() const
    {
        for (const QMessageBox* notice : Notices) {
            if (notice->isVisible())
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            Remember(watched);
            [[fallthrough]];
        case QEvent::ZOrderChange:
            // The restack's own raises put the windows where it wants them.
            if (!Restacking && Covers(watched, event->type()))
                RestackSoon();
            return false;
        case QEvent::Hide:
            Forget(watched);
            return false;
        case QEvent::Shortcut:
            return RefusesShortcut(watched);
        default:
            break;
        }
        if (!event->isInputEvent() || !watched->isWindowType() || !Standing())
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
    using QObject::QObject;

    // The top-level widget of a window as the window system knows it, a frame's area that is a
    // window of its own included; the toolkit maps its ids.
    static QWidget* WindowWidget(const QWindow* handle)
    {
        QWidget* widget = handle->handle() ? QWidget::find(handle->winId()) : nullptr;
        return widget ? widget->window() : nullptr;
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

    static bool IsAsking(const QWidget* window) { return window->windowModality() == Qt::ApplicationModal; }

    // The toolkit's list of windows has no order, and the active modal window may be a frame opened
    // behind the boxes, so the order in which the boxes were shown is kept here.
    void Remember(QObject* watched)
    {
        if (!watched->isWidgetType())
            return;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !IsAsking(window) || IsPassing(window))
            return;
        Forget(window);
        Opened.append(window);
    }

    void Forget(QObject* watched)
    {
        Opened.removeIf([watched](const QPointer<QWidget>& box) { return !box || box.data() == watched; });
    }

    // The boxes that ask, shown: the one answered first (the last opened) last.
    QWidgetList Asking() const
    {
        QWidgetList asking;
        for (QWidget* box : Opened) {
            if (box && box->isVisible() && IsAsking(box))
                asking.append(box);
        }
        return asking;
    }

    bool Holds(const QWidget* window) const { return !IsNotice(window) && !IsPassing(window) && !IsAsking(window); }

    // A window of the program raised or shown (a frame raising itself, a window opened or shown
    // again, a native window made anew for OpenGL content) goes above the notices and the boxes
    // that ask; so does a notice or a box that asks shown over the rest.
    bool Covers(QObject* watched, QEvent::Type type) const
    {
        const QWidget* window = TopLevel(watched);
        if (!window || IsPassing(window) || (!Standing() && Asking().isEmpty()))
            return false;
        return type == QEvent::Show || !(IsNotice(window) || IsAsking(window));
    }

    // A window is shown on the screen after its show event, so the order is mended once it is there.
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
        const QWidgetList stacked = Stacked();
        // Bottom to top, as they must stand above the rest.
        QWidgetList wanted;
        for (QMessageBox* notice : std::as_const(Notices)) {
            if (notice->isVisible())
                wanted.append(notice);
        }
        const QWidgetList asking = Asking();
        for (QWidget* box : asking)
            wanted << box << ItsOwn(box, stacked);
        // Only what stands out of order is raised: each raise is a change of the order to look at.
        Restacking = true;
        for (int i = InOrderBelow(wanted, stacked); i < wanted.size(); ++i)
            wanted[i]->raise();
        Restacking = false;
    }

    // The windows a box opened itself (a dialog's own keyboard), which stay above it in the order
    // they stand; a box that asks among them takes its place among the boxes.
    static QWidgetList ItsOwn(const QWidget* box, const QWidgetList& stacked)
    {
        QWidgetList own;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window == box || !window->isVisible() || IsPassing(window) || IsAsking(window))
                continue;
            for (const QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget()) {
                if (owner == box) {
                    own.append(window);
                    break;
                }
            }
        }
        const auto place = [&stacked](QWidget* window) {
            const qsizetype at = stacked.indexOf(window);
            return at < 0 ? stacked.size() : at;
        };
        std::stable_sort(own.begin(), own.end(), [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
        return own;
    }

    // How many of the wanted windows (bottom to top) stand in order on top of the program's windows
    // once the rest of them is raised over them in order; the rest is what must be raised.
    static int InOrderBelow(const QWidgetList& wanted, const QWidgetList& stacked)
    {
        for (qsizetype keep = wanted.size(); keep > 0; --keep) {
            QWidgetList below = stacked;
            for (qsizetype i = keep; i < wanted.size(); ++i)
                below.removeOne(wanted[i]);
            if (below.size() >= keep && std::equal(wanted.cbegin(), wanted.cbegin() + keep, below.cend() - keep))
                return int(keep);
        }
        return 0;
    }

    // The program's shown windows as the X server stacks them, bottom to top; empty where the
    // order cannot be read (not on X), so that everything is raised.
    QWidgetList Stacked()
    {
        return StackedWindows([](const QWidget* window) { return !IsPassing(window); });
    }

    // A press on the frame's Stop, and the moves and the release of that press.
    bool ReachesStop(QWidget* window, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* frame = qobject_cast<TTemplateWin*>(window);
            const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
            if (!frame || !frame->StopAt(frame->mapFromGlobal(at.toPoint())))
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
        if (!Standing())
            return false;
        QObject* owner = receiver;
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        return owner && Holds(static_cast<QWidget*>(owner)->window());
    }

    QList<QMessageBox*> Notices;
    // The boxes that ask, in the order they were shown.
    QList<QPointer<QWidget>> Opened;
    QPointer<QWidget> StopPressedIn;
    bool RestackDue = false;
    bool Restacking = false;
    // The screen's root window, whose children the server stacks.
};

} // namespace

void KeepAskingOnTop()
{
    TWindowOrder::Instance();
}

bool NoticeStanding()
{
    const TWindowOrder* order = TWindowOrder::Existing();
    return order && order->Standing();
}

void OpenWarning(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = new TNoticeBox(parent, text);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    StyleMessageBox(box);
    // Not modal: a modal box would take the Stop too. The order's guard refuses the rest.
    box->setWindowModality(Qt::NonModal);
    TWindowOrder::Instance()->Hold(box);
    box->show();
}
