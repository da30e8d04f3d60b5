#pragma once

#include "updaterconfig.h"
#include "updateroptions.h"

#include <QList>
#include <QObject>
#include <QString>

// One row chosen for the update, as the window hands it over.
struct TUpdateRow {
    int Row = -1;
    Updater::TBoardRecord Board;
    QString Path;       // the chosen file
    QString Version;    // the version that file brings
    QString ArchiveDir; // the unpacked archive a module's folder is installed from
};

// One update run: takes the backup, writes the firmware boards and installs the software
// modules of the chosen rows in order, and reads every one back. A row counts as updated only
// when its write or installation succeeded and the version read back afterwards is the one its
// file brings. The window shows what the run reports through the signals.
class TUpdateRun : public QObject
{
    Q_OBJECT

public:
    TUpdateRun(const TUpdaterOptions& options, const QString& appDir, QObject* parent = nullptr);

    // True when every row was updated; stops early on an abort and on failures that leave the
    // unit in doubt (a failed write or installation).
    bool Run(const QList<TUpdateRow>& rows);

    // True when the board answers with its type within the configured attempts.
    bool WaitForBoard(const Updater::TBoardRecord& board);
    // Waits with the window alive (Отмена and closing still answer); false once the run is cancelled.
    bool Pause(int ms);
    bool InstallSoftwareModule(const TUpdateRow& row);
    bool BackupApplication();

signals:
    void RowStateChanged(int row, int state);
    void StatusChanged(const QString& text);
    // A firmware write begins: the image has this many bytes.
    void WriteStarted(int size);
    // Image bytes written so far.
    void BlockWritten(int index);
    // A version read after the update; answered false when nothing could be read (shown as "???").
    void VersionRead(int row, const QString& version, bool answered);
    void Warning(const QString& text);
    // A module's previous version could not be put back after its installation failed; the text
    // for the operator, shown after the run's failure message.
    void RestoreFailed(const QString& text);

private:
    // Each handles one row; false when the run must stop. updated: whether the row was updated.
    bool UpdateFirmwareRow(const TUpdateRow& row, bool& updated);
    bool UpdateModuleRow(const TUpdateRow& row, bool& updated);
    // Reads the row's version back and shows the row's state; true when it is the new one.
    bool ReadBack(const TUpdateRow& row);
    QString BackupDir() const;
    // After a failed installation: puts back, from the backup taken at the start of the run, the
    // files below source (relative: the folder being walked) that the installation touched.
    bool RestoreFromBackup(const QString& source, const QString& relative = QString());
    // Restores the row's module after a failed installation; tells when that failed too.
    void PutModuleBack(const TUpdateRow& row, const QString& source);

    TUpdaterOptions Options;
    QString AppDir;
};
