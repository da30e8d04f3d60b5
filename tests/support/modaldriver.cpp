#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {
// Counts the openings of a window and marks the one an expectation has taken.
const char* const OpeningProperty = "_modalDriverOpening";
const char* const AnsweredProperty = "_modalDriverAnswered";
// The window's latest showing among all the driver has seen, and the showing last answered or judged.
const char* const ShowingProperty = "_modalDriverShowing";
const char* const JudgedShowingProperty = "_modalDriverJudgedShowing";
// Marks a window whose further pages the driver hears of.
const char* const PagesProperty = "_modalDriverPages";

QByteArray CurrentTest()
{
    const char* function = QTest::currentTestFunction();
    if (!function)
        return QByteArray();
    const char* tag = QTest::currentDataTag();
    return tag ? QByteArray(function) + '(' + tag + ')' : QByteArray(function);
}

QString Describe(QWidget* window)
{
    QString text = QString::fromLatin1(window->metaObject()->className());
    if (!window->objectName().isEmpty())
        text += QLatin1Char(' ') + window->objectName();
    if (auto box = qobject_cast<QMessageBox*>(window))
        text += QStringLiteral(" \"%1\"").arg(box->text());
    else if (!window->windowTitle().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(window->windowTitle());
    return text;
}
} // namespace

// The process-wide driver: sees every modal window as it is shown and hands it to the first
// expectation that wants it.
class TModalDriver : public QObject
{
    Q_OBJECT
public:
    static TModalDriver& Instance()
    {
        static QPointer<TModalDriver> driver;
        if (!driver) {
            driver = new TModalDriver(qApp);
            qApp->installEventFilter(driver);
        }
        return *driver;
    }

    ~TModalDriver() override
    {
        for (const TPending& pending : std::as_const(Pending))
            Report(QStringLiteral("expected modal window never opened: %1 (declared in %2)")
                       .arg(pending.Expectation.Description, QString::fromLatin1(pending.DeclaredIn)));
        if (FailedOutsideTests) {
            std::fflush(stdout);
            std::_Exit(1);
        }
    }

    void Add(TModalExpectation expectation, int timeoutMs, QWidget* ignore)
    {
        DropStale();
        const int id = NextId++;
        Pending.append({id, std::move(expectation), ignore, CurrentTest()});
        QTimer::singleShot(timeoutMs, this, [this, id]() {
            for (int i = 0; i < Pending.size(); ++i) {
                if (Pending[i].Id == id) {
                    const TPending missed = Pending.takeAt(i);
                    Report(
                        QStringLiteral("expected modal window did not open: %1").arg(missed.Expectation.Description));
                    return;
                }
            }
        });
        OfferOpenWindow();
    }

    void AddScript(TModalScript* script)
    {
        Scripts.append(script);
        OfferOpenWindow();
    }

    void RemoveScript(TModalScript* script) { Scripts.removeAll(script); }

    void AddClaim(const TModalClaim* claim) { Claims.append(claim); }
    void RemoveClaim(const TModalClaim* claim) { Claims.removeAll(claim); }

