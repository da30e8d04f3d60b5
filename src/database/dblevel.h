#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <typeinfo>

class QWidget;
class TSavedJSONParameters;

// The absolute path of name taken relative to dir (an absolute name stays as it is).
QString JoinPath(const QString& dir, const QString& name);
// Every run of characters a file name cannot carry becomes one "_"; one trailing "." goes.
QString SanitizeName(const QString& name);
// A sanitised name that names a directory of its own: not empty nor blanks only, not "." and not "..".
bool IsUsableName(const QString& sanitizedName);
// Whether a bare file name matches a pattern "prefix*suffix" such as "report_*.json"; the
// listings test every file, and a wildcard expression per directory would cost more than reading.
bool MatchesFilePattern(const QString& name, const QString& pattern);
// Makes a new directory whole: made aside in its parent's (hidden from every listing), filled there
// by fill, and only then given its name, so that a cut never leaves it there without what fill put
// in it (it would read as another node, or as a taken name with no node). False, with nothing made,
// where a step failed. A directory a cut left aside goes at the next reading (RemoveHalfMade).
bool MakeDirectoryWhole(const QString& path, const std::function<bool(const QString& made)>& fill);
// A date-time as milliseconds of its own wall clock: orders the dates of the tree without a
// conversion through the time zone for every comparison.
qint64 WallClockMsecs(const QDateTime& date);

// A node of the test database: a directory or a file below the database's "base" directory.
// Nodes own their children, which are read from disk the first time they are needed.
class TDBLevel
{
public:
    enum TAction : unsigned {
        Action_AddSubdivision = 2,
        Action_Add = 4,
        Action_Edit = 8,
        Action_Delete = 16,
        Action_View = 32,
        Action_Select = 64,
        Action_Archive = 1024,
        Action_Restore = 2048,
    };
    static constexpr quint32 ValidTag = 0x0DB1EBE1;

    // rawName: the directory's name as listed on disk, where it is not valid UTF-8.
    TDBLevel(TDBLevel* parent, const QString& path, const QString& name, const QByteArray& rawName = QByteArray());
    virtual ~TDBLevel();
    TDBLevel(const TDBLevel&) = delete;
    TDBLevel& operator=(const TDBLevel&) = delete;

    // Gives the node a name, its directory and the changers' record moving with it (RenameOnDisk).
    // False, with the node, its directory and the record as they were, where the disk refused:
    // notSaved then names the file that could not be written, and stays empty where the directory
    // itself could not be renamed (or, for a node being added, would not be made).
    bool SetName(const QString& name, QString* notSaved = nullptr);
    // The node's directory takes the name and the changers' record follows it: both, or neither
    // (false, notSaved as SetName's). The record's file says what is coming before the directory
    // moves, so that a cut in between leaves the transformers in it in doubt, whichever name the
    // directory has.
    virtual bool RenameOnDisk(const QString& name, QString* notSaved);
    // The directory the node takes under a new name: its own, named after it, in its parent's.
    QString RenamedPath(const QString& name) const;
    // Moves the node under its parent's path, keeping its own directory or file name; the loaded
    // descendants follow.
    virtual void UpdatePath();
    virtual bool SaveToDisk();
    virtual QString ActionText(unsigned action) const;
    virtual unsigned DefaultAction() const;
    virtual void LoadChildren();
    virtual void RemoveFromDisk();
    virtual int Compare(const TDBLevel* other) const;
    virtual QString GetName() const;
    virtual QWidget* ParentWidget() const;
    virtual bool NameEquals(const QString& name) const;
    virtual bool IsNameFree(const TDBLevel* child, const QString& name);
    virtual TDBLevel* FindChildByName(const QString& name);
    virtual TDBLevel* FindChildByPath(const QString& path);
    virtual QString DisplayPath() const;
    // The node a display path names, starting with this node's own name. Names are matched
    // whole, as a name may hold the separator itself.
    virtual TDBLevel* FindByDisplayPath(const QString& path);
    virtual bool AddSubdivision();
    virtual TDBLevel* Add();
    virtual bool Edit();
    virtual bool View();
    virtual bool RemoveChild(TDBLevel* child);
    virtual bool DoAction(unsigned action);
    // Whether the node has children, answered without reading them when that can be told from
    // the directory (for the views' expand marks); exact once the children are loaded.
    virtual bool MayHaveChildren();

