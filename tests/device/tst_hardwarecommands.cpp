#include "appconfigstruct.h"
#include "commandrunner.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "tempprogramdir.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {
// Line joins the parts with blanks for matching and comparing, which loses the borders between
// arguments; tests that care about those borders look at Arguments instead.
struct TCall {
    QString Program;
    QStringList Arguments;
    QStringList Secrets;
    QString Line() const { return (QStringList{Program} + Arguments).join(' '); }
};

// Records every command instead of running it; answers by the command's first words.
class TRecordingRunner : public TCommandRunner
{
public:
    QList<TCall> Calls;
    QMap<QString, TCommandResult> Results; // keyed by a prefix of the command line

    // Success is the default: started, finished, no error output. All prefixes are tried in the
    // map's ascending key order and the last match wins, so a longer prefix overrides a shorter
    // one that it begins with: "sudo hwclock -f /dev/rtc0" would win over "sudo hwclock".
    TCommandResult Run(
        const QString& program, const QStringList& arguments, int, int, const QStringList& secretArguments) override
    {
        const TCall call{program, arguments, secretArguments};
        Calls.append(call);
        TCommandResult result;
        result.Started = true;
        result.Finished = true;
        for (auto it = Results.cbegin(); it != Results.cend(); ++it) {
            if (call.Line().startsWith(it.key()))
                result = it.value();
        }
        return result;
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (const TCall& call : Calls)
            lines << call.Line();
        return lines;
    }
};

// A command that ran to its end in time but wrote to its error output, so the failure rests on
// that output alone.
TCommandResult Failed(const QByteArray& error = "error")
{
    TCommandResult result;
    result.Started = true;
    result.Finished = true;
    result.ErrorOutput = error;
    return result;
}

// Kept outside the test class because a Qt message handler is a plain function and cannot carry an
// object.
QStringList LogLines;
QtMessageHandler PreviousHandler = nullptr;

void CaptureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogLines << message;
    // Passing the message on keeps it in the normal test output as well.
    if (PreviousHandler)
        PreviousHandler(type, context, message);
}
} // namespace

class TestHardwareCommands : public QObject
{
    Q_OBJECT

