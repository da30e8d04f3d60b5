#include "singleinstanceguard.h"

#include <QCryptographicHash>

QString TSingleInstanceGuard::DeriveKey(const QString& key, const QString& suffix)
{
    const QByteArray data = key.toUtf8() + suffix.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

TSingleInstanceGuard::TSingleInstanceGuard(const QString& key)
    : Key(key)
    , MemLockKey(DeriveKey(key, QStringLiteral("_memLockKey")))
    , SharedMemKey(DeriveKey(key, QStringLiteral("_sharedmemKey")))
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
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    Release();
}

bool TSingleInstanceGuard::IsOtherInstanceRunning()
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

bool TSingleInstanceGuard::Acquire()
{
    if (IsOtherInstanceRunning())
        return false;
    Semaphore.acquire();
    const bool created = SharedMemory.create(8, QSharedMemory::ReadWrite);
    Semaphore.release();
    if (created)
        return true;
    Semaphore.acquire();
    if (SharedMemory.isAttached())
        SharedMemory.detach();
    Semaphore.release();
    return false;
}

void TSingleInstanceGuard::Release()
{
    Semaphore.acquire();
    if (SharedMemory.isAttached())
        SharedMemory.detach();
    Semaphore.release();
}
