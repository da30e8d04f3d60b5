#include "commandrunner.h"

#include <QDebug>
#include <QProcess>

static TCommandRunner* InstalledRunner = nullptr;

TCommandRunner& TCommandRunner::Instance()
{
    static TCommandRunner defaultRunner;
    return InstalledRunner ? *InstalledRunner : defaultRunner;
}

void TCommandRunner::SetInstance(TCommandRunner* runner)
{
    InstalledRunner = runner;
}

QString TCommandRunner::DescribeCommand(
    const QString& program, const QStringList& arguments, const QStringList& secretArguments)
{
    QStringList parts{program};
    for (const QString& argument : arguments)
        parts << (secretArguments.contains(argument) ? QStringLiteral("***") : argument);
    return parts.join(QLatin1Char(' '));
}

TCommandResult TCommandRunner::RunQuiet(
    const QString& program, const QStringList& arguments, int startTimeoutMs, int finishTimeoutMs)
{
    Quiet = true;
    TCommandResult result = Run(program, arguments, startTimeoutMs, finishTimeoutMs);
    Quiet = false;
    return result;
}

TCommandResult TCommandRunner::Run(const QString& program, const QStringList& arguments, int startTimeoutMs,
    int finishTimeoutMs, const QStringList& secretArguments)
{
    const bool log = !Quiet;
    if (log)
        qDebug().noquote() << DescribeCommand(program, arguments, secretArguments);
    TCommandResult result;
    QProcess process;
    process.start(program, arguments);
    result.Started = process.waitForStarted(startTimeoutMs);
    if (result.Started) {
        result.Finished = process.waitForFinished(finishTimeoutMs) && process.exitStatus() == QProcess::NormalExit;
        result.ExitCode = process.exitCode();
    }
    result.Output = process.readAllStandardOutput();
    result.ErrorOutput = process.readAllStandardError();
    if (log && !result.Output.isEmpty())
        qDebug().noquote() << QString::fromUtf8(result.Output);
    if (log && !result.ErrorOutput.isEmpty())
        qDebug().noquote() << QString::fromUtf8(result.ErrorOutput);
    if (log && !result.Started)
        qDebug().noquote() << "Couldn't start " + program + ": " + process.errorString();
    else if (log && !result.Finished)
        qDebug().noquote() << program + " did not finish in time";
    process.close();
    return result;
}
