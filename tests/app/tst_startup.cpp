// Starts the real program under the test's X server, in a program directory laid out as the run
// script lays it out, on the emulated unit: it comes up into its main menu and answers the
// remote-control channel, ends cleanly when the operator ends the work, saving then what it could
// not save before, runs as one instance at a time, and a holder killed without clean-up does not
// block the next start.
#include "templatewin.h"
#include "x11operator.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <functional>

#include <signal.h>
#include <sys/resource.h>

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
    // Commands the program runs through sudo land here instead (the end of work shuts down).
    QTemporaryDir Commands;

    QString SudoLog() const { return QDir(Commands.path()).filePath("sudo.log"); }

    // inChild runs in the program's process before it starts (async-signal-safe calls only).
    void Start(QProcess& process, const std::function<void()>& inChild = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Home.path());
        env.insert("PATH", Commands.path() + ":" + env.value("PATH"));
        // As on the instrument and in the run script.
        env.insert("LANG", "ru_RU.UTF-8");
        env.insert("LC_ALL", "ru_RU.UTF-8");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(ProgramDir.path());
        process.setProgram(QDir(ProgramDir.path()).filePath("quellon"));
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start();
    }

    // Ends a program that failed a check before the operator could end it.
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

    static QString MetrologyPath()
    {
        const QString sep = QStringLiteral(" \u00BB ");
        return sep + QStringLiteral("Quellon") + sep + QStringLiteral("Острел") + sep + QStringLiteral("Метрология");
    }

    static QJsonObject ReadJson(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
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

    static QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The operator ends the work: the frame's end-of-work button, then "Да" to the question.
    // Where the button is comes from the same frame laid out at the size of the program's one.
    // The operator ends the work from the main menu; the program must go the whole way out of
    // main. errors: what it wrote to its error output.
    static void EndOfWork(QProcess& program, QString* errors = nullptr)
    {
        TX11Operator screen;
        QVERIFY2(screen.IsOpen(), "no X server with the test extension at DISPLAY");
        const TX11Operator::TWindow frame
            = screen.WaitForWindow(program, QStringLiteral("quellon"), QStringLiteral("Quellon"), StartUpLimitMs);
        QVERIFY2(frame.Id != 0, program.readAllStandardError().right(4000).constData());
        TTemplateWin sameFrame(nullptr);
        sameFrame.setAttribute(Qt::WA_DontShowOnScreen);
        sameFrame.resize(frame.Geometry.size());
        sameFrame.show();
        QToolButton* endOfWork = sameFrame.ui.toolButton_Cancel;
        QVERIFY2(screen.WaitForFirstDrawing(program, frame.Id, StartUpLimitMs), "the main menu was never drawn");
        QVERIFY(screen.Click(frame.Geometry.topLeft() + endOfWork->mapTo(&sameFrame, endOfWork->rect().center())));

        const TX11Operator::TWindow question = screen.WaitForWindow(
            program, QStringLiteral("quellon"), QStringLiteral("Quellon"), StartUpLimitMs, frame.Id);
        QVERIFY2(question.Id != 0, "no question after the end-of-work button");
        // "Да" is the question's default button; the key reaches it once it has the focus (on a
        // busy machine the window is shown well before).
        QVERIFY2(screen.WaitForFocus(program, question.Id, StartUpLimitMs), "the question never took the focus");
        QVERIFY(screen.PressKey("Return"));
        if (!program.waitForFinished(StartUpLimitMs)) {
            QStringList shown;
            for (const TX11Operator::TWindow& window : screen.ShownWindows(QStringLiteral("quellon")))
                shown << QStringLiteral("%1 \"%2\"").arg(window.Id).arg(window.Name);
            QFAIL(qPrintable(QStringLiteral("the program is still running after the end of work (the question: %1; "
                                            "its windows: %2); it wrote:\n%3")
                                 .arg(question.Id)
                                 .arg(shown.join(QStringLiteral(", ")))
                                 .arg(QString::fromLocal8Bit(program.readAllStandardError().right(3000)))));
        }
        const QString written = QString::fromLocal8Bit(program.readAllStandardError());
        if (errors)
            *errors = written;
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(written.right(4000)));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (scripts/test starts Xvfb)");
        QVERIFY(Home.isValid() && ProgramDir.isValid() && Database.isValid() && Commands.isValid());

        // The program reads config.json from its own directory, so it runs from a copy, with its
        // translations beside it as the run script has them.
        const QDir built(QCoreApplication::applicationDirPath());
        const QDir copy(ProgramDir.path());
        QVERIFY(copy.mkpath("translations"));
        for (const char* name : {"quellon", "quellon_ru.qm", "translations/qt_ru.qm"})
            QVERIFY2(QFile::copy(built.filePath(name), copy.filePath(name)), name);
        QVERIFY(QFile::setPermissions(copy.filePath("quellon"), QFile::permissions(built.filePath("quellon"))));
        QFile sudo(QDir(Commands.path()).filePath("sudo"));
        QVERIFY(sudo.open(QIODevice::WriteOnly));
        sudo.write("#!/bin/sh\necho \"$@\" >> '" + SudoLog().toUtf8() + "'\n");
        sudo.close();
        QVERIFY(sudo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Never the real one: the end of work would shut the machine down.
        QCOMPARE(QStandardPaths::findExecutable("sudo", {Commands.path()}), sudo.fileName());
        QJsonObject config{{"DeviceVersion", 100}, {"EmulateHardware", 1}, {"IsRemoteDB", true},
            {"DBPath", Database.path()}, {"PCount", 8}};
        QFile file(QDir(ProgramDir.path()).filePath("config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
    }

    void comesUpIntoTheMainMenuAndAnswersTheRemoteChannel()
    {
        // The operator's last choice: the built-in branch's transformer.
        QFile userSettings(QDir(Database.path()).filePath("user_settings.json"));
        QVERIFY(userSettings.open(QIODevice::WriteOnly));
        userSettings.write(
            QJsonDocument(QJsonObject{{"DeviceVersion", 100}, {"SelectedObjectPath", MetrologyPath()}}).toJson());
        userSettings.close();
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

        // The operator ends the work: the program goes the whole way out of main, with the
        // sanitizers watching; with the emulated unit the shutdown is only logged, not run.
        const auto stop = qScopeGuard([&program] { Stop(program); });
        QFile::remove(SudoLog());
        QString errors;
        EndOfWork(program, &errors);
        if (QTest::currentTestFailed())
            return;
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error", "Перевод не загружен"})
            QVERIFY2(!errors.contains(QLatin1String(report)), qPrintable(errors.right(4000)));
        QVERIFY2(!QFileInfo::exists(SudoLog()), "the emulated unit's program ran sudo");
        QVERIFY2(errors.contains(QLatin1String("not run: sudo shutdown -h now")), qPrintable(errors.right(4000)));
        // The settings are saved as they change, so nothing is pending at the end: the files the
        // program read are whole for the next start, the operator's last choice still in them.
        const QJsonObject settings = ReadJson(QDir(Database.path()).filePath("user_settings.json"));
        QCOMPARE(settings.value("SelectedObjectPath").toString(), MetrologyPath());
        QCOMPARE(ReadJson(QDir(ProgramDir.path()).filePath("config.json")).value("DBPath").toString(), Database.path());
    }

    // The built-in transformer is never made over a count another left at its name. The program
    // comes up on a card with less room than the changers' record needs (its own file size limit),
    // where a transformer deleted outside the program left a count at the built-in one's name: the
    // record cannot say first that the new one's changers are in doubt, so it is not made, and the
    // record stays as it was. Started again with room, the program makes it, and the record keeps
    // no count for it.
    void builtInTransformerIsMadeOnlyWhereTheRecordDropsTheCountLeftThere()
    {
        const QDir database(Database.path());
        const QString stale = QStringLiteral("base/Острел/Метрология");
        QVERIFY(QDir(database.filePath(stale)).removeRecursively());
        // A database of many transformers: their record is far larger than the room left.
        constexpr rlim_t Room = 64 * 1024;
        QJsonObject transformers{{stale, QJsonObject{{"OLTC", QJsonObject{{"Position", 7}, {"InDoubt", false}}}}}};
        for (int i = 1; i <= 1000; ++i)
            transformers.insert(QStringLiteral("base/Подстанция/Т-%1").arg(i),
                QJsonObject{{"OLTC", QJsonObject{{"Position", 1 + i % 19}, {"InDoubt", false}}},
                    {"NLTC", QJsonObject{{"Position", 3}, {"InDoubt", false}}}});
        const QString record = database.filePath("changer_positions.json");
        const QByteArray written = QJsonDocument(QJsonObject{{"Transformers", transformers}}).toJson();
        QVERIFY(written.size() > qint64(2 * Room));
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(written) == written.size());
        file.close();

        for (const bool room : {false, true}) {
            QProcess program;
            if (room) {
                Start(program);
            } else {
                Start(program, [] {
                    // A write past the room fails (EFBIG) instead of ending the program.
                    signal(SIGXFSZ, SIG_IGN);
                    rlimit limit{};
                    getrlimit(RLIMIT_FSIZE, &limit);
                    limit.rlim_cur = Room;
                    setrlimit(RLIMIT_FSIZE, &limit);
                });
            }
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            const auto stop = qScopeGuard([&program] { Stop(program); });
            // Up: its main menu was made, and the built-in branch with it where it could be.
            QTcpSocket remote;
            QVERIFY2(ConnectRemote(remote, program), program.readAllStandardError().right(4000).constData());
            QCOMPARE(QFileInfo::exists(database.filePath(stale + QStringLiteral("/object.json"))), room);
            EndOfWork(program);
            if (QTest::currentTestFailed())
                return;
            if (!room)
                QCOMPARE(ReadBytes(record), written);
        }
        const QJsonObject kept = ReadJson(record).value("Transformers").toObject();
        QVERIFY(!kept.contains(stale));
        transformers.remove(stale);
        QCOMPARE(kept, transformers);
    }

    // The toolkit's own texts read Russian from the catalogue laid out beside the program, the
    // one main installs.
    void toolkitTextsReadRussian()
    {
        QTranslator toolkit;
        QVERIFY(toolkit.load(QDir(ProgramDir.path()).filePath("translations/qt_ru")));
        QCoreApplication::installTranslator(&toolkit);
        const auto remove = qScopeGuard([&toolkit] { QCoreApplication::removeTranslator(&toolkit); });
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Да"));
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
        const auto stop = qScopeGuard([&third] { Stop(third); });
        EndOfWork(third);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
