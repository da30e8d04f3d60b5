#pragma once

// Paths as the file system holds them. A name that is not valid UTF-8 has no exact QString form:
// Qt's own listings leave such entries out, and a path decoded from one reaches another file. The
// database lists and reads them through their raw bytes instead.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

class QFile;

// An entry of a directory as listed: its name for display (not valid UTF-8 comes out with
// replacement characters) and its name on disk.
struct TDiskEntry {
    QString Name;
    QByteArray RawName;
    bool IsDir = false;
    bool IsFile = false;
};

// The entries of a directory without "." and "..", hidden ones (a leading ".") and entries that
// are neither a directory nor a regular file once links are followed.
QList<TDiskEntry> ListDiskDirectory(const QByteArray& directory);
// Opens a file for reading by its path on disk; as text unless told otherwise (a waveform is binary).
bool OpenDiskFile(
    QFile* file, const QByteArray& path, QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Text);
// The directory part of a path on disk ("." for a bare name).
QByteArray DiskDirectory(const QByteArray& path);
bool DiskFileExists(const QByteArray& path);
// The path with every link resolved, empty when it does not exist.
QByteArray CanonicalDiskPath(const QByteArray& path);
