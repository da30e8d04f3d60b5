#include "updaterun.h"

#include "boardquery.h"
#include "rowstate.h"
#include "runcommand.h"
#include "safesave.h"
#include "tcpmodbus.h"
#include "updatefiles.h"
#include "updaterstate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

namespace {

bool IsSlowRebootingBoard(const QString& type)
{
    return type == QStringLiteral("Brenlet") || type.contains(QStringLiteral("QUELLON"));
}

// Puts a backed-up file back over its target: written beside it under a temporary name and
// renamed over it once whole, so that the target is never missing nor cut short, whatever fails
// on the way (a full disk). The backup's permissions come back with it.
bool RestoreFile(const QString& saved, const QString& target)
{
    QFile source(saved);
    if (!source.open(QIODevice::ReadOnly)) {
        qDebug() << "Cannot read the backup" << saved << source.errorString();
        return false;
    }
    QSaveFile file(target);
    if (!OpenSaveFile(file))
        return false;
    file.setPermissions(source.permissions());
    qint64 written = 0;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || file.write(block) != block.size()) {
            qDebug() << "Cannot restore" << target << file.errorString() << source.errorString();
            file.cancelWriting();
            return false;
        }
        written += block.size();
    }
    return CommitSaveFile(file, written);
}

} // namespace

TUpdateRun::TUpdateRun(const TUpdaterOptions& options, const QString& appDir, QObject* parent)
    : QObject(parent)
    , Options(options)
    , AppDir(appDir)
{ }

bool TUpdateRun::Run(const QList<TUpdateRow>& rows)
{
    // The backup comes first, so that it holds the version being replaced.
    emit StatusChanged(QStringLiteral("Создаю резервную копию..."));
    QCoreApplication::processEvents();
    if (!BackupApplication()) {
        qDebug() << "Backup failed; nothing is installed";
        emit Warning(QStringLiteral("Не удалось создать резервную копию ПО. Обновление не выполнено"));
        return false;
    }
    bool allUpdated = true;
    for (const TUpdateRow& row : rows) {
        // After "Отмена" (or a close) nothing more is written or installed.
        if (UpdateAbort)
            return false;
        bool updated = false;
        const bool goOn = row.Board.IsModule() ? UpdateModuleRow(row, updated) : UpdateFirmwareRow(row, updated);
        allUpdated = allUpdated && updated;
        if (!goOn)
            break;
    }
    return allUpdated;
}

bool TUpdateRun::WaitForBoard(const Updater::TBoardRecord& board)
{
    const std::unique_ptr<TcpModbus> link = TBoardQuery::Link(&board, Options.Link);
    for (int attempt = 0; attempt < Options.BoardWaitAttempts; ++attempt) {
        if (UpdateAbort)
            return false;
        qDebug() << "WaitReboot" << attempt;
        if (TBoardQuery::AnswersAsType(*link, board.Type))
            return true;
        if (!Pause(Options.BoardWaitPauseMs))
            return false;
    }
    return false;
}

bool TUpdateRun::Pause(int ms)
{
    if (Options.Wait) {
        Options.Wait(ms);
    } else if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !UpdateAbort;
}

bool TUpdateRun::InstallSoftwareModule(const TUpdateRow& row)
{
    const Updater::TBoardRecord& board = row.Board;
    if (!TUpdateFiles::IsPlainFileName(board.File) || !TUpdateFiles::IsSafeRelativePath(board.Folder)) {
        qDebug() << "Module file or folder leaves its directory:" << board.File << board.Folder;
        return false;
    }
    if (row.ArchiveDir.isEmpty()) {
        qDebug() << "No archive unpacked for" << board.Name;
        return false;
    }
    const QString source = QDir::cleanPath(row.ArchiveDir + QLatin1Char('/') + board.Folder);
    const QString destination = AppDir;

    // What is installed must be the file whose signature was accepted when it was chosen.
    QFile signatureFile(TUpdateFiles::SignatureFileName(row.Path));
    const QByteArray signature = signatureFile.open(QIODevice::ReadOnly) ? signatureFile.readAll() : QByteArray();
    if (!TUpdateFiles::DigestMatches(TUpdateFiles::FileSha256(source + QLatin1Char('/') + board.File), signature)) {
        qDebug() << "Signature does not match" << source + QLatin1Char('/') + board.File;
        return false;
    }
    // Every file of the folder is installed, so every one must carry its own matching signature.
    const QString unsignedText = TUpdateFiles::UnsignedFileText(source);
    if (!unsignedText.isEmpty()) {
        emit Warning(unsignedText);
        return false;
    }
    if (!CopyDir(source, destination)) {
        qDebug() << "Cannot copy " << source << " to " << destination << "\n";
        PutModuleBack(row, source);
        return false;
    }
    emit StatusChanged(board.Name + QStringLiteral(". Проверка..."));
    const QString installed = QDir::cleanPath(AppDir + QLatin1Char('/') + board.File);
    if (!TUpdateFiles::DigestMatches(TUpdateFiles::FileSha256(installed), signature)) {
        qDebug() << "Installed file does not match its signature" << installed;
        PutModuleBack(row, source);
        return false;
    }
    // A program that cannot be made executable is no installation either.
    if (!RunCommand(QStringLiteral("sudo"), {QStringLiteral("chmod"), QStringLiteral("755"), installed})) {
        qDebug() << "Cannot make the installed file executable" << installed;
        PutModuleBack(row, source);
        return false;
    }
    return true;
}

