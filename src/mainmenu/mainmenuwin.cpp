/*
 * Runs the instrument's main menu: it loads the settings, opens the database, asks the hardware
 * for its identity and starts the work behind the frame's buttons. The current object and test
 * live in DatabaseRoot and are shared by the handlers; SetSelection changes them, SaveSelection
 * stores them for the next start and UpdateSelectionLabels shows them. Handlers let the operator
 * choose in a browser first and take the tree lock afterwards, before they work on a node. A timer
 * drives the identity and status poll and also keeps the clock label going.
 */
#include "mainmenuwin.h"

#include "appconfigstruct.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasetreelock.h"
#include "databasewin.h"
#include "databasewinmode.h"
#include "deviceseams.h"
#include "devicestruct.h"
#include "hardwareinterface.h"
#include "helpdialog.h"
#include "measurementlevelbase.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "remotecontrol.h"
#include "safesave.h"
#include "setupappconfigwin.h"
#include "splash.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "ui_mainmenuwin.h"
#include "usersettingsstruct.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimerEvent>

namespace {
const QString SerialUnknownText = QStringLiteral("Инициализация и тестирование аппаратной части прибора…");
// The tree takes the card's state once, at start: writing comes back only with a new start.
const QString ReadOnlyDatabaseText
    = QStringLiteral("База данных открыта только для чтения: изменения не могут быть сохранены.\n"
                     "Сделайте карту памяти доступной для записи и запустите программу заново.");

// Depends on the database directory in AppConfig, so the instrument settings must be loaded before
// this is called.
QString UserSettingsPath()
{
    return GetDatabaseDir(AppConfig).filePath(UserSettingsFileName);
}
} // namespace

TMainMenuWin::TMainMenuWin(QWidget* parent, const TMainMenuOptions& options)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TMainMenuWin>())
{
    ui->setupUi(this);
    // Null when the top-level window is not a TTemplateWin; the menu then works without the
    // frame's buttons, hence the tests of Frame further down.
    Frame = qobject_cast<TTemplateWin*>(window());
    ResetAppLocale();
    PollState = Poll_None;
    SplashMessage(QStringLiteral("Загрузка Базы Данных"));

    const QDir programDir(options.ProgramDir.isEmpty() ? ProgramDir() : options.ProgramDir);
    // Without a readable file the instrument runs on its own defaults, and the operator is told
    // when a file was there but could not be read.
    ConfigPath = programDir.filePath(ConfigFileName);
    // A missing file and a damaged one both lead to the defaults, but a missing one does so
    // without a message.
    if (!AppConfig.TSavedJSONParameters::LoadFromFile(ConfigPath) || AppConfig.LoadedDamagedFile()) {
        AppConfig.LoadDefaults();
        if (QFileInfo::exists(ConfigPath))
            ShowMessage(QMessageBox::Warning, QStringLiteral("Внимание!"),
                QStringLiteral("Не удалось прочитать настройки прибора, действуют настройки по умолчанию:\n")
                    + ConfigPath,
                QStringLiteral("OK"));
    }
    UserSettings.TSavedJSONParameters::LoadFromFile(UserSettingsPath());

    OpenDatabase(GetDatabaseDir(AppConfig), Frame);
    CreateMetrologyBranch();
    // A rebuild restores the selection on new nodes; the labels follow it.
    connect(TDatabaseEvents::Instance(), &TDatabaseEvents::Rebuilt, this, &TMainMenuWin::UpdateSelectionLabels);
    connect(TDatabaseEvents::Instance(), &TDatabaseEvents::Renamed, this, &TMainMenuWin::FollowRename);

    // A serial below 1 makes the label show the waiting text until onGetDeviceStruct brings the
    // real number.
    DeviceInfo.SERIAL = 0;
    UpdateDeviceLabels();

    HardwareInterface = new THardwareInterface();
    HardwareInterface->ErrorMask = ErrorMask_Idle;
    // The poll timer repeats the identity request itself for as long as no answer has come.
    HardwareInterface->NoRetries = true;

    connect(HardwareInterface, &THardwareInterface::onGetDeviceStruct, this, &TMainMenuWin::onGetDeviceStruct);
    connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TMainMenuWin::onGetStatusStruct);
    // Set after the connections and before the request, so that an answer moves the state on from
    // here and is not overwritten by a later assignment.
    PollState = Poll_Identity;
    HardwareInterface->RequestDevice();
    PollTimerId = startTimer(PollIntervalMs);
    // The timer writes the clock on its ticks; without this line the label would wait for the
    // first one.
    ui->label_CurrentTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm\ndd.MM.yyyy")));

    if (Frame) {
        connect(Frame, &TTemplateWin::onCloseEvent, this, &TMainMenuWin::onCloseEvent);
        auto* frameUi = &Frame->ui;
        connect(frameUi->toolButton_Settings, &QToolButton::clicked, this, &TMainMenuWin::ShowSettingsWin);
        connect(frameUi->toolButton_Database, &QToolButton::clicked, this, &TMainMenuWin::ShowDatabaseWin);
        connect(frameUi->toolButton_ViewMeasurement, &QToolButton::clicked, this, &TMainMenuWin::ViewMeasurementWin);
        connect(frameUi->toolButton_Scheme, &QToolButton::clicked, this, &TMainMenuWin::ShowSchemeBtn);
        connect(frameUi->toolButton_TestSingle, &QToolButton::clicked, this, &TMainMenuWin::StartSingleTest);
        connect(frameUi->toolButton_TestConfig, &QToolButton::clicked, this, &TMainMenuWin::ShowTestConfigWin);
        connect(frameUi->toolButton_TestList, &QToolButton::clicked, this, &TMainMenuWin::ShowSelectTestWin);
        connect(frameUi->toolButton_TestUser, &QToolButton::clicked, this, &TMainMenuWin::StartUserTestWin);
        connect(frameUi->toolButton_Report, &QToolButton::clicked, this, &TMainMenuWin::ComplexReportWin);

        // The set-up and scheme buttons are missing from this list because they need a selected
        // test; UpdateSelectionLabels switches them.
        Frame->EnableButtons({TemplateButton_Database, TemplateButton_ViewMeasurement, TemplateButton_TestList,
            TemplateButton_TestSingle, TemplateButton_TestUser, TemplateButton_Report, TemplateButton_Settings});
        connect(frameUi->toolButton_Cancel, &QToolButton::clicked, this, &TMainMenuWin::PowerOff);
        Frame->EnableButtons({TemplateButton_Cancel});
    }
    UpdateSelectionLabels();

    // Started last, when the selection, the hardware interface and the buttons are in place.
    CreateRemoteServer(Frame, options.RemotePort);
    CloseSplash();
}

