// The panel's pins through the "gpio" command-line tool: a slow or hung tool never holds up the
// link's tick or the program; reads keep the last level until the tool answers, and commands
// reach the board in order.

#include "gpiocommandline.h"
#include "linktestrig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// A stand-in "gpio" tool in a temporary directory put first on PATH. A read is noted in "reads",
// then answers the level in "level" once "release" exists (after 10 s at most, as a slow tool
// would) and is noted in "answered". Every other command is noted in "commands" when it starts
// and then waits while "hold" exists (10 s at most).
class TStandInTool
{
public:
    explicit TStandInTool(bool installed = true)
        : OldPath(qgetenv("PATH"))
    {
        qputenv("PATH", Dir.path().toLocal8Bit() + ':' + OldPath);
        SetLevel(0);
        if (installed)
            Install();
    }

    ~TStandInTool() { qputenv("PATH", OldPath); }

    bool IsValid() const { return Dir.isValid(); }

    void Install()
    {
        const QByteArray dir = Dir.path().toLocal8Bit();
        QFile script(Dir.filePath(QStringLiteral("gpio")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "d='"
            + dir
            + "'\n"
              "n=0\n"
              "if [ \"$1\" = read ]; then\n"
              "  echo \"$2\" >> \"$d/reads\"\n"
              "  while [ ! -e \"$d/release\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
              "  echo \"$2\" >> \"$d/answered\"\n"
              "  cat \"$d/level\"\n"
              "else\n"
              "  echo \"$*\" >> \"$d/commands\"\n"
              "  while [ -e \"$d/hold\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
              "fi\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void SetLevel(int level) { SetAnswer(QByteArray::number(level) + '\n'); }
    void SetAnswer(const QByteArray& answer) { Put(QStringLiteral("level"), answer); }
    void ReleaseReads(bool release) { Flag(QStringLiteral("release"), release); }
    void HoldCommands(bool hold) { Flag(QStringLiteral("hold"), hold); }

    int ReadsStarted() const { return Lines(QStringLiteral("reads")).size(); }
    int ReadsAnswered() const { return Lines(QStringLiteral("answered")).size(); }
    QStringList Commands() const { return Lines(QStringLiteral("commands")); }

private:
    void Put(const QString& name, const QByteArray& content)
    {
        QFile file(Dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void Flag(const QString& name, bool on)
    {
        if (on)
            Put(name, {});
        else
            QFile::remove(Dir.filePath(name));
    }

    QStringList Lines(const QString& name) const
    {
        QFile file(Dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir Dir;
    const QByteArray OldPath;
};
} // namespace

class TestPanelGpio : public TLinkTestRig
{
    Q_OBJECT

private slots:
    void initTestCase() { StartTicking(); }

    void cleanup() { TearDown(); }

    void readKeepsTheLastLevelUntilTheToolAnswers()
    {
        TStandInTool tool;
        QVERIFY(tool.IsValid());
        tool.SetLevel(1);
        TGpioCommandLine gpio(3600000); // nothing given up here, however slow the machine
        // The tool has not answered: the level known so far, and one read in flight only.
        QCOMPARE(gpio.Read(15), 0);
        QCOMPARE(gpio.Read(15), 0);
        QTRY_COMPARE_WITH_TIMEOUT(tool.ReadsStarted(), 1, 30000);
        QCOMPARE(gpio.Read(15), 0);
        QCOMPARE(tool.ReadsStarted(), 1);
        QCOMPARE(tool.ReadsAnswered(), 0);

        // Its answer, however late, is the level from then on.
        tool.ReleaseReads(true);
        QTRY_COMPARE_WITH_TIMEOUT(gpio.Read(15), 1, 30000);

        // An answer that is no level changes nothing.
        tool.SetAnswer("oops\n");
        const int answered = tool.ReadsAnswered();
        QTRY_VERIFY_WITH_TIMEOUT(gpio.Read(15) == 1 && tool.ReadsAnswered() >= answered + 2, 30000);
        tool.SetLevel(0);
        QTRY_COMPARE_WITH_TIMEOUT(gpio.Read(15), 0, 30000);
    }

    void aHungReadIsGivenUpAndTheLastLevelStands()
    {
        TStandInTool tool;
        QVERIFY(tool.IsValid());
        tool.SetLevel(1);
        tool.ReleaseReads(true);
        TGpioCommandLine gpio;
        QTRY_COMPARE_WITH_TIMEOUT(gpio.Read(15), 1, 30000);
        tool.ReleaseReads(false);
        // A read that saw the release before it was taken away still answers. Once a read has
        // started since (they run one at a time, so that one has ended), every read hangs.
        const int startedBeforeHold = tool.ReadsStarted();
        QTRY_VERIFY_WITH_TIMEOUT(gpio.Read(15) == 1 && tool.ReadsStarted() > startedBeforeHold, 30000);
        tool.SetLevel(0);
        const int answered = tool.ReadsAnswered();
        const int started = tool.ReadsStarted();
        // Past its time-out the read is killed and the tool asked again.
        QTRY_VERIFY_WITH_TIMEOUT(gpio.Read(15) == 1 && tool.ReadsStarted() >= started + 2, 30000);
        QCOMPARE(tool.ReadsAnswered(), answered);
    }

    void commandsRunInOrderWithoutWaiting()
    {
        TStandInTool tool;
        QVERIFY(tool.IsValid());
        tool.HoldCommands(true);
        auto gpio = std::make_unique<TGpioCommandLine>();
        gpio->Mode(0, true);
        gpio->Write(0, 1);
        gpio->Write(2, 1);
        gpio->Write(0, 0); // the lamp's newer level replaces the one still waiting
        gpio->Mode(15, false);
        gpio->Pull(15, TGpio::Pull_Down);
        gpio->Pull(15, TGpio::Pull_Up);
        gpio->Pull(15, TGpio::Pull_Off);
        gpio->Mode(2, false);
        gpio->Write(2, 0); // behind a change of mode: its own turn
        // None of the calls waited for the held tool.
        QVERIFY(tool.Commands().size() <= 1);
        tool.HoldCommands(false);
        const QStringList expected{"mode 0 out", "write 0 0", "write 2 1", "mode 15 in", "mode 15 down", "mode 15 up",
            "mode 15 tri", "mode 2 in", "write 2 0"};
        QTRY_COMPARE_WITH_TIMEOUT(tool.Commands(), expected, 30000);

        // What is still due when the pins are let go (the lamps switched off at the end) is run
        // before they are.
        tool.HoldCommands(true);
        gpio->Write(0, 1);
        gpio->Write(2, 0);
        gpio->Write(7, 0);
        tool.HoldCommands(false);
        gpio.reset();
        QCOMPARE(tool.Commands(), (expected + QStringList{"write 0 1", "write 2 0", "write 7 0"}));
    }

    void aMissingToolHoldsNothingUp()
    {
        TStandInTool tool(false);
        QVERIFY(tool.IsValid());
        TGpioCommandLine gpio;
        QCOMPARE(gpio.Read(15), 0);
        gpio.Write(0, 1);
        gpio.Write(2, 1);
        // Once the tool is there, the commands and reads go on.
        tool.Install();
        tool.ReleaseReads(true);
        tool.SetLevel(1);
        gpio.Write(7, 1);
        QTRY_VERIFY_WITH_TIMEOUT(tool.Commands().contains("write 7 1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(gpio.Read(15), 1, 30000);
    }

    // The link reads the button at every tick: a tool that takes seconds to answer neither
    // stretches the dispatch step nor keeps the program from answering meanwhile.
    void aSlowToolHoldsUpNeitherTheLinkNorTheProgram()
    {
        TStandInTool tool;
        QVERIFY(tool.IsValid());
        tool.SetLevel(1);
        SetUp();
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioCommandLine>(), 0, Clock.Function());
        Link->NoRetries = true;
        // Polled as the main menu does: a status asked again at every answer.
        connect(Link.get(), &THardwareInterface::onGetStatusStruct, this, [this] { Link->RequestStatus(); });
        Link->RequestStatus();

        // The event loop turns between the ticks while the tool is still held.
        int turnsWhileHeld = 0;
        QTimer turns;
        connect(&turns, &QTimer::timeout, this, [&] {
            if (tool.ReadsStarted() > 0 && tool.ReadsAnswered() == 0)
                ++turnsWhileHeld;
        });
        turns.start(0);

        const int steps = 4;
        QVERIFY(WaitForRequestsWithinTicks(steps, (steps + 2) * THardwareInterface::TicksPerDispatch));
        turns.stop();
        QVERIFY(tool.ReadsStarted() >= 1);
        QCOMPARE(tool.ReadsAnswered(), 0);
        QVERIFY(turnsWhileHeld > 0);
        // No more than one request per dispatch step of ticks.
        for (int i = 1; i < Sends.size(); ++i)
            QVERIFY(Sends[i].first - Sends[i - 1].first >= StepMs);
        QVERIFY(!Link->LedOn[THardwareInterface::Led_Button]);

        // The tool's answer reaches the button when it comes.
        tool.ReleaseReads(true);
        QTRY_VERIFY_WITH_TIMEOUT(Link->LedOn[THardwareInterface::Led_Button], 30000);
        Link.reset(); // while the tool is there for its last commands
    }
};

QTEST_MAIN(TestPanelGpio)
#include "tst_panelgpio.moc"
