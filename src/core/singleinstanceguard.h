#pragma once

#include <QString>

#include <functional>
#include <memory>

// Machine-wide guard that lets one process per key run: the holder keeps an 8-byte
// shared-memory segment; a semaphore serialises attach, create and detach between processes.
// The toolkit finds its System V objects through key files that it creates and removes as they
// come and go, so two processes doing so at once can end up on different kernel semaphores, or on
// one semaphore in different roles, waiting for each other. Each process therefore works on a key's
// objects in its turn, under a lock file the kernel frees when its holder dies. The file lies in the
// user's own runtime folder, out of other users' reach; a turn not had within a bound is gone
// without, so that nothing can hold a start up for good. A holder also keeps a lock on a second file
// there for as long as it holds: it keeps a second start of the user out when the toolkit's objects
// do not answer (another user may hold their semaphore), and while they do.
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
    // The lock file of the key's turns, in the user's runtime folder (empty without one); it stays there.
    const QString TurnFile;
    // The lock file a holder keeps locked, beside the turns' one (empty without a runtime folder).
    const QString HoldingFile;

private:
    // The key's turn: taken while the file is open and locked; closing the file ends it.
    class TTurn
    {
    public:
        // Opens the file and takes the turn.
        explicit TTurn(const QString& path);
        ~TTurn();
        TTurn(const TTurn&) = delete;
        TTurn& operator=(const TTurn&) = delete;
        void Take();
        void Leave();

    private:
        // Gives the turns up for good: the guard goes on without them.
        void Abandon(const QString& why);

        const QString Path;
        int File = -1;
    };

    // The key held by this user: a lock on the file's open description, which the kernel drops
    // with the process.
    class THolding
    {
    public:
        explicit THolding(const QString& path);
        ~THolding();
        THolding(const THolding&) = delete;
        THolding& operator=(const THolding&) = delete;
        // False only when another guard holds it; without the file it cannot tell and says true.
        bool Take();
        void Leave();
        bool HeldByOther() const;

    private:
        int File = -1;
        bool IsHeld = false;
    };

    // The key's semaphore and shared memory. The toolkit's acquire waits without a bound, and
    // another user can make or hold the semaphore first: every operation runs beside the caller,
    // which waits for it within a bound; past it the guard goes on without them (Stuck).
    struct TToolkitObjects;
    // Runs work under the key's semaphore; its answer, or whenStuck when it did not end in time, an
    // earlier one of the guard did not, or one of the process still waits on the key's objects (no
    // thread is left waiting on them per guard). Without a thread to run it, it is not run.
    bool Within(const char* what, const std::function<bool(TToolkitObjects&)>& work, bool whenStuck);
    bool OtherHolds();
    void Detach();

    // Declared first: constructed before the toolkit's objects and destroyed after them.
    TTurn Turn;
    THolding Holding;
    std::shared_ptr<TToolkitObjects> Objects;
    bool Stuck = false;
};
