// The main menu on the emulated unit with a database of its own: start-up and shut-down, the
// identity poll, the selection and its user settings, the exit question and the power-off.
#include "appconfigstruct.h"
#include "commandrunner.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasewin.h"
#include "dbfixture.h"
#include "devicestruct.h"
#include "fakeunitserver.h"
#include "hardwareinterface.h"
#include "mainmenurig.h"
#include "mainmenuwin.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "remotecontrol.h"
#include "seamscope.h"
#include "statusstruct.h"
#include "tcpclientserver.h"
#include "templatewin.h"
#include "tempprogramdir.h"
#include "testlevel.h"
#include "usersettingsstruct.h"

#include <QCloseEvent>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>
#include <QtGui/private/qzipwriter_p.h>
#include <QtTest>

#include <memory>

namespace {
const QString MetrologyPath = QStringLiteral(" \u00BB Quellon \u00BB Острел \u00BB Метрология");

// Records the system commands instead of running them.
class TRecordingRunner : public TCommandRunner
{
public:
    QStringList Lines;
    TCommandResult Run(const QString& program, const QStringList& arguments, int, int, const QStringList&) override
    {
        Lines << (QStringList{program} + arguments).join(QLatin1Char(' '));
        TCommandResult result;
        result.Started = true;
        result.Finished = true;
        return result;
    }
};

// What the operator saw of a message box, and which button was pressed.
struct TBoxSeen {
    bool Seen = false;
    QString Title;
    QString Text;
    QStringList Buttons;
};

std::shared_ptr<TBoxSeen> AnswerBox(const QString& buttonText)
{
    auto seen = std::make_shared<TBoxSeen>();
    WhenModalOf<QMessageBox>([seen, buttonText](QMessageBox* box) {
        seen->Seen = true;
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            seen->Buttons << button->text();
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
    });
    return seen;
}

// Answers the next database browser: the row is picked from the one the browser selected
// itself (0 stay, 1 its first child, -n its n-th ancestor), then OK; or Cancel.
std::shared_ptr<bool> AnswerBrowser(int move, bool ok = true)
{
    auto seen = std::make_shared<bool>(false);
    WhenModalOf<TDatabaseWin>([seen, move, ok](TDatabaseWin* browser) {
        *seen = true;
        if (!ok) {
            browser->ui.toolButton_Cancel->click();
            return;
        }
        QTreeView* view = browser->ui.treeViewDB;
        QModelIndex row = view->currentIndex();
        if (move > 0) {
            view->expand(row);
            row = view->model()->index(0, 0, row);
        }
        for (int up = move; up < 0; ++up)
            row = row.parent();
        view->setCurrentIndex(row);
        // A row the mode does not offer leaves OK disabled: give up rather than hang.
        if (browser->ui.toolButton_Ok->isEnabled())
            browser->ui.toolButton_Ok->click();
        else
            browser->ui.toolButton_Cancel->click();
    });
    return seen;
}
// Answers the archive file dialog with one path.
class TArchiveChoice : public TFileDialog
{
public:
    explicit TArchiveChoice(const QString& path)
        : Path(path)
    {
        Seams.Fill<TFileDialog>(TDatabaseSeams::FileDialog, this);
    }
    bool GetFileName(QWidget*, const QString&, const QString&, QString& name, bool) override
    {
        name = Path;
        return true;
    }

private:
    QString Path;
    TSeamScope Seams;
};

// The row of that text among the children of parent in a browser's tree, or an invalid index.
QModelIndex ChildRow(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
    }
    return QModelIndex();
}
} // namespace

class TestMainMenu : public QObject, public TMainMenuRig
{
    Q_OBJECT

    TRecordingRunner Runner;

    void Start() { OpenMainMenu(Program->Path()); }

    QString UserSettingsPath() const { return QDir(Db->DatabaseDir()).filePath(QStringLiteral("user_settings.json")); }