TMainMenuWin::~TMainMenuWin()
{
    // The frame is going away around the menu: nothing may reach it from here on.
    disconnect(TDatabaseEvents::Instance(), nullptr, this, nullptr);
    Frame = nullptr;
    if (PollTimerId != 0) {
        killTimer(PollTimerId);
        PollTimerId = 0;
    }
    // Released while the hardware interface and the database still exist.
    ReleaseRemoteServer();
    if (HelpFrame)
        delete HelpFrame.data();
    // Created without a parent object, so it has to be deleted by hand.
    delete HardwareInterface;
    HardwareInterface = nullptr;
    CloseDatabase();
}

void TMainMenuWin::timerEvent(QTimerEvent* event)
{
    // Timers other than the poll timer belong to the base class.
    if (event->timerId() != PollTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Once the poll is done neither branch applies, and the timer goes on for the clock alone.
    if (HardwareInterface) {
        if (PollState == Poll_Identity)
            HardwareInterface->RequestDevice();
        else if (PollState == Poll_Status)
            HardwareInterface->RequestStatus();
    }
    ui->label_CurrentTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm\ndd.MM.yyyy")));
}

void TMainMenuWin::onGetDeviceStruct(TDeviceStruct* aDeviceStruct)
{
    if (!aDeviceStruct)
        return;
    DeviceInfo.DEVICETYPE = aDeviceStruct->DEVICETYPE;
    DeviceInfo.VER = aDeviceStruct->VER;
    DeviceInfo.SERIAL = aDeviceStruct->SERIAL;
    DeviceInfo.VerP = aDeviceStruct->VerP;
    DeviceInfo.VerA = aDeviceStruct->VerA;
    DeviceInfo.HwrTypeM = aDeviceStruct->HwrTypeM;
    DeviceInfo.HwrTypeS1 = aDeviceStruct->HwrTypeS1;
    DeviceInfo.HwrTypeS2 = aDeviceStruct->HwrTypeS2;
    DeviceInfo.HwrTypeS3 = aDeviceStruct->HwrTypeS3;
    DeviceInfo.HwrTypeR = aDeviceStruct->HwrTypeR;
    UpdateDeviceLabels();
    // Moves the state forward only, so a repeated identity answer refreshes the fields without
    // restarting a finished poll.
    if (PollState < Poll_Status)
        PollState = Poll_Status;
}

void TMainMenuWin::onGetStatusStruct(TStatusStruct*)
{
    // Other windows ask for the status too; ending the poll before the identity has come would
    // leave the serial number unknown for the whole run.
    if (PollState < Poll_Status)
        return;
    // One status answer after the identity is enough. The timer reads PollState, so setting it to
    // Poll_Done stops further requests from there.
    DisconnectUnit();
    PollState = Poll_Done;
}

void TMainMenuWin::DisconnectUnit()
{
    // Cuts just the menu's two connections. The interface object lives on, because the settings
    // window and the user test still use it.
    if (!HardwareInterface)
        return;
    disconnect(HardwareInterface, &THardwareInterface::onGetDeviceStruct, this, &TMainMenuWin::onGetDeviceStruct);
    disconnect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TMainMenuWin::onGetStatusStruct);
}

