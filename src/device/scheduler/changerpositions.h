#pragma once

#include <QString>

// Where the program last counted each tap changer of a transformer, and whether that count is in
// doubt. The changers stay where a run left them when its window closes, and when the program
// ends, so the count belongs to the transformer: "changer_positions.json" in the database folder,
// a record per transformer under its directory relative to that folder. The file is read at each
// question and written at each change, so that every window and run sees the same count.
namespace TChangerPositions {
enum TChanger {
    Changer_OnLoad,
    Changer_OffCircuit,
};

struct TPosition {
    int Position = 0; // 0: no record
    bool InDoubt = false;
    bool Known() const { return Position > 0; }
    bool operator==(const TPosition& other) const { return Position == other.Position && InDoubt == other.InDoubt; }
    bool operator!=(const TPosition& other) const { return !(*this == other); }
};

extern const QString FileName;

// The record's key for a transformer's directory: its path relative to the database folder, or
// empty where it lies outside the folder's "base" tree (no record is kept for it).
QString KeyFor(const QString& transformerDir);

// The changer's record; none for an empty key or a transformer whose directory has gone.
TPosition Read(const QString& key, TChanger changer);
// Replaces the changer's record (nothing for an empty key, nor where it stays the same). Records of
// transformers that have gone are dropped with the write. False when the file could not be written.
bool Write(const QString& key, TChanger changer, const TPosition& position);

// The database tree moved or removed a directory: the records of the transformers in it follow.
void Moved(const QString& oldDir, const QString& newDir);
void Removed(const QString& dir);
} // namespace TChangerPositions
