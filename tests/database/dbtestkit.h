#pragma once

#include "databaseenv.h"
#include "modaldriver.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Writes a zip archive with the toolkit's zip writer. Entries: name -> data; a name ending in
// "/" is a directory; a name starting with "@link:" adds a symbolic link entry "name=target".
void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);
// Runs a program, returning its exit code (-1 when it cannot run) and its output.
int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr,
    const QString& workingDirectory = QString());