void TMainMenuWin::UpdateDeviceLabels()
{
    // The number is padded to three digits, so 7 is shown as 007.
    if (DeviceInfo.SERIAL < 1)
        ui->label_Serial->setText(SerialUnknownText);
    else
        ui->label_Serial->setText(
            QStringLiteral("Серийный номер прибора %1").arg(DeviceInfo.SERIAL, 3, 10, QLatin1Char('0')));
    // The date shown is the modification time of the program file on disk, so replacing or
    // touching the file changes it.
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    ui->label_Version->setText(
        QStringLiteral("Версия ") + AppVersion + QStringLiteral(" от ") + built.toString(QStringLiteral("dd.MM.yyyy")));
    // Reserves the room the new text needs, so that the layout does not cut it.
    ui->label_Version->setMinimumSize(ui->label_Version->sizeHint());
}

void TMainMenuWin::UpdateSelectionLabels()
{
    // The root can be missing, and then both labels are emptied and the test buttons switched off.
    TObjectLevel* object = DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
    TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    // The display path always starts with " » " below the invisible root.
    ui->label_Selected->setText(object ? object->DisplayPath().mid(3) : QString());
    ui->label_Test->setText(test ? test->LevelName : QString());
    if (!Frame)
        return;
    if (test)
        Frame->EnableButtons({TemplateButton_TestConfig, TemplateButton_Scheme});
    else
        Frame->DisableButtons({TemplateButton_TestConfig, TemplateButton_Scheme});
}

void TMainMenuWin::SetSelection(TDBLevel* node)
{
    if (!DatabaseRoot)
        return;
    // Both are cleared first, so choosing an object drops the old test, and a null node or one of
    // another type leaves nothing selected. The caller saves and shows the result.
    DatabaseRoot->CurrentObject = nullptr;
    DatabaseRoot->CurrentTest = nullptr;
    if (auto object = dynamic_cast<TObjectLevel*>(node)) {
        DatabaseRoot->CurrentObject = object;
    } else if (auto test = dynamic_cast<TTestLevel*>(node)) {
        DatabaseRoot->CurrentTest = test;
        // A test brings its parent as the current object, which keeps the two consistent.
        DatabaseRoot->CurrentObject = dynamic_cast<TObjectLevel*>(test->ParentLevel);
    }
}

void TMainMenuWin::SaveSelection()
{
    TObjectLevel* object = DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
    TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    // SelectedTestPath takes the bare name of the test; its place in the tree comes from the
    // object's display path stored beside it.
    const QString testValue = test ? test->LevelName : QString();
    const QString objectValue = object ? object->DisplayPath() : QString();
    // Skips the write when nothing has changed, since this also runs after a cancelled browser.
    if (testValue == UserSettings.SelectedTestPath && objectValue == UserSettings.SelectedObjectPath)
        return;
    UserSettings.SelectedTestPath = testValue;
    UserSettings.SelectedObjectPath = objectValue;
    if (!UserSettings.Save())
        ShowSaveFailure(UserSettings.FileName);
}

