// The main menu's button for user-defined measurements opens the user window, on the emulated
// unit and with the program's seams, whichever test is selected.
#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "dbfixture.h"
#include "devicestruct.h"
#include "mainmenurig.h"
#include "mainmenuwin.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "programseams.h"
#include "resultwin_user.h"
#include "seamscope.h"
#include "setupwin_usermeasurement.h"
#include "templatewin.h"
#include "tempprogramdir.h"
#include "testlevel.h"
#include "usersettingsstruct.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Display paths begin with this separator as well as using it between levels.
const QString Sep = QStringLiteral(" \u00BB ");

// The page sits inside a template frame that owns the Ok and Cancel buttons, so they are reached
// through page->window(). The flag is captured by value because the answer runs after this
// function has returned.
TModalExpectation AnswerSetupPage(bool accept)
{
    return ExpectModalOf<TSetupWin_UserMeasurement>([accept](TSetupWin_UserMeasurement* page) {
        auto* frame = qobject_cast<TTemplateWin*>(page->window());
        (accept ? frame->ui.toolButton_Ok : frame->ui.toolButton_Cancel)->click();
    });
}
} // namespace

// Drives the menu's user button through a script of modal windows and checks which test the result
// window receives. The rig supplies the menu, database and program directory.
class TestMainMenuUser : public QObject, public TMainMenuRig
{
    Q_OBJECT

    std::unique_ptr<TSeamScope> Seams;

private slots:
    // Windows open and close during the test; closing the last one must not end the application.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        DeviceInfo = TDeviceStruct();
        Seams = std::make_unique<TSeamScope>();
        // Emptied before the program's own seams are installed, so nothing left from an earlier
        // test stays in use.
        Seams->EmptyAll();
        InstallProgramSeams();
        QVERIFY(PrepareProgram(nullptr, QJsonObject{{"PCount", 8}}));
        // The sample tree is written before the menu opens on the program directory.
        Db->WriteSampleTree();
        OpenMainMenu(Program->Path());
    }

    void cleanup()
    {
        // The menu closes while the seams are still in place.
        CloseMainMenu();
        Seams.reset();
    }

    void userButtonOpensTheUserWindow_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("newTest");
        QTest::newRow("a user-defined test selected") << QStringLiteral("User") << false;
        // A ratio test cannot serve as a user-defined one, so the window must come with a
        // different test.
        QTest::newRow("a turns-ratio test selected") << QStringLiteral("Ratio") << true;
    }

    // The settings page, the window for the test, then the settings page again (the loop of a
    // user-defined test), refused.
    void userButtonOpensTheUserWindow()
    {
        QFETCH(QString, selected);
        QFETCH(bool, newTest);
        auto* object = dynamic_cast<TObjectLevel*>(DatabaseRoot->FindByDisplayPath(
            Sep + ProductName + Sep + QStringLiteral("Plant A") + Sep + QStringLiteral("T1")));
        QVERIFY(object);
        auto* test = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(object->DisplayPath() + Sep + selected));
        QVERIFY(test);
        Menu->SetSelection(test);
        QCOMPARE(DatabaseRoot->CurrentTest, test);

        TTestLevel* shown = nullptr;
        bool live = false;
        // The window's test and live flag are copied out here, because the checks run after the
        // window has been cancelled.
        TModalScript script({AnswerSetupPage(true), ExpectModalOf<TResultWin_User>([&](TResultWin_User* window) {
                                 shown = window->Test;
                                 live = window->Live;
                                 window->Frame->ui.toolButton_Cancel->click();
                             }),
            AnswerSetupPage(false)});
        // The modal windows run inside this click, so the script must exist beforehand: accept the
        // settings, cancel the result window, then refuse the settings that come back.
        Frame->ui.toolButton_TestUser->click();
        script.Finish();
        QVERIFY(live);
        QVERIFY(shown);
        // The settings page sets one of the source modes.
        QVERIFY(IsUserTestType(shown->TestMode));
        // The cast gives both sides the same pointer type, which QCOMPARE needs. New or reused,
        // the test belongs to the object that held the selection.
        QCOMPARE(shown->ParentLevel, static_cast<TDBLevel*>(object));
        QCOMPARE(shown != test, newTest);
        // The database's current test follows the one shown, also when the selection was a ratio
        // test.
        QCOMPARE(DatabaseRoot->CurrentTest, shown);
    }
};

QTEST_MAIN(TestMainMenuUser)
#include "tst_mainmenu_user.moc"
