#include "singleinstanceguard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QSystemSemaphore>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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
// Each operation on the toolkit's objects takes microseconds but for a holder that never lets go.
constexpr int ObjectsWaitMs = 10000;

// An operation on a key's toolkit objects, run beside the guard that waits for its answer. The
// thread shares it: one left waiting outlives the guard harmlessly.
struct TOperation {
    explicit TOperation(const QString& key)
        : Key(key)
    { }
    const QString Key;
    std::promise<bool> Answer;
    bool Done = false; // both under the late operations' mutex
    bool Late = false;
};

// The keys whose toolkit objects an operation of this process still waits on, past its bound: a
// guard made meanwhile goes on without them at once rather than leave one more thread waiting.
class TLateOperations
{
public:
    static bool Of(const QString& key)
    {
        const std::lock_guard<std::mutex> lock(Mutex());
        return Keys().count(key) != 0;
    }

    // The waiter gives the operation up unless it is done; whether it did.
    static bool Left(TOperation& operation)
    {
        const std::lock_guard<std::mutex> lock(Mutex());
        if (operation.Done)
            return false;
        operation.Late = true;
        ++Keys()[operation.Key];
        return true;
    }

    static void Ended(TOperation& operation)
    {
        const std::lock_guard<std::mutex> lock(Mutex());
        operation.Done = true;
        if (operation.Late && --Keys()[operation.Key] == 0)
            Keys().erase(operation.Key);
    }

private:
    // Never destroyed: a thread left waiting may end while the process exits.
    static std::mutex& Mutex()
    {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::map<QString, int>& Keys()
    {
        static auto* keys = new std::map<QString, int>;
        return *keys;
    }
};

// Only a folder of this user's, writable by nobody else, keeps other users from the lock file.
bool IsOwnPrivateFolder(int folder)
{
    struct stat status = {};
    return ::fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A lock file of the key in the user's runtime folder (empty without one).
QString LockFilePath(const QString& memLockKey, const char* extension)
{
    // The toolkit makes the runtime folder 0700 and refuses one of another user.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty()
        ? QString()
        : QDir(folder).filePath(QStringLiteral("singleinstance_%1.%2").arg(memLockKey, QLatin1String(extension)));
}

// Opens the lock file, made if need be, when it lies in a folder of the user's own; -1 and why not.
int OpenLockFile(const QString& path, QString& why)
{
    const QFileInfo info(path);
    // Neither the folder nor the file is followed through a link (the updater runs as root).
    const int folder
        = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        why = qt_error_string(errno);
        return -1;
    }
    if (!IsOwnPrivateFolder(folder)) {
        ::close(folder);
        why = QStringLiteral("the folder is not the user's own");
        return -1;
    }
    const int file = ::openat(
        folder, QFile::encodeName(info.fileName()).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int error = errno;
    ::close(folder);
    if (file < 0)
        why = qt_error_string(error);
    return file;
}

struct flock WholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}
} // namespace

