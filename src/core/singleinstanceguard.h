#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Machine-wide guard that lets one process per key run: the holder keeps an 8-byte
// shared-memory segment; a semaphore serialises attach, create and detach between processes.
class TSingleInstanceGuard
{
public:
    explicit TSingleInstanceGuard(const QString& key);
    ~TSingleInstanceGuard();
    TSingleInstanceGuard(const TSingleInstanceGuard&) = delete;
    TSingleInstanceGuard& operator=(const TSingleInstanceGuard&) = delete;

    bool IsOtherInstanceRunning();
    bool Acquire();
    void Release();

    // Lower-case hex SHA-1 of the key's UTF-8 bytes followed by the suffix.
    static QString DeriveKey(const QString& key, const QString& suffix);

    const QString Key;
    const QString MemLockKey;
    const QString SharedMemKey;

private:
    QSystemSemaphore Semaphore;
    QSharedMemory SharedMemory;
};