    void Report(const QString& message)
    {
        const QByteArray text = message.toUtf8();
        if (QTest::currentTestFunction()) {
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        } else {
            std::fprintf(stdout, "FAIL!  : %s\n", text.constData());
            FailedOutsideTests = true;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->isModal()) {
                WatchPages(window);
                ShownAnew(window);
            }
        } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            auto window = static_cast<QWidget*>(watched);
            // The window below a closed one is on top again: a step may act on it once more.
            if (window->isWindow() && window->isModal()) {
                const int hiddenShowing = window->property(ShowingProperty).toInt();
                const int hiding = ++Hidings;
                QTimer::singleShot(0, this, [this, hiddenShowing, hiding]() {
                    // Only the latest closing tells what came on top after it.
                    OfferReturning(hiding == Hidings ? hiddenShowing : std::numeric_limits<int>::max());
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private slots:
    void PageShown()
    {
        auto window = qobject_cast<QWidget*>(sender());
        if (window && window->isVisible() && window->isModal())
            ShownAnew(window);
    }

private:
    struct TPending {
        int Id;
        TModalExpectation Expectation;
        QPointer<QWidget> Ignore;
        QByteArray DeclaredIn;
    };

    using QObject::QObject;

    void ShownAnew(QWidget* window)
    {
        const int opening = window->property(OpeningProperty).toInt() + 1;
        window->setProperty(OpeningProperty, opening);
        window->setProperty(ShowingProperty, ++Showings);
        // The answer runs inside the window's own loop, which starts after the showing.
        QPointer<QWidget> shown(window);
        QTimer::singleShot(0, this, [this, shown, opening]() {
            if (shown)
                Offer(shown, opening, false);
        });
    }

    // A frame that goes from page to page stays shown and says so by its signal PageShown(): each
    // page is a window shown anew for the expectations.
    void WatchPages(QWidget* window)
    {
        const QMetaObject* meta = window->metaObject();
        const int signal = meta->indexOfSignal("PageShown()");
        if (signal < 0 || window->property(PagesProperty).toBool())
            return;
        window->setProperty(PagesProperty, true);
        connect(window, meta->method(signal), this, metaObject()->method(metaObject()->indexOfSlot("PageShown()")));
    }

    // A window already open when an expectation is declared is offered to it too.
    void OfferOpenWindow()
    {
        QPointer<QWidget> open = QApplication::activeModalWidget();
        if (!open)
            return;
        const int opening = open->property(OpeningProperty).toInt();
        QTimer::singleShot(0, this, [this, open, opening]() {
            if (open)
                Offer(open, opening, true);
        });
    }

    // hiddenShowing: the showing of the window whose closing brought this window on top.
    void OfferReturning(int hiddenShowing)
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        const int opening = top->property(OpeningProperty).toInt() + 1;
        top->setProperty(OpeningProperty, opening);
        // A dialog shown since the closed one was (the same page shown again after its OK, or a
        // box opened once it closed) was not below it: its showing, overtaken by this offer, is
        // judged here. A window that runs no loop of its own (a busy note) waits for no answer.
        const int showing = top->property(ShowingProperty).toInt();
        const bool shownSince = qobject_cast<QDialog*>(top) && showing > hiddenShowing
            && top->property(JudgedShowingProperty).toInt() != showing;
        Offer(top, opening, !shownSince);
    }

    // Expectations of a test function that has ended were never met.
    void DropStale()
    {
        const QByteArray current = CurrentTest();
        for (int i = 0; i < Pending.size();) {
            if (Pending[i].DeclaredIn != current) {
                const TPending missed = Pending.takeAt(i);
                Report(QStringLiteral("expected modal window never opened: %1 (declared in %2)")
                           .arg(missed.Expectation.Description, QString::fromLatin1(missed.DeclaredIn)));
            } else {
                ++i;
            }
        }
    }

    // returning: the window was open already (on top again, or when the expectation was declared);
    // a script does not count it as unexpected.
    void Offer(QWidget* window, int opening, bool returning)
    {
        // Frames are shown modally when they are built, yet only the window on top of the modal
        // stack is the one a modal loop runs for.
        const QVariant answered = window->property(AnsweredProperty);
        // An offer overtaken by a later one of the same window (its return to the top, offered
        // before the showing was) is stale.
        if (opening < window->property(OpeningProperty).toInt())
            return;
        if (!window->isVisible() || QApplication::activeModalWidget() != window
            || (answered.isValid() && answered.toInt() == opening))
            return;
        for (const TModalClaim* claim : std::as_const(Claims)) {
            if (claim->Claims(window))
                return;
        }
        DropStale();
        for (int i = 0; i < Pending.size(); ++i) {
            const TPending& pending = Pending[i];
            if (pending.Ignore == window)
                continue;
            if (pending.Expectation.Match && !pending.Expectation.Match(window))
                continue;
            const TModalExpectation taken = Pending.takeAt(i).Expectation;
            MarkAnswered(window, opening);
            Answer(taken, window);
            return;
        }
        if (Scripts.isEmpty())
            return; // nothing declared: the test handles the window itself
        TModalScript* script = Scripts.last();
        if (!script->Expected.isEmpty()
            && (!script->Expected.first().Match || script->Expected.first().Match(window))) {
            MarkAnswered(window, opening);
            const TModalExpectation taken = script->Expected.takeFirst();
            script->Met << taken.Description;
            Answer(taken, window);
            return;
        }
        if (script->OpenBefore.contains(window))
            return;
        // A window on top again waits for the answer below it to go on; in a test that has failed
        // nothing will answer it, so it is closed and the test ends with its failure.
        if (returning && !QTest::currentTestFailed())
            return;
        MarkAnswered(window, opening);
        const QString expected
            = script->Expected.isEmpty() ? QStringLiteral("none") : script->Expected.first().Description;
        // A test that has failed already ends with that failure: what its end opens is only closed.
        if (!QTest::currentTestFailed())
            Report(QStringLiteral("unexpected modal window %1; expected: %2").arg(Describe(window), expected));
        Close(window);
    }

    static void MarkAnswered(QWidget* window, int opening)
    {
        window->setProperty(AnsweredProperty, opening);
        window->setProperty(JudgedShowingProperty, window->property(ShowingProperty));
    }

    // Closed, so that the test goes on to report instead of hanging in the window's loop.
    static void Close(QWidget* window)
    {
        if (auto dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }

    // A failed check inside the action returns from the action only: the window it leaves open
    // is closed, so that the test ends with that failure instead of waiting in the window's loop.
    static void Answer(const TModalExpectation& taken, QWidget* window)
    {
        const bool failedBefore = QTest::currentTestFailed();
        const QPointer<QWidget> answered(window);
        taken.Action(window);
        if (!failedBefore && QTest::currentTestFailed() && answered && answered->isVisible())
            Close(answered);
    }

    QList<TPending> Pending;
    QList<TModalScript*> Scripts;
    QList<const TModalClaim*> Claims;
    int NextId = 1;
    int Showings = 0;
    int Hidings = 0;
    bool FailedOutsideTests = false;
};

// Watches from the start, so that it counts the openings of every window.
static void InstallModalDriver()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        TModalDriver::Instance();
}
Q_COREAPP_STARTUP_FUNCTION(InstallModalDriver)

// ---- declared expectations ----

TModalExpectation ExpectModal(std::function<void(QWidget*)> action, const QString& description)
{
    return {description.isEmpty() ? QStringLiteral("a modal window") : description, nullptr, std::move(action)};
}

TModalExpectation ExpectMessage(QStringList* texts, const QString& buttonText)
{
    return {
        buttonText.isEmpty() ? QStringLiteral("a message box") : QStringLiteral("a message box (%1)").arg(buttonText),
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; }, AnswerMessage(texts, buttonText)};
}

TModalScript::TModalScript(QList<TModalExpectation> expected)
    : Expected(std::move(expected))
    , DeclaredIn(CurrentTest())
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            OpenBefore << window;
    }
    TModalDriver::Instance().AddScript(this);
}