    void EnsureLoaded();
    void AppendChild(TDBLevel* child);
    int ChildCount();
    TDBLevel* Child(int index);
    int IndexOf(const TDBLevel* child);
    int Row() const;
    void UnloadChildren();
    static void DeleteChildren(TDBLevel* node);
    TDBLevel* Root();
    // The node's directory is reached through a link that leaves the database.
    bool LeadsOutOfDatabase() const;
    void ExpandAncestors();
    TDBLevel* FindParentOfType(const std::type_info& type);
    // The node is in its parent's list: it was read from disk or has been saved and added.
    bool IsListed() const;
    bool IsValid() const { return Tag == ValidTag; }
    static bool IsValid(const TDBLevel* node) { return node && node->IsValid(); }
    QString FilePath(const QString& name) const;
    // The node's path as the file system holds it, and a file's in its directory: they reach the
    // node where Path, with a name that is not valid UTF-8 on the way, cannot.
    QByteArray DiskPath() const;
    QByteArray DiskFilePath(const QString& name) const;

    // True when no entry of this node's directory has the sanitised form of name (in any letter
    // case), apart from the given child's own directory: a new or renamed node must never take
    // over the files of another one, shown in the tree or not.
    bool IsDirNameFree(const TDBLevel* child, const QString& name) const;
    // Both name checks that decide whether a child may take a name.
    bool IsNameAvailable(const TDBLevel* child, const QString& name);

    // Child cursor.
    TDBLevel* First();
    TDBLevel* Last();
    TDBLevel* MoveBy(int step);
    TDBLevel* Current();
    bool IsEof();
    bool IsBof();

    quint32 Tag = ValidTag;
    QString LevelName;
    TDBLevel* ParentLevel = nullptr;
    quint32 Depth = 0;
    QDateTime DateTime;
    QString IconName;
    quint32 SortGroup = 1;
    bool Writable = false;
    QString Path;
    // Set where Path cannot reach the node (a name that is not valid UTF-8 here or above): such a
    // node is read but never written, as nothing could be saved to where it was read from.
    QByteArray RawPath;
    unsigned Actions = 0;
    QList<TDBLevel*> Children;
    bool ChildrenLoaded = false;
    int CursorIndex = 0;
    int GroupFilter = -1;
    QString Comment = QStringLiteral("");
    bool Expanded = false;

protected:
    // Writes the node's record as the file of that name in its directory, making the directory
    // where it is missing: with the file in it, or not at all, so that it reads neither as an
    // empty node nor as a taken name, also after a cut.
    bool SaveRecordInDirectory(TSavedJSONParameters& record, const QString& fileName);
    // The name beside a node's file under which RenameWithFile writes its new content.
    static QString AsideName(const QString& fileName);
    // New content a cut left beside the file fileName in directory dir (where the tree may write):
    // a rename cut after its directory moved, the directory named after the name in that content
    // and not after the one in the file, is finished (the content put in place); any other is an
    // edit that never went, and goes. nameKey: the key of the node's name in the file. So the node
    // reads as before the edit or as after it, always in the directory its own name gives it.
    static void SettleLeftAside(const QString& dir, const QString& fileName, const QString& nameKey);
    // A new child's directory that a cut left half made in the node's directory (where the tree
    // may write) goes, with what is in it.
    void RemoveHalfMade() const;
    // A file of the node's directory that a cut left of a save of a file that ours names goes,
    // where the tree may write; true where the name is such a leftover (it is no node's then).
    bool DropLeftBySave(const QString& fileName, const std::function<bool(const QString& saved)>& ours) const;
    enum TRenameRefusal {
        Refused_None,
        Refused_File,   // the node's file could not be written; it is at FilePath(fileName)
        Refused_Rename, // as SetName's refusal
    };
    // Gives the node a name (its own one too) and new content of its file fileName at once: write
    // puts the content, meant for the file, at the aside path beside it; the directory moves with
    // the changers' record (RenameOnDisk); a rename puts the file in place. Everything that needs
    // room on the card is written before anything changes, and what follows needs renames only,
    // so that a refusal leaves directory, file and record as they were, the node too.
    TRenameRefusal RenameWithFile(const QString& name, const QString& fileName,
        const std::function<bool(const QString& file, const QString& aside)>& write, QString* notSaved);
    // Puts a directory RenameOnDisk moved back under its old name, with what followed it; false
    // where the directory could not go back, or the changers' record could not say it would (then
    // everything stays with it under the new name).
    virtual bool PutBack(const QString& newPath, const QString& oldPath);
    // The node takes the name its directory took on disk, and whoever follows the tree's names
    // (the main menu's selection) hears of it.
    void TakeName(const QString& name);
    // Sorts the children once, right after they were read.
    void SortChildren();
    // The path as the file system holds it follows the parent's, keeping the node's own name.
    void FollowParentOnDisk();

private:
    bool InFilter(int index) const;
    void SkipOutsideFilter(int direction);
};
