#include "updatearchive.h"

#include "updatefiles.h"
#include "ziparchivereader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {
// An update carries the program, its libraries and the unit's firmware, some tens of MB; the
// bounds leave ample room and stop an archive that only claims to hold gigabytes.
const qint64 MaxUpdateEntrySize = qint64(512) * 1024 * 1024;
const qint64 MaxUpdateTotalSize = qint64(1024) * 1024 * 1024;
} // namespace

TUpdateArchive::TUpdateArchive() = default;

TUpdateArchive::~TUpdateArchive() = default;

QString TUpdateArchive::Dir() const
{
    return TempDir ? TempDir->path() : QString();
}

bool TUpdateArchive::Fail(const QString& error)
{
    Error = error;
    qDebug() << "Archive refused:" << error;
    TempDir.reset();
    EntryList.clear();
    return false;
}

bool TUpdateArchive::Extract(const QString& zipPath)
{
    EntryList.clear();
    TempDir.reset();
    Error.clear();

    // The names are checked as they were stored, so that an absolute or climbing one shows.
    TZipArchiveReader reader;
    if (!reader.Open(zipPath))
        return Fail(reader.ErrorText());
    const QList<TZipEntry>& entries = reader.Entries();

    // Every entry is checked before anything is written.
    for (const TZipEntry& entry : entries) {
        if (entry.IsSymLink)
            return Fail(QStringLiteral("link entry ") + entry.Name);
        if (!TUpdateFiles::IsSafeRelativePath(entry.Name))
            return Fail(QStringLiteral("unsafe path ") + entry.Name);
        if (entry.Size > MaxUpdateEntrySize)
            return Fail(QStringLiteral("entry too large ") + entry.Name);
    }
    if (reader.TotalSize() > MaxUpdateTotalSize)
        return Fail(QStringLiteral("archive too large ") + zipPath);

    TempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/updater-XXXXXX"));
    if (!TempDir->isValid())
        return Fail(QStringLiteral("no temporary directory: ") + TempDir->errorString());
    const qint64 freeSpace = QStorageInfo(TempDir->path()).bytesAvailable();
    if (freeSpace >= 0 && reader.TotalSize() > freeSpace)
        return Fail(QStringLiteral("no room to unpack ") + zipPath);
    const QDir root(TempDir->path());
    const QString rootPrefix = QDir::cleanPath(root.absolutePath()) + QLatin1Char('/');

    for (int pass = 0; pass < 2; ++pass) { // folders first, then files
        for (const TZipEntry& entry : entries) {
            if ((pass == 0) != entry.IsDir)
                continue;
            const QString& name = entry.Name;
            const QString relative = QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
            const QString target = QDir::cleanPath(root.absoluteFilePath(relative));
            if (!target.startsWith(rootPrefix))
                return Fail(QStringLiteral("unsafe path ") + name);
            if (entry.IsDir) {
                if (!QDir().mkpath(target))
                    return Fail(QStringLiteral("cannot create ") + target);
                continue;
            }
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                return Fail(QStringLiteral("cannot create folder of ") + target);
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return Fail(QStringLiteral("cannot write ") + target);
            if (!reader.Extract(entry, &file))
                return Fail(QStringLiteral("damaged entry ") + name);
            if (!file.flush() || file.error() != QFileDevice::NoError)
                return Fail(QStringLiteral("cannot write ") + target);
            file.close();
            // Executables keep their mode; nothing more than the ordinary bits is carried over.
            if (entry.Permissions != QFile::Permissions())
                file.setPermissions(entry.Permissions | QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // The archive's order, as the rows look for their files in it.
    for (const TZipEntry& entry : entries) {
        const QString relative = QDir::cleanPath(QString(entry.Name).replace(QLatin1Char('\\'), QLatin1Char('/')));
        EntryList.append({relative, !entry.IsDir});
    }
    return true;
}
