#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Result of one operating-system command.
struct TCommandResult {
    bool Started = false;
    bool Finished = false; // ended by itself within the time limit
    int ExitCode = -1;
    QByteArray Output;
    QByteArray ErrorOutput;

    // The instrument's rule: a command that ran and wrote nothing to its error output succeeded.
    bool Succeeded() const { return Started && Finished && ErrorOutput.isEmpty(); }
};

// Runs system commands as a program with an argument list, never through a shell, and waits
// for them. Secret arguments are replaced by "***" in the log line.
class TCommandRunner
{
public:
    virtual ~TCommandRunner() = default;
    virtual TCommandResult Run(const QString& program, const QStringList& arguments, int startTimeoutMs = 30000,
        int finishTimeoutMs = 3600000, const QStringList& secretArguments = {});

    // The process-wide runner; tests may install their own (ownership stays with the caller).
    static TCommandRunner& Instance();
    static void SetInstance(TCommandRunner* runner);

    // The log line of a command, with secret arguments masked.
    static QString DescribeCommand(
        const QString& program, const QStringList& arguments, const QStringList& secretArguments);
    // The log lines of a command's end: its output and error output, and why it did not start or
    // end in time (errorString: the process's, for one that did not start).
    static void LogEnd(const QString& program, const TCommandResult& result, const QString& errorString);
};