    QByteArray UserSettingsBytes() const
    {
        QFile file(UserSettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A settings file as no version of the program writes it (compact, with a foreign key), so
    // that any rewrite shows.
    void WriteUserSettings(const QString& objectPath, const QString& testName) const
    {
        QJsonObject json{{"DeviceVersion", 100}, {"SelectedObjectPath", objectPath}, {"SelectedTestPath", testName},
            {"Marker", "kept"}};
        QFile file(UserSettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
    }

    QString LabelText(const char* name) const
    {
        auto label = Menu->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no label>");
    }

    bool ButtonEnabled(int id) const { return Frame->Buttons[id] && Frame->Buttons[id]->isEnabled(); }

    void DeliverPollTick()
    {
        QTimerEvent tick(Menu->PollTimerId);
        QCoreApplication::sendEvent(Menu, &tick);
    }

private slots:
    void initTestCase()
    {
        // The frame closing must not end the loops of the test.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        DeviceInfo = TDeviceStruct();
        Runner.Lines.clear();
        QVERIFY(PrepareProgram(&Runner, QJsonObject{{"PCount", 8}}));
    }

    void cleanup()
    {
        CloseMainMenu();
        TCommandRunner::SetInstance(nullptr);
    }

    void startUpBringsTheProgramUpAndShutDownTakesItDown()
    {
        Start();
        QCOMPARE(AppConfig.EmulateHardware, 1);
        QCOMPARE(AppConfig.DBPath, Db->DatabaseDir());
        QVERIFY(HardwareInterface);
        QCOMPARE(HardwareInterface->ErrorMask, 0x812F1);
        QVERIFY(HardwareInterface->NoRetries);
        QVERIFY(HardwareInterface->Queue.count(THardwareInterface::Request_Device) == 1);
        QCOMPARE(Menu->PollState, int(TMainMenuWin::Poll_Identity));
        QVERIFY(RemoteServer && RemoteServer->IsListening());
        QCOMPARE(RemoteServer->parent(), Frame);
        QVERIFY(DatabaseRoot);

        // The built-in branch exists on disk and is the selection of a fresh database.
        QVERIFY(QFileInfo::exists(Db->Path(QStringLiteral("Острел/Метрология/Поверка 1/settings.json"))));
        QCOMPARE(LabelText("label_Selected"), MetrologyPath.mid(3));
        QCOMPARE(LabelText("label_Test"), QStringLiteral("Поверка 1"));
        QVERIFY(!QFileInfo::exists(UserSettingsPath()));

        for (int id : {13, 16, 4, 5, 7, 18, 20, 10, 3, 8})
            QVERIFY2(ButtonEnabled(id), qPrintable(QString::number(id)));
        QCOMPARE(LabelText("label_Serial"), QStringLiteral("Инициализация и тестирование аппаратной части прибора…"));
        QVERIFY(LabelText("label_Version").startsWith(QStringLiteral("Версия 1.099 от ")));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d\\n\\d\\d\\.\\d\\d\\.\\d{4}$"))
                    .match(LabelText("label_CurrentTime"))
                    .hasMatch());
        QCOMPARE(Frame->windowTitle(), QStringLiteral("Quellon"));

        delete Frame;
        Frame = nullptr;
        Menu = nullptr;
        QVERIFY(!HardwareInterface);
        QVERIFY(!DatabaseRoot);
        QVERIFY(!RemoteServer);
    }

    // The instrument's screen is 1024 x 600; a frame taller than that cuts off its bottom bar.
    void frameFitsTheInstrumentScreen()
    {
        Start();
        const QSize screen(1024, 600);
        Frame->showNormal();
        Frame->resize(screen);
        QCoreApplication::processEvents();
        // The layouts set the frame's minimum once it is shown.
        const QSize minimum = Frame->minimumSize();
        QVERIFY2(minimum.width() <= screen.width() && minimum.height() <= screen.height(),
            qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
        QCOMPARE(Frame->size(), screen);
    }

    void missingConfigurationFallsBackToTheDefaults()
    {
        // Without a configuration the database is the one in the home directory.
        TTempDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.Path().toUtf8());
        QFile::remove(Program->FilePath(QStringLiteral("config.json")));
        AppConfig.Url.clear();
        Start();
        qputenv("HOME", savedHome);
        QCOMPARE(AppConfig.Url, TAppConfigStruct::DefaultUrl);
        // The instrument's own value, not the one a file without the key reads as.
        QCOMPARE(AppConfig.PCount, TAppConfigStruct::DefaultPCount);
        QCOMPARE(AppConfig.PCount, 8);
        QVERIFY(QFileInfo::exists(home.FilePath(QStringLiteral("Quellon/base/Острел/Метрология/object.json"))));
    }

    // A configuration that cannot be read is reported at start-up, and the instrument runs on its
    // own defaults (before, it silently ran on the loader's, "PCount" 4 among them).
    void damagedConfigurationIsReportedAtStartUp()
    {
        TTempDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.Path().toUtf8());
        const QString config = Program->FilePath(QStringLiteral("config.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"EmulateHardware\": 1, \"PCount\": 6,");
        file.close();
        QString told;
        WhenModalOf<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        Start();
        qputenv("HOME", savedHome);
        QCOMPARE(told,
            QStringLiteral("Не удалось прочитать настройки прибора, действуют настройки по умолчанию:\n") + config);
        QCOMPARE(AppConfig.PCount, TAppConfigStruct::DefaultPCount);
        QCOMPARE(AppConfig.Url, TAppConfigStruct::DefaultUrl);
        QVERIFY(AppConfig.LoadedDamagedFile());
    }

    void serialLabel_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 7 << QStringLiteral("Серийный номер прибора 007");
        QTest::newRow("three digits") << 123 << QStringLiteral("Серийный номер прибора 123");
        QTest::newRow("four digits") << 1234 << QStringLiteral("Серийный номер прибора 1234");
        QTest::newRow("none") << 0 << QStringLiteral("Инициализация и тестирование аппаратной части прибора…");
        QTest::newRow("negative") << -5 << QStringLiteral("Инициализация и тестирование аппаратной части прибора…");
    }

    void serialLabel()
    {
        QFETCH(int, serial);
        QFETCH(QString, text);
        Start();
        TDeviceStruct identity;
        identity.SERIAL = serial;
        identity.DEVICETYPE = QStringLiteral("X");
        Menu->onGetDeviceStruct(&identity);
        QCOMPARE(LabelText("label_Serial"), text);
        QCOMPARE(DeviceInfo.SERIAL, serial);
        QCOMPARE(DeviceInfo.DEVICETYPE, QStringLiteral("X"));
    }

    void statusBeforeIdentityKeepsAskingForTheIdentity()
    {
        Start();
        TStatusStruct status;
        emit HardwareInterface->onGetStatusStruct(&status);
        QCOMPARE(Menu->PollState, int(TMainMenuWin::Poll_Identity));
        HardwareInterface->Queue.clear();
        DeliverPollTick();
        QVERIFY(HardwareInterface->Queue.count(THardwareInterface::Request_Device) == 1);

        TDeviceStruct identity;
        identity.SERIAL = 7;
        emit HardwareInterface->onGetDeviceStruct(&identity);
        QCOMPARE(LabelText("label_Serial"), QStringLiteral("Серийный номер прибора 007"));
        QCOMPARE(Menu->PollState, int(TMainMenuWin::Poll_Status));
        HardwareInterface->Queue.clear();
        DeliverPollTick();
        QVERIFY(HardwareInterface->Queue.count(THardwareInterface::Request_Status) == 1);

        emit HardwareInterface->onGetStatusStruct(&status);
        QCOMPARE(Menu->PollState, int(TMainMenuWin::Poll_Done));
        HardwareInterface->Queue.clear();
        DeliverPollTick();
        QVERIFY(HardwareInterface->Queue.empty());
        // The menu listens to the unit no more.
        identity.SERIAL = 99;
        emit HardwareInterface->onGetDeviceStruct(&identity);
        QCOMPARE(LabelText("label_Serial"), QStringLiteral("Серийный номер прибора 007"));
    }

    void pollEndsOnTheEmulatedUnit()
    {
        Start();
        QTRY_COMPARE_WITH_TIMEOUT(Menu->PollState, int(TMainMenuWin::Poll_Done), 20000);
        QCOMPARE(LabelText("label_Serial"), QStringLiteral("Серийный номер прибора 011"));
        QCOMPARE(DeviceInfo.DEVICETYPE, QStringLiteral("Quellon"));
    }

    void selectionButtonsFollowTheTest()
    {
        Start();
        auto object = DatabaseRoot->CurrentObject;
        QVERIFY(object);
        Menu->SetSelection(object);
        Menu->UpdateSelectionLabels();
        QCOMPARE(LabelText("label_Test"), QString());
        QCOMPARE(LabelText("label_Selected"), MetrologyPath.mid(3));
        QVERIFY(!ButtonEnabled(TemplateButton_Scheme));
        QVERIFY(!ButtonEnabled(TemplateButton_TestConfig));

        auto browsed = AnswerBrowser(1);
        QVERIFY(Menu->ShowDatabaseWinMode(3));
        QVERIFY(*browsed);
        QVERIFY(DatabaseRoot->CurrentTest);
        QCOMPARE(LabelText("label_Test"), QStringLiteral("Поверка 1"));
        QVERIFY(ButtonEnabled(TemplateButton_Scheme));
        QVERIFY(ButtonEnabled(TemplateButton_TestConfig));

        // Setting the selection from the browser writes it down.
        const QJsonObject saved = QJsonDocument::fromJson(UserSettingsBytes()).object();
        QCOMPARE(saved.value("SelectedObjectPath").toString(), MetrologyPath);
        QCOMPARE(saved.value("SelectedTestPath").toString(), QStringLiteral("Поверка 1"));
    }

    void aPlantAsSelectionEmptiesIt()
    {
        Start();
        QVERIFY(DatabaseRoot->CurrentTest);
        TDBLevel* plant = DatabaseRoot->FindByDisplayPath(QStringLiteral(" \u00BB Quellon \u00BB Острел"));
        QVERIFY(plant);
        Menu->SetSelection(plant);
        Menu->SaveSelection();
        Menu->UpdateSelectionLabels();
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
        QCOMPARE(LabelText("label_Selected"), QString());
        QCOMPARE(LabelText("label_Test"), QString());
        QVERIFY(!ButtonEnabled(TemplateButton_TestConfig));
        QVERIFY(!ButtonEnabled(TemplateButton_Scheme));
        const QJsonObject saved = QJsonDocument::fromJson(UserSettingsBytes()).object();
        QCOMPARE(saved.value("SelectedObjectPath").toString(), QString());
        QCOMPARE(saved.value("SelectedTestPath").toString(), QString());
    }

    void cancelledViewLeavesUserSettingsUntouched()
    {
        WriteUserSettings(MetrologyPath, QStringLiteral("Поверка 1"));
        const QByteArray before = UserSettingsBytes();
        Start();
        QVERIFY(DatabaseRoot->CurrentTest);
        // A changed selection that only an unwanted save would write.
        Menu->SetSelection(DatabaseRoot->CurrentObject);
        auto browsed = AnswerBrowser(0, false);
        QVERIFY(!Menu->ViewMeasurementWin());
        QVERIFY(*browsed);
        QCOMPARE(UserSettingsBytes(), before);
    }

    void sameSelectionDoesNotRewriteUserSettings()
    {
        // A later start: the built-in branch is on disk and the settings name its test.
        Start();
        delete Frame;
        Frame = nullptr;
        WriteUserSettings(MetrologyPath, QStringLiteral("Поверка 1"));
        const QByteArray before = UserSettingsBytes();
        Start();
        auto browsed = AnswerBrowser(0);
        QVERIFY(Menu->ShowDatabaseWinMode(3));
        QVERIFY(*browsed);
        QCOMPARE(LabelText("label_Test"), QStringLiteral("Поверка 1"));
        QCOMPARE(UserSettingsBytes(), before);
    }

    // The stored selection follows a rename of a plant above the selected transformer, of the
    // transformer or of the test, so that the next start selects the same test with its
    // measurements. The directories are named otherwise than the names shown, as in a database
    // written by another instrument.
    void storedSelectionFollowsARename_data()
    {
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("objectPath");
        QTest::addColumn<QString>("testName");
        const QString ratio = QStringLiteral("Коэффициент трансформации (пример)");
        const QString sep = QStringLiteral(" \u00BB ");
        const QString quellon = sep + QStringLiteral("Quellon") + sep;
        QTest::newRow("plant") << QStringList{"Plant R"} << "Plant S"
                               << quellon + "Plant S" + sep + "Sub" + sep + "Trafo 1" << ratio;
        QTest::newRow("nested plant") << QStringList{"Plant R", "Sub"} << "Sub 2"
                                      << quellon + "Plant R" + sep + "Sub 2" + sep + "Trafo 1" << ratio;
        QTest::newRow("transformer") << QStringList{"Plant R", "Sub", "Trafo 1"} << "Trafo 2"
                                     << quellon + "Plant R" + sep + "Sub" + sep + "Trafo 2" << ratio;
        QTest::newRow("test") << QStringList{"Plant R", "Sub", "Trafo 1", ratio} << "Ratio 2"
                              << quellon + "Plant R" + sep + "Sub" + sep + "Trafo 1"
                              << "Ratio 2";
    }
    void storedSelectionFollowsARename()
    {
        QFETCH(QStringList, renamed);
        QFETCH(QString, newName);
        QFETCH(QString, objectPath);
        QFETCH(QString, testName);
        const QString sep = QStringLiteral(" \u00BB ");
        const QString ratio = QStringLiteral("Коэффициент трансформации (пример)");
        const QDateTime date(QDate(2024, 5, 1), QTime(9, 0));
        Db->WriteObject(QStringLiteral("Plant R/Sub/Trafo"), QStringLiteral("Trafo 1"));
        Db->WriteTest(QStringLiteral("Plant R/Sub/Trafo/turnsratio"), ratio, 1);
        Db->WriteMeasurement(QStringLiteral("Plant R/Sub/Trafo/turnsratio"), date, QStringLiteral("turnsratio"),
            TDbFixture::MultiResultFile(1, {1.0}, date));
        WriteUserSettings(QStringList{"", "Quellon", "Plant R", "Sub", "Trafo 1"}.join(sep), ratio);
        Start();
        QVERIFY(DatabaseRoot->CurrentTest);
        TDBLevel* node = DatabaseRoot->FindByDisplayPath(sep + QStringLiteral("Quellon") + sep + renamed.join(sep));
        QVERIFY(node);
        // As the node's own edit does it.
        node->SetName(newName);
        QVERIFY(node->SaveToDisk());

        const QJsonObject saved = QJsonDocument::fromJson(UserSettingsBytes()).object();
        QCOMPARE(saved.value("SelectedObjectPath").toString(), objectPath);
        QCOMPARE(saved.value("SelectedTestPath").toString(), testName);
        QCOMPARE(LabelText("label_Selected"), objectPath.mid(3));

        CloseMainMenu();
        UserSettings = TUserSettingsStruct();
        Start();
        QVERIFY(DatabaseRoot->CurrentObject && DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentObject->DisplayPath(), objectPath);
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, testName);
        QCOMPARE(DatabaseRoot->CurrentTest->ChildCount(), 1);
    }

