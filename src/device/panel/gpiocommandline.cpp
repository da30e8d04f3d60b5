#include "gpiocommandline.h"

#include "commandrunner.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QTimer>

#include <algorithm>

const QString TGpioCommandLine::Program = QStringLiteral("gpio");

namespace {
// How long the end waits for the commands still due.
constexpr int FinishMs = 3000;

// The command runner's log lines for a run of the tool that ended (or was given up).
void LogResult(QProcess& process, bool finished)
{
    TCommandResult result;
    result.Started = process.error() != QProcess::FailedToStart;
    result.Finished = finished;
    result.Output = process.readAllStandardOutput();
    result.ErrorOutput = process.readAllStandardError();
    TCommandRunner::LogEnd(TGpioCommandLine::Program, result, process.errorString());
}
} // namespace

TGpioCommandLine::TGpioCommandLine(int timeoutMs)
    : Timeout(timeoutMs)
{ }

TGpioCommandLine::~TGpioCommandLine()
{
    // A read's answer has no one to go to.
    if (Reading) {
        Reading->disconnect(this);
        Reading->kill();
        Reading->waitForFinished(Timeout);
    }
    const QDeadlineTimer deadline(FinishMs);
    const auto waitMs = [&] { return int(std::clamp<qint64>(deadline.remainingTime(), 0, Timeout)); };
    if (Running) {
        Running->disconnect(this);
        const bool finished = Running->waitForFinished(waitMs());
        LogResult(*Running, finished);
        Running->kill();
        Running->waitForFinished(Timeout);
    }
    // The host's own runner, not one a test installed: these are the panel's last commands.
    TCommandRunner runner;
    for (const TCommand& command : Waiting)
        runner.Run(Program, command.Arguments, waitMs(), waitMs());
}

void TGpioCommandLine::Start(QProcess*& slot, const QStringList& arguments, bool quiet, TDone done)
{
    if (!quiet)
        qDebug().noquote() << TCommandRunner::DescribeCommand(Program, arguments, {});
    QProcess* process = new QProcess(this);
    // The slot is taken before the start, which may fail and end the run at once.
    slot = process;
    const auto end = [this, &slot, process, quiet, done](bool finished) {
        process->disconnect(this);
        if (!quiet)
            LogResult(*process, finished);
        const QByteArray output = finished ? process->readAllStandardOutput() : QByteArray();
        process->deleteLater();
        slot = nullptr;
        done(finished, output);
    };
    connect(process, &QProcess::finished, this,
        [end](int, QProcess::ExitStatus status) { end(status == QProcess::NormalExit); });
    connect(process, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false);
    });
    QTimer::singleShot(Timeout, process, [process] { process->kill(); });
    process->start(Program, arguments);
}

int TGpioCommandLine::Read(int pin)
{
    // Asked at every tick: quiet, and never more than one run of the tool at a time.
    if (!Reading) {
        Start(Reading, {QStringLiteral("read"), QString::number(pin)}, true,
            [this, pin](bool answered, const QByteArray& output) {
                bool ok = false;
                const int level = QString::fromLatin1(output).trimmed().toInt(&ok);
                if (answered && ok)
                    Levels[pin] = level;
            });
    }
    return Levels.value(pin, 0);
}

void TGpioCommandLine::Mode(int pin, bool output)
{
    Enqueue({{QStringLiteral("mode"), QString::number(pin), output ? QStringLiteral("out") : QStringLiteral("in")}, pin,
        false});
}

void TGpioCommandLine::Pull(int pin, int pull)
{
    const QString mode = pull == Pull_Down ? QStringLiteral("down")
        : pull == Pull_Up                  ? QStringLiteral("up")
                                           : QStringLiteral("tri");
    Enqueue({{QStringLiteral("mode"), QString::number(pin), mode}, pin, false});
}

void TGpioCommandLine::Write(int pin, int value)
{
    Enqueue({{QStringLiteral("write"), QString::number(pin), QString::number(value)}, pin, true});
}

void TGpioCommandLine::Enqueue(TCommand command)
{
    // A write replaces the pin's write still waiting, unless another command of the pin comes
    // between them.
    const auto last = std::find_if(
        Waiting.rbegin(), Waiting.rend(), [&](const TCommand& waiting) { return waiting.Pin == command.Pin; });
    if (command.IsWrite && last != Waiting.rend() && last->IsWrite) {
        *last = std::move(command);
        return;
    }
    Waiting.push_back(std::move(command));
    if (!Running)
        RunNextCommand();
}

void TGpioCommandLine::RunNextCommand()
{
    if (Waiting.empty())
        return;
    const QStringList arguments = Waiting.front().Arguments;
    Waiting.pop_front();
    Start(Running, arguments, false, [this](bool, const QByteArray&) { RunNextCommand(); });
}
