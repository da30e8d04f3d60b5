// Starts the real program under the test's X server: one instance at a time, and a holder
// killed without clean-up does not block the next start.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir Home;

    void Start(QProcess& process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Home.path());
        process.setProcessEnvironment(env);
        process.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath("quellon"));
        process.start();
    }

    // Running for a while without ending counts as "up": the program has no other sign for a test.
    static bool StaysUp(QProcess& process)
    {
        return process.waitForStarted(10000) && !process.waitForFinished(3000);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (scripts/test starts Xvfb)");
        QVERIFY(Home.isValid());
    }

    void secondStartEndsAtOnceAndKilledHolderDoesNotBlock()
    {
        QProcess first, second, third;
        Start(first);
        QVERIFY2(StaysUp(first), first.readAllStandardError().constData());

        Start(second);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(10000));

        Start(third);
        QVERIFY2(StaysUp(third), third.readAllStandardError().constData());
        third.kill();
        QVERIFY(third.state() == QProcess::NotRunning || third.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