void TMainMenuWin::FollowRename(const QString& oldDisplayPath, const QString& newDisplayPath)
{
    // Whichever window renamed it, the next start selects the same transformer and test. The
    // renamed node is looked for among the selection's own nodes by their whole paths: a text
    // prefix would take a neighbour "Т" of the selected "Т » 1" for its parent.
    const TObjectLevel* object = DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
    const TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    if (object) {
        // The tree carries the new name already, so these are the paths after the rename. The old
        // ones are rebuilt from them below.
        const QString objectAfter = object->DisplayPath();
        const QString testAfter = test ? test->LevelName : QString();
        QString objectBefore = objectAfter;
        QString testBefore = testAfter;
        if (test && test->DisplayPath() == newDisplayPath) {
            // The object is unchanged here, so the old test name is what follows its path: with
            // the object " » A" and the old path " » A » T1", it is "T1".
            testBefore = oldDisplayPath.mid(objectAfter.size() + DisplayPathSeparator.size());
        } else {
            for (const TDBLevel* node = object; node; node = node->ParentLevel) {
                if (node->DisplayPath() == newDisplayPath) {
                    // Swaps the renamed front part back. If " » A" became " » B", the object " » B
                    // » 1" was " » A » 1" before.
                    objectBefore = oldDisplayPath + objectAfter.mid(newDisplayPath.size());
                    break;
                }
            }
        }
        // Save runs only when UserSettings.FollowRename returns true, and a failure is reported
        // only for a write that was tried.
        if (UserSettings.FollowRename(objectBefore, testBefore, objectAfter, testAfter) && !UserSettings.Save())
            ShowSaveFailure(UserSettings.FileName);
    }
    UpdateSelectionLabels();
}

// The browsers below run without holding the tree: a browser follows a rebuild of the tree
// itself (an archive restored in it shows at once), the node it returns is used before anything
// else runs, and what is run on a node holds the tree itself.
bool TMainMenuWin::ShowDatabaseWinMode(int mode)
{
    if (!DatabaseRoot)
        return false;
    bool result = false;
    for (;;) {
        // Kept outside the inner block, so that the browser is destroyed before the chosen node is
        // used.
        TDBLevel* chosen = nullptr;
        {
            TDatabaseWin browser(Frame, DatabaseRoot, mode, false);
            if (browser.exec() != QDialog::Accepted)
                break;
            chosen = browser.CurrentLevel();
        }
        if (auto report = dynamic_cast<TComplexReportLevel*>(chosen)) {
            // A report is shown instead of selected, and then the browser opens again.
            report->View();
            continue;
        }
        // An accepted choice without a usable node clears the selection and still returns true, so
        // callers that need a node must test for it.
        SetSelection(chosen);
        result = true;
        break;
    }
    // A cancel ends up here too, because the selection can have changed while the browser was
    // open, for example through a rebuild.
    SaveSelection();
    UpdateSelectionLabels();
    return result;
}

bool TMainMenuWin::EnsureObject()
{
    // Accepting the browser does not guarantee an object, so the question is repeated until there
    // is one or the operator cancels. Without a root the browser call returns false, which ends
    // the loop.
    while (!DatabaseRoot || !DatabaseRoot->CurrentObject) {
        if (!ShowDatabaseWinMode(DatabaseWinMode_SelectObject))
            return false;
    }
    return true;
}

bool TMainMenuWin::EnsureTest()
{
    // Choosing an object clears the current test in SetSelection, so an accepted choice can still
    // lead to another round.
    while (!DatabaseRoot || !DatabaseRoot->CurrentTest) {
        if (!ShowDatabaseWinMode(DatabaseWinMode_SelectTest))
            return false;
    }
    return true;
}

void TMainMenuWin::ShowDatabaseWin()
{
    ShowDatabaseWinMode(DatabaseWinMode_SelectObjectOrTest);
}

