#pragma once

#include <QString>
#include <QStringList>

// Every file and directory below dir, relative to it and sorted, directories with a trailing "/";
// with contentDigests, each file followed by a digest of what it holds, so that a rewritten file
// shows too.
QStringList TreeListing(const QString& dir, bool contentDigests = false);
