/*
 * Drives the whole updater window against loopback boards, temporary folders and recorded
 * commands, so a search, a choice of files and an update run from end to end with no operator and
 * no real device. A test usually writes a configuration, makes a window, calls FindDevice, lets
 * TOperator pick an archive, then calls Update and compares the board, the program folder, the
 * table and the message boxes. UpdaterConfig, UpdaterBusy, UpdateAbort, ClosePending and the
 * search result are globals shared with the window, so init puts them back before each test. The
 * calls into the window run their own event handling, and tests that interrupt a run do so from
 * signals or hooks fired inside those calls.
 */
#include "commandrunner.h"
#include "fakemodbusboard.h"
#include "filesizelimit.h"
#include "loopbackoptions.h"
#include "mainwindow.h"
#include "singleinstanceguard.h"
#include "tempprogramdir.h"
#include "updaterconfig.h"
#include "updaterstate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtGui/private/qzipwriter_p.h>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using TFault = TFakeModbusBoard::TFault;

namespace {

// Answers every modal window the way an operator would, the moment it is shown, and keeps what
// the message boxes said.
class TOperator : public QObject
{
public:
    // Copied out of the box before it is answered, because the box may be gone by the time the
    // test looks.
    struct TBox {
        QString Title;
        QString Text;
        Qt::WindowFlags Flags;
    };

    QList<TBox> Boxes;
    // Taken from the front, one for each file dialog; once it is empty, a dialog is cancelled.
    QStringList FilesToChoose;
    // One entry for each file dialog, its filters joined with a semicolon, kept even when the
    // dialog is then cancelled.
    QStringList DialogFilters;
    // The default is No, so a test has to ask for Yes before a reboot question is accepted.
    QMessageBox::StandardButton Answer = QMessageBox::No;

    // Installed on the application object, so it sees the events of all widgets. It has to be
    // alive before the window under test can open a modal window, since nothing else here would
    // answer it and the test would hang.
    TOperator() { qApp->installEventFilter(this); }
    ~TOperator() override { qApp->removeEventFilter(this); }

