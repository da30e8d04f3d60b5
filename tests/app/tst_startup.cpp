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

    static QString RunXwininfo(const QStringList& arguments)
    {
        const QString tool = QStandardPaths::findExecutable("xwininfo");
        if (tool.isEmpty())
            return QString();
        QProcess info;
        info.start(tool, arguments);
        if (!info.waitForFinished(10000))
            return QString();
        return QString::fromUtf8(info.readAllStandardOutput());
    }

    static QSize ScreenSize()
    {
        const QString root = RunXwininfo({"-root"});
        const auto width = QRegularExpression(QStringLiteral("Width: (\\d+)")).match(root);
        const auto height = QRegularExpression(QStringLiteral("Height: (\\d+)")).match(root);
        if (!width.hasMatch() || !height.hasMatch())
            return QSize();
        return QSize(width.captured(1).toInt(), height.captured(1).toInt());
    }

    // Reads the X server's window tree until the program's frame is mapped on it (the program
    // answers the remote channel before its first window reaches the server): the captures are
    // the frame's width and height. The last tree read is left in windows, empty when xwininfo is
    // not at hand.
    static QRegularExpressionMatch WaitForFrame(QProcess& program, QString* windows)
    {
        const QRegularExpression pattern(QStringLiteral("\"Quellon\": \\(\"quellon\" \"Quellon\"\\)\\s+(\\d+)x(\\d+)"));
        QElapsedTimer clock;
        clock.start();
        while (program.state() == QProcess::Running) {
            *windows = RunXwininfo({"-root", "-tree"});
            if (windows->isEmpty())
                break;
            const QRegularExpressionMatch frame = pattern.match(*windows);
            if (frame.hasMatch())
                return frame;
            if (clock.elapsed() > StartUpLimitMs)
                break;
            // Each look at the tree is a fresh request to the server; the pause only spares it.
            program.waitForFinished(100);
        }
        return QRegularExpressionMatch();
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

        // The main menu's frame is on the screen, whole: a window of the program titled "Quellon"
        // that fits the screen (the instrument's is 1024 x 600, the size scripts/test gives Xvfb).
        QString windows;
        const QRegularExpressionMatch frame = WaitForFrame(program, &windows);
        if (!windows.isEmpty()) {
            QVERIFY2(frame.hasMatch(), qPrintable(windows.left(2000)));
            const QSize size(frame.captured(1).toInt(), frame.captured(2).toInt());
            const QSize screen = ScreenSize();
            QVERIFY(size.width() >= 640 && size.height() >= 400);
            QVERIFY2(!screen.isValid() || (size.width() <= screen.width() && size.height() <= screen.height()),
                qPrintable(QStringLiteral("frame %1 x %2 on a screen of %3 x %4")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(screen.width())
                               .arg(screen.height())));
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
