/*
 * Works on paths as raw bytes handed straight to the system calls, turning to QString only for
 * display or where the conversion loses nothing. Failures come back as an empty result or false,
 * without a message.
 */
#include "diskpath.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

QList<TDiskEntry> ListDiskDirectory(const QByteArray& directory)
{
    QList<TDiskEntry> entries;
    DIR* dir = ::opendir(directory.constData());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw.startsWith('.'))
            continue;
        struct stat info {
        };
        // A link is judged by its target; one whose target is gone fails here and is left out.
        if (::stat((directory + '/' + raw).constData(), &info) != 0)
            continue;
        TDiskEntry listed;
        listed.IsDir = S_ISDIR(info.st_mode);
        listed.IsFile = S_ISREG(info.st_mode);
        if (!listed.IsDir && !listed.IsFile)
            continue;
        listed.Name = QFile::decodeName(raw);
        listed.RawName = raw;
        entries.append(listed);
    }
    ::closedir(dir);
    return entries;
}

bool OpenDiskFile(QFile* file, const QByteArray& path, QIODevice::OpenMode mode)
{
    const QString name = QFile::decodeName(path);
    // Only a name that survives decoding and encoding unchanged reaches the same file through Qt;
    // the others are opened by descriptor.
    if (QFile::encodeName(name) == path) {
        file->setFileName(name);
        return file->open(mode);
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the file owns the descriptor and closes it; on failure it is closed here.
    if (file->open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

QByteArray DiskDirectory(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    // "/a" gives "/", not an empty path; "a/b/c" gives "a/b".
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool DiskFileExists(const QByteArray& path)
{
    struct stat info {
    };
    return ::stat(path.constData(), &info) == 0;
}

QByteArray CanonicalDiskPath(const QByteArray& path)
{
    // With a null buffer realpath allocates the result, so it is copied and then freed.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    const QByteArray canonical(resolved);
    ::free(resolved);
    return canonical;
}
