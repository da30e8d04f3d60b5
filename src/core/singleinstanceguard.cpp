#include "singleinstanceguard.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString TSingleInstanceGuard::DeriveKey(const QString& key, const QString& suffix)
{
    const QByteArray data = key.toUtf8() + suffix.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

TSingleInstanceGuard::TTurn::TTurn(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Opened without creating first: in a sticky folder, a create-open of another user's file is
    // refused. Reading is enough for the lock; a link put in its place is not followed (the
    // updater runs as root).
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
    File = ::open(name.constData(), flags);
    if (File < 0 && errno == ENOENT)
        File = ::open(name.constData(), flags | O_CREAT, 0644);
    // Without the file the guard works as the toolkit alone lets it.
    if (File < 0)
        qDebug().noquote() << "Couldn't open " + path + ": " + qt_error_string(errno);
    Take();
}

TSingleInstanceGuard::TTurn::~TTurn()
{
    if (File >= 0)
        ::close(File);
}

void TSingleInstanceGuard::TTurn::Take()
{
    while (File >= 0 && ::flock(File, LOCK_EX) != 0 && errno == EINTR) { }
}

void TSingleInstanceGuard::TTurn::Leave()
{
    if (File >= 0)
        ::flock(File, LOCK_UN);
}

TSingleInstanceGuard::TSingleInstanceGuard(const QString& key)
    : Key(key)
    , MemLockKey(DeriveKey(key, QStringLiteral("_memLockKey")))
    , SharedMemKey(DeriveKey(key, QStringLiteral("_sharedmemKey")))
    , TurnFile(QDir(QDir::tempPath()).filePath(QStringLiteral("singleinstance_%1.lock").arg(MemLockKey)))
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
