#pragma once

#include <QString>
#include <QStringList>

// Runs a program with its arguments (no shell) through the process-wide command runner and
// waits up to 30 s. True only when it started, ended in time and wrote nothing to its error output.
bool RunCommand(const QString& program, const QStringList& arguments);