    // The texts in the order the boxes were answered, so a test can compare the whole sequence at
    // once and notice a box too many.
    QStringList Texts() const
    {
        QStringList texts;
        for (const TBox& box : Boxes)
            texts << box.Text;
        return texts;
    }

protected:
    // Only watches: it schedules the answer and returns what the base class returns, so the window
    // still gets its Show event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->isModal()) {
                // Answered from inside the window's own loop, which starts after the showing.
                QPointer<QWidget> shown(window);
                // The timer belongs to this object, so an answer still waiting when the operator
                // is destroyed is dropped. The QPointer turns null if the window is deleted first,
                // and a window already hidden is left alone.
                QTimer::singleShot(0, this, [this, shown]() {
                    if (shown && shown->isVisible())
                        Handle(shown);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Message boxes are recorded and then clicked; file dialogs get the next path from
    // FilesToChoose. Another kind of modal window is left open.
    void Handle(QWidget* modal)
    {
        if (auto box = qobject_cast<QMessageBox*>(modal)) {
            Boxes.append({box->windowTitle(), box->text(), box->windowFlags()});
            // Null when the box does not offer the wanted answer. The first button is clicked
            // then, so a box with nothing but OK closes whatever Answer says.
            QAbstractButton* button = box->button(Answer);
            (button ? button : box->buttons().value(0))->click();
        } else if (auto dialog = qobject_cast<QFileDialog*>(modal)) {
            DialogFilters << dialog->nameFilters().join(QLatin1Char(';'));
            if (FilesToChoose.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed as a full path, so that the folder the dialog lists in the background does not matter.
            const QString path = QFileInfo(FilesToChoose.takeFirst()).absoluteFilePath();
            // The name of the line edit inside Qt's own file dialog. A native dialog has no such
            // child, and the check below then reports that the path was not taken.
            if (auto name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            if (dialog->selectedFiles().value(0) != path) {
                // Closed, so that the test goes on to report instead of hanging in the dialog.
                QTest::qFail(qPrintable("the dialog did not take " + path), __FILE__, __LINE__);
                dialog->reject();
                return;
            }
            // QFileDialog makes accept protected while QDialog has it public, hence the cast. The
            // call is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        }
    }
};

// Stands in for the command runner: each command is kept as one line such as "sudo reboot" and
// gets the same prepared Result. Unlike TOperator it does not install itself; init and cleanup do
// that.
class TRecordingRunner : public TCommandRunner
{
public:
    QStringList Commands;
    // Given back for every command until it is changed, so a failure set here hits the whole run
    // and not a single command.
    TCommandResult Result;
    std::function<void()> OnRun; // runs as each command is started

    TRecordingRunner() { Reset(); }

    // Goes back to a command that started, finished and returned 0. Dropping OnRun matters as
    // well: a test may leave a callback there that refers to its own local variables, which are
    // gone when the next test runs.
    void Reset()
    {
        Commands.clear();
        OnRun = nullptr;
        Result = TCommandResult();
        Result.Started = true;
        Result.Finished = true;
        Result.ExitCode = 0;
    }

    TCommandResult Run(const QString& program, const QStringList& arguments, int, int, const QStringList&) override
    {
        Commands << (QStringList{program} + arguments).join(QLatin1Char(' '));
        // Called after the command is recorded and before the caller gets the result, so whatever
        // it changes is already in force when the caller reacts to that result.
        if (OnRun)
            OnRun();
        return Result;
    }
};

// The signature is the raw 32-byte digest, not its text in hex. badlySignedFileIsNotAssigned uses
// the hex form as an example of a signature that must be refused.
QByteArray Sha(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison tells a
// lost file from an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The numbers given here decide which file a row accepts: with IdDev 3, mbAddr 1 and idCpu 2 the
// name begins with "fw_3_1_2_v". The default mbAddr of 1 agrees with the default unit id in
// StartBoard; a board started with another id needs the same one here.
QJsonObject FirmwareBoard(const QString& name, const QString& type, quint16 port, int idCpu, bool main, int mbAddr = 1)
{
    return QJsonObject{{"Name", name}, {"Type", type}, {"Ip", "127.0.0.1"}, {"Main", main}, {"IdCPU", idCpu},
        {"Port", port}, {"MBAddr", mbAddr}, {"Path", ""}, {"Folder", ""}, {"File", ""}};
}

// A row without address or port: its current version comes from the ".ver" file beside the
// program, not from a board. Folder "pkg" is why the archives keep the module's files under
// "pkg/".
QJsonObject ModuleBoard(const QString& name, const QString& file)
{
    return QJsonObject{{"Name", name}, {"Type", ""}, {"Path", "soft"}, {"Folder", "pkg"}, {"File", file}};
}

QJsonObject Device(const QString& name, int idDev, const QJsonArray& boards)
{
    return QJsonObject{{"Name", name}, {"IdDev", idDev}, {"Boards", boards}};
}

} // namespace

// QtTest runs all the tests on one object. The folders and the board are made anew for each test,
// while Runner, Waits and ArchiveCount live on, the first two being reset in init.
class TestUpdaterWindow : public QObject
{
    Q_OBJECT

private:
    // The program folder of the updater under test: updater.json, the installed module and the
    // backup in update.old all live here.
    std::unique_ptr<TTempDir> AppDir;
    // Where the operator's files come from: archives, loose firmware files, and in one test the
    // recording sudo.
    std::unique_ptr<TTempDir> Media;
    // The board most configurations point to. It answers as "QUELLON" with version 1.25 unless a
    // test changes that.
    std::unique_ptr<TFakeModbusBoard> Board;
    TRecordingRunner Runner;
    TCountedWaits Waits;

    // Both media folders are paths that nothing here creates, so a drive plugged into the machine
    // running the tests cannot change the outcome.
    TUpdaterOptions Options()
    {
        TUpdaterOptions options = LoopbackOptions(AppDir->Path(), Waits);
        options.RpiMediaDir = Media->FilePath(QStringLiteral("no-media-rpi"));
        options.OtherMediaDir = Media->FilePath(QStringLiteral("no-media-other"));
        return options;
    }

    // The tests call this before they make the window. The order of the devices is the order of
    // the search and the meaning of SelectedDevice; the order of a device's boards is the order of
    // the table rows.
    void WriteConfig(const QJsonArray& devices)
    {
        AppDir->WriteJson(QStringLiteral("updater.json"), QJsonObject{{"DeviceVersion", 200}, {"Devices", devices}});
    }

    // Returns null when the board cannot start, so callers check the pointer before they ask for
    // its port.
    static std::unique_ptr<TFakeModbusBoard> StartBoard(const QString& type, const QString& versions, int unitId = 1)
    {
        auto board = std::make_unique<TFakeModbusBoard>(unitId);
        board->SetDeviceType(type);
        board->SetVersions(versions);
        // Shown in the device button after a successful search, as in "№ 0042".
        board->SetSerial(QStringLiteral("0042"));
        board->SetSilenceMs(1200);
        return board->Start() ? std::move(board) : nullptr;
    }

    static quint16 ClosedPort()
    {
        QTcpServer placeholder;
        placeholder.listen(QHostAddress::LocalHost);
        return placeholder.serverPort();
    }

    // Every file of an update archive comes with its signature.
    QString WriteArchive(const QList<QPair<QString, QByteArray>>& files)
    {
        const QString path = Media->FilePath(QStringLiteral("update_%1.zip").arg(++ArchiveCount));
        QZipWriter writer(path);
        for (const auto& file : files) {
            writer.addFile(file.first, file.second);
            writer.addFile(file.first + ".sha256", Sha(file.second));
        }
        // The zip directory is written on closing, so the archive cannot be read before this.
        writer.close();
        return path;
    }
    // Gives each archive its own file name. Without it the second archive of a test would
    // overwrite the first before the operator had opened either.
    int ArchiveCount = 0;

    // Device "Quellon" (IdDev 3): a firmware board on Board, then the program module.
    void WriteFirmwareAndModuleConfig()
    {
        // Row 0 is the firmware and row 1 the module; the tests that use this configuration rely
        // on these indexes.
        WriteConfig({Device("Quellon", 3,
            {FirmwareBoard("Основная плата", "QUELLON", Board->Port(), 0, true),
                ModuleBoard("Программа", "quellon")})});
        AppDir->Write(QStringLiteral("quellon"), "old program");
        AppDir->Write(QStringLiteral("quellon.ver"), "1.0");
        // Belongs to no archive: it shows that the backup takes in files the update does not
        // touch. The file under "base" is the opposite case, as the backup must leave it out.
        AppDir->Write(QStringLiteral("libother.so"), "library");
        AppDir->Write(QStringLiteral("base/plant/object.json"), "{}");
    }

    // Brings versions above the installed ones, 1.30 over 1.25 and 2.0 over 1.0, so both rows come
    // out chosen without a click. The library is new to the program folder, which lets a test see
    // whether a module put back leaves anything behind.
    QString FirmwareAndModuleArchive(const QByteArray& image)
    {
        return WriteArchive({{"fw_3_1_0_v1.30.bin", image}, {"pkg/quellon", "new program"}, {"pkg/quellon.ver", "2.0"},
            {"pkg/lib/helper.so", "helper"}});
    }

    // Widgets are found by object name. Renaming one in the window makes these return null, which
    // shows up as a crash in a test and not as a failed comparison.
    static QTableWidget* Table(MainWindow& window) { return window.findChild<QTableWidget*>("tableWidget"); }
    static QPushButton* Button(MainWindow& window, const char* name) { return window.findChild<QPushButton*>(name); }
    static QString Cell(MainWindow& window, int row, int column)
    {
        const QTableWidgetItem* item = Table(window)->item(row, column);
        return item ? item->text() : QString("<none>");
    }
    // The state is kept as data on the item in the name column and is not visible as text. The row
    // must already be filled.
    static int RowState(MainWindow& window, int row)
    {
        return Table(window)->item(row, MainWindow::Column_Name)->data(MainWindow::RowStateRole).toInt();
    }

private slots:
    void init()
    {
        // The configuration and the search result outlive the window, so a device found by one
        // test would otherwise still be there for the next.
        UpdaterConfig = Updater::TAppConfigStruct();
        ClearSearchResult();
        UpdaterBusy = UpdateAbort = ClosePending = false;
        AppDir = std::make_unique<TTempDir>();
        Media = std::make_unique<TTempDir>();
        Runner.Reset();
        // Has to be in place before a window can run an update, so that chmod and reboot are
        // recorded and not executed.
        TCommandRunner::SetInstance(&Runner);
        Waits.Reset();
        Board = StartBoard(QStringLiteral("QUELLON"), QStringLiteral("1.25"));
        QVERIFY(Board);
    }

    void cleanup()
    {
        // Takes the recorder out, so the runner in use outside a test is the ordinary one.
        TCommandRunner::SetInstance(nullptr);
        Board.reset();
        AppDir.reset();
        Media.reset();
    }

    void emptyConfigurationFindsNothing()
    {
        TOperator operatorAtHand;
        TUpdaterOptions options = Options();
        // The window begins a search by itself once the event loop runs, and QTRY_COMPARE below
        // runs it. The other tests keep the delay of Options and call FindDevice themselves.
        options.SearchDelayMs = 0;
        MainWindow window(nullptr, options);
        QCOMPARE(window.windowTitle(), QString("Обновление ПО приборов, версия 1.35"));
        QCOMPARE(window.findChild<QLabel*>("label_Version")->text(), QString("v1.35"));
        QTRY_COMPARE(Button(window, "button_DeviceType")->text(), QString("Прибор не найден!"));
        QCOMPARE(Table(window)->rowCount(), 0);
        QVERIFY(!Button(window, "buttonUpdate")->isEnabled());
        QVERIFY(!UpdaterBusy);
        QVERIFY(operatorAtHand.Boxes.isEmpty());
    }

    // The expected versions are for processors 0, 1 and 5, then for the module, whose 1.099 comes
    // from its file and does not depend on the board.
    void searchFindsTheUnitAndReadsVersions_data()
    {
        QTest::addColumn<QString>("versions");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QList<int>>("states");
        // The reply is indexed by processor: 0 takes "1.25", 1 takes "1.07", and 5 is past the
        // end, so its cell stays empty without being an error.
        QTest::newRow("a value per cpu") << "1.25 1.07" << QStringList{"1.25", "1.07", "", "1.099"}
                                         << QList<int>{RowState_None, RowState_None, RowState_None};
        // A single value is valid for any processor, so even number 5 shows 1.25.
        QTest::newRow("one value for all") << "1.25" << QStringList{"1.25", "1.25", "1.25", "1.099"}
                                           << QList<int>{RowState_None, RowState_None, RowState_None};
        QTest::newRow("no value") << "" << QStringList{"???", "???", "???", "1.099"}
                                  << QList<int>{RowState_Error, RowState_Error, RowState_Error};
    }

    void searchFindsTheUnitAndReadsVersions()
    {
        QFETCH(QString, versions);
        QFETCH(QStringList, current);
        QFETCH(QList<int>, states);
        Board->SetReply(
            QStringLiteral("VER ?;"), versions.isEmpty() ? QStringLiteral("VER;") : "VER " + versions + ";");
        // Both devices share one port. The board names itself "QUELLON", so the search has to pass
        // over the first device by its type and stop at index 1.
        WriteConfig({Device("Other", 1, {FirmwareBoard("Плата", "OTHER", Board->Port(), 0, true)}),
            Device("Quellon", 3,
                {FirmwareBoard("Основная плата", "QUELLON", Board->Port(), 0, true),
                    FirmwareBoard("Второй процессор", "QUELLON", Board->Port(), 1, false),
                    FirmwareBoard("Пятый процессор", "QUELLON", Board->Port(), 5, false),
                    ModuleBoard("Программа", "quellon")})});
        AppDir->Write(QStringLiteral("quellon.ver"), "1.099");
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();

        QCOMPARE(Button(window, "button_DeviceType")->text(), QString("Прибор Quellon  № 0042"));
        QVERIFY(DeviceFound);
        QCOMPARE(SelectedDevice, 1);
        QCOMPARE(Table(window)->rowCount(), 4);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(Cell(window, row, MainWindow::Column_Current), current.at(row));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(RowState(window, row), states.at(row));
        for (int row = 0; row < 4; ++row) {
            const bool known = !current.at(row).isEmpty() && current.at(row) != "???";
            QCOMPARE(window.RowButton(row, MainWindow::Column_Open)->isEnabled(), known);
            QVERIFY(!window.IsRowChosen(row));
        }
        QVERIFY(!Button(window, "buttonUpdate")->isEnabled());
        QVERIFY(!UpdaterBusy);
        QVERIFY(operatorAtHand.Boxes.isEmpty());
    }

    // The second search must undo what the first one allowed: a row with a file already chosen may
    // not stay ready to be written to a board that no longer answers.
    void unitNoLongerFoundLeavesNothingWritable()
    {
        Board->SetVersions(QStringLiteral("1.25"));
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << WriteArchive({{"fw_3_1_0_v1.30.bin", TestImage(300)}});
        window.Archive();
        QVERIFY(window.IsRowChosen(0));

        Board->Stop();
        window.FindDevice();
        QCOMPARE(Button(window, "button_DeviceType")->text(), QString("Прибор не найден!"));
        QVERIFY(!DeviceFound);
        QVERIFY(DeviceSerial.isEmpty());
        QCOMPARE(Cell(window, 0, MainWindow::Column_Current), QString("???"));
        QVERIFY(!window.IsRowChosen(0));
        QVERIFY(!window.RowButton(0, MainWindow::Column_Select)->isEnabled());
        QVERIFY(!Button(window, "buttonUpdate")->isEnabled());
        QVERIFY(!UpdaterBusy);
    }

    // Both devices have one firmware row at the same index, so a file left over from the first
    // would look as if it belonged to the second.
    void filesChosenForAnotherDeviceAreDropped()
    {
        auto second = StartBoard(QStringLiteral("BRENLET"), QStringLiteral("1.00"));
        QVERIFY(second);
        WriteConfig({Device("Quellon", 3, {FirmwareBoard("Основная плата", "QUELLON", Board->Port(), 0, true)}),
            Device("Brenlet", 4, {FirmwareBoard("Основная плата", "BRENLET", second->Port(), 0, true)})});
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        QCOMPARE(SelectedDevice, 0);
        operatorAtHand.FilesToChoose << WriteArchive({{"fw_3_1_0_v1.30.bin", TestImage(300)}});
        window.Archive();
        QCOMPARE(Cell(window, 0, MainWindow::Column_New), QString("1.30"));

        // With the first board gone the search goes on to the second device, which is what changes
        // the selection.
        Board->Stop();
        window.FindDevice();
        QCOMPARE(SelectedDevice, 1);
        QCOMPARE(Table(window)->rowCount(), 1);
        QCOMPARE(Cell(window, 0, MainWindow::Column_New), QString());
        QVERIFY(!window.IsRowChosen(0));
    }

    void stoppedSearchLeavesTheBusyState()
    {
        auto untouched = StartBoard(QStringLiteral("OTHER"), QStringLiteral("1.00"));
        QVERIFY(untouched);
        // The first device's board takes the connection and never answers; the start button is
        // pressed the moment the search reaches it. A later search finds it hanging up at once.
        QTcpServer deaf;
        QVERIFY(deaf.listen(QHostAddress::LocalHost));
        // Filled in once the window exists, after the handler is connected. It must be set before
        // FindDevice, since the first connection arrives during that call.
        MainWindow* shown = nullptr;
        int connections = 0;
        connect(&deaf, &QTcpServer::newConnection, this, [&]() {
            while (QTcpSocket* socket = deaf.nextPendingConnection()) {
                // The first connection is left open and silent, and Update is called while the
                // search is busy, which asks it to stop. Later connections are closed, so the
                // second search gives this board up and moves on.
                if (++connections == 1)
                    shown->Update();
                else
                    socket->close();
            }
        });
        WriteConfig({Device("Quellon", 3, {FirmwareBoard("Основная плата", "QUELLON", deaf.serverPort(), 0, true)}),
            Device("Other", 4, {FirmwareBoard("Плата", "OTHER", untouched->Port(), 0, true)})});
        // Only the press may end the first search, however slowly this machine runs.
        MainWindow window(nullptr, Options());
        shown = &window;
        window.FindDevice();

        QCOMPARE(connections, 1);
        QVERIFY(!UpdaterBusy);
        QVERIFY(!UpdateAbort);
        QVERIFY(!DeviceFound);
        // The second device's board got no request at all, so the stop ended the whole search and
        // not just the try at the first board.
        QVERIFY(untouched->Requests().isEmpty());
        QCOMPARE(Button(window, "button_DeviceType")->text(), QString("Прибор не найден!"));
        QVERIFY(Button(window, "button_DeviceType")->isEnabled());
        QVERIFY(Button(window, "buttonArchive")->isEnabled());
        // A new search is not stopped by the old request.
        window.FindDevice();
        // Device 0 hangs up and device 1 answers, so a search that runs to its end selects index
        // 1.
        QCOMPARE(SelectedDevice, 1);
        QVERIFY(DeviceFound);
    }

    void rowChoiceFollowsVersions_data()
    {
        QTest::addColumn<QString>("current"); // empty: no version file
        QTest::addColumn<QString>("newVersion");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("toggleEnabled");
        QTest::addColumn<bool>("openEnabled");
        // Versions are compared as decimal numbers: 1.9 is greater than 1.10, which equals 1.1.
        // Compared part by part, 10 would beat 9 and the result would be the reverse.
        QTest::newRow("newer as number") << "1.10"
                                         << "1.9" << true << true << true;
        // An older file is not chosen by itself, but the toggle stays enabled, so the operator can
        // still go back to it on purpose.
        QTest::newRow("older as number") << "1.9"
                                         << "1.10" << false << true << true;
        QTest::newRow("same") << "2.0"
                              << "2.0" << false << true << true;
        // Without a current version nothing can be chosen, even though a new one is given.
        QTest::newRow("current unknown") << ""
                                         << "2.0" << false << false << false;
        QTest::newRow("no new file") << "1.0"
                                     << "" << false << false << true;
    }

    // No search and no archive are involved: the table is filled directly and the new version is
    // typed into its cell, so just the rules for the buttons are tested.
    void rowChoiceFollowsVersions()
    {
        QFETCH(QString, current);
        QFETCH(QString, newVersion);
        QFETCH(bool, chosen);
        QFETCH(bool, toggleEnabled);
        QFETCH(bool, openEnabled);
        WriteConfig({Device("Quellon", 3, {ModuleBoard("Программа", "quellon")})});
        if (!current.isEmpty())
            AppDir->Write(QStringLiteral("quellon.ver"), current.toUtf8());
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FillModuleTable(false);
        QCOMPARE(Cell(window, 0, MainWindow::Column_Current), current.isEmpty() ? QString("???") : current);
        // Reading a module whose ".ver" file is missing opens one box with the title "test", which
        // the operator closes.
        if (current.isEmpty()) {
            QCOMPARE(operatorAtHand.Boxes.size(), 1);
            QCOMPARE(operatorAtHand.Boxes.at(0).Title, QString("test"));
        }
        Table(window)->item(0, MainWindow::Column_New)->setText(newVersion);
        // The row comes first, because it decides whether the row is chosen; the start button then
        // follows from the chosen rows.
        window.UpdateRowButtons(0);
        window.UpdateStartButton();
        QCOMPARE(window.IsRowChosen(0), chosen);
        QCOMPARE(window.RowButton(0, MainWindow::Column_Select)->isEnabled(), toggleEnabled);
        QCOMPARE(window.RowButton(0, MainWindow::Column_Open)->isEnabled(), openEnabled);
        QCOMPARE(Button(window, "buttonUpdate")->isEnabled(), chosen);
    }

    // The icon on the toggle is the visible sign of the choice, so it has to change together with
    // IsRowChosen and the start button.
    void toggleFlipsTheChoiceAndTheStartButton()
    {
        WriteConfig({Device("Quellon", 3, {ModuleBoard("Программа", "quellon")})});
        AppDir->Write(QStringLiteral("quellon.ver"), "1.0");
        MainWindow window(nullptr, Options());
        window.FillModuleTable(false);
        Table(window)->item(0, MainWindow::Column_New)->setText("2.0");
        window.UpdateRowButtons(0);
        window.UpdateStartButton();
        QPushButton* toggle = window.RowButton(0, MainWindow::Column_Select);
        QVERIFY(window.IsRowChosen(0));
        QVERIFY(!toggle->icon().isNull());

        toggle->click();
        QVERIFY(!window.IsRowChosen(0));
        QVERIFY(toggle->icon().isNull());
        QVERIFY(!Button(window, "buttonUpdate")->isEnabled());

        toggle->click();
        QVERIFY(window.IsRowChosen(0));
        QVERIFY(!toggle->icon().isNull());
        QVERIFY(Button(window, "buttonUpdate")->isEnabled());
    }

    void archiveGivesEachRowItsWholeNamedFile()
    {
        // Three values, so that processor 2 has its own place and reads 1.00.
        Board->SetVersions(QStringLiteral("1.25 1.07 1.00"));
        WriteConfig({Device("Quellon", 3,
            {FirmwareBoard("Основная плата", "QUELLON", Board->Port(), 0, true),
                FirmwareBoard("Третий процессор", "QUELLON", Board->Port(), 2, false),
                ModuleBoard("Программа", "quellon")})});
        AppDir->Write(QStringLiteral("quellon.ver"), "1.099");
        TOperator operatorAtHand;
        QString extractDir;
        {
            MainWindow window(nullptr, Options());
            window.FindDevice();
            // The decoys carry version 9, above the real 1.30, so a match on just part of the name
            // would show up in the table. They cover a longer beginning, a longer ending and the
            // wrong extension: processor 0 takes ".bin" here and processor 2 takes ".rpd".
            operatorAtHand.FilesToChoose << WriteArchive(
                {{"fw_3_1_0_v1.30.bin", "main image"}, {"xfw_3_1_0_v9.bin", "wrong"}, {"fw_3_1_0_v9.bin.old", "wrong"},
                    {"fw_3_1_0_v9.rpd", "wrong"}, {"fw_3_1_2_v2.50.rpd", "third image"}, {"pkg/quellon", "program"},
                    {"pkg/quellon.ver", "2.0"}, {"pkg/quellon.qm", "translation"}});
            window.Archive();
            extractDir = window.ExtractDir();
            QVERIFY(QFileInfo(extractDir).isDir());
            QVERIFY(!extractDir.contains("/firmware"));
            QCOMPARE(operatorAtHand.DialogFilters, QStringList({"*.zip"}));

            const QStringList versions{"1.30", "2.50", "2.0"};
            const QStringList files{"fw_3_1_0_v1.30.bin", "fw_3_1_2_v2.50.rpd", "pkg/quellon"};
            for (int row = 0; row < 3; ++row) {
                QCOMPARE(Cell(window, row, MainWindow::Column_New), versions.at(row));
                // The cell shows the version but keeps the full path of the file as user data. For
                // a module that is the program itself, while the version comes from the ".ver"
                // beside it.
                QCOMPARE(Table(window)->item(row, MainWindow::Column_New)->data(Qt::UserRole).toString(),
                    extractDir + "/" + files.at(row));
                QVERIFY(window.IsRowChosen(row));
            }
            QVERIFY(Button(window, "buttonUpdate")->isEnabled());
            QVERIFY(operatorAtHand.Boxes.isEmpty());
        }
        // The window is destroyed at the end of the block above and takes its folder of unpacked
        // files with it.
        QVERIFY(!QFileInfo::exists(extractDir));
    }

    void badlySignedFileIsNotAssigned_data()
    {
        QTest::addColumn<bool>("withSignature");
        QTest::addColumn<QString>("message");
        // The digest is the right one, but written as 64 hex characters where 32 raw bytes are
        // expected.
        QTest::newRow("hex text signature") << true << "Не соответствует сертификат fw_3_1_0_v1.30.bin.sha256";
        QTest::newRow("no signature") << false << "Не найден сертификат fw_3_1_0_v1.30.bin.sha256";
    }

    void badlySignedFileIsNotAssigned()
    {
        QFETCH(bool, withSignature);
        QFETCH(QString, message);
        WriteFirmwareAndModuleConfig();
        // Built by hand, because WriteArchive would add a correct signature to the file.
        const QString path = Media->FilePath(QStringLiteral("bad.zip"));
        {
            QZipWriter writer(path);
            writer.addFile("fw_3_1_0_v1.30.bin", QByteArray("image"));
            if (withSignature)
                writer.addFile("fw_3_1_0_v1.30.bin.sha256", Sha("image").toHex());
            writer.close();
        }
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << path;
        window.Archive();
        QCOMPARE(Cell(window, 0, MainWindow::Column_New), QString());
        QVERIFY(operatorAtHand.Texts().contains(message));
        QVERIFY(!Button(window, "buttonUpdate")->isEnabled());
    }

    void openButtonTakesOnlyTheRowsSignedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("signed_");
        QTest::addColumn<QString>("assigned");
        QTest::newRow("row's file") << "fw_3_1_0_v1.30.bin" << true << "1.30";
        // Correctly signed, but meant for address 2, while the row's board has address 1. A
        // signature alone does not make a file fit a row.
        QTest::newRow("other board's file") << "fw_3_2_0_v1.30.bin" << true << "";
        QTest::newRow("unsigned") << "fw_3_1_0_v1.30.bin" << false << "";
    }

    // Takes a loose file through the row's own button and not an archive. The dialog is filtered
    // to the row's name pattern, but the operator types a full path, so the row has to check the
    // name itself.
    void openButtonTakesOnlyTheRowsSignedFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, signed_);
        QFETCH(QString, assigned);
        WriteFirmwareAndModuleConfig();
        const QString path = Media->Write(name, "image");
        if (signed_)
            Media->Write(name + ".sha256", Sha("image"));
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << path;
        window.RowButton(0, MainWindow::Column_Open)->click();
        QCOMPARE(operatorAtHand.DialogFilters, QStringList({"fw_3_1_0_v*.bin"}));
        QCOMPARE(Cell(window, 0, MainWindow::Column_New), assigned);
        QCOMPARE(window.IsRowChosen(0), !assigned.isEmpty());
    }

    void updateWritesFirmwareAndInstallsTheModule_data()
    {
        QTest::addColumn<bool>("reboot");
        QTest::newRow("no reboot") << false;
        QTest::newRow("reboot") << true;
    }

    // The complete successful run, with the real command runner starting a real process. Both data
    // rows do the same work and differ only in the answer to the last question.
    void updateWritesFirmwareAndInstallsTheModule()
    {
        QFETCH(bool, reboot);
        // The real command runner, with a recording sudo first on the search path.
        TCommandRunner::SetInstance(nullptr);
        const QString sudoLog = Media->FilePath(QStringLiteral("sudo.log"));
        // Appends its arguments to the log, one line per call. The word "sudo" is not among them,
        // so the expected lines begin with "chmod" or "reboot".
        const QString sudo = Media->Write(QStringLiteral("bin/sudo"), "#!/bin/sh\necho \"$@\" >> \"$FAKE_SUDO_LOG\"\n");
        QFile::setPermissions(sudo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // A failed check returns from the function at once, so the old search path is restored by
        // a guard and not by a last statement.
        const auto restorePath = qScopeGuard([oldPath]() { qputenv("PATH", oldPath); });
        qputenv("PATH", QFileInfo(sudo).absolutePath().toUtf8() + ":" + oldPath);
        qputenv("FAKE_SUDO_LOG", sudoLog.toUtf8());
        // Never the real one: the run would reboot the machine.
        QCOMPARE(QStandardPaths::findExecutable(QStringLiteral("sudo")), sudo);

        const QByteArray image = TestImage(5000);
        // The board reports 1.25 until the write is finished and 1.30 afterwards, so the read-back
        // matches the file's version only if the write was completed.
        Board->SetVersionsAfterFinish(QStringLiteral("1.30"));
        Board->SetRestartOnFinish(true);
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        operatorAtHand.Answer = reboot ? QMessageBox::Yes : QMessageBox::No;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << FirmwareAndModuleArchive(image);
        window.Archive();
        QVERIFY(window.IsRowChosen(0));
        QVERIFY(window.IsRowChosen(1));

        window.Update();

        QCOMPARE(Board->Image(), image);
        QVERIFY(Board->CrcMatched());
        QCOMPARE(Board->FinishCommand(), 0xA003);
        QCOMPARE(Board->FinishSize(), 5000u);
        QCOMPARE(Cell(window, 0, MainWindow::Column_Current), QString("1.30"));
        QCOMPARE(RowState(window, 0), int(RowState_Ok));
        QCOMPARE(RowState(window, 1), int(RowState_Ok));
        // The bar counts bytes, so it ends at the size of the image.
        QCOMPARE(window.findChild<QProgressBar*>("progressBar")->value(), 5000);

        const QString app = AppDir->Path();
        QCOMPARE(ReadFile(app + "/quellon"), QByteArray("new program"));
        QCOMPARE(ReadFile(app + "/quellon.ver"), QByteArray("2.0"));
        QCOMPARE(ReadFile(app + "/lib/helper.so"), QByteArray("helper"));
        // The backup was taken before the module was installed.
        QCOMPARE(ReadFile(app + "/update.old/quellon"), QByteArray("old program"));
        QCOMPARE(ReadFile(app + "/update.old/quellon.ver"), QByteArray("1.0"));
        QCOMPARE(ReadFile(app + "/update.old/libother.so"), QByteArray("library"));
        QVERIFY(QDir(app + "/update.old/base").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));

        QCOMPARE(operatorAtHand.Boxes.size(), 1);
        QCOMPARE(operatorAtHand.Boxes.at(0).Title, QString("Информация"));
        QCOMPARE(
            operatorAtHand.Boxes.at(0).Text, QString("Все модули успешно обновлены!\nПрибор необходимо перезагрузить"));
        // The reboot question stands above everything, the window manager bypassed.
        const Qt::WindowFlags flags = operatorAtHand.Boxes.at(0).Flags;
        // Window types share bits with each other, so the type is compared through the mask. The
        // hints are single bits and can be tested one by one.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        for (Qt::WindowType hint : {Qt::WindowStaysOnTopHint, Qt::CustomizeWindowHint, Qt::BypassWindowManagerHint})
            QVERIFY(flags.testFlag(hint));
        // Just the program is made executable: neither the library nor the version file gets a
        // command.
        QStringList expected{"chmod 755 " + QDir::cleanPath(app + "/quellon")};
        if (reboot)
            expected << "reboot";
        QCOMPARE(QString::fromUtf8(ReadFile(sudoLog)).split('\n', Qt::SkipEmptyParts), expected);

        QCOMPARE(Button(window, "buttonUpdate")->text(), QString("Запустить\nобновление"));
        QVERIFY(!UpdaterBusy);
        QVERIFY(!UpdateAbort);
    }

    // Each row installs from the archive its file came from: a later archive without the module
    // takes the firmware row only, and the module still comes from the first one.
    void eachRowInstallsFromItsOwnArchive()
    {
        // Images of different size, so the board's content shows which archive the firmware came
        // from.
        const QByteArray oldImage = TestImage(600);
        const QByteArray newImage = TestImage(900);
        Board->SetVersionsAfterFinish(QStringLiteral("1.31"));
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << FirmwareAndModuleArchive(oldImage)
                                     << WriteArchive({{"fw_3_1_0_v1.31.bin", newImage}});
        window.Archive();
        const QString first = window.ExtractDir();
        window.Archive();
        // The second archive is unpacked into a folder of its own. The first folder has to stay,
        // because the module row still points into it.
        QVERIFY(window.ExtractDir() != first);
        QCOMPARE(Cell(window, 0, MainWindow::Column_New), QString("1.31"));
        QCOMPARE(Cell(window, 1, MainWindow::Column_New), QString("2.0"));
        QVERIFY(window.IsRowChosen(0));
        QVERIFY(window.IsRowChosen(1));

        window.Update();

        QCOMPARE(Board->Image(), newImage);
        QCOMPARE(RowState(window, 0), int(RowState_Ok));
        QCOMPARE(RowState(window, 1), int(RowState_Ok));
        QCOMPARE(ReadFile(AppDir->FilePath("quellon")), QByteArray("new program"));
        QCOMPARE(ReadFile(AppDir->FilePath("lib/helper.so")), QByteArray("helper"));
        QCOMPARE(
            operatorAtHand.Texts(), QStringList({"Все модули успешно обновлены!\nПрибор необходимо перезагрузить"}));
    }

    // Each row names one way to fail and what is left behind: the state of both rows, whether the
    // board holds the whole image, and whether the new program stands in the program folder.
    void failedRunEndsWithTheErrorMessage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("firmwareState");
        QTest::addColumn<int>("moduleState");
        QTest::addColumn<bool>("imageWritten");
        QTest::addColumn<bool>("moduleInstalled");
        // The image arrives, but the board then reports 1.29. Only the firmware row fails; the run
        // goes on to the module.
        QTest::newRow("other version after write")
            << "version" << int(RowState_Error) << int(RowState_Ok) << true << true;
        // A module that cannot be made executable comes back in its previous version.
        QTest::newRow("mode not set") << "chmod" << int(RowState_Ok) << int(RowState_Error) << true << false;
        QTest::newRow("command not started") << "nostart" << int(RowState_Ok) << int(RowState_Error) << true << false;
        QTest::newRow("command timed out") << "timeout" << int(RowState_Ok) << int(RowState_Error) << true << false;
        // The disk is full by then: the new program stays whole, and the operator is told.
        QTest::newRow("restore on a full disk")
            << "restorefull" << int(RowState_Ok) << int(RowState_Error) << true << true;
        // The signature is checked again when the run starts writing, not just when the file is
        // chosen, so nothing reaches the board.
        QTest::newRow("firmware changed after choice")
            << "tamper" << int(RowState_Error) << int(RowState_Ok) << false << true;
        QTest::newRow("module changed after choice")
            << "tampermodule" << int(RowState_Ok) << int(RowState_Error) << true << false;
        // A write the board refuses ends the run: the module keeps the state None. Compare the
        // firmware files gone or emptied further down, where the module is still installed.
        QTest::newRow("write refused") << "refused" << int(RowState_Error) << int(RowState_None) << false << false;
        // Every file of the module's folder is installed, so each must match its own signature.
        QTest::newRow("library changed after choice")
            << "tamperlibrary" << int(RowState_Ok) << int(RowState_Error) << true << false;
        QTest::newRow("unsigned file in the module")
            << "unsigned" << int(RowState_Ok) << int(RowState_Error) << true << false;
        // Nothing is written without a backup to go back to.
        QTest::newRow("backup fails") << "backup" << int(RowState_None) << int(RowState_None) << false << false;
        // The copy stops half-way: what it had replaced comes back from the backup.
        QTest::newRow("module copy fails") << "copy" << int(RowState_Ok) << int(RowState_Error) << true << false;
        // A firmware row that cannot be written is passed over; the module is still installed.
        QTest::newRow("firmware gone after choice")
            << "fwgone" << int(RowState_Error) << int(RowState_Ok) << false << true;
        QTest::newRow("firmware emptied after choice")
            << "fwempty" << int(RowState_Error) << int(RowState_Ok) << false << true;
        QTest::newRow("unit no longer found") << "nounit" << int(RowState_Error) << int(RowState_Ok) << false << true;
    }

    // All the cases share one successful setup. The failure is put in between the choice of files
    // and Update, so the rows are already chosen when things go wrong.
    void failedRunEndsWithTheErrorMessage()
    {
        QFETCH(QString, failure);
        QFETCH(int, firmwareState);
        QFETCH(int, moduleState);
        QFETCH(bool, imageWritten);
        QFETCH(bool, moduleInstalled);
        const QByteArray image = TestImage(1000);
        Board->SetVersionsAfterFinish(failure == "version" ? QStringLiteral("1.29") : QStringLiteral("1.30"));
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << FirmwareAndModuleArchive(image);
        window.Archive();

        // The exit code stays 0 here, so the error output alone must be enough for the run to
        // treat the command as failed.
        if (failure == "chmod" || failure == "restorefull")
            Runner.Result.ErrorOutput = "chmod: changing permissions: Operation not permitted\n";
        // Room for "1.0" from then on, not for "old program".
        std::optional<TFileSizeLimit> fullDisk;
        // The limit begins when the chmod is started: the new files are already in place by then,
        // and the restore that follows has to work under it.
        if (failure == "restorefull")
            Runner.OnRun = [&fullDisk] { fullDisk.emplace(4); };
        if (failure == "nostart")
            Runner.Result.Started = false;
        if (failure == "timeout")
            Runner.Result.Finished = false;
        // A file replaced between its choice and the run.
        const QString tampered = failure == "tamper" ? window.ExtractDir() + "/fw_3_1_0_v1.30.bin"
            : failure == "tampermodule"              ? window.ExtractDir() + "/pkg/quellon"
            : failure == "tamperlibrary"             ? window.ExtractDir() + "/pkg/lib/helper.so"
            : failure == "unsigned"                  ? window.ExtractDir() + "/pkg/extra.so"
                                                     : QString();
        // Opening for writing creates the file if it is not there, which is how "extra.so" appears
        // in the folder without a signature.
        if (!tampered.isEmpty()) {
            QFile file(tampered);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("tampered");
        }
        if (failure == "refused")
            Board->SetFault(TFault::Exception, 0x48, 0xA001);
        if (failure == "backup")
            AppDir->Write(QStringLiteral("update.old"), "a file where the backup goes");
        // The module's last file cannot replace what stands in its place.
        if (failure == "copy") {
            // Done after the search has read version 1.0, so the row stays chosen. A folder with
            // something in it cannot be replaced by a file, which stops the copy at this point.
            QVERIFY(QFile::remove(AppDir->FilePath("quellon.ver")));
            QVERIFY(QDir().mkpath(AppDir->FilePath("quellon.ver/in-the-way")));
        }
        const QString firmware = window.ExtractDir() + "/fw_3_1_0_v1.30.bin";
        if (failure == "fwgone")
            QVERIFY(QFile::remove(firmware));
        if (failure == "fwempty") {
            QFile file(firmware);
            // Opened just to be truncated: the file still exists under its name but has no
            // content.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        if (failure == "nounit")
            DeviceFound = false;

        window.Update();
        // Lifted before the first check, so that the limit covers the run and nothing the test
        // does afterwards.
        fullDisk.reset();

        // The boxes are compared as a whole, in order. A changed library and an unsigned file are
        // named before the closing error, while a changed firmware or program file gives only the
        // closing error. The failed restore is reported after it.
        QStringList texts;
        if (failure == "tamperlibrary")
            texts << "Не соответствует сертификат helper.so.sha256";
        if (failure == "unsigned")
            texts << "Не найден сертификат extra.so.sha256";
        if (failure == "backup")
            texts << "Не удалось создать резервную копию ПО. Обновление не выполнено";
        texts << "Произошла ошибка обновления!";
        if (failure == "restorefull")
            texts << "Не удалось восстановить прежнюю версию модуля Программа.\nЕго файлы сохранены в резервной копии "
                    + QDir::toNativeSeparators(QDir::cleanPath(AppDir->Path() + "/update.old"));
        QCOMPARE(operatorAtHand.Texts(), texts);
        if (failure == "restorefull")
            QCOMPARE(ReadFile(AppDir->FilePath("quellon.ver")), QByteArray("1.0"));
        // A module that was not installed is left whole as it was, nothing of the new one beside it.
        if (!moduleInstalled) {
            // In the "copy" case "quellon.ver" is a folder made by the test, so its content is not
            // compared there.
            QCOMPARE(ReadFile(AppDir->FilePath("quellon")), QByteArray("old program"));
            QVERIFY(!QFileInfo::exists(AppDir->FilePath("lib/helper.so")));
            if (failure != "copy")
                QCOMPARE(ReadFile(AppDir->FilePath("quellon.ver")), QByteArray("1.0"));
        }
        QVERIFY(!QFileInfo::exists(AppDir->FilePath("lib/helper.so")) || failure != "tamperlibrary");
        QCOMPARE(RowState(window, 0), firmwareState);
        QCOMPARE(RowState(window, 1), moduleState);
        QCOMPARE(Board->Image() == image, imageWritten);
        QCOMPARE(ReadFile(AppDir->FilePath("quellon")) == "new program", moduleInstalled);
        QVERIFY(!Runner.Commands.contains("sudo reboot"));
        QVERIFY(!UpdaterBusy);
        QVERIFY(!UpdateAbort);
    }

    // A board that cannot be reached fails its own row only. The boards have unit ids 1 and 2, and
    // the address in the file name, "fw_3_1_0" or "fw_3_2_0", sends each image to its row.
    void unreachableBoardDoesNotStopTheNextOne()
    {
        auto second = StartBoard(QStringLiteral("QUELLON"), QStringLiteral("1.25"), 2);
        QVERIFY(second);
        second->SetVersionsAfterFinish(QStringLiteral("1.30"));
        WriteConfig({Device("Quellon", 3,
            {FirmwareBoard("Первая плата", "QUELLON", Board->Port(), 0, false, 1),
                FirmwareBoard("Вторая плата", "QUELLON", second->Port(), 0, true, 2)})});
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        const QByteArray image = TestImage(700);
        operatorAtHand.FilesToChoose << WriteArchive(
            {{"fw_3_1_0_v1.30.bin", TestImage(300)}, {"fw_3_2_0_v1.30.bin", image}});
        window.Archive();
        QVERIFY(window.IsRowChosen(0));
        QVERIFY(window.IsRowChosen(1));

        // Stopped after the choice, so the row is still chosen and the connection fails only
        // during the run.
        Board->Stop();
        window.Update();
        QCOMPARE(RowState(window, 0), int(RowState_Error));
        QCOMPARE(RowState(window, 1), int(RowState_Ok));
        QCOMPARE(second->Image(), image);
        QCOMPARE(operatorAtHand.Texts(), QStringList({"Произошла ошибка обновления!"}));
    }

    void startPressedDuringTheWriteAbortsTheRun()
    {
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        // Large enough that the write takes many blocks and the press falls in the middle of it.
        operatorAtHand.FilesToChoose << FirmwareAndModuleArchive(TestImage(100000));
        window.Archive();

        QPushButton* start = Button(window, "buttonUpdate");
        bool pressed = false;
        bool disabledAfterPress = false;
        connect(window.findChild<QProgressBar*>("progressBar"), &QProgressBar::valueChanged, this, [&](int value) {
            // The signal arrives while Update is still running. A value above zero means that part
            // of the image has been written, and the flag keeps later blocks from pressing again.
            if (value > 0 && !pressed) {
                pressed = true;
                QCOMPARE(start->text(), QString("Отмена"));
                start->click();
                // The button is disabled by the press itself, so the operator cannot press twice
                // while the run is winding down.
                disabledAfterPress = !start->isEnabled();
            }
        });
        window.Update();

        QVERIFY(pressed);
        QVERIFY(disabledAfterPress);
        QCOMPARE(operatorAtHand.Texts(), QStringList({"Произошла ошибка обновления!"}));
        // No finish command was sent, so the board was never told that the partial image is
        // complete.
        QCOMPARE(Board->FinishCommand(), 0);
        QCOMPARE(RowState(window, 0), int(RowState_Error));
        QCOMPARE(ReadFile(AppDir->FilePath("quellon")), QByteArray("old program"));
        QVERIFY(!UpdateAbort);
        QCOMPARE(start->text(), QString("Запустить\nобновление"));
    }

    // Cancels after the image has been written and finished, when the run is only waiting for the
    // board to come back.
    void cancelWhileWaitingForTheBoardInstallsNothingMore()
    {
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        window.FindDevice();
        operatorAtHand.FilesToChoose << FirmwareAndModuleArchive(TestImage(1000));
        window.Archive();
        // The board answers the wait before the write, then stays silent while it restarts.
        Board->SetFault(TFault::Silent, 0x47, -1, 1);

        QPushButton* start = Button(window, "buttonUpdate");
        QLabel* label = window.findChild<QLabel*>("label_Update");
        bool pressed = false;
        // Called when the run waits. The label tells the wait for the restart from others, and the
        // button must be enabled, or the click would do nothing.
        Waits.OnWait = [&](int) {
            if (!pressed && label->text().endsWith("Ожидание перезагрузки...") && start->isEnabled()) {
                pressed = true;
                start->click();
            }
        };
        window.Update();

        QVERIFY(pressed);
        // Only the restart wait for this board type was begun. Without the cancel, further waits
        // would follow while the board stays silent.
        QCOMPARE(Waits.Waits, QList<int>({7000}));
        QCOMPARE(Board->FinishCommand(), 0xA003);
        // The write was finished, but the version was never read back, so the row counts as
        // failed. The module was not started and keeps the state None.
        QCOMPARE(RowState(window, 0), int(RowState_Error));
        QCOMPARE(RowState(window, 1), int(RowState_None));
        QCOMPARE(ReadFile(AppDir->FilePath("quellon")), QByteArray("old program"));
        QCOMPARE(operatorAtHand.Texts(), QStringList({"Произошла ошибка обновления!"}));
    }

    void closingDuringTheRunClosesAtOnce()
    {
        WriteFirmwareAndModuleConfig();
        TOperator operatorAtHand;
        MainWindow window(nullptr, Options());
        // Other tests leave the window hidden. Here it must be visible first, or the check that
        // closing hides it would prove nothing.
        window.show();
        window.FindDevice();
        operatorAtHand.FilesToChoose << FirmwareAndModuleArchive(TestImage(100000));
        window.Archive();

        bool closed = false;
        bool hiddenAtOnce = false;
        connect(window.findChild<QProgressBar*>("progressBar"), &QProgressBar::valueChanged, this, [&](int value) {
            if (value > 0 && !closed) {
                closed = true;
                window.close();
                // Checked inside the signal, while the run is still on the stack: the window
                // disappears at once and does not wait for the run to end.
                hiddenAtOnce = !window.isVisible();
            }
        });
        window.Update();

        QVERIFY(closed);
        QVERIFY(hiddenAtOnce);
        // Still set after the run has returned; init clears it for the next test.
        QVERIFY(ClosePending);
        QVERIFY(!window.isVisible());
        QCOMPARE(operatorAtHand.Texts(), QStringList({"Произошла ошибка обновления!"}));
        QCOMPARE(Board->FinishCommand(), 0);
    }

    void secondInstanceEndsAtOnce()
    {
        // The name has to be the one the updater program uses. This process holds the guard, so
        // the program started below must find it taken and leave.
        TSingleInstanceGuard guard(QStringLiteral("updater_single_instance_app"));
        // Fails when a real updater already holds the guard, and the test is skipped because its
        // outcome would then say nothing about this one.
        if (!guard.Acquire())
            QSKIP("an updater is running on this machine");
        // The variable says where the built program is; without it, the program is expected beside
        // the test.
        QString programDir = qEnvironmentVariable("QUELLON_PROGRAM_DIR");
        if (programDir.isEmpty())
            programDir = QCoreApplication::applicationDirPath();
        QProcess updater;
        updater.setProgram(programDir + "/updater");
        updater.start();
        QVERIFY2(updater.waitForStarted(), qPrintable(updater.errorString()));
        // A program that did not notice the guard would keep its window open, so this wait would
        // run out after a minute and fail.
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
    }
};

// Creates the application object the widgets and the operator's event filter need, then runs the
// tests. The moc file is included below because the test class is declared in a source file and
// not in a header.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