bool TMainMenuWin::ViewMeasurementWin()
{
    if (!DatabaseRoot)
        return false;
    for (;;) {
        TDBLevel* chosen = nullptr;
        {
            TDatabaseWin browser(Frame, DatabaseRoot, DatabaseWinMode_View, false);
            // A cancel leaves at once, without saving the selection or refreshing the labels.
            if (browser.exec() != QDialog::Accepted)
                return false;
            chosen = browser.CurrentLevel();
        }
        if (!chosen)
            break;
        // Measurements and reports are opened with the browser closed, and it comes back
        // afterwards. An object or a test becomes the selection and ends the loop.
        if (dynamic_cast<TMeasurementLevelBase*>(chosen) || dynamic_cast<TComplexReportLevel*>(chosen)) {
            chosen->View();
            continue;
        }
        // Nodes of other types end the loop too, but leave the selection as it was.
        if (dynamic_cast<TObjectLevel*>(chosen) || dynamic_cast<TTestLevel*>(chosen))
            SetSelection(chosen);
        break;
    }
    SaveSelection();
    UpdateSelectionLabels();
    return true;
}

void TMainMenuWin::ShowSchemeBtn()
{
    if (!DatabaseRoot)
        return;
    auto schemes = TDeviceSeams::Schemes.Require();
    if (!schemes)
        return;
    // Held until ShowScheme returns, because it works on nodes of the tree.
    TDatabaseTreeLock lock;
    TTestLevel* test = DatabaseRoot->CurrentTest;
    schemes->ShowScheme(Frame, DatabaseRoot->CurrentObject, test);
}

bool TMainMenuWin::RefusesChange(const TDBLevel* node, unsigned action)
{
    bool refused = false;
    // With a node, its own Actions decide whether the requested change is possible. Without one,
    // action is ignored and the program node's Writable answers for the whole tree. The operator
    // is told here, so callers simply return.
    if (node) {
        refused = !(node->Actions & action);
    } else if (DatabaseRoot) {
        // Before a choice: the program node holds what the whole tree took from the card.
        const TDBLevel* program = DatabaseRoot->FindChildByName(ProductName);
        refused = program && !program->Writable;
    }
    if (refused)
        ShowMessage(QMessageBox::Warning, QStringLiteral("Внимание!"), ReadOnlyDatabaseText, QStringLiteral("OK"));
    return refused;
}

void TMainMenuWin::ShowTestConfigWin()
{
    // Asked before the browser opens, so that nobody chooses a test on a read-only database for
    // nothing.
    if (RefusesChange(nullptr, 0) || !EnsureTest())
        return;
    // Taken after EnsureTest, because the browser runs without holding the tree.
    TDatabaseTreeLock lock;
    // A second question, now for the chosen test itself, whose Actions may lack editing although
    // the tree is writable.
    if (RefusesChange(DatabaseRoot->CurrentTest, TDBLevel::Action_Edit))
        return;
    DatabaseRoot->CurrentTest->Edit();
    UpdateSelectionLabels();
}

void TMainMenuWin::StartSingleTest()
{
    if (!EnsureTest())
        return;
    TDatabaseTreeLock lock;
    TTestLevel* test = DatabaseRoot->CurrentTest;
    // A test that starts with its set-up page, whose OK stores, needs a database that takes it.
    if (test->StartsWithSetUpPage() && RefusesChange(test, TDBLevel::Action_Edit))
        return;
    test->StartTest();
    UpdateSelectionLabels();
}

void TMainMenuWin::ComplexReportWin()
{
    // Unlike the handlers that edit or add nodes, this one does not ask whether the database is
    // writable.
    if (!EnsureObject())
        return;
    TDatabaseTreeLock lock;
    CreateComplexReport(DatabaseRoot->CurrentObject, nullptr);
    UpdateSelectionLabels();
}

void TMainMenuWin::ShowSelectTestWin()
{
    if (RefusesChange(nullptr, 0) || !EnsureObject())
        return;
    TDatabaseTreeLock lock;
    if (RefusesChange(DatabaseRoot->CurrentObject, TDBLevel::Action_Add))
        return;
    // When Add returns no test, the cast gives null and the selection stays as it was.
    if (auto test = dynamic_cast<TTestLevel*>(DatabaseRoot->CurrentObject->Add())) {
        DatabaseRoot->CurrentTest = test;
        // The object is taken from the new test's parent. If that is no object, the test is
        // dropped as well, so that no test is selected without one.
        DatabaseRoot->CurrentObject = dynamic_cast<TObjectLevel*>(test->ParentLevel);
        if (!DatabaseRoot->CurrentObject)
            DatabaseRoot->CurrentTest = nullptr;
    }
    UpdateSelectionLabels();
}

