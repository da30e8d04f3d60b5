/*
 * Passes one external command to the process-wide runner, blocks until its result is there and
 * reduces that to a bool, logging the command between marker lines.
 */
#include "runcommand.h"

#include "commandrunner.h"

#include <QDebug>

bool RunCommand(const QString& program, const QStringList& arguments)
{
    static const int StartTimeoutMs = 30000;
    static const int FinishTimeoutMs = 30000;
    qDebug().noquote() << "-------- BASH --------\n" + TCommandRunner::DescribeCommand(program, arguments, {});
    const TCommandResult result = TCommandRunner::Instance().Run(program, arguments, StartTimeoutMs, FinishTimeoutMs);
    qDebug().noquote() << "-------- BASH --------\n";
    return result.Succeeded();
}