    TRecordingRunner Runner;
    std::unique_ptr<THardwareInterface> Link;

private slots:
    void init()
    {
        // The runner is a member that outlives the single test, so calls and prepared results of
        // the previous test must go.
        Runner.Calls.clear();
        Runner.Results.clear();
        // Installed before the link is built, so that a command run during construction would be
        // recorded and not executed.
        TCommandRunner::SetInstance(&Runner);
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0);
    }

    void cleanup()
    {
        // The link is destroyed while the recorder is still installed; after that, null brings the
        // real runner back and the settings return to their defaults.
        Link.reset();
        TCommandRunner::SetInstance(nullptr);
        AppConfig = TAppConfigStruct();
    }

    // On a PC with the emulated unit the host's clock, network and power are not the instrument's:
    // the commands are logged and count as done. Every command fails here, so a true result with
    // the emulated unit comes from not running them.
    void systemCommandsRunOnlyOnTheInstrument_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("emulate");
        QTest::addColumn<QString>("logged");
        // The same four actions are run with and without emulation; the expected log text is
        // compared for the emulated unit only.
        for (int emulate : {1, 0}) {
            const char* unit = emulate ? "emulated unit" : "instrument";
            QTest::addRow("power off, %s", unit) << "power off" << emulate << "sudo shutdown -h now";
            QTest::addRow("clock, %s", unit) << "clock" << emulate << "timedatectl set-timezone Europe/Moscow";
            QTest::addRow("hotspot, %s", unit)
                << "hotspot" << emulate << "sudo nmcli connection modify Hotspot wifi.ssid Net wifi-sec.psk ***";
            QTest::addRow("hotspot off, %s", unit) << "hotspot off" << emulate << "sudo nmcli con down Hotspot";
        }
    }

    void systemCommandsRunOnlyOnTheInstrument()
    {
        QFETCH(QString, action);
        QFETCH(int, emulate);
        QFETCH(QString, logged);
        AppConfig.EmulateHardware = emulate;
        Runner.Results.insert("", Failed());
        const QString key = QStringLiteral("k3y-0f-the-net");
        LogLines.clear();
        PreviousHandler = qInstallMessageHandler(CaptureLog);
        bool done = false;
        if (action == "power off")
            done = THardwareInterface::RunShellCommand("sudo", {"shutdown", "-h", "now"});
        else if (action == "clock")
            done = THardwareInterface::SetSystemDateTime(QDateTime(QDate(2030, 1, 2), QTime(3, 4)), "Europe/Moscow");
        else if (action == "hotspot")
            done = Link->ConfigureHotspot("Net", key);
        else
            done = Link->StopHotspot();
        // Restored before the first check, since a failed check returns at once and would leave
        // the capturing handler installed for later tests.
        qInstallMessageHandler(PreviousHandler);

        // Emulated, the action reports success and no call is recorded; on the instrument the
        // failing commands are really handed to the runner and the result is false.
        QCOMPARE(done, emulate != 0);
        QCOMPARE(Runner.Calls.isEmpty(), emulate != 0);
        if (emulate) {
            QVERIFY2(LogLines.join('\n').contains(logged), qPrintable(LogLines.join('\n')));
            for (const QString& line : LogLines)
                QVERIFY2(!line.contains(key), qPrintable(line));
        }
    }

    // The failing column is a command prefix and the commands column tells how far the sequence
    // gets. A failed time zone or date ends it after 1 command. A failed hardware clock does not:
    // both are tried, giving 3 commands, and one success is enough for a true result.
    void clockCommands_data()
    {
        QTest::addColumn<QString>("timeZone");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("commands");
        QTest::newRow("with time zone") << "Europe/Moscow"
                                        << "" << true << 4;
        QTest::newRow("empty time zone") << ""
                                         << "" << true << 3;
        QTest::newRow("time zone fails") << "Europe/Moscow"
                                         << "timedatectl" << false << 1;
        QTest::newRow("date fails") << ""
                                    << "sudo date" << false << 1;
        QTest::newRow("one clock fails") << ""
                                         << "sudo hwclock -f /dev/rtc0" << true << 3;
        QTest::newRow("both clocks fail") << ""
                                          << "sudo hwclock" << false << 3;
    }

    void clockCommands()
    {
        QFETCH(QString, timeZone);
        QFETCH(QString, failing);
        if (!failing.isEmpty())
            Runner.Results.insert(failing, Failed());
        const QDateTime when(QDate(2026, 12, 13), QTime(12, 26, 4));
        QTEST(THardwareInterface::SetSystemDateTime(when, timeZone), "result");
        QTEST(int(Runner.Calls.size()), "commands");
        QStringList expected;
        // Without a time zone the sequence begins with the date, which is why those rows expect 3
        // commands at most and not 4.
        if (!timeZone.isEmpty())
            expected << "timedatectl set-timezone " + timeZone;
        expected << "sudo date -s " + when.toString() << "sudo hwclock -f /dev/rtc0 -w"
                 << "sudo hwclock -f /dev/rtc1 -w";
        // The expected list is cut to the number of commands that ran, so one list serves the rows
        // that stop early; the count itself was checked above, so the cut cannot hide a missing
        // command.
        QCOMPARE(Runner.Lines(), expected.mid(0, Runner.Calls.size()));
        // The joined lines would look the same if the date text, which contains blanks, had been
        // split, so the arguments are counted: date, -s and the text.
        for (const TCall& call : Runner.Calls) {
            if (call.Program == "sudo" && call.Arguments.value(0) == "date")
                QCOMPARE(call.Arguments.size(), 3); // the date is one argument
        }
    }

    // The zone holds blanks and a semicolon, which a shell would split or act on. It must arrive
    // as a single argument of the first command, unchanged.
    void timeZoneWithBlankIsOneArgument()
    {
        THardwareInterface::SetSystemDateTime(QDateTime::currentDateTime(), "America/Port of Spain; reboot");
        QCOMPARE(Runner.Calls.at(0).Program, QString("timedatectl"));
        QCOMPARE(Runner.Calls.at(0).Arguments, QStringList({"set-timezone", "America/Port of Spain; reboot"}));
    }

    // Three commands are expected in order: down, modify, up. Both texts contain characters
    // special to a shell and must arrive unaltered, with the key declared as a secret of the
    // modify command so that its description can mask it.
    void hotspotCommandsKeepTextsWholeAndMaskTheKey()
    {
        const QString ssid = QStringLiteral("Quellon \"lab\" 'A' $(id)");
        const QString key = QStringLiteral("s3cret key;rm");
        QVERIFY(Link->ConfigureHotspot(ssid, key));
        QCOMPARE(Runner.Calls.size(), 3);
        QCOMPARE(Runner.Calls.at(0).Arguments, QStringList({"nmcli", "connection", "down", "Hotspot"}));
        const TCall modify = Runner.Calls.at(1);
        QCOMPARE(modify.Program, QString("sudo"));
        QCOMPARE(modify.Arguments,
            QStringList({"nmcli", "connection", "modify", "Hotspot", "wifi.ssid", ssid, "wifi-sec.psk", key}));
        QCOMPARE(modify.Secrets, QStringList({key}));
        QVERIFY(!TCommandRunner::DescribeCommand(modify.Program, modify.Arguments, modify.Secrets).contains(key));
        QCOMPARE(Runner.Calls.at(2).Arguments, QStringList({"nmcli", "con", "up", "Hotspot"}));
        for (int i : {0, 2})
            QVERIFY(Runner.Calls.at(i).Secrets.isEmpty());
    }

    // Down and modify both fail at first, yet all three commands run and the result is true. The
    // failure added for the up command joins the two already prepared, and it alone turns the
    // result to false.
    void hotspotResultIsTheUpCommands()
    {
        Runner.Results.insert("sudo nmcli connection down", Failed());
        Runner.Results.insert("sudo nmcli connection modify", Failed());
        QVERIFY(Link->ConfigureHotspot("a", "b"));
        QCOMPARE(Runner.Calls.size(), 3);
        Runner.Results.insert("sudo nmcli con up", Failed("Error: no device"));
        QVERIFY(!Link->ConfigureHotspot("a", "b"));
    }

    void stoppingTheHotspotAsksForStatus()
    {
        QVERIFY(Link->StopHotspot());
        QCOMPARE(Runner.Lines(), QStringList({"sudo nmcli con down Hotspot"}));
        // No dispatch step is made here, so the status request that the stop adds is still in the
        // queue to be counted.
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Status), size_t(1));
    }

    void commandSucceedsOnlyWhenItRanInTimeWithoutErrors_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<bool>("result");
        QTest::newRow("clean") << true << true << QByteArray() << true;
        QTest::newRow("error output") << true << true << QByteArray("denied") << false;
        QTest::newRow("never started") << false << false << QByteArray() << false;
        QTest::newRow("time limit") << true << false << QByteArray() << false;
    }

    // Goes through the power-off command: the result is true only for a command that started,
    // finished and left its error output empty; each other row breaks at least one of these.
    void commandSucceedsOnlyWhenItRanInTimeWithoutErrors()
    {
        QFETCH(bool, started);
        QFETCH(bool, finished);
        QFETCH(QByteArray, errors);
        TCommandResult result;
        result.Started = started;
        result.Finished = finished;
        result.ErrorOutput = errors;
        Runner.Results.insert("sudo shutdown", result);
        QTEST(THardwareInterface::RunShellCommand("sudo", {"shutdown", "-h", "now"}), "result");
    }

    void realProcessesGetTheArgumentsAndTheLogNoKey()
    {
        // Recording tools first on PATH stand in for sudo: they write each argument, NUL-ended.
        TTempDir dir;
        const QString record = dir.FilePath("sudo.args");
        // The shell's printf repeats its format for each argument, and appending collects the
        // arguments of successive calls in one file. Ending them with NUL keeps blanks and quotes
        // inside an argument readable.
        const QString tool
            = dir.Write("bin/sudo", QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" >> '%1'\n").arg(record).toUtf8());
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", dir.FilePath("bin").toUtf8() + ':' + oldPath);
        TCommandRunner::SetInstance(nullptr);
        LogLines.clear();
        PreviousHandler = qInstallMessageHandler(CaptureLog);

        const QString key = QStringLiteral("pa ss'\"word");
        const bool ok = Link->ConfigureHotspot(QStringLiteral("My Net"), key);

        // Handler and PATH are restored before the checks, because a failed one returns at once
        // and both settings hold for the whole process.
        qInstallMessageHandler(PreviousHandler);
        qputenv("PATH", oldPath);
        QVERIFY(ok);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> arguments = file.readAll().split('\0');
        // The down command wrote the first four arguments (indexes 0 to 3), so the eight of the
        // modify command are found at 4 to 11.
        QCOMPARE(arguments.mid(4, 8),
            QList<QByteArray>(
                {"nmcli", "connection", "modify", "Hotspot", "wifi.ssid", "My Net", "wifi-sec.psk", key.toUtf8()}));
        // Without any captured line the search for the key below would pass without having tested
        // anything.
        QVERIFY(!LogLines.isEmpty());
        // Looks for the first part of the key, so a key logged in pieces or with its quotes
        // escaped is noticed too.
        for (const QString& line : LogLines)
            QVERIFY2(!line.contains("pa ss"), qPrintable(line));
        QVERIFY(LogLines.join('\n').contains("wifi-sec.psk ***"));
    }
};

QTEST_GUILESS_MAIN(TestHardwareCommands)
#include "tst_hardwarecommands.moc"