TModalScript::~TModalScript()
{
    Finish();
    TModalDriver::Instance().RemoveScript(this);
}

bool TModalScript::Wait(int timeoutMs)
{
    return QTest::qWaitFor([this]() { return Done(); }, timeoutMs);
}

void TModalScript::Finish()
{
    // A test that has failed on the way (inside an answer, say) ends with that failure alone.
    if (Expected.isEmpty() || QTest::currentTestFailed()) {
        Expected.clear();
        return;
    }
    QStringList missing;
    for (const TModalExpectation& expectation : std::as_const(Expected))
        missing << expectation.Description;
    Expected.clear();
    TModalDriver::Instance().Report(QStringLiteral("expected modal windows did not open: %1 (after %2)")
                                        .arg(missing.join(QStringLiteral(", ")),
                                            Met.isEmpty() ? QStringLiteral("none") : Met.join(QStringLiteral(", "))));
}

TModalClaim::TModalClaim(std::function<bool(QWidget*)> claims)
    : Claims(std::move(claims))
{
    TModalDriver::Instance().AddClaim(this);
}

TModalClaim::~TModalClaim()
{
    TModalDriver::Instance().RemoveClaim(this);
}

// ---- single-window helpers ----

void WhenModalMatches(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> action, int timeoutMs)
{
    TModalDriver::Instance().Add(
        {QStringLiteral("a matching modal window"), std::move(accepts), std::move(action)}, timeoutMs, nullptr);
}

void WhenModal(std::function<void(QWidget*)> action, int timeoutMs, QWidget* ignore)
{
    TModalDriver::Instance().Add(ExpectModal(std::move(action)), timeoutMs, ignore);
}

void ClickInNextModal(const QString& objectName, int timeoutMs)
{
    WhenModal(
        [objectName](QWidget* modal) {
            QAbstractButton* button = nullptr;
            if (!objectName.isEmpty())
                button = modal->findChild<QAbstractButton*>(objectName);
            else if (auto box = qobject_cast<QMessageBox*>(modal))
                button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                              : box->buttons().value(0);
            if (button)
                button->click();
            else
                TModalDriver::Instance().Report(
                    QStringLiteral("no button \"%1\" in %2").arg(objectName, Describe(modal)));
        },
        timeoutMs);
}

void RunModalSteps(QList<std::function<void(QWidget*)>> steps, int timeoutMs)
{
    // Each window is taken by the first step still waiting, so the steps meet the windows in order.
    for (auto& step : steps)
        TModalDriver::Instance().Add(ExpectModal(std::move(step)), timeoutMs, nullptr);
}

// ---- step actions ----

std::function<void(QWidget*)> TypeAndOk(const QString& editorName, const QString& text)
{
    return [editorName, text](QWidget* modal) {
        if (auto edit = modal->findChild<QLineEdit*>(editorName))
            edit->setText(text);
        if (auto ok = modal->findChild<QAbstractButton*>(QStringLiteral("toolButton_Ok")))
            ok->click();
    };
}

std::function<void(QWidget*)> ClickButton(const QString& objectName)
{
    return [objectName](QWidget* modal) {
        if (auto button = modal->findChild<QAbstractButton*>(objectName))
            button->click();
    };
}

std::function<void(QWidget*)> AnswerMessage(QStringList* texts, const QString& buttonText)
{
    return [texts, buttonText](QWidget* modal) {
        auto box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        if (texts)
            texts->append(box->text());
        QAbstractButton* chosen = box->buttons().value(0);
        for (QAbstractButton* button : box->buttons()) {
            if (!buttonText.isEmpty() && button->text() == buttonText)
                chosen = button;
        }
        if (chosen)
            chosen->click();
    };
}

QStringList AnswerMessage(const QString& answer, const std::function<void()>& act)
{
    QStringList texts;
    QList<TModalExpectation> expected;
    if (!answer.isEmpty())
        expected << ExpectMessage(&texts, answer);
    TModalScript script(expected);
    act();
    script.Finish();
    return texts;
}

#include "modaldriver.moc"
