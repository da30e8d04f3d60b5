/*
 * Runs a system command and blocks the caller until it ends or a time limit passes. Run logs the
 * masked command line, starts the process, gathers its exit state and both outputs into a
 * TCommandResult, and passes that to LogEnd. Callers reach the runner through Instance, which
 * prefers one set by SetInstance.
 */
#include "commandrunner.h"

#include <QDebug>
#include <QProcess>

static TCommandRunner* InstalledRunner = nullptr;

TCommandRunner& TCommandRunner::Instance()
{
    static TCommandRunner defaultRunner;
    // Checked on each call, so SetInstance(nullptr) brings the default runner back.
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
    // A secret is masked only where it equals a whole argument: with the secret "x", the arguments
    // "-p" and "x" log as "-p ***".
    for (const QString& argument : arguments)
        parts << (secretArguments.contains(argument) ? QStringLiteral("***") : argument);
    return parts.join(QLatin1Char(' '));
}

void TCommandRunner::LogEnd(const QString& program, const TCommandResult& result, const QString& errorString)
{
    if (!result.Output.isEmpty())
        qDebug().noquote() << QString::fromUtf8(result.Output);
    if (!result.ErrorOutput.isEmpty())
        qDebug().noquote() << QString::fromUtf8(result.ErrorOutput);
    if (!result.Started)
        qDebug().noquote() << "Couldn't start " + program + ": " + errorString;
    else if (!result.Finished)
        qDebug().noquote() << program + " did not finish in time";
}

TCommandResult TCommandRunner::Run(const QString& program, const QStringList& arguments, int startTimeoutMs,
    int finishTimeoutMs, const QStringList& secretArguments)
{
    qDebug().noquote() << DescribeCommand(program, arguments, secretArguments);
    TCommandResult result;
    QProcess process;
    process.start(program, arguments);
    result.Started = process.waitForStarted(startTimeoutMs);
    if (result.Started) {
        // waitForFinished also returns true after a crash; the exitStatus test keeps Finished
        // false then.
        result.Finished = process.waitForFinished(finishTimeoutMs) && process.exitStatus() == QProcess::NormalExit;
        result.ExitCode = process.exitCode();
    }
    result.Output = process.readAllStandardOutput();
    result.ErrorOutput = process.readAllStandardError();
    LogEnd(program, result, process.errorString());
    // Kills a process still running after the time limit. Both outputs are read before this, as a
    // closed device cannot be read.
    process.close();
    return result;
}
