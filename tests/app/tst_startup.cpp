// Starts the real program under the test's X server, in a program directory of its own on the
// emulated unit: it comes up into its main menu and answers the remote-control channel, runs as
// one instance at a time, and a holder killed without clean-up does not block the next start.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {
// Fixed by the remote-control protocol.
constexpr quint16 RemotePort = 3000;
// A build with sanitizers starts slowly.
constexpr int StartUpLimitMs = 60000;
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir Home;
    QTemporaryDir ProgramDir;
    QTemporaryDir Database;

    void Start(QProcess& process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Home.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(ProgramDir.path());
        process.setProgram(QDir(ProgramDir.path()).filePath("quellon"));
        process.start();
    }

    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }

    // Running for a while without ending counts as "up" for the guard's cases.
    static bool StaysUp(QProcess& process) { return process.waitForStarted(10000) && !process.waitForFinished(3000); }

    // Connects to the remote-control channel, waiting while the program comes up.
    static bool ConnectRemote(QTcpSocket& socket, QProcess& process)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < StartUpLimitMs && process.state() == QProcess::Running) {
            socket.connectToHost(QHostAddress::LocalHost, RemotePort);
            if (socket.waitForConnected(1000))
                return true;
            socket.abort();
            QTest::qWait(250);
        }
        return false;
    }

    static QByteArray Ask(QTcpSocket& socket, const QByteArray& command)
    {
        socket.write(command);
        if (!socket.waitForBytesWritten(5000) || !socket.waitForReadyRead(10000))
            return QByteArray();
        return socket.readAll();
    }

    // The titles of the top-level windows of the X server, when xwininfo is at hand.
    static QString WindowTree()
    {
        const QString tool = QStandardPaths::findExecutable("xwininfo");
        if (tool.isEmpty())
            return QString();
        QProcess info;
        info.start(tool, {"-root", "-tree"});
        if (!info.waitForFinished(10000))
            return QString();
        return QString::fromUtf8(info.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (scripts/test starts Xvfb)");
        QVERIFY(Home.isValid() && ProgramDir.isValid() && Database.isValid());

        // The program reads config.json from its own directory, so it runs from a copy.
        const QString built = QDir(QCoreApplication::applicationDirPath()).filePath("quellon");
        const QString copy = QDir(ProgramDir.path()).filePath("quellon");
        QVERIFY(QFile::copy(built, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(built)));
        QJsonObject config{{"DeviceVersion", 100}, {"EmulateHardware", 1}, {"IsRemoteDB", true},
            {"DBPath", Database.path()}, {"PCount", 8}};
        QFile file(QDir(ProgramDir.path()).filePath("config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
    }

    void comesUpIntoTheMainMenuAndAnswersTheRemoteChannel()
    {
        QProcess program;
        Start(program);
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        QTcpSocket remote;
        const bool connected = ConnectRemote(remote, program);
        if (!connected)
            Stop(program);
        QVERIFY2(connected, program.readAllStandardError().right(4000).constData());
        QCOMPARE(Ask(remote, "STATE, 2, 1, 0"), QByteArray("LOCKED"));
        QCOMPARE(Ask(remote, "LOCK, smoke"), QByteArray("LOCKED"));
        // The answers came from this program, not from an instance that was running already.
        QVERIFY2(program.state() == QProcess::Running, "another instance of the program holds the guard and the port");

        // The main menu's frame is on the screen: a window of the program titled "Quellon".
        const QString windows = WindowTree();
        if (!windows.isEmpty()) {
            const QRegularExpressionMatch frame
                = QRegularExpression(QStringLiteral("\"Quellon\": \\(\"quellon\" \"Quellon\"\\)\\s+(\\d+)x(\\d+)"))
                      .match(windows);
            QVERIFY2(frame.hasMatch(), qPrintable(windows.left(2000)));
            QVERIFY(frame.captured(1).toInt() >= 640 && frame.captured(2).toInt() >= 400);
        }

        // The database came up with its built-in branch.
        QVERIFY(QFileInfo::exists(QDir(Database.path()).filePath("base/Острел/Метрология/object.json")));

        // Going away closes the operator's notice; the program keeps running.
        remote.disconnectFromHost();
        QVERIFY(!program.waitForFinished(1000));
        Stop(program);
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
        Stop(third);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