void TUpdateRun::PutModuleBack(const TUpdateRow& row, const QString& source)
{
    if (RestoreFromBackup(source))
        return;
    emit RestoreFailed(QStringLiteral("Не удалось восстановить прежнюю версию модуля ") + row.Board.Name
        + QStringLiteral(".\nЕго файлы сохранены в резервной копии ") + QDir::toNativeSeparators(BackupDir()));
}

bool TUpdateRun::BackupApplication()
{
    return CopyDir(AppDir, BackupDir());
}

QString TUpdateRun::BackupDir() const
{
    return QDir::cleanPath(AppDir + QStringLiteral("/update.old"));
}

bool TUpdateRun::RestoreFromBackup(const QString& source, const QString& relative)
{
    // Every file the module's folder may have written goes back to its backed-up state; a file
    // the installed version did not have goes away. The folders the copy leaves out are left
    // out here too.
    const QDir sourceDir(relative.isEmpty() ? source : source + QLatin1Char('/') + relative);
    if (!relative.isEmpty() && TUpdateFiles::IsLeftOutDirectory(sourceDir.dirName()))
        return true;
    bool restored = true;
    const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    for (const QString& name : sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        restored = RestoreFromBackup(source, prefix + name) && restored;
    for (const QString& name : sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString target = AppDir + QLatin1Char('/') + prefix + name;
        const QString saved = BackupDir() + QLatin1Char('/') + prefix + name;
        const QFileInfo targetInfo(target);
        if (targetInfo.isDir())
            continue; // the copy failed on it, so nothing of the module is there
        if (QFileInfo(saved).isFile()) {
            if (!RestoreFile(saved, target))
                restored = false;
        } else if (targetInfo.exists() && !QFile::remove(target)) {
            restored = false;
        }
    }
    if (relative.isEmpty())
        qDebug() << (restored ? "Installed files restored from" : "Could not restore every file from") << BackupDir();
    return restored;
}

bool TUpdateRun::UpdateModuleRow(const TUpdateRow& row, bool& updated)
{
    emit StatusChanged(row.Board.Name + QStringLiteral(". Обновление..."));
    emit RowStateChanged(row.Row, RowState_Writing);
    if (!InstallSoftwareModule(row)) {
        emit RowStateChanged(row.Row, RowState_Error);
        return false;
    }
    updated = ReadBack(row);
    return true;
}

bool TUpdateRun::UpdateFirmwareRow(const TUpdateRow& row, bool& updated)
{
    const Updater::TBoardRecord& board = row.Board;
    auto passOver = [&](const char* reason) {
        qDebug() << reason << row.Path;
        emit RowStateChanged(row.Row, RowState_Error);
        return true;
    };
    if (!DeviceFound)
        return passOver("Unit not found, not writing");
    QFile file(row.Path);
    if (!file.open(QIODevice::ReadOnly))
        return passOver("Cannot open firmware");
    const QByteArray image = file.readAll();
    file.close();
    if (image.isEmpty())
        return passOver("Empty firmware");
    // The bytes about to be written are checked, not only the file as it was when chosen.
    if (!TUpdateFiles::HasValidSignature(image, TUpdateFiles::SignatureFileName(row.Path)))
        return passOver("Firmware does not match its signature");

    emit WriteStarted(int(image.size()));
    WaitForBoard(board);

    std::unique_ptr<TcpModbus> link = TBoardQuery::Link(&board, Options.Link);
    if (!link->Connect())
        return passOver("Cannot connect to write");
    connect(link.get(), &TcpModbus::onWriteBlock, this, &TUpdateRun::BlockWritten);
    emit RowStateChanged(row.Row, RowState_Writing);
    emit StatusChanged(board.Name + QStringLiteral(". Обновление..."));
    if (!link->WriteFirmware(image, board.IdCPU, TcpModbus::DefaultBlockLimit)) {
        emit RowStateChanged(row.Row, RowState_Error);
        return false;
    }
    emit StatusChanged(board.Name + QStringLiteral(". Ожидание перезагрузки..."));
    link.reset();
    if (!Pause(IsSlowRebootingBoard(board.Type) ? Options.LongRebootWaitMs : Options.ShortRebootWaitMs)
        || !WaitForBoard(board)) {
        emit RowStateChanged(row.Row, RowState_Error);
        return true;
    }
    updated = ReadBack(row);
    return true;
}

bool TUpdateRun::ReadBack(const TUpdateRow& row)
{
    QString version;
    bool answered = false;
    if (row.Board.IsModule()) {
        version = ReadVersionFile(AppDir, row.Board.File);
        answered = version != QStringLiteral("???");
    } else {
        emit RowStateChanged(row.Row, RowState_Question);
        answered = TBoardQuery::AskVersion(row.Board, Options.Link, version);
    }
    emit VersionRead(row.Row, version, answered);
    // A board or module that came back with another version than the one written has not been updated.
    const bool updated = answered && !version.isEmpty() && version == row.Version;
    emit RowStateChanged(row.Row, updated ? RowState_Ok : RowState_Error);
    return updated;
}
