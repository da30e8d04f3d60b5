// Windows the operator opens that are no frames (the database window from the main menu, the
// archive's file page from the database window, the question before a new run over unsaved
// results), on a real X server with no window manager: a tap that reaches the server once the
// window is mapped but before its first content is there meets what the screen still shows under
// it, and the window takes nothing of it. Once the window is drawn, it takes the same tap.
#include "databaselevel.h"
#include "databasewin.h"
#include "drawntap.h"
#include "endtoendkit.h"
#include "firstpainthold.h"
#include "mainmenurig.h"
#include "modaldriver.h"
#include "programseams.h"
#include "quietcommands.h"
#include "resultwinparts.h"
#include "x11operator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <functional>

namespace {
// A safety net for a test that fails, not a measure.
constexpr int LimitMs = 10000;

const QString MetrologyPath = QStringLiteral(" \u00BB Quellon \u00BB Острел \u00BB Метрология");
const QString StartAgainText = QStringLiteral("Результаты измерения не сохранены. Начать измерение заново?");

QAbstractButton* FileDialogCancel(QWidget* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
}
} // namespace

class TestTapBeforeDrawn : public QObject, public TMainMenuRig
{
    Q_OBJECT

    TX11Operator Operator;
    TQuietCommands Runner;

    // The window that `matches` tapped through the server at `button` while it is mapped and not
    // drawn yet. In the window's own loop, once the program has heard that it is drawn, it must still
    // stand; the answer then acts in it.
    class TEarlyTap
    {
    public:
        TEarlyTap(TX11Operator& server, std::function<bool(QWidget*)> matches,
            std::function<QAbstractButton*(QWidget*)> button)
            : Matches(std::move(matches))
            , Hold(Matches, [this, &server, button = std::move(button)](QWidget* window) {
                QAbstractButton* target = button(window);
                if (!target || !target->isVisible() || !target->isEnabled())
                    Failure = QStringLiteral("no button to tap on %1").arg(window->metaObject()->className());
                else if (!server.Click(target->mapToGlobal(target->rect().center())) || !server.Sync())
                    Failure = QStringLiteral("no click");
            })
        { }

        TModalExpectation Expect(std::function<void(QWidget*)> answer)
        {
            return {QStringLiteral("the window tapped before it was drawn"), Matches,
                [this, answer = std::move(answer)](QWidget* window) {
                    // Whatever fails here, the window's turn is over: the window under it may go.
                    const auto over = qScopeGuard([this] { Done = true; });
                    // The tap was made while the window was held undrawn, before the window's mark,
                    // which the program has read once the window is drawn; the program's round trip
                    // then reads whatever the server gave out before.
                    QVERIFY(QTest::qWaitFor([this] { return Hold.Held(); }, LimitMs));
                    QVERIFY(WaitUntilDrawn(window, LimitMs));
                    QGuiApplication::sync();
                    Stood = window->isVisible();
                    QVERIFY2(Stood, "the window went at a tap made before it was drawn");
                    answer(window);
                }};
        }

        // The window has had its turn.
        bool Done = false;

        // After the script: the tap was made while the window was not drawn, and it stood.
        void Check() const
        {
            QVERIFY2(Failure.isEmpty(), qPrintable(Failure));
            QVERIFY(Hold.Held());
            QCOMPARE(Hold.PaintsBefore, 0);
            QVERIFY(Stood);
        }

    private:
        std::function<bool(QWidget*)> Matches;
        TFirstPaintHold Hold;
        QString Failure;
        bool Stood = false;
    };

