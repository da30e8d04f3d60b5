#pragma once

#include "updateroptions.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

namespace Ui {
class MainWindowClass;
}
namespace Updater {
struct TBoardRecord;
}
class QIcon;
class QPushButton;
class TUpdateArchive;
class TcpModbus;

// State of a module row, shown as the icon of its name cell.
enum TRowState {
    RowState_Question = 0,
    RowState_None = 1,
    RowState_Ok = 2,
    RowState_Error = 3,
    RowState_Writing = 4,
};

// The updater's one window: the module table of the unit found, the choice of new files and
// the update run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static const QString ProgramVersion;
    // The name cell also keeps its row state under this role.
    static constexpr int RowStateRole = Qt::UserRole + 1;
    enum TColumn { Column_Name = 0, Column_Current = 1, Column_New = 2, Column_Open = 3, Column_Select = 4 };

    explicit MainWindow(QWidget* parent = nullptr, const TUpdaterOptions& options = TUpdaterOptions());
    ~MainWindow() override;

    QString ApplicationDir() const { return AppDir; }
    // Directory of the archive unpacked last; empty when none was.
    QString ExtractDir() const;

    // Rows and their widgets.
    void SetRowState(int row, int state);
    QPushButton* RowButton(int row, int column) const;
    bool IsRowChosen(int row) const;
    void EnableRowButtons(bool enabled);
    void UpdateStartButton();
    void SetBusy(bool busy);
    QWidget* CreateRowButton(int row, bool isToggle, const QIcon& icon);
    void OnRowButtonClicked(QPushButton* button, int row, bool isToggle);
    QWidget* ShowBusyNote(const QString& text);

    // Device search and versions.
    TcpModbus* CreateBoardLink(int device, int board);
    void FillModuleTable(bool announce);
    // version: what the board or the module file gave, empty when nothing could be read.
    bool ReadModuleVersion(int row, bool afterWrite, QString* version = nullptr);
    void UpdateRowButtons(int row);

    // Update files.
    bool OpenFileDialog(QString& path, const QString& caption, const QString& filter, bool firmwareStart);
    QString FirmwareFilePattern(int row, bool& isModule) const;
    QString NewVersionOfFile(const QString& dir, const QString& fileName, bool isModule);
    QByteArray FileSha256(const QString& path);
    bool CheckSha256(const QString& path);

    // Update run.
    bool WaitForBoard(int row);
    // Waits with the window alive (Отмена and closing still answer); false once the run is cancelled.
    bool Pause(int ms);
    bool InstallSoftwareModule(int row);
    bool BackupApplication();

public slots:
    void FindDevice();
    void Update();
    void Archive();
    void onWriteBlock(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const Updater::TBoardRecord* RowBoard(int row) const;
    QString CellText(int row, int column) const;
    // Open button: the current version is known; select toggle: a new file is assigned as well.
    bool RowCanBeOpened(int row) const;
    bool RowCanBeChosen(int row) const;
    void EndStoppedSearch();
    // Handles one chosen row of the run; false when the run must stop.
    bool UpdateFirmwareRow(int row, bool& allUpdated);
    bool UpdateModuleRow(int row, bool& allUpdated);
    // Shows the file chosen for a row and remembers the version it brings.
    void SetChosenFile(int row, const QString& path, const QString& version);

    std::unique_ptr<Ui::MainWindowClass> ui;
    TUpdaterOptions Options;
    QString AppDir;
    // Device whose boards the table shows; a table of another device is rebuilt from scratch.
    int ShownDevice = -1;
    // Unpacked archives; rows may point into any of them, modules install from the last one.
    std::vector<std::unique_ptr<TUpdateArchive>> Archives;
    // The version each chosen file brings, by row; a run succeeds when the read-back matches it.
    std::map<int, QString> ChosenVersions;
};

// Text of "<name>.ver" in the directory, or "???" after telling the operator.
QString ReadVersionFile(const QString& dir, const QString& name);