    // A transformer whose name holds the separator of the stored path keeps the selection over a
    // restart, alone or beside a transformer named as the name's first piece; before, the path
    // was read piece by piece and the menu fell back to the metrology test.
    void storedSelectionOfANameHoldingTheSeparator_data()
    {
        QTest::addColumn<bool>("sibling");
        QTest::newRow("alone") << false;
        QTest::newRow("beside its first piece") << true;
    }
    void storedSelectionOfANameHoldingTheSeparator()
    {
        QFETCH(bool, sibling);
        const QString ratio = QStringLiteral("Коэффициент трансформации (пример)");
        const QString name = QStringLiteral("Т \u00BB 1");
        Db->WriteObject(QStringLiteral("Plant/T1"), name);
        Db->WriteTest(QStringLiteral("Plant/T1/turnsratio"), ratio, 1);
        if (sibling) {
            Db->WriteObject(QStringLiteral("Plant/T"), QStringLiteral("Т"));
            Db->WriteTest(QStringLiteral("Plant/T/turnsratio"), ratio, 1);
        }
        Start();
        TDBLevel* program = DatabaseRoot->FindChildByName(QStringLiteral("Quellon"));
        QVERIFY(program);
        TDBLevel* plant = program->FindChildByName(QStringLiteral("Plant"));
        QVERIFY(plant);
        auto* object = dynamic_cast<TObjectLevel*>(plant->FindChildByName(name));
        QVERIFY(object);
        // As the browser's choice does it.
        Menu->SetSelection(object->FindChildByName(ratio));
        Menu->SaveSelection();
        QCOMPARE(QJsonDocument::fromJson(UserSettingsBytes()).object().value("SelectedObjectPath").toString(),
            QStringLiteral(" \u00BB Quellon \u00BB Plant \u00BB ") + name);

        CloseMainMenu();
        UserSettings = TUserSettingsStruct();
        Start();
        QVERIFY(DatabaseRoot->CurrentObject && DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, name);
        QCOMPARE(DatabaseRoot->CurrentObject->ParentLevel->LevelName, QStringLiteral("Plant"));
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, ratio);
        QCOMPARE(LabelText("label_Selected"), QStringLiteral("Quellon \u00BB Plant \u00BB ") + name);
    }

    // The stored selection follows a rename only of a node on its path by whole names. Beside the
    // selected "Т » 1" stands "Т", whose path is the text before the selected one's: renaming "Т"
    // leaves the selection as it was (before, it became the "Х » 1" of no transformer, and the
    // next start after a power cut selected another plant's test); renaming "Т » 1" takes it along.
    void storedSelectionFollowsOnlyANodeOnItsPath_data()
    {
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("selected");
        const QString name = QStringLiteral("Т \u00BB 1");
        QTest::newRow("the neighbour") << QStringLiteral("Т") << QStringLiteral("Х") << name;
        QTest::newRow("the selected transformer")
            << name << QStringLiteral("Т \u00BB 2") << QStringLiteral("Т \u00BB 2");
    }
    void storedSelectionFollowsOnlyANodeOnItsPath()
    {
        QFETCH(QString, renamed);
        QFETCH(QString, newName);
        QFETCH(QString, selected);
        const QString ratio = QStringLiteral("Коэффициент трансформации (пример)");
        const QString plant = QStringLiteral(" \u00BB Quellon \u00BB Plant \u00BB ");
        const QString original = QStringLiteral("Т \u00BB 1");
        Db->WriteObject(QStringLiteral("Plant/T1"), original);
        Db->WriteTest(QStringLiteral("Plant/T1/turnsratio"), ratio, 1);
        Db->WriteObject(QStringLiteral("Plant/T"), QStringLiteral("Т"));
        Db->WriteTest(QStringLiteral("Plant/T/turnsratio"), ratio, 1);
        WriteUserSettings(plant + original, ratio);
        const QByteArray before = UserSettingsBytes();
        Start();
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, original);
        TDBLevel* node = DatabaseRoot->FindByDisplayPath(plant + renamed);
        QVERIFY(node);
        QCOMPARE(node->LevelName, renamed);
        node->SetName(newName);
        QVERIFY(node->SaveToDisk());

        // Left as it was, the file is not even written.
        if (selected == original)
            QCOMPARE(UserSettingsBytes(), before);
        const QJsonObject saved = QJsonDocument::fromJson(UserSettingsBytes()).object();
        QCOMPARE(saved.value("SelectedObjectPath").toString(), plant + selected);
        QCOMPARE(saved.value("SelectedTestPath").toString(), ratio);
        QCOMPARE(LabelText("label_Selected"), (plant + selected).mid(3));

        // The program ends before the browser is closed: the next start reads the stored file.
        CloseMainMenu();
        UserSettings = TUserSettingsStruct();
        Start();
        QVERIFY(DatabaseRoot->CurrentObject && DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentObject->LevelName, selected);
        QCOMPARE(DatabaseRoot->CurrentObject->ParentLevel->LevelName, QStringLiteral("Plant"));
        QCOMPARE(DatabaseRoot->CurrentTest->LevelName, ratio);
    }

    // An archive restored in the browser shows there at once, whichever menu action opened the
    // browser; before, the menu held the tree while its browser was open and the restored tree
    // waited until the browser closed, so the restore looked as if it had failed.
    void restoredArchiveShowsInTheOpenBrowser_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("database button") << "database";
        QTest::newRow("view measurements") << "view";
        QTest::newRow("test settings, no test chosen") << "settings";
        QTest::newRow("new test, no object chosen") << "new test";
        QTest::newRow("user test, no object chosen") << "user test";
    }

    void restoredArchiveShowsInTheOpenBrowser()
    {
        QFETCH(QString, action);
        const QString zip = QDir(Db->DatabaseDir()).filePath(QStringLiteral("incoming.zip"));
        {
            QZipWriter writer(zip);
            writer.addDirectory(QStringLiteral("base/Plant Z"));
            writer.addDirectory(QStringLiteral("base/Plant Z/T9"));
            writer.addFile(QStringLiteral("base/Plant Z/T9/object.json"),
                QByteArray(R"({"DeviceVersion":100,"OBJECT":{},"TechnologyIndex":"T9"})"));
            writer.close();
        }
        TArchiveChoice choice(zip);
        Start();
        if (action != "database" && action != "view")
            Menu->SetSelection(nullptr);

        bool inBrowser = false;
        bool inTree = false;
        WhenModalOf<TDatabaseWin>([&](TDatabaseWin* browser) {
            QTreeView* view = browser->ui.treeViewDB;
            view->setCurrentIndex(ChildRow(view->model(), QModelIndex(), QStringLiteral("Quellon")));
            browser->ui.toolButton_Extract->click();
            const QModelIndex program = ChildRow(view->model(), QModelIndex(), QStringLiteral("Quellon"));
            inBrowser = ChildRow(view->model(), program, QStringLiteral("Plant Z")).isValid();
            inTree = DatabaseRoot->FindByDisplayPath(QStringLiteral(" \u00BB Quellon \u00BB Plant Z")) != nullptr;
            browser->ui.toolButton_Cancel->click();
        });
        if (action == "database")
            Menu->ShowDatabaseWin();
        else if (action == "view")
            Menu->ViewMeasurementWin();
        else if (action == "settings")
            Menu->ShowTestConfigWin();
        else if (action == "new test")
            Menu->ShowSelectTestWin();
        else
            Menu->StartUserTestWin();
        QVERIFY(QFileInfo::exists(Db->Path(QStringLiteral("Plant Z/T9/object.json"))));
        QVERIFY(inTree);
        QVERIFY(inBrowser);
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("yes") << QStringLiteral("Да") << true;
        QTest::newRow("no") << QStringLiteral("Нет") << false;
    }

    void exitQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        Start();
        auto seen = AnswerBox(answer);
        QCloseEvent event;
        Menu->onCloseEvent(&event);
        QVERIFY(seen->Seen);
        QCOMPARE(seen->Title, QStringLiteral("Quellon"));
        QCOMPARE(seen->Text, QStringLiteral("Закончить работу с программой ?"));
        QCOMPARE(seen->Buttons.size(), 2);
        QVERIFY(seen->Buttons.contains(QStringLiteral("Да")) && seen->Buttons.contains(QStringLiteral("Нет")));
        QCOMPARE(event.isAccepted(), accepted);

        // Closing the frame asks the same question and closes only on "Да".
        AnswerBox(answer);
        Frame->close();
        QCOMPARE(Frame->isVisible(), !accepted);
        QVERIFY(Runner.Lines.isEmpty());
    }

    void powerOff_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("emulated");
        QTest::addColumn<QStringList>("commands");
        const QStringList shutdown{QStringLiteral("sudo shutdown -h now")};
        QTest::newRow("yes, instrument") << QStringLiteral("Да") << true << false << shutdown;
        QTest::newRow("no, instrument") << QStringLiteral("Нет") << false << false << QStringList();
        // On a PC the emulated unit's program must not power the host off.
        QTest::newRow("yes, emulated unit") << QStringLiteral("Да") << true << true << QStringList();
        QTest::newRow("no, emulated unit") << QStringLiteral("Нет") << false << true << QStringList();
    }

    void powerOff()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, emulated);
        QFETCH(QStringList, commands);
        // The instrument's link talks to a unit on the loopback that answers nothing it knows.
        TFakeUnitServer unit;
        if (!emulated) {
            QVERIFY(unit.Start());
            Program->WriteJson(QStringLiteral("config.json"),
                QJsonObject{{"DeviceVersion", 100}, {"EmulateHardware", 0}, {"Url", unit.BaseUrl()},
                    {"IsRemoteDB", true}, {"DBPath", Db->DatabaseDir()}, {"PCount", 8}});
        }
        Start();
        QCOMPARE(AppConfig.EmulateHardware, emulated ? 1 : 0);
        QSignalSpy rejected(Frame, &QDialog::rejected);
        auto seen = AnswerBox(answer);
        Frame->ui.toolButton_Cancel->click();
        QVERIFY(seen->Seen);
        // Without the emulated unit the panel pins go through the "gpio" tool on a PC.
        QStringList systemCommands = Runner.Lines;
        systemCommands.erase(std::remove_if(systemCommands.begin(), systemCommands.end(),
                                 [](const QString& line) { return line.startsWith(QStringLiteral("gpio ")); }),
            systemCommands.end());
        QCOMPARE(systemCommands, commands);
        QCOMPARE(rejected.count(), accepted ? 1 : 0);
        QCOMPARE(Frame->isVisible(), !accepted);
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