    bool Closed(QWidget* window)
    {
        const QPointer<QWidget> watched(window);
        return QTest::qWaitFor([&] { return !watched || watched->isHidden(); }, LimitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
        InstallProgramSeams();
    }

    void init()
    {
        QVERIFY(PrepareProgram(&Runner));
        OpenMainMenu(Program->Path());
        QVERIFY(WaitUntilDrawn(Frame, LimitMs));
    }

    void cleanup()
    {
        CloseMainMenu();
        TCommandRunner::SetInstance(nullptr);
    }

    // The database window, opened by a tap on the main menu's button, tapped on its "Отмена" before
    // it is drawn: the screen still shows the main menu there, and the window stays. Drawn, it goes
    // at the same tap.
    void databaseWindowTappedBeforeItIsDrawnStays()
    {
        TEarlyTap tap(
            Operator, [](QWidget* window) { return qobject_cast<TDatabaseWin*>(window) != nullptr; },
            [](QWidget* window) { return static_cast<TDatabaseWin*>(window)->ui.toolButton_Cancel; });
        TModalScript script({tap.Expect([this](QWidget* window) {
            QVERIFY(TapDrawn(Operator, static_cast<TDatabaseWin*>(window)->ui.toolButton_Cancel));
            QVERIFY2(Closed(window), "the drawn window did not take the tap");
        })});
        QVERIFY(TapDrawn(Operator, Frame->ui.toolButton_Database));
        QVERIFY(script.Wait(LimitMs));
        script.Finish();
        tap.Check();
    }

    // The archive's file page, opened from the database window by a tap on its archive button,
    // tapped on its "Отмена" before it is drawn: the screen still shows the database window there,
    // and the page stays. Drawn, it goes at the same tap.
    void archiveFilePageTappedBeforeItIsDrawnStays()
    {
        TEarlyTap tap(
            Operator, [](QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; }, FileDialogCancel);
        bool browserStood = false;
        TModalScript script({ExpectModalOf<TDatabaseWin>([&](TDatabaseWin* window) {
                                 // The program's own branch: a transformer may be archived.
                                 QVERIFY(SelectNode(window, DatabaseRoot->FindByDisplayPath(MetrologyPath)));
                                 QVERIFY(window->ui.toolButton_Archive->isEnabled());
                                 QVERIFY(TapDrawn(Operator, window->ui.toolButton_Archive));
                                 // The page opens in here, and the window goes once the page had its turn.
                                 const bool pageHadItsTurn = QTest::qWaitFor([&] { return tap.Done; }, LimitMs);
                                 browserStood = window->isVisible();
                                 window->reject();
                                 QVERIFY2(pageHadItsTurn, "no file page");
                             }),
            tap.Expect([&](QWidget* page) {
                QVERIFY(TapDrawn(Operator, FileDialogCancel(page)));
                QVERIFY2(Closed(page), "the drawn page did not take the tap");
            })});
        QVERIFY(TapDrawn(Operator, Frame->ui.toolButton_Database));
        QVERIFY(script.Wait(LimitMs));
        script.Finish();
        tap.Check();
        QVERIFY2(browserStood, "the database window went with the page");
    }

    // The question before a new run over unsaved results, tapped on its "Да" before it is drawn:
    // the results are not dropped on a tap the operator made on what the screen showed before. Drawn,
    // the question takes its answer.
    void questionTappedBeforeItIsDrawnIsNotAnswered()
    {
        TEarlyTap tap(
            Operator,
            [](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                return box && box->text() == StartAgainText;
            },
            [](QWidget* window) { return static_cast<QMessageBox*>(window)->button(QMessageBox::Yes); });
        TModalScript script({tap.Expect([this](QWidget* window) {
            QVERIFY(TapDrawn(Operator, static_cast<QMessageBox*>(window)->button(QMessageBox::No)));
            QVERIFY2(Closed(window), "the drawn question did not take the tap");
        })});
        TUnsavedRun run;
        run.Stored();
        const bool startsAgain = run.MayStartAgain();
        script.Finish();
        tap.Check();
        QVERIFY2(!startsAgain, "the early tap on «Да» dropped the unsaved results");
    }
};

QTEST_MAIN(TestTapBeforeDrawn)
#include "tst_tapbeforedrawn.moc"
