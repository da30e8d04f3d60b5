/*
 * Runs the whole program inside a test process and works its windows. The test writes the database
 * first; Start then writes the configuration, changes the working directory and builds the menu in
 * its frame. After that AddTest and ViewMeasurement click the frame's buttons while a
 * TModalScript, set up beforehand, answers the windows that open. The free functions supply
 * answers for such scripts or read results back. AppConfig, UserSettings and the working directory
 * belong to the process, so the destructor resets them for the next program.
 */
#include "endtoendkit.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "filedialogdriver.h"
#include "gridtexts.h"
#include "hardwareinterface.h"
#include "mainmenuwin.h"
#include "objectparams.h"
#include "programseams.h"
#include "remotecontrol.h"
#include "resultwin_measurement.h"
#include "tcpclientserver.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsmenuwin.h"
#include "treelisting.h"
#include "usersettingsstruct.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

TEndToEndProgram::TEndToEndProgram()
    : PreviousDir(QDir::currentPath())
{
    // The menu's frame is the program's only top-level window only in the real program.
    QApplication::setQuitOnLastWindowClosed(false);
}

TEndToEndProgram::~TEndToEndProgram()
{
    // The frame goes first: the remote channel is released before its client closes, so that the
    // client's leaving does not rebuild a database that is being closed.
    delete Frame;
    Frame = nullptr;
    Menu = nullptr;
    delete Remote;
    // Deferred deletions run now, while the working directory and configuration of this program
    // still hold.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The member Work is destroyed after this body, so the process has left that directory by
    // then.
    QDir::setCurrent(PreviousDir);
    AppConfig = TAppConfigStruct();
    UserSettings = TUserSettingsStruct();
}

QString TEndToEndProgram::AddSelectedTransformer(
    const QString& plantName, const QString& objectName, const QJsonObject& nameplate) const
{
    const QString objectPath = plantName + QLatin1Char('/') + objectName;
    Db.WritePlant(plantName);
    Db.WriteObject(objectPath, objectName, QString(), nameplate);
    QFile settings(QDir(Db.DatabaseDir()).filePath(QStringLiteral("user_settings.json")));
    if (!settings.open(QIODevice::WriteOnly))
        return QString();
    // Plant "P" and object "T" give the product name, P and T, each with the separator in front,
    // the first one too.
    const QString path = QStringLiteral(" \u00BB ") + ProductName + QStringLiteral(" \u00BB ") + plantName
        + QStringLiteral(" \u00BB ") + objectName;
    const QJsonObject json{{QStringLiteral("DeviceVersion"), 100}, {QStringLiteral("SelectedObjectPath"), path}};
    return settings.write(QJsonDocument(json).toJson()) > 0 ? objectPath : QString();
}

QString TEndToEndProgram::AddTransformer(const QString& plant, const QString& object, const TObjectParams& nameplate)
{
    return AddSelectedTransformer(plant, object, NameplateJson(nameplate));
}

bool TEndToEndProgram::Start()
{
    if (!Work.IsValid() || !Db.IsValid())
        return false;
    Work.WriteJson(QStringLiteral("config.json"),
        QJsonObject{{QStringLiteral("DeviceVersion"), 100}, {QStringLiteral("EmulateHardware"), 1},
            {QStringLiteral("IsRemoteDB"), true}, {QStringLiteral("DBPath"), Db.DatabaseDir()}});
    // The emulated unit answers "graph" with "./GraphVibration.bin".
    const QString demo
        = QDir(qEnvironmentVariable("QUELLON_PROGRAM_DIR")).filePath(QStringLiteral("GraphVibration.bin"));
    // QFile::copy does not overwrite, so a second Start on one object fails here. The copy comes
    // before setCurrent because a relative program directory would resolve differently afterwards.
    if (!QFile::copy(demo, Work.FilePath(QStringLiteral("GraphVibration.bin"))))
        return false;
    if (!QDir::setCurrent(Work.Path()))
        return false;

    InstallProgramSeams();
    Frame = new TTemplateWin(nullptr);
    TMainMenuOptions options;
    options.ProgramDir = Work.Path();
    options.RemotePort = 0; // any free port
    Menu = new TMainMenuWin(Frame->ui.widgetBase, options);
    Frame->SetContent(Menu);
    Frame->show();
    return HardwareInterface && RemoteServer && RemoteServer->Port() != 0 && DatabaseRoot
        && DatabaseRoot->CurrentObject;
}

bool TEndToEndProgram::Start(const QString& plant, const QString& object, const TObjectParams& nameplate)
{
    return !AddTransformer(plant, object, nameplate).isEmpty() && Start();
}

TTestLevel* TEndToEndProgram::AddTest(const char* typeButton, const std::function<void(QWidget* page)>& fill,
    const QList<TModalExpectation>& then, QString* name)
{
    QList<TModalExpectation> steps{ExpectModalOf<TTestsMenuWin>([typeButton](TTestsMenuWin* types) {
                                       if (auto* button = Find<QToolButton>(types, typeButton))
                                           button->click();
                                   }),
        ExpectModal(
            [fill, name](QWidget* frame) {
                // Read before fill runs, so *name holds the proposed name even when fill types
                // another. fill must not be empty, since it is called unchecked.
                if (name)
                    *name = Find<QLineEdit>(frame, "lineEdit_Name")->text();
                fill(frame);
                qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->click();
            },
            QStringLiteral("set-up page"))};
    // The script is in place before the click, because a modal window opened by the click keeps it
    // from returning until it is answered.
    TModalScript script(steps + then);
    Frame->ui.toolButton_TestList->click();
    script.Finish();
    return DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
}

