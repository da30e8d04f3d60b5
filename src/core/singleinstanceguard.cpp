#include "singleinstanceguard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString TSingleInstanceGuard::DeriveKey(const QString& key, const QString& suffix)
{
    const QByteArray data = key.toUtf8() + suffix.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

namespace {
// The others' work on the key's objects is short; a turn waited on longer than this is held by
// something that is not a start.
constexpr int TurnWaitMs = 10000;
constexpr int TurnRetryMs = 10;

// Only a folder of this user's, writable by nobody else, keeps other users from the lock file.
bool IsOwnPrivateFolder(int folder)
{
    struct stat status = {};
    return ::fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString TurnFilePath(const QString& memLockKey)
{
    // The toolkit makes the runtime folder 0700 and refuses one of another user.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("singleinstance_%1.lock").arg(memLockKey));
}
} // namespace

TSingleInstanceGuard::TTurn::TTurn(const QString& path)
    : Path(path)
{
    if (path.isEmpty()) {
        Abandon(QStringLiteral("no runtime folder"));
        return;
    }
    const QFileInfo info(path);
    // Neither the folder nor the file is followed through a link (the updater runs as root).
    const int folder
        = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        Abandon(qt_error_string(errno));
        return;
    }
    if (IsOwnPrivateFolder(folder))
        File = ::openat(
            folder, QFile::encodeName(info.fileName()).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    else
        errno = EPERM;
    const int error = errno;
    ::close(folder);
    if (File < 0)
        Abandon(error == EPERM ? QStringLiteral("the folder is not the user's own") : qt_error_string(error));
    else
        Take();
}

TSingleInstanceGuard::TTurn::~TTurn()
{
    if (File >= 0)
        ::close(File);
}

void TSingleInstanceGuard::TTurn::Take()
{
    if (File < 0)
        return;
    const QDeadlineTimer deadline(TurnWaitMs);
    while (::flock(File, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            Abandon(qt_error_string(errno));
            return;
        }
        if (deadline.hasExpired()) {
            Abandon(QStringLiteral("held by another process for %1 s").arg(TurnWaitMs / 1000));
            return;
        }
        QThread::msleep(TurnRetryMs);
    }
}

void TSingleInstanceGuard::TTurn::Leave()
{
    if (File >= 0)
        ::flock(File, LOCK_UN);
}

void TSingleInstanceGuard::TTurn::Abandon(const QString& why)
{
    qWarning().noquote() << "Single-instance guard goes on without its lock file " + Path + ": " + why;
    if (File >= 0)
        ::close(File);
    File = -1;
}

TSingleInstanceGuard::TSingleInstanceGuard(const QString& key)
    : Key(key)
    , MemLockKey(DeriveKey(key, QStringLiteral("_memLockKey")))
    , SharedMemKey(DeriveKey(key, QStringLiteral("_sharedmemKey")))
    , TurnFile(TurnFilePath(MemLockKey))
    , Turn(TurnFile)
    , Semaphore(MemLockKey, 1, QSystemSemaphore::Open)
    , SharedMemory(SharedMemKey)
{
    // A segment left by a killed holder is removed when its last attachment goes away.
    Semaphore.acquire();
    {
        QSharedMemory stale(SharedMemKey);
        stale.attach(QSharedMemory::ReadWrite);
    }
    Semaphore.release();
    Turn.Leave();
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    // The turn ends when the lock file closes, after the toolkit's objects are gone.
    Turn.Take();
    Detach();
}

bool TSingleInstanceGuard::IsOtherInstanceRunning()
{
    Turn.Take();
    const bool running = OtherHolds();
    Turn.Leave();
    return running;
}

bool TSingleInstanceGuard::Acquire()
{
    Turn.Take();
    bool created = false;
    if (!OtherHolds()) {
        Semaphore.acquire();
        created = SharedMemory.create(8, QSharedMemory::ReadWrite);
        Semaphore.release();
        if (!created)
            Detach();
    }
    Turn.Leave();
    return created;
}

void TSingleInstanceGuard::Release()
{
    Turn.Take();
    Detach();
    Turn.Leave();
}

bool TSingleInstanceGuard::OtherHolds()
{
    if (SharedMemory.isAttached())
        return false;
    Semaphore.acquire();
    const bool running = SharedMemory.attach(QSharedMemory::ReadWrite);
    if (running)
        SharedMemory.detach();
    Semaphore.release();
    return running;
}

void TSingleInstanceGuard::Detach()
{
    Semaphore.acquire();
    if (SharedMemory.isAttached())
        SharedMemory.detach();
    Semaphore.release();
}
