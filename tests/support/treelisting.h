#pragma once

#include <QString>
#include <QStringList>

// Every file and directory below dir, relative to it and sorted, directories with a trailing "/";
// with contentDigests, each file followed by a digest of what it holds, so that a rewritten file
// shows too.
QStringList TreeListing(const QString& dir, bool contentDigests = false);
// Copies every file and directory below from into to, making what is missing; false at the first
// entry that could not be copied.
bool CopyTree(const QString& from, const QString& to);
