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
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QString Key = QString("quellon_guard_test_%1").arg(QCoreApplication::applicationPid());

private slots:
    // Segments of killed holders are removed by the next guard on their key, as at start-up.
    void cleanupTestCase()
    {
        for (const char* suffix : {"", "_race", "_local"})
            TSingleInstanceGuard(Key + suffix);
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

    void processesStartedTogetherLetExactlyOneIn()
    {
        const QString key = Key + "_race";
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 4; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(HolderPath(), {key});
        }
        int held = 0;
        for (auto& p : processes) {
            QVERIFY(p->waitForStarted(10000));
            QVERIFY(p->waitForReadyRead(20000));
            if (QString::fromLatin1(p->readLine()).trimmed() == "held")
                ++held;
        }
        QCOMPARE(held, 1);
        // Qt's System V semaphores can leave a holder that raced with others waiting at exit,
        // so the holders are ended the hard way; the next start cleans up after them.
        for (auto& p : processes) {
            p->kill();
            QVERIFY(Finished(*p));
        }
        QProcess next;
        QCOMPARE(StartHolder(next, key), QString("held"));
        next.kill();
        QVERIFY(Finished(next));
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
