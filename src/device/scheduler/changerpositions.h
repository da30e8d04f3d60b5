#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Where the program last counted each tap changer of a transformer, and whether that count is in
// doubt. The changers stay where a run left them when its window closes, and when the program
// ends, so the count belongs to the transformer: "changer_positions.json" in the database folder,
// a record per transformer under its directory relative to that folder. The record is held here
// while the program runs and kept in the file at each change: every window, run and page reads
// the count from here and keeps no copy of its own. A file that cannot be written does not undo
// what the program counted; one that cannot be read leaves every changer in doubt.
namespace TChangerPositions {
enum TChanger {
    Changer_OnLoad,
    Changer_OffCircuit,
};

struct TPosition {
    int Position = 0; // 0: no count (in doubt: nobody knows where the changer stands)
    bool InDoubt = false;
    bool Known() const { return Position > 0; }
    // The record says something: a count, or a doubt without one.
    bool Recorded() const { return Known() || InDoubt; }
    bool operator==(const TPosition& other) const { return Position == other.Position && InDoubt == other.InDoubt; }
    bool operator!=(const TPosition& other) const { return !(*this == other); }
};

extern const QString FileName;

// The record's key for a transformer's directory: its path relative to the database folder, or
// empty where it lies outside the folder's "base" tree (no record is kept for it).
QString KeyFor(const QString& transformerDir);

// The changer's record; none for an empty key. A transformer's folder away for a moment (a card
// not mounted, a rename outside the program) does not change what its record says.
TPosition Read(const QString& key, TChanger changer);
// Replaces the changer's record with the program's count (nothing for an empty key, nor where it
// stays the same); a switching on its way stays on its way until its outcome. The record holds it
// whatever the file does; false when the file could not be written (the operator is told, and the
// next change tries again).
bool Write(const QString& key, TChanger changer, const TPosition& position);
// The operator's word on where the changer stands, as Write. Entered while a switching is on its
// way, it leaves that switching's mark, and its outcome lands in doubt: nobody can tell whether
// the entry came before or after the changer moved.
bool Enter(const QString& key, TChanger changer, int position);

// The on-load changer may move from now on (a switching, a DRM step's start, is about to go to
// the unit) until its outcome is kept (SwitchingOver), or EndSwitching says it did not move. The
// file has it before it goes: a program started meanwhile finds the changer in doubt, where this
// one goes on showing the count it switches from. from: the count the switching starts from,
// where the record has none yet. False, with the record as it was, where the file could not take
// it: then the switching must not go, for nobody could tell afterwards that the changer may have
// moved.
bool StartSwitching(const QString& key, const TPosition& from);
// The switching's outcome: the changer stands at (or, in doubt, about) that position; in doubt
// too where the operator entered a position meanwhile.
void SwitchingOver(const QString& key, const TPosition& at);
void EndSwitching(const QString& key);
// Does the record have the on-load changer on its way?
bool IsSwitching(const QString& key);

// The file of the configured database folder's record.
QString File();

// The database tree is about to move a directory. The file says so before it moves: the records
// of the transformers in it under both names, every changer they record in doubt, and none left
// at the new name by another, so that a program started after a cut at any moment of the move
// finds each of them in doubt, never certain where nobody counted. What the program holds stays
// as it is until Moved (the directory went) or NotMoved (it did not). False where the file could
// not take it: then the directory must not move, and nothing is told (the caller tells).
bool Moving(const QString& oldDir, const QString& newDir);
void NotMoved(const QString& oldDir, const QString& newDir);
// A directory moved, or one removed: the records follow it as the program holds them, whatever
// the file does (a failed write is told once, as any other).
void Moved(const QString& oldDir, const QString& newDir);
void Removed(const QString& dir);
// The tree is about to make a transformer there: whatever the record holds at its key was left by
// another. The file says so before the folder is made, both changers in doubt with no count (the
// program holds that too); false, with the record as it was, where the file could not take it:
// then the transformer must not be made. Nothing is written where the record holds nothing there.
bool Creating(const QString& transformerDir);
// The tree made a transformer there: it starts with no record. A transformer moved onto a name
// likewise brings its own record or none.
void Created(const QString& transformerDir);
// The tree brought these transformers back from an archive: where the changers stand now nobody
// can say, whatever the tests' settings hold. transformerDirs were there before the restore: a
// changer the record has no count of is in doubt, with none; a count, a doubt or a switching on
// its way the record has is kept. madeDirs the restore made anew: as a transformer made in the
// tree, each starts without what was left at its key, both changers in doubt with no count. One
// save for all of them.
void Restored(const QStringList& transformerDirs, const QStringList& madeDirs);

// What the operator is told, once, of a record that could not be read or written: a box's object
// name and its text. The default shows a box on the active window without blocking, or on the
// first window that becomes active where none is.
using TNotifier = std::function<void(const QString& name, const QString& text)>;
TNotifier SetNotifier(TNotifier notifier);
extern const QString UnreadableName; // "messageBox_ChangerRecordUnreadable"
extern const QString NotSavedName;   // "messageBox_ChangerRecordNotSaved"

// Tells of every change of a transformer's record, whoever made it: a page that shows the count
// shows it again.
class TChangeSignal : public QObject
{
    Q_OBJECT
signals:
    void Changed(const QString& key);
};
TChangeSignal* Changes();

// Tries once more to save what the program holds and could not save, in every database folder it
// used: the program is ending. False where some of it is still not saved.
bool Flush();

// Forgets what is held: the next question reads the file again, as a new start of the program does.
void Forget();
} // namespace TChangerPositions
