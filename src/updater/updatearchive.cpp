#include "updatearchive.h"

#include "updatefiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtGui/private/qzipreader_p.h>

namespace {

const quint32 EndOfDirectorySignature = 0x06054b50;
const quint32 DirectoryEntrySignature = 0x02014b50;
const int EndOfDirectorySize = 22;
const int DirectoryEntrySize = 46;

quint16 ReadUInt16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 ReadUInt32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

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

// The zip reader cleans the names it lists (it drops leading "/" and "."), which would hide an
// absolute or climbing entry; the central directory gives the names as they were stored.
bool TUpdateArchive::ReadStoredNames(const QString& zipPath, QStringList* names)
{
    names->clear();
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < EndOfDirectorySize)
        return false;
    const qint64 tailSize = std::min<qint64>(size, EndOfDirectorySize + 0xFFFF);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    qsizetype end = -1;
    for (qsizetype at = tail.size() - EndOfDirectorySize; at >= 0; --at) {
        if (ReadUInt32(tail, at) == EndOfDirectorySignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const int count = ReadUInt16(tail, end + 10);
    const quint32 directorySize = ReadUInt32(tail, end + 12);
    const quint32 directoryOffset = ReadUInt32(tail, end + 16);
    if (qint64(directoryOffset) + directorySize > size || !file.seek(directoryOffset))
        return false;
    const QByteArray directory = file.read(directorySize);
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        if (at + DirectoryEntrySize > directory.size() || ReadUInt32(directory, at) != DirectoryEntrySignature)
            return false;
        const int nameLength = ReadUInt16(directory, at + 28);
        const int extraLength = ReadUInt16(directory, at + 30);
        const int commentLength = ReadUInt16(directory, at + 32);
        if (at + DirectoryEntrySize + nameLength > directory.size())
            return false;
        names->append(QFile::decodeName(directory.mid(at + DirectoryEntrySize, nameLength)));
        at += DirectoryEntrySize + nameLength + extraLength + commentLength;
    }
    return true;
}

bool TUpdateArchive::Extract(const QString& zipPath)
{
    EntryList.clear();
    TempDir.reset();
    Error.clear();

    QZipReader reader(zipPath);
    if (!reader.isReadable())
        return Fail(QStringLiteral("cannot read ") + zipPath);
    QStringList storedNames;
    if (!ReadStoredNames(zipPath, &storedNames))
        return Fail(QStringLiteral("not a zip archive: ") + zipPath);
    const QList<QZipReader::FileInfo> infos = reader.fileInfoList();
    if (infos.size() != storedNames.size())
        return Fail(QStringLiteral("unreadable directory in ") + zipPath);

    // Every entry is checked before anything is written.
    for (int i = 0; i < infos.size(); ++i) {
        const QString& name = storedNames.at(i);
        if (infos.at(i).isSymLink)
            return Fail(QStringLiteral("link entry ") + name);
        if (!infos.at(i).isDir && !infos.at(i).isFile)
            return Fail(QStringLiteral("unknown entry ") + name);
        if (!TUpdateFiles::IsSafeRelativePath(name))
            return Fail(QStringLiteral("unsafe path ") + name);
    }

    TempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/updater-XXXXXX"));
    if (!TempDir->isValid())
        return Fail(QStringLiteral("no temporary directory: ") + TempDir->errorString());
    const QDir root(TempDir->path());
    const QString rootPrefix = QDir::cleanPath(root.absolutePath()) + QLatin1Char('/');

    for (int pass = 0; pass < 2; ++pass) { // folders first, then files
        for (int i = 0; i < infos.size(); ++i) {
            const bool isDir = infos.at(i).isDir;
            if ((pass == 0) != isDir)
                continue;
            const QString& name = storedNames.at(i);
            const QString relative = QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
            const QString target = QDir::cleanPath(root.absoluteFilePath(relative));
            if (!target.startsWith(rootPrefix))
                return Fail(QStringLiteral("unsafe path ") + name);
            if (isDir) {
                if (!QDir().mkpath(target))
                    return Fail(QStringLiteral("cannot create ") + target);
                continue;
            }
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                return Fail(QStringLiteral("cannot create folder of ") + target);
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return Fail(QStringLiteral("cannot write ") + target);
            const QByteArray data = reader.fileData(name);
            if (file.write(data) != data.size())
                return Fail(QStringLiteral("cannot write ") + target);
            file.close();
            // Executables keep their mode; nothing more than the ordinary bits is carried over.
            const QFile::Permissions mode = infos.at(i).permissions;
            if (mode != QFile::Permissions())
                file.setPermissions(mode | QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    if (reader.status() != QZipReader::NoError)
        return Fail(QStringLiteral("cannot read ") + zipPath);

    // The archive's order, as the rows look for their files in it.
    for (int i = 0; i < infos.size(); ++i) {
        const QString relative
            = QDir::cleanPath(QString(storedNames.at(i)).replace(QLatin1Char('\\'), QLatin1Char('/')));
        EntryList.append({relative, infos.at(i).isFile != 0});
    }
    return true;
}
