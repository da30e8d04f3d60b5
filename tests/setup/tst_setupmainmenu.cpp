// The set-up pages from the main menu on the emulated unit: the test-settings button edits the
// selected test through its page, the scheme button shows the scheme window.
#include "appconfigstruct.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "dbtestkit.h"
#include "mainmenurig.h"
#include "mainmenuwin.h"
#include "modaldriver.h"
#include "quietcommands.h"
#include "setupappdevicewin.h"
#include "setupmeasurementwintemplate.h"
#include "setupnormswin.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "showschemewin.h"
#include "smallmount.h"
#include "templatewin.h"
#include "tempprogramdir.h"
#include "testlevel.h"
#include "testsmenuwin.h"
#include "treelisting.h"
#include "usersettingsstruct.h"

#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include <memory>

namespace {
const QString ReadOnlyDatabaseText
    = QStringLiteral("База данных открыта только для чтения: изменения не могут быть сохранены.");
}

class TestSetupMainMenu : public QObject, public TMainMenuRig
{
    Q_OBJECT

    TQuietCommands Runner;
    std::unique_ptr<TDbFixture> Db;
    std::unique_ptr<TTempDir> Program;

    // The main menu opened anew over the fixture's database as it stands on a card of its own.
    bool ReopenOnCard(const TSmallMount& card, bool readOnly)
    {
        CloseMainMenu();
        QDirIterator files(Db->Base(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString target = card.FilePath("base/" + QDir(Db->Base()).relativeFilePath(files.next()));
            if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(files.filePath(), target))
                return false;
        }
        Program->WriteJson(QStringLiteral("config.json"),
            QJsonObject{{"DeviceVersion", 100}, {"EmulateHardware", 1}, {"IsRemoteDB", true}, {"DBPath", card.Path()}});
        if (readOnly && !const_cast<TSmallMount&>(card).MakeReadOnly())
            return false;
        OpenMainMenu(Program->Path());
        return true;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        InstallSetupServices();
    }

    void init()
    {
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
        TCommandRunner::SetInstance(&Runner);
        Db = std::make_unique<TDbFixture>();
        Program = std::make_unique<TTempDir>();
        Program->WriteJson(QStringLiteral("config.json"),
            QJsonObject{
                {"DeviceVersion", 100}, {"EmulateHardware", 1}, {"IsRemoteDB", true}, {"DBPath", Db->DatabaseDir()}});
        Db->WriteObject("P/T", "T", QString(), NameplateJson(Nameplate(3)));
        Db->WriteTest("P/T/Demag", "Demag", 10);
        OpenMainMenu(Program->Path());
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Demag"}));
        QVERIFY(test);
        Menu->SetSelection(test);
        Menu->UpdateSelectionLabels();
    }

    void cleanup()
    {
        CloseMainMenu();
        TCommandRunner::SetInstance(nullptr);
    }

    void testSettingsButtonEditsTheSelectedTest()
    {
        QVERIFY(Frame->ui.toolButton_TestConfig->isEnabled());
        double shown = 0.0;
        RunModalSteps({[&shown](QWidget* page) {
            auto* current = Find<QDoubleSpinBox>(page, "doubleSpinBox_Current");
            shown = current->value();
            current->setValue(3.5);
            ClickButton("toolButton_Ok")(page);
        }},
            30000);
        Frame->ui.toolButton_TestConfig->click();
        QCOMPARE(shown, 1.0); // the fixture's stored current
        const QJsonObject meas
            = Db->ReadJson("P/T/Demag/settings.json").value("SETTINGS").toObject().value("MEAS").toObject();
        QCOMPARE(meas.value("TestMode").toInt(), 10);
        QCOMPARE(meas.value("Current").toDouble(), 3.5);
    }

