// The set-up pages from the main menu on the emulated unit: the test-settings button edits the
// selected test through its page, the scheme button shows the scheme window.
#include "appconfigstruct.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasewin.h"
#include "dbtestkit.h"
#include "mainmenurig.h"
#include "mainmenuwin.h"
#include "modaldriver.h"
#include "quietcommands.h"
#include "seamscope.h"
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
    = QStringLiteral("База данных открыта только для чтения: изменения не могут быть сохранены.\n"
                     "Сделайте карту памяти доступной для записи и запустите программу заново.");

// Notes which window a button asked for and opens none.
class TAskedPages : public TResultWinFactory, public TComplexReports
{
public:
    QStringList Asked;

    TResultWindow* CreateResultWin(TResultWinKind, QWidget*) override
    {
        Asked << QStringLiteral("result window");
        return nullptr;
    }
    TSelectReportPage* CreateSelectReportWin(QWidget*) override
    {
        Asked << QStringLiteral("report page");
        return nullptr;
    }
    bool BuildComplexReport(QWidget*, TObjectLevel*, const TReportSelection&) override { return false; }
};
} // namespace

class TestSetupMainMenu : public QObject, public TMainMenuRig
{
    Q_OBJECT

    TQuietCommands Runner;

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

    // Selects, on the card, the fixture's measurement test, the user test the program makes on a
    // fresh card, or nothing (empty kind); the selected test.
    TTestLevel* SelectOnCard(const QString& kind)
    {
        TTestLevel* test = nullptr;
        if (kind == QLatin1String("measurement"))
            test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Demag"}));
        else if (kind == QLatin1String("one-phase measurement"))
            test = dynamic_cast<TTestLevel*>(DbNode({"P", "T1", "Ratio"}));
        else if (kind == QLatin1String("user"))
            test = dynamic_cast<TTestLevel*>(DbNode({"Острел", "Метрология", "Поверка 1"}));
        Menu->SetSelection(test);
        Menu->UpdateSelectionLabels();
        return test;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        InstallSetupServices();
    }

    void init()
    {
        QVERIFY(PrepareProgram(&Runner));
        Db->WriteObject("P/T", "T", QString(), NameplateJson(Nameplate(3)));
        Db->WriteTest("P/T/Demag", "Demag", 10);
        // A single-phase transformer's measurement starts with its set-up page.
        Db->WriteObject("P/T1", "T1", QString(), NameplateJson(Nameplate(2, 0, 0, 1, 0, 1)));
        Db->WriteTest("P/T1/Ratio", "Ratio", int(TDevice::Test_TurnsRatio));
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
    // run: every button whose page could only store says so and opens no page, also once the card
    // takes writing again; on a writable card the pages open. A user test starts with its set-up
    // page, from the user-test button and from the start button alike.
    void readOnlyDatabaseOpensNoPageThatCannotStore_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("firstPage"); // what a writable card opens first
        for (const bool readOnly : {true, false}) {
            const char* card = readOnly ? "read-only" : "writable";
            QTest::addRow("new test, %s", card) << "toolButton_TestList"
                                                << "measurement" << readOnly << "test types";
            QTest::addRow("new test, nothing selected, %s", card)
                << "toolButton_TestList" << QString() << readOnly << "browser";
            QTest::addRow("test set-up, %s", card) << "toolButton_TestConfig"
                                                   << "measurement" << readOnly << "test page";
            // The selected test is no user test: a new one is made.
            QTest::addRow("user test, %s", card) << "toolButton_TestUser"
                                                 << "measurement" << readOnly << "test page";
            QTest::addRow("user test, user test selected, %s", card) << "toolButton_TestUser"
                                                                     << "user" << readOnly << "test page";
            QTest::addRow("start, user test selected, %s", card) << "toolButton_TestSingle"
                                                                 << "user" << readOnly << "test page";
            QTest::addRow("start, one-phase measurement selected, %s", card)
                << "toolButton_TestSingle"
                << "one-phase measurement" << readOnly << "test page";
        }
    }

    void readOnlyDatabaseOpensNoPageThatCannotStore()
    {
        QFETCH(QString, button);
        QFETCH(QString, selected);
        QFETCH(bool, readOnly);
        QFETCH(QString, firstPage);
        TSmallMount card;
        if (!card.IsMounted())
            QSKIP(qPrintable(card.WhyNot()));
        QVERIFY(ReopenOnCard(card, readOnly));
        TTestLevel* test = SelectOnCard(selected);
        TDBLevel* object = test ? test->ParentLevel : DbNode({"P", "T"});
        QVERIFY(object);
        const int childrenBefore = object->ChildCount();
        const QStringList diskBefore = TreeListing(card.FilePath("base"), true);
        auto* tap = Frame->findChild<QAbstractButton*>(button);
        QVERIFY(tap && tap->isEnabled());

        const int taps = readOnly ? 2 : 1;
        for (int i = 0; i < taps; ++i) {
            if (i > 0)
                QVERIFY(card.MakeWritable());
            QStringList messages;
            QStringList titles;
            QStringList pages;
            QList<TModalExpectation> expected;
            if (readOnly) {
                TModalExpectation told = ExpectMessage(&messages);
                told.Action = [&titles, answer = told.Action](QWidget* box) {
                    titles << box->windowTitle();
                    answer(box);
                };
                expected << told;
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
                QCOMPARE(titles, QStringList{QStringLiteral("Внимание!")});
            } else {
                QCOMPARE(pages, QStringList{firstPage});
            }
        }
        QCOMPARE(TreeListing(card.FilePath("base"), true), diskBefore);
        QCOMPARE(object->ChildCount(), childrenBefore);
    }

    // What also shows and not only stores still opens on a read-only card: a measurement still
    // runs in its result window, and a complex report is still composed to be shown.
    void readOnlyDatabaseStillOpensWhatNotOnlyStores_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("asked");
        QTest::newRow("start a measurement") << "toolButton_TestSingle"
                                             << "result window";
        QTest::newRow("complex report") << "toolButton_Report"
                                        << "report page";
    }

    void readOnlyDatabaseStillOpensWhatNotOnlyStores()
    {
        QFETCH(QString, button);
        QFETCH(QString, asked);
        TSmallMount card;
        if (!card.IsMounted())
            QSKIP(qPrintable(card.WhyNot()));
        TAskedPages pages;
        TSeamScope seams;
        seams.Fill(TDatabaseSeams::ResultWins, static_cast<TResultWinFactory*>(&pages))
            .Fill(TDatabaseSeams::Reports, static_cast<TComplexReports*>(&pages));
        QVERIFY(ReopenOnCard(card, true));
        QVERIFY(SelectOnCard("measurement"));
        auto* tap = Frame->findChild<QAbstractButton*>(button);
        QVERIFY(tap && tap->isEnabled());

        TModalScript noMessage({}); // neither a warning nor a window of its own
        tap->click();
        noMessage.Finish();
        QCOMPARE(pages.Asked, QStringList{asked});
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