void TEndToEndProgram::ViewMeasurement(const TDBLevel* node, const QList<TModalExpectation>& window)
{
    QList<TModalExpectation> steps{OpenInBrowser(node)};
    // The browser is expected twice: first to open the node, then to be closed once the result
    // windows are answered.
    steps << window << ExpectModalOf<TDatabaseWin>([](TDatabaseWin* browser) { browser->reject(); });
    TModalScript script(steps);
    Frame->ui.toolButton_ViewMeasurement->click();
    script.Finish();
}

void TEndToEndProgram::SendRemote(const QString& command)
{
    if (!Remote) {
        Remote = new QTcpSocket;
        // Each readyRead adds one entry with whatever has arrived, so TCP may split a reply over
        // entries or join two in one.
        connect(
            Remote, &QTcpSocket::readyRead, this, [this] { RemoteReplies << QString::fromUtf8(Remote->readAll()); });
        Remote->connectToHost(QHostAddress::LocalHost, RemoteServer ? RemoteServer->Port() : 0);
    }
    // On the first call the connection is still being made; the socket buffers the bytes and sends
    // them once connected.
    Remote->write(command.toUtf8());
}

QString TEndToEndProgram::Keep(const QString& name, const QStringList& files) const
{
    const QString root = qEnvironmentVariable("QUELLON_E2E_KEEP");
    if (root.isEmpty())
        return QString();
    const QString target = QDir(root).filePath(name);
    QDir(target).removeRecursively();
    if (!QDir().mkpath(target) || !CopyTree(Db.DatabaseDir(), QDir(target).filePath(QStringLiteral("database"))))
        return QString();
    // Files are put side by side under their bare names; of two with the same name the first is
    // kept.
    for (const QString& file : files)
        QFile::copy(file, QDir(target).filePath(QFileInfo(file).fileName()));
    return target;
}

QJsonObject NameplateJson(TObjectParams params)
{
    QJsonObject json;
    params.SaveToJSON(json);
    return json.value(QStringLiteral("OBJECT")).toObject();
}

TModalExpectation TapChangerTimes(int ms)
{
    return ExpectModal(
        [ms](QWidget* frame) {
            Find<QSpinBox>(frame, "spinBox_OLTCTime")->setValue(ms);
            Find<QSpinBox>(frame, "spinBox_OLTCImpulse")->setValue(ms);
            qobject_cast<TTemplateWin*>(frame)->ui.toolButton_Ok->click();
        },
        QStringLiteral("tap-changer parameters"));
}

bool SelectNode(TDatabaseWin* browser, const TDBLevel* node, const QModelIndex& parent, int depth)
{
    QTreeView* tree = browser->ui.treeViewDB;
    QAbstractItemModel* model = tree->model();
    if (parent.isValid())
        tree->expand(parent);
    // Depth first: each row is made current, and CurrentLevel then tells which node it is. Depths
    // 0 to 6 are searched, seven levels at most. When nothing matches, the last row tried stays
    // current.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        tree->setCurrentIndex(index);
        if (browser->CurrentLevel() == node)
            return true;
        if (depth < 6 && SelectNode(browser, node, index, depth + 1))
            return true;
    }
    return false;
}

TModalExpectation OpenInBrowser(const TDBLevel* node)
{
    return ExpectModalOf<TDatabaseWin>([node](TDatabaseWin* browser) {
        // A missing node closes the browser instead of leaving the test waiting in a modal window.
        if (SelectNode(browser, node))
            browser->ui.toolButton_Ok->click();
        else
            browser->reject();
    });
}

TModalExpectation SavePdfAs(const QString& path)
{
    return ExpectModalOf<QFileDialog>(
        [path](QFileDialog* dialog) { ChooseFile(dialog, path, QStringLiteral("Документ PDF (*.pdf)")); });
}

QString PdfText(const QString& path)
{
    QProcess tool;
    tool.start(
        QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // waitForFinished is also false when the tool could not start, so a machine without pdftotext
    // gives an empty text, just as an unreadable file does.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList ResultsPerStep(TResultWin_Measurement* window)
{
    QStringList steps;
    for (int row = 0; row < window->tableWidget_LTC->rowCount(); ++row) {
        // The results grid follows the current row, so the row is selected before the grid is
        // read. Each row needs an item in column 0, which is dereferenced.
        window->tableWidget_LTC->setCurrentCell(row, 0);
        steps << window->tableWidget_LTC->item(row, 0)->text() + QLatin1Char('\n')
                + GridTexts(window->tableWidget_Results).join(QLatin1Char('\n'));
    }
    return steps;
}

TEndFrameOnFailure::TEndFrameOnFailure(QDialog* frame)
    : Frame(frame)
{ }

TEndFrameOnFailure::~TEndFrameOnFailure()
{
    // A failed QVERIFY returns from the answer, which destroys this guard. The QPointer is null if
    // the frame has already gone.
    if (Frame && QTest::currentTestFailed())
        Frame->done(QDialog::Rejected);
}
