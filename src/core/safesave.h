#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSaveFile;

// Every file the program saves goes through here: the new content replaces the old file only
// when all of it reached the disk, so a full or read-only filesystem keeps the old file whole.

// Opens a save-file unbuffered, so that a failed write shows at the write and not at close.
bool OpenSaveFile(QSaveFile& file);

// Checks everything written to an open save-file and commits it; false (with the old file kept)
// when any write failed, the commit failed or the saved file is not as long as what was written.
bool CommitSaveFile(QSaveFile& file, qint64 writtenSize);

// Writes the whole of data to path through a save-file.
bool SafeSaveFile(const QString& path, const QByteArray& data);

// Tells the operator that a file could not be saved (its old content is kept).
void ShowSaveFailure(const QString& path);

// A save writes its content under a temporary name beside the file ("name.XXXXXX", six letters)
// and renames it into place; a power cut in between leaves that file behind. The name of the
// file it was meant for, or an empty text where the name is no such save's.
QString SavedFileOfTemporary(const QString& name);
// Removes, from a directory, what cuts left of the saves of the files named there (regular files
// only, never a link); anything else stays.
void RemoveSaveTemporaries(const QString& dir, const QStringList& savedNames);
