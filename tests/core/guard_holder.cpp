// Takes the single-instance guard for the key given as argument, says "held" and waits to be
// killed; says "busy" and exits 0 when another process holds the key.
// With "churn" as second argument it only comes and goes: guards of the key are made, asked and
// destroyed over and over, as short-lived starts do; it says "churning" after the first.
// With "nothreads" as second argument it can start no thread (as a user other than root).
// With "hold" and a key suffix ("_memLockKey", "_sharedmemKey") it takes the toolkit's semaphore
// of that derived key, as another user may, says "holding" and keeps it until its input closes; it
// says "cannot hold: " and why when it cannot.
#include "freshsemaphorekey.h"
#include "singleinstanceguard.h"

#include <QCoreApplication>
#include <QSystemSemaphore>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {
void Say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

int CannotHold(const QString& why)
{
    Say(qPrintable("cannot hold: " + why));
    return 3;
}

// Bounded: a holder nobody kills ends by itself.
void WaitForInputToClose()
{
    for (int i = 0; i < 600; ++i) {
        if (std::getchar() == EOF)
            break;
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString key = QString::fromLocal8Bit(argv[1]);
    if (argc > 2 && qstrcmp(argv[2], "churn") == 0) {
        // Bounded: a churner nobody kills ends by itself.
        for (int i = 0; i < 100000; ++i) {
            TSingleInstanceGuard(key).IsOtherInstanceRunning();
            if (i == 0)
                Say("churning");
        }
        return 0;
    }
    if (argc > 3 && qstrcmp(argv[2], "hold") == 0) {
        const QString semaphoreKey = TSingleInstanceGuard::DeriveKey(key, QString::fromLatin1(argv[3]));
        const QString why = FreshSemaphoreKey::Make(semaphoreKey);
        if (!why.isEmpty())
            return CannotHold(why);
        QSystemSemaphore semaphore(semaphoreKey, 1, QSystemSemaphore::Open);
        if (!semaphore.acquire())
            return CannotHold(semaphore.errorString());
        // Made on another file, the semaphore could be anybody's.
        if (!FreshSemaphoreKey::SemaphoreExists(FreshSemaphoreKey::IpcKey(FreshSemaphoreKey::KeyFile(semaphoreKey))))
            return CannotHold("the toolkit's key file is not " + FreshSemaphoreKey::KeyFile(semaphoreKey));
        Say("holding");
        WaitForInputToClose();
        semaphore.release();
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[2], "nothreads") == 0) {
        // No thread to be had from here on (it binds users other than root).
        struct rlimit limit = {};
        if (::getrlimit(RLIMIT_NPROC, &limit) != 0)
            return 4;
        limit.rlim_cur = 0;
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
            return 4;
    }
    TSingleInstanceGuard guard(key);
    if (!guard.Acquire()) {
        std::puts("busy");
        return 0;
    }
    Say("held");
    WaitForInputToClose();
    return 0;
}
