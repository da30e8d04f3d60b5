#pragma once

#include <QString>

#include <functional>

class TDBLevel;

// Largest entry an archive may restore; measurement and waveform files stay far below it.
constexpr qint64 MaxArchiveEntrySize = qint64(256) * 1024 * 1024;
// Largest archive a restore unpacks in all: a whole database of years of field work fits, a
// file that only claims to hold more is refused before anything is written.
constexpr qint64 MaxArchiveTotalSize = qint64(8) * 1024 * 1024 * 1024;

// Writes the archive of a node of the database (its directory chain below "base" with the
// transformer descriptions above it, then its subtree) to zipPath, replacing a file of that
// name. Links are not followed; they are left out and named to the operator. Failures (an
// unreadable file, a full or read-only medium) are shown to the operator and give false.
bool WriteDatabaseArchive(const QString& zipPath, TDBLevel* node);

// Restores an archive into the database's "base" directory, asking once before existing data is
// overwritten. Only entries that land inside "base" are written, never through a symbolic link,
// with ordinary file modes, within MaxArchiveEntrySize, MaxArchiveTotalSize and the free space,
// and only from an archive whose directory is whole. True when everything was restored or
// the operator declined; false (after telling the operator) when something could not be restored.
// databaseChanged tells whether anything was written, so that the tree must be read again.
// beforeWriting runs once the operator's answer (if one was needed) is in and the unpacking begins,
// so that a busy note never stands behind the question.
bool ExtractDatabaseArchive(const QString& zipPath, bool* databaseChanged = nullptr,
    const std::function<void()>& beforeWriting = std::function<void()>());

// An entry name starting with "base/" loses it; else everything up to and including the first
// "/base/" goes; else it stays.
void StripToBaseRelative(QString& name);
// dir + "/" + name, cleaned.
QString JoinArchivePath(const QString& dir, const QString& name);
