#include "singleinstanceguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <signal.h>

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

// waitForFinished() is false for a process that has already ended.
bool Finished(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
}

// Holders killed here leave their key's semaphores and key files behind, and every key leaves its
// turn file: a semaphore opened in create mode owns what it finds and removes it as it goes.
void RemoveTraces(const QString& key)
{
    QStringList semaphoreKeys;
    QString turnFile;
    {
        TSingleInstanceGuard guard(key); // removes a segment nobody holds
        semaphoreKeys = {guard.MemLockKey, guard.SharedMemKey};
        turnFile = guard.TurnFile;
    }
    for (const QString& semaphoreKey : semaphoreKeys)
        QSystemSemaphore(semaphoreKey, 1, QSystemSemaphore::Create);
    QFile::remove(turnFile);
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
        for (const char* suffix : {"", "_race", "_local"})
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
