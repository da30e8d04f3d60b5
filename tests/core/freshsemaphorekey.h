#pragma once

// The toolkit finds a System V semaphore through ftok of a key file that it names after the key
// in the temporary folder, and ftok keeps only 16 bits of the file's inode. Semaphores outlive their
// files (a killed process leaves them behind, and the folder reuses inodes), so a new key file can
// carry the key of another semaphore: another user's, out of reach, or one held. A key file made
// beforehand with a key no semaphore has gives the key a semaphore of its own.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

namespace FreshSemaphoreKey {
// The toolkit's key file of a semaphore of this key, in the temporary folder given.
inline QString KeyFile(const QString& key, const QString& folder = QDir::tempPath())
{
    QString name = QStringLiteral("qipc_systemsem_");
    for (const QChar ch : key) {
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))
            name += ch;
    }
    name += QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    return QDir(folder).filePath(name);
}

// The kernel key the toolkit gets from the file, or -1.
inline key_t IpcKey(const QString& file)
{
    return ::ftok(QFile::encodeName(file).constData(), 'Q');
}

inline bool SemaphoreExists(key_t ipcKey)
{
    return ::semget(ipcKey, 0, 0) != -1 || errno != ENOENT;
}

// Makes the key file of the key with a kernel key no semaphore has; empty, or why it could not.
inline QString Make(const QString& key)
{
    const QString path = KeyFile(key);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0640);
        if (file < 0)
            return QStringLiteral("cannot make %1: %2").arg(path, qt_error_string(errno));
        ::close(file);
        const key_t ipcKey = IpcKey(path);
        if (ipcKey == -1)
            return QStringLiteral("no kernel key for %1: %2").arg(path, qt_error_string(errno));
        if (!SemaphoreExists(ipcKey))
            return QString();
        // Kept under another name, its inode does not come back to the next file.
        const QString aside = path + QStringLiteral(".taken%1").arg(attempt);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
            return QStringLiteral("cannot move %1 aside: %2").arg(path, qt_error_string(errno));
    }
    return QStringLiteral("no free kernel key for %1 in 100 files").arg(path);
}
} // namespace FreshSemaphoreKey
