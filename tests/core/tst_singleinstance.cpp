#include "freshsemaphorekey.h"
#include "singleinstanceguard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString HolderPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("guard_holder");
}

// Starts a holder process and returns what it said first ("held" or "busy").
QString StartHolder(QProcess& process, const QString& key)
{
    process.start(HolderPath(), {key});
    if (!process.waitForStarted(10000))
        return "not started";
    if (!process.waitForReadyRead(20000))
        return "silent";
    return QString::fromLatin1(process.readLine()).trimmed();
}

// What the process said first, or "silent" when it said nothing before the deadline or ended.
QString FirstLine(QProcess& process, const QDeadlineTimer& deadline)
{
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return "silent";
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromLatin1(process.readLine()).trimmed();
}

qsizetype ThreadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// waitForFinished() is false for a process that has already ended.
bool Finished(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
}

// Holders killed here leave their key's semaphores and key files behind, and every key leaves its
// lock files: a semaphore opened in create mode owns what it finds and removes it as it goes.
void RemoveTraces(const QString& key)
{
    QStringList semaphoreKeys
        = {TSingleInstanceGuard::DeriveKey(key, "_memLockKey"), TSingleInstanceGuard::DeriveKey(key, "_sharedmemKey")};
    // A failed run may leave a semaphore taken for good, which the guard below would wait on.
    for (const QString& semaphoreKey : semaphoreKeys)
        QSystemSemaphore(semaphoreKey, 1, QSystemSemaphore::Create);
    QStringList lockFiles;
    {
        TSingleInstanceGuard guard(key); // removes a segment nobody holds
        semaphoreKeys = {guard.MemLockKey, guard.SharedMemKey};
        lockFiles = {guard.TurnFile, guard.HoldingFile};
    }
    for (const QString& semaphoreKey : semaphoreKeys)
        QSystemSemaphore(semaphoreKey, 1, QSystemSemaphore::Create);
    for (const QString& lockFile : lockFiles)
        QFile::remove(lockFile);
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QString Key = QString("quellon_guard_test_%1").arg(QCoreApplication::applicationPid());

private slots:
    void cleanupTestCase()
    {
        for (const char* suffix : {"", "_race", "_local", "_churn", "_foreign"})
            RemoveTraces(Key + suffix);
    }

    void keysAreSha1Hex()
    {
        TSingleInstanceGuard app("quellon_single_instance_app");
        TSingleInstanceGuard updater("updater_single_instance_app");
        const QRegularExpression hex("^[0-9a-f]{40}$");
        for (const QString& key : {app.MemLockKey, app.SharedMemKey, updater.MemLockKey, updater.SharedMemKey})
            QVERIFY2(hex.match(key).hasMatch(), qPrintable(key));
        QVERIFY(app.MemLockKey != app.SharedMemKey);
        QVERIFY(app.SharedMemKey != updater.SharedMemKey);
        QCOMPARE(app.SharedMemKey,
            QString(QCryptographicHash::hash("quellon_single_instance_app_sharedmemKey", QCryptographicHash::Sha1)
                        .toHex()));
    }

    void secondProcessGivesWayThenTakesOverAfterKill()
    {
        QProcess first, second, third;
        QCOMPARE(StartHolder(first, Key), QString("held"));

        QCOMPARE(StartHolder(second, Key), QString("busy"));
        QVERIFY(Finished(second));
        QCOMPARE(second.exitCode(), 0);

        // A holder killed without clean-up leaves its segment behind; the next start removes it.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(Finished(first));
        QCOMPARE(StartHolder(third, Key), QString("held"));
        third.closeWriteChannel();
        QVERIFY(Finished(third));
    }

    // The others end at once, whatever order their work on the key's objects took; a start after
    // the holder is killed goes on, and a holder that ends normally does not wait either.
    void processesStartedTogetherLetExactlyOneIn()
    {
        const QString key = Key + "_race";
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 4; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(HolderPath(), {key});
        }
        QProcess* holder = nullptr;
        for (auto& p : processes) {
            QVERIFY(p->waitForStarted(10000));
            QVERIFY(p->waitForReadyRead(20000));
            const QString said = QString::fromLatin1(p->readLine()).trimmed();
            if (said == "held") {
                QVERIFY2(!holder, "two holders");
                holder = p.get();
            } else {
                QCOMPARE(said, QString("busy"));
                QVERIFY(Finished(*p));
                QCOMPARE(p->exitCode(), 0);
            }
        }
        QVERIFY(holder);
        holder->kill();
        QVERIFY(Finished(*holder));
        QProcess next;
        QCOMPARE(StartHolder(next, key), QString("held"));
        next.closeWriteChannel();
        QVERIFY(Finished(next));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
    }

    // Short-lived starts remove the toolkit's key files and semaphores as they end, and a key file
    // made anew may get an old one's inode and so its semaphore in another role: starts that work
    // on the objects at the same time can then wait on each other for good.
    void startsAmidGuardsComingAndGoingLetExactlyOneIn()
    {
        const QString key = Key + "_churn";
        std::vector<std::unique_ptr<QProcess>> churners;
        for (int i = 0; i < 4; ++i) {
            churners.push_back(std::make_unique<QProcess>());
            churners.back()->start(HolderPath(), {key, "churn"});
        }
        for (auto& churner : churners)
            QCOMPARE(FirstLine(*churner, QDeadlineTimer(60000)), QString("churning"));

        for (int round = 0; round < 10; ++round) {
            std::vector<std::unique_ptr<QProcess>> starts;
            for (int i = 0; i < 12; ++i) {
                starts.push_back(std::make_unique<QProcess>());
                starts.back()->start(HolderPath(), {key});
            }
            const QDeadlineTimer deadline(120000);
            QStringList said;
            for (auto& start : starts)
                said << FirstLine(*start, deadline);
            QVERIFY2(said.count("held") == 1 && said.count("busy") == 11,
                qPrintable(QString("round %1: %2").arg(round).arg(said.join(' '))));
            // Killed holders leave their objects behind; holders that end normally remove them.
            for (auto& start : starts) {
                if (round % 2)
                    start->kill();
                else
                    start->closeWriteChannel();
                QVERIFY(Finished(*start));
            }
        }
        for (auto& churner : churners) {
            churner->kill();
            QVERIFY(Finished(*churner));
        }
    }

    // Another user can make and lock files in a shared temporary folder, and a runtime folder named
    // by the environment need not be the user's; the same user may hold the lock for good.
    void startGoesOnWhileAnotherProcessHoldsALock_data()
    {
        QTest::addColumn<uid_t>("lockOwner");
        QTest::addColumn<QString>("folder"); // made for the lock's owner, 0700
        QTest::addColumn<QString>("lockFile");
        QTest::addColumn<QString>("runtimeFolder"); // given to the starts; empty: none

        const QString name
            = QString("singleinstance_%1.lock").arg(TSingleInstanceGuard::DeriveKey(Key + "_foreign", "_memLockKey"));
        const uid_t nobody = 65534;
        QTest::newRow("another user's file in the temporary folder") << nobody << QString() << name << QString();
        QTest::newRow("another user's folder where the runtime folder falls back")
            << nobody << "runtime-root"
            << "runtime-root/" + name << QString();
        QTest::newRow("runtime folder of another user") << nobody << "run"
                                                        << "run/" + name << "run";
        QTest::newRow("own runtime folder, lock held by the same user") << uid_t(0) << "run"
                                                                        << "run/" + name << "run";
    }

    void startGoesOnWhileAnotherProcessHoldsALock()
    {
        QFETCH(uid_t, lockOwner);
        QFETCH(QString, folder);
        QFETCH(QString, lockFile);
        QFETCH(QString, runtimeFolder);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");

        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QCOMPARE(::chmod(QFile::encodeName(temp.path()).constData(), 01777), 0);
        const QDir tempDir(temp.path());
        if (!folder.isEmpty()) {
            const QByteArray path = QFile::encodeName(tempDir.filePath(folder));
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
            QCOMPARE(::chown(path.constData(), lockOwner, lockOwner), 0);
        }

        QProcess locker;
        const QStringList lockCommand
            = {"flock", "-x", tempDir.filePath(lockFile), "sh", "-c", "echo locked; exec cat"};
        if (lockOwner == 0)
            locker.start(lockCommand.first(), lockCommand.mid(1));
        else
            locker.start("setpriv",
                QStringList{
                    QString("--reuid=%1").arg(lockOwner), QString("--regid=%1").arg(lockOwner), "--clear-groups"}
                    + lockCommand);
        QCOMPARE(FirstLine(locker, QDeadlineTimer(60000)), QString("locked"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp.path());
        if (runtimeFolder.isEmpty())
            environment.remove("XDG_RUNTIME_DIR");
        else
            environment.insert("XDG_RUNTIME_DIR", tempDir.filePath(runtimeFolder));
        QProcess first, second;
        first.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
        first.start(HolderPath(), {Key + "_foreign"});
        QCOMPARE(FirstLine(first, QDeadlineTimer(90000)), QString("held"));
        second.start(HolderPath(), {Key + "_foreign"});
        QCOMPARE(FirstLine(second, QDeadlineTimer(90000)), QString("busy"));
        QVERIFY(Finished(second));

        first.closeWriteChannel();
        QVERIFY(Finished(first));
        locker.closeWriteChannel();
        QVERIFY(Finished(locker));
    }

    // The toolkit keys its semaphores by files of the temporary folder, where another user can
    // make them first and then hold the semaphore (the toolkit's acquire has no time-out): the
    // guard's own, or the one of its shared memory. A start goes on all the same, and only while
    // no other start of the user runs.
    // Starts that can have no thread to wait beside them go on at once.
    void startGoesOnWhileAnotherUserHoldsTheToolkitsSemaphore_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("threads");
        QTest::newRow("the guard's semaphore") << "_memLockKey" << true;
        QTest::newRow("the shared memory's semaphore") << "_sharedmemKey" << true;
        QTest::newRow("the guard's semaphore, no threads") << "_memLockKey" << false;
        QTest::newRow("the shared memory's semaphore, no threads") << "_sharedmemKey" << false;
    }

    void startGoesOnWhileAnotherUserHoldsTheToolkitsSemaphore()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, threads);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        const QString key = Key + "_held";
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QCOMPARE(::chmod(QFile::encodeName(temp.path()).constData(), 01777), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp.path());

        // A key file left by an earlier holder whose kernel key another semaphore has, out of the
        // holder's reach: the holder makes a semaphore of its own all the same.
        const QString keyFile = FreshSemaphoreKey::KeyFile(TSingleInstanceGuard::DeriveKey(key, suffix), temp.path());
        QFile left(keyFile);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QCOMPARE(::chown(QFile::encodeName(keyFile).constData(), 65534, 65534), 0);
        const int taken = ::semget(FreshSemaphoreKey::IpcKey(keyFile), 1, IPC_CREAT | IPC_EXCL | 0600);
        QVERIFY2(taken != -1 || errno == EEXIST, qPrintable(qt_error_string(errno)));
        const auto removeTaken = qScopeGuard([taken] {
            if (taken != -1)
                ::semctl(taken, 0, IPC_RMID);
        });

        QProcess holder;
        holder.setProcessEnvironment(environment);
        holder.start(
            "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", HolderPath(), key, "hold", suffix});
        QCOMPARE(FirstLine(holder, QDeadlineTimer(60000)), QString("holding"));

        // Still one start at a time; the lock file of the starts' runtime folder in the temporary one.
        environment.remove("XDG_RUNTIME_DIR");
        // The process limit binds users other than root; the sanitizer's leak check needs a thread.
        if (!threads)
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        const auto start = [&](QProcess& process) {
            process.setProcessEnvironment(environment);
            if (threads)
                process.start(HolderPath(), {key});
            else
                process.start(
                    "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", HolderPath(), key, "nothreads"});
        };
        QProcess first, second, third;
        start(first);
        QCOMPARE(FirstLine(first, QDeadlineTimer(120000)), QString("held"));
        start(second);
        QCOMPARE(FirstLine(second, QDeadlineTimer(120000)), QString("busy"));
        QVERIFY(Finished(second));
        first.closeWriteChannel();
        QVERIFY(Finished(first));
        start(third);
        QCOMPARE(FirstLine(third, QDeadlineTimer(120000)), QString("held"));
        third.closeWriteChannel();
        QVERIFY(Finished(third));
        holder.closeWriteChannel();
        QVERIFY(Finished(holder));
    }

    // A guard made again in a process whose earlier one got no answer from the toolkit's objects
    // goes on without them at once and leaves no other thread waiting on them; the holding keeps it
    // out, and still does once the objects answer again.
    void guardMadeAgainWhileTheToolkitsObjectsDoNotAnswer()
    {
        const QString key = Key + "_stuck";
        const QString semaphoreKey = TSingleInstanceGuard::DeriveKey(key, "_memLockKey");
        // The toolkit's key files, those moved aside and the runtime folder in a folder of the test's.
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const auto restoreTemp = qScopeGuard([&] {
            if (hadTemp)
                qputenv("TMPDIR", oldTemp);
            else
                qunsetenv("TMPDIR");
        });
        const QString why = FreshSemaphoreKey::Make(semaphoreKey);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QSystemSemaphore semaphore(semaphoreKey, 1, QSystemSemaphore::Open);
        QVERIFY2(semaphore.acquire(), qPrintable(semaphore.errorString()));

        auto first = std::make_unique<TSingleInstanceGuard>(key); // waits its bound
        QVERIFY(first->Acquire());
        const qsizetype threads = ThreadCount();
        {
            TSingleInstanceGuard again(key);
            QVERIFY(again.IsOtherInstanceRunning());
            QVERIFY(!again.Acquire());
        }
        QCOMPARE(ThreadCount(), threads);

        // The first guard's operation ends once the semaphore is let go.
        QVERIFY(semaphore.release());
        QTRY_VERIFY_WITH_TIMEOUT(ThreadCount() < threads, 120000);
        {
            TSingleInstanceGuard again(key);
            QVERIFY(again.IsOtherInstanceRunning());
            QVERIFY(!again.Acquire());
        }
        first.reset();
        TSingleInstanceGuard next(key);
        QVERIFY(next.Acquire());
    }

    void guardInProcessReleasesOnDestruction()
    {
        const QString key = Key + "_local";
        {
            TSingleInstanceGuard guard(key);
            QVERIFY(guard.Acquire());
            QVERIFY(!guard.IsOtherInstanceRunning());
            TSingleInstanceGuard other(key);
            QVERIFY(other.IsOtherInstanceRunning());
            QVERIFY(!other.Acquire());
        }
        TSingleInstanceGuard again(key);
        QVERIFY(again.Acquire());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