TSingleInstanceGuard::TTurn::TTurn(const QString& path)
    : Path(path)
{
    if (path.isEmpty()) {
        Abandon(QStringLiteral("no runtime folder"));
        return;
    }
    QString why;
    File = OpenLockFile(path, why);
    if (File < 0)
        Abandon(why);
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

TSingleInstanceGuard::THolding::THolding(const QString& path)
{
    // Without a runtime folder the turns have said so already.
    if (path.isEmpty())
        return;
    QString why;
    File = OpenLockFile(path, why);
    if (File < 0)
        qWarning().noquote() << "Single-instance guard goes on without its holding file " + path + ": " + why;
}

TSingleInstanceGuard::THolding::~THolding()
{
    if (File >= 0)
        ::close(File);
}

bool TSingleInstanceGuard::THolding::Take()
{
    if (File < 0 || IsHeld)
        return true;
    // A lock of the open description: not shared with the process's other guards, unlike a
    // process's record lock, and it can be asked about without being taken.
    struct flock lock = WholeFile(F_WRLCK);
    int result;
    do
        result = ::fcntl(File, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        IsHeld = true;
        return true;
    }
    if (errno == EACCES || errno == EAGAIN)
        return false;
    qWarning().noquote() << "Single-instance guard cannot lock its holding file: " + qt_error_string(errno);
    return true;
}

void TSingleInstanceGuard::THolding::Leave()
{
    if (!IsHeld)
        return;
    struct flock lock = WholeFile(F_UNLCK);
    ::fcntl(File, F_OFD_SETLK, &lock);
    IsHeld = false;
}

bool TSingleInstanceGuard::THolding::HeldByOther() const
{
    if (File < 0 || IsHeld)
        return false;
    struct flock lock = WholeFile(F_WRLCK);
    return ::fcntl(File, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

struct TSingleInstanceGuard::TToolkitObjects {
    TToolkitObjects(const QString& memLockKey, const QString& sharedMemKey)
        : Semaphore(memLockKey, 1, QSystemSemaphore::Open)
        , SharedMemory(sharedMemKey)
    { }
    std::mutex OneAtATime;
    QSystemSemaphore Semaphore;
    QSharedMemory SharedMemory;
};

TSingleInstanceGuard::TSingleInstanceGuard(const QString& key)
    : Key(key)
    , MemLockKey(DeriveKey(key, QStringLiteral("_memLockKey")))
    , SharedMemKey(DeriveKey(key, QStringLiteral("_sharedmemKey")))
    , TurnFile(LockFilePath(MemLockKey, "lock"))
    , HoldingFile(LockFilePath(MemLockKey, "held"))
    , Turn(TurnFile)
    , Holding(HoldingFile)
    , Objects(std::make_shared<TToolkitObjects>(MemLockKey, SharedMemKey))
{
    // A segment left by a killed holder is removed when its last attachment goes away.
    Within(
        "clean-up",
        [sharedMemKey = SharedMemKey](TToolkitObjects&) {
            QSharedMemory stale(sharedMemKey);
            stale.attach(QSharedMemory::ReadWrite);
            return true;
        },
        true);
    Turn.Leave();
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    // The turn ends when the lock file closes, after the toolkit's objects are let go and then the
    // holding file.
    Turn.Take();
    Detach();
}

bool TSingleInstanceGuard::Within(const char* what, const std::function<bool(TToolkitObjects&)>& work, bool whenStuck)
{
    if (Stuck)
        return whenStuck;
    const auto goOnWithout = [this, what, whenStuck](const QString& why) {
        Stuck = true;
        qWarning().noquote() << QStringLiteral("Single-instance guard: %1 not done%2; the guard goes on without it")
                                    .arg(QLatin1String(what), why);
        return whenStuck;
    };
    if (TLateOperations::Of(MemLockKey))
        return goOnWithout(QStringLiteral(", an earlier operation still waits for the key's semaphore"));

    auto operation = std::make_shared<TOperation>(MemLockKey);
    std::future<bool> answered = operation->Answer.get_future();
    const auto run = [objects = Objects, work, operation] {
        const std::lock_guard<std::mutex> one(objects->OneAtATime);
        // Processes work on the key's objects one at a time too.
        objects->Semaphore.acquire();
        const bool result = work(*objects);
        objects->Semaphore.release();
        TLateOperations::Ended(*operation);
        operation->Answer.set_value(result);
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        // Run by the caller, it could wait for good.
        return goOnWithout(QStringLiteral(", no thread to be had for it"));
    }
    if (answered.wait_for(std::chrono::milliseconds(ObjectsWaitMs)) == std::future_status::ready
        || !TLateOperations::Left(*operation))
        return answered.get();
    return goOnWithout(
        QStringLiteral(" in %1 s, the key's semaphore is held by another process").arg(ObjectsWaitMs / 1000));
}

bool TSingleInstanceGuard::IsOtherInstanceRunning()
{
    Turn.Take();
    const bool running = Holding.HeldByOther() || OtherHolds();
    Turn.Leave();
    return running;
}

bool TSingleInstanceGuard::Acquire()
{
    Turn.Take();
    bool acquired = false;
    // A start of the user that got in while the toolkit's objects did not answer holds only this.
    if (Holding.Take()) {
        // Past the bound the holding alone decides: nothing but another start may keep this one
        // from running.
        acquired = !OtherHolds()
            && Within(
                "create",
                [](TToolkitObjects& objects) {
                    const bool made = objects.SharedMemory.create(8, QSharedMemory::ReadWrite);
                    if (!made && objects.SharedMemory.isAttached())
                        objects.SharedMemory.detach();
                    return made;
                },
                true);
        if (!acquired)
            Holding.Leave();
    }
    Turn.Leave();
    return acquired;
}

void TSingleInstanceGuard::Release()
{
    Turn.Take();
    Detach();
    Holding.Leave();
    Turn.Leave();
}

bool TSingleInstanceGuard::OtherHolds()
{
    // Read here only while no operation is left running beside the caller.
    if (!Stuck && Objects->SharedMemory.isAttached())
        return false;
    return Within(
        "check",
        [](TToolkitObjects& objects) {
            const bool running = objects.SharedMemory.attach(QSharedMemory::ReadWrite);
            if (running)
                objects.SharedMemory.detach();
            return running;
        },
        false);
}

void TSingleInstanceGuard::Detach()
{
    Within(
        "detach",
        [](TToolkitObjects& objects) {
            if (objects.SharedMemory.isAttached())
                objects.SharedMemory.detach();
            return true;
        },
        true);
}