    // A card that was read-only when the program started leaves the tree read-only for the whole
    // run: the new-test and test set-up buttons say so and open no page, whose OK could never
    // store, also once the card takes writing again; on a writable card the pages open.
    void readOnlyDatabaseOpensNoPageThatCannotStore_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("readOnly");
        for (const bool readOnly : {true, false}) {
            const char* card = readOnly ? "read-only" : "writable";
            QTest::addRow("new test, %s", card) << "toolButton_TestList" << true << readOnly;
            QTest::addRow("new test, nothing selected, %s", card) << "toolButton_TestList" << false << readOnly;
            QTest::addRow("test set-up, %s", card) << "toolButton_TestConfig" << true << readOnly;
            // The selected test is no user test: a new one is made.
            QTest::addRow("user test, %s", card) << "toolButton_TestUser" << true << readOnly;
        }
    }

    void readOnlyDatabaseOpensNoPageThatCannotStore()
    {
        QFETCH(QString, button);
        QFETCH(bool, selected);
        QFETCH(bool, readOnly);
        TSmallMount card;
        if (!card.IsMounted())
            QSKIP(qPrintable(card.WhyNot()));
        QVERIFY(ReopenOnCard(card, readOnly));
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Demag"}));
        QVERIFY(test);
        Menu->SetSelection(selected ? test : nullptr);
        Menu->UpdateSelectionLabels();
        const QStringList diskBefore = TreeListing(card.FilePath("base"), true);
        auto* tap = Frame->findChild<QAbstractButton*>(button);
        QVERIFY(tap && tap->isEnabled());

        const int taps = readOnly ? 2 : 1;
        for (int i = 0; i < taps; ++i) {
            if (i > 0)
                QVERIFY(card.MakeWritable());
            QStringList messages;
            QStringList pages;
            QList<TModalExpectation> expected;
            if (readOnly) {
                expected << ExpectMessage(&messages);
            } else {
                // The first window of each path, cancelled: the browser to choose a transformer,
                // the test-type menu, or the test's page.
                expected << ExpectModal([&pages](QWidget* modal) {
                    pages << (qobject_cast<TDatabaseWin*>(modal)                ? "browser"
                            : modal->findChild<TTestsMenuWin*>()                ? "test types"
                            : modal->findChild<TSetupMeasurementWinTemplate*>() ? "test page"
                                                                                : modal->windowTitle());
                    if (auto* cancel = modal->findChild<QAbstractButton*>("toolButton_Cancel"))
                        cancel->click();
                });
            }
            TModalScript script(expected);
            tap->click();
            script.Finish();
            if (QTest::currentTestFailed())
                return;
            if (readOnly) {
                QCOMPARE(messages, QStringList{ReadOnlyDatabaseText});
            } else {
                const bool pageFirst = button == QLatin1String("toolButton_TestConfig")
                    || button == QLatin1String("toolButton_TestUser");
                const QString first = pageFirst ? "test page" : selected ? "test types" : "browser";
                QCOMPARE(pages, QStringList{first});
            }
        }
        QCOMPARE(TreeListing(card.FilePath("base"), true), diskBefore);
        QCOMPARE(test->ParentLevel->ChildCount(), 1);
    }

    void schemeButtonShowsTheSchemeOfTheTest()
    {
        QVERIFY(Frame->ui.toolButton_Scheme->isEnabled());
        QString picture;
        RunModalSteps({[&picture](QWidget* frame) {
            if (auto* scheme = frame->findChild<TShowSchemeWin*>())
                picture = scheme->SchemePicture;
            ClickButton("toolButton_Cancel")(frame);
        }},
            30000);
        Frame->ui.toolButton_Scheme->click();
        QCOMPARE(picture, QStringLiteral("4x0")); // demagnetization through the HV star with neutral
    }

    // The Settings button opens the instrument settings with the program's device page; a norm
    // template edited there is what the window lists and edits when it is opened again.
    void settingsButtonEditsANormTemplateThatStaysEdited()
    {
        Db->WriteJson(QStringLiteral("norms_resistance.json"),
            QJsonObject{{"DeviceVersion", 100},
                {"NORMS", QJsonObject{{"Name", "R old"}, {"TestMode", 3}, {"WindingResistance_Phases", 5.0}}}});
        QVERIFY(Frame->ui.toolButton_Settings->isEnabled());
        bool realPage = false;
        RunModalSteps({[&](QWidget* frame) {
                           realPage = frame->findChild<TSetupAppDeviceWin*>() != nullptr;
                           auto* list = Find<QListWidget>(frame, "listWidget_Template");
                           const QList<QListWidgetItem*> found = list->findItems("R old", Qt::MatchExactly);
                           QCOMPARE(found.size(), 1);
                           list->setCurrentItem(found.first());
                           ClickButton("toolButton_Edit")(frame);
                           ClickButton("toolButton_Ok")(frame);
                       },
            [](QWidget* editor) {
                QVERIFY(editor->findChild<TSetupNormsWin*>());
                Find<QLineEdit>(editor, "lineEdit_Name")->setText("R new");
                Find<QDoubleSpinBox>(editor, "doubleSpinBox_Norms0")->setValue(7.5);
                ClickButton("toolButton_Ok")(editor);
            }});
        Frame->ui.toolButton_Settings->click();
        QVERIFY(realPage);

        QStringList listed;
        QString name;
        double limit = 0;
        RunModalSteps({[&](QWidget* frame) {
                           auto* list = Find<QListWidget>(frame, "listWidget_Template");
                           for (int row = 0; row < list->count(); ++row)
                               listed << list->item(row)->text();
                           const QList<QListWidgetItem*> found = list->findItems("R new", Qt::MatchExactly);
                           if (!found.isEmpty())
                               list->setCurrentItem(found.first());
                           ClickButton("toolButton_Edit")(frame);
                           ClickButton("toolButton_Cancel")(frame);
                       },
            [&](QWidget* editor) {
                name = Find<QLineEdit>(editor, "lineEdit_Name")->text();
                limit = Find<QDoubleSpinBox>(editor, "doubleSpinBox_Norms0")->value();
                ClickButton("toolButton_Cancel")(editor);
            }});
        Frame->ui.toolButton_Settings->click();
        QVERIFY2(listed.contains("R new") && !listed.contains("R old"), qPrintable(listed.join('|')));
        QCOMPARE(name, QStringLiteral("R new"));
        QCOMPARE(limit, 7.5);
    }

    // The settings window writes the configuration back into the file the menu read, never into
    // the directory of the running executable.
    void settingsAreSavedWhereTheyWereRead()
    {
        const QString besideExecutable = QDir(QCoreApplication::applicationDirPath()).filePath("config.json");
        const QFileInfo before(besideExecutable);
        const QDateTime beforeTime = before.exists() ? before.lastModified() : QDateTime();
        RunModalSteps({ClickButton("toolButton_Ok")});
        Frame->ui.toolButton_Settings->click();

        const QJsonObject saved = Program->ReadJson(QStringLiteral("config.json"));
        QCOMPARE(saved.value("DBPath").toString(), Db->DatabaseDir());
        QVERIFY2(saved.contains("HttpUser"), "the menu's own config.json was not written");
        const QFileInfo after(besideExecutable);
        QCOMPARE(after.exists(), before.exists());
        if (after.exists())
            QCOMPARE(after.lastModified(), beforeTime);
    }
};

QTEST_MAIN(TestSetupMainMenu)
#include "tst_setupmainmenu.moc"
