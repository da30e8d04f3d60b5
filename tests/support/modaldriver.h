#pragma once

// Answers modal windows in tests. The driver reacts to the moment a modal window is shown (an
// event filter, no polling) and runs the answer inside the window's own modal loop.
//
// Declared expectations (TModalScript): a test states which modal windows it expects, in order,
// and what to do in each. While the script lives, a modal window that is not the next expected one
// fails the test at once (and is closed, so that the test does not hang); a window closed and shown
// again (a page that comes back after its OK) is a new one. An expected window still missing when
// the script ends fails the test. A check that fails inside an answer closes the window it answers,
// and once the test has failed a window of the test's that comes on top again is closed too, so
// that the test ends with that failure at once; the caller returns on QTest::currentTestFailed().
//
// The single-window helpers (WhenModal, ClickInNextModal, WhenModalOf, RunModalSteps) declare one
// expectation or a row of them: each is met by the next matching modal window, and one that has
// not been met when its time limit runs out, or when its test function has ended, fails the test.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// One expected modal window: which window it must be and what to do in it.
struct TModalExpectation {
    QString Description;                       // for the failure message
    std::function<bool(QWidget* modal)> Match; // empty: any modal window
    std::function<void(QWidget* modal)> Action;
};

// Any modal window, answered by the action.
TModalExpectation ExpectModal(std::function<void(QWidget* modal)> action, const QString& description = QString());
// A modal window of a kind (a frame's page or the window class itself), answered by the action.
template <typename T> TModalExpectation ExpectModalOf(std::function<void(T*)> action)
{
    // A window's own page only: a frame opened over another one is the other's child, and its
    // page must not answer for the frame below.
    auto find = [](QWidget* modal) -> T* {
        if (auto self = qobject_cast<T*>(modal))
            return self;
        for (T* page : modal->findChildren<T*>())
            if (page->window() == modal)
                return page;
        return nullptr;
    };
    return {QString::fromLatin1(T::staticMetaObject.className()),
        [find](QWidget* modal) { return find(modal) != nullptr; },
        [find, action](QWidget* modal) { action(find(modal)); }};
}
// A message box: records its text and presses the button with this text (or its first button).
TModalExpectation ExpectMessage(QStringList* texts = nullptr, const QString& buttonText = QString());
// Runs act, answering the one message box it may show by the button with this text (empty: no
// message is expected); returns the texts of the messages shown.
QStringList AnswerMessage(const QString& answer, const std::function<void()>& act);

class TModalScript
{
public:
    explicit TModalScript(QList<TModalExpectation> expected);
    ~TModalScript();
    TModalScript(const TModalScript&) = delete;
    TModalScript& operator=(const TModalScript&) = delete;

    // True once every expected window has been met.
    bool Done() const { return Expected.isEmpty(); }
    // Runs the event loop until every expected window has been met; false when the time limit
    // (a safety net for a hung test, not a measure) ran out first.
    bool Wait(int timeoutMs = 30000);
    // Fails the test on the windows still expected, and expects none from now on.
    void Finish();
    // Descriptions of the windows met so far, in order.
    QStringList Met;

private:
    friend class TModalDriver;
    QList<TModalExpectation> Expected;
    QByteArray DeclaredIn;
    QList<QWidget*> OpenBefore; // windows open when the script began are not new ones
};

// Marks the modal windows another helper of the test answers by itself (one that watches a control
// window and answers it when it is on top): while the claim lives, scripts and expectations pass
// them over, so that which of the two sees such a window first does not matter.
class TModalClaim
{
public:
    explicit TModalClaim(std::function<bool(QWidget* modal)> claims);
    ~TModalClaim();
    TModalClaim(const TModalClaim&) = delete;
    TModalClaim& operator=(const TModalClaim&) = delete;

private:
    friend class TModalDriver;
    std::function<bool(QWidget* modal)> Claims;
};

// Runs the action on the next modal window that `accepts`, from inside its own modal loop;
// modal windows it does not accept are passed over.
void WhenModalMatches(
    std::function<bool(QWidget* modal)> accepts, std::function<void(QWidget* modal)> action, int timeoutMs);

// Runs the action on the next modal window that is not `ignore`.
void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 30000, QWidget* ignore = nullptr);

// Clicks, in the next modal window, the button with this object name, or, with an empty
// name, its message-box button (the default/first button).
void ClickInNextModal(const QString& objectName = QString(), int timeoutMs = 30000);

// Runs the action on the next modal window of the given kind; modal windows of other kinds
// (a page's progress pop-up, say) are passed over.
template <typename T> void WhenModalOf(std::function<void(T*)> action, int timeoutMs = 30000)
{
    WhenModalMatches([](QWidget* modal) { return qobject_cast<T*>(modal) != nullptr; },
        [action](QWidget* modal) { action(qobject_cast<T*>(modal)); }, timeoutMs);
}

// Answers modal windows one after another: each step runs on the next modal window, so a step
// may click and thereby open the next one. Every step must be met.
void RunModalSteps(QList<std::function<void(QWidget*)>> steps, int timeoutMs = 30000);

// Step actions.
std::function<void(QWidget*)> TypeAndOk(const QString& editorName, const QString& text);
std::function<void(QWidget*)> ClickButton(const QString& objectName);
// Presses the message box button with this text (or the first one), recording the box's text.
std::function<void(QWidget*)> AnswerMessage(QStringList* texts, const QString& buttonText = QString());
