/*
 * Writes zip files from entries held in memory and runs outside programs to completion, so that
 * archive tests can make their own input and judge output independently.
 */
#include "dbtestkit.h"

#include <QFile>
#include <QProcess>

#include <private/qzipwriter_p.h>

void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QZipWriter writer(path);
    writer.setCreationPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    for (const auto& entry : entries) {
        // The 6 characters of "@link:" are cut off and the rest splits at "=":
        // "@link:base/newlink=/tmp/x" makes base/newlink a link to /tmp/x. Without "=" the target
        // is empty.
        if (entry.first.startsWith(QLatin1String("@link:"))) {
            const QStringList parts = entry.first.mid(6).split(QLatin1Char('='));
            writer.addSymLink(parts.value(0), parts.value(1));
        } else if (entry.first.endsWith(QLatin1Char('/'))) {
            writer.addDirectory(entry.first);
        } else {
            writer.addFile(entry.first, entry.second);
        }
    }
    writer.close();
}

int RunTool(const QString& program, const QStringList& arguments, QString* output, const QString& workingDirectory)
{
    QProcess process;
    // Error text lands in the output too, so a failing tool explains itself.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
