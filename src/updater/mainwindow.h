#pragma once

#include "rowstate.h"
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
struct TUpdateRow;

// The updater's one window: the module table of the unit found and the choice of new files; it
// starts the update run (TUpdateRun) and shows what the run reports.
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
    void FillModuleTable(bool announce);
    // Reads the row's current version; the run reads versions back itself (TUpdateRun).
    bool ReadModuleVersion(int row);
    void UpdateRowButtons(int row);

    // Update files.
    bool OpenFileDialog(QString& path, const QString& caption, const QString& filter, bool firmwareStart);
    QString FirmwareFilePattern(int row, bool& isModule) const;
    QString NewVersionOfFile(const QString& dir, const QString& fileName, bool isModule);
    QByteArray FileSha256(const QString& path);
    bool CheckSha256(const QString& path);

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
    // The rows the start button would update now, in table order.
    QList<TUpdateRow> ChosenRows() const;
    // Shows a version the run read back after the update; empty leaves the cell as it is.
    void ShowReadBackVersion(int row, const QString& version, bool answered);
    // Shows the file chosen for a row and remembers the version it brings and the unpacked
    // archive it came from (empty for a file chosen on its own).
    void SetChosenFile(int row, const QString& path, const QString& version, const QString& archiveDir);

    std::unique_ptr<Ui::MainWindowClass> ui;
    TUpdaterOptions Options;
    QString AppDir;
    // Device whose boards the table shows; a table of another device is rebuilt from scratch.
    int ShownDevice = -1;
    // Unpacked archives; rows may point into any of them.
    std::vector<std::unique_ptr<TUpdateArchive>> Archives;
    // The version each chosen file brings, by row; a run succeeds when the read-back matches it.
    std::map<int, QString> ChosenVersions;
    // The unpacked archive each row's file came from, by row; a module installs from it.
    std::map<int, QString> ChosenArchiveDirs;
};