void TMainMenuWin::ShowTestComplexWin()
{
    if (!EnsureObject())
        return;
    TDatabaseTreeLock lock;
    // The current object stays as it is; without a new test the selection does not change at all.
    if (auto test = dynamic_cast<TTestLevel*>(DatabaseRoot->CurrentObject->AddComplexTest()))
        DatabaseRoot->CurrentTest = test;
    UpdateSelectionLabels();
}

void TMainMenuWin::StartUserTestWin()
{
    // Both ways start with a set-up page whose OK stores: the selected user test's or a new one's.
    if (!DatabaseRoot || RefusesChange(nullptr, 0))
        return;
    TTestLevel* current = DatabaseRoot->CurrentTest;
    // A selected user test is started again with its own settings; any other selection leads to a
    // new user test below.
    if (current && IsUserTestType(current->TestMode)) {
        TDatabaseTreeLock lock;
        if (RefusesChange(current, TDBLevel::Action_Edit))
            return;
        current->StartTest();
    } else {
        // Runs before the lock is taken, because it may open the browser.
        const bool haveObject = EnsureObject();
        TDatabaseTreeLock lock;
        if (haveObject && !RefusesChange(DatabaseRoot->CurrentObject, TDBLevel::Action_Add)) {
            TObjectLevel* object = DatabaseRoot->CurrentObject;
            // The new test knows its parent but is not yet among its children. AppendChild follows
            // only when Edit succeeds; otherwise the test is deleted here and the tree has not
            // changed.
            auto test = new TTestLevel(object, QString(), QString());
            test->SetTestType(TDevice::Test_User);
            if (test->Edit()) {
                object->AppendChild(test);
                DatabaseRoot->CurrentTest = test;
                UpdateSelectionLabels();
                RunResultWindow(TResultWinKind::User, Frame, test);
            } else {
                delete test;
            }
        }
        // Read again, because the browser in EnsureObject or the branch above may have changed the
        // selection. A test of another type is left alone.
        TTestLevel* test = DatabaseRoot->CurrentTest;
        if (test && IsUserTestType(test->TestMode))
            test->StartTest();
    }
    if (HardwareInterface)
        HardwareInterface->RequestStatus();
}

void TMainMenuWin::ShowSettingsWin()
{
    // The serial comes from the interface's own record, with 0 standing in when there is no
    // interface.
    TSetupAppConfigWin::ShowSettings(Frame, HardwareInterface ? HardwareInterface->DeviceStruct.SERIAL : 0, ConfigPath);
}

void TMainMenuWin::onCloseEvent(QCloseEvent* event)
{
    if (!event)
        return;
    // The operator has answered already (power-off): the frame only goes away now.
    if (Closing) {
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, ProductName, QStringLiteral("Закончить работу с программой ?"),
        QMessageBox::Yes | QMessageBox::No, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    StyleMessageBox(&box);
    StyleMessageBoxButton(
        box.button(QMessageBox::Yes), QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    StyleMessageBoxButton(
        box.button(QMessageBox::No), QStringLiteral("Нет"), QStringLiteral(":/icons/onebit_33_cancel.png"));
    // Any answer other than Yes keeps the program open, and the frame reads the decision from the
    // event.
    event->setAccepted(ExecTrackedMessageBox(&box) == QMessageBox::Yes);
}

void TMainMenuWin::PowerOff()
{
    // Borrows the question of onCloseEvent with a local event and reads the answer from its
    // accepted flag.
    QCloseEvent event;
    onCloseEvent(&event);
    if (!event.isAccepted())
        return;
    // The system shutdown is requested before the frame closes, while the program is still
    // running.
    THardwareInterface::RunShellCommand(
        QStringLiteral("sudo"), {QStringLiteral("shutdown"), QStringLiteral("-h"), QStringLiteral("now")});
    // Has to be set before reject, because onCloseEvent tests it.
    Closing = true;
    if (Frame)
        Frame->reject();
}
