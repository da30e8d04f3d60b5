/*
 * Implements the node of the database tree: it has a name and possibly a directory, owns its
 * children and deletes them with itself. Children are read on first use: lookups by index, name or
 * cursor go through EnsureLoaded, which loads and sorts a level once. Path serves Qt's file calls,
 * while RawPath keeps the exact bytes of a directory name that Path cannot reproduce; a node with
 * a RawPath is not writable. Removal works from the leaves up, files before memory, and a linked
 * node is removed as the link alone.
 */
#include "dblevel.h"

#include "changerpositions.h"
#include "constants.h"
#include "diskpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

// Knows a single star; a second one is taken literally as part of the suffix. Case matters, and
// without a star the whole name must be equal.
bool MatchesFilePattern(const QString& name, const QString& pattern)
{
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));
    if (star < 0)
        return name == pattern;
    const QStringView prefix = QStringView(pattern).left(star);
    const QStringView suffix = QStringView(pattern).mid(star + 1);
    // The length test keeps prefix and suffix from sharing characters: "ab*bc" needs at least
    // four, so "abc" fails although it begins with "ab" and ends with "bc".
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix);
}

// Counts the date and time as written, leaving the time zone out: days times 86400000 plus the
// milliseconds since midnight. One o'clock and two o'clock of a day differ by 3600000 even if the
// clocks were changed. The number is for comparing, not an epoch time.
qint64 WallClockMsecs(const QDateTime& date)
{
    return date.date().toJulianDay() * qint64(86400000) + date.time().msecsSinceStartOfDay();
}

// An absolute name comes back as it is, without dir.
QString JoinPath(const QString& dir, const QString& name)
{
    return QDir(dir).absoluteFilePath(name);
}

// A run of forbidden characters becomes one underscore, and one dot at the end is dropped: "T<>1."
// gives "T_1". The result can be empty, which IsUsableName rejects.
QString SanitizeName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\n\r\t<>:\\/\"'?*\u00BB|");
    QString result;
    result.reserve(name.size());
    bool inRun = false;
    for (const QChar c : name) {
        if (forbidden.contains(c)) {
            if (!inRun)
                result.append(QLatin1Char('_'));
            inRun = true;
        } else {
            result.append(c);
            inRun = false;
        }
    }
    if (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    return result;
}

// Takes the output of SanitizeName. There "..." loses its last dot and arrives as "..", which
// would name the parent directory.
bool IsUsableName(const QString& sanitizedName)
{
    // A name of blanks would show as an empty row over a directory of blanks.
    return !sanitizedName.trimmed().isEmpty() && sanitizedName != QLatin1String(".")
        && sanitizedName != QLatin1String("..");
}

// Links the node upwards only; the parent's list does not hold it until it is appended. Depth and
// Writable are taken from the parent at this moment. An empty path makes a node without a
// directory of its own.
TDBLevel::TDBLevel(TDBLevel* parent, const QString& path, const QString& name, const QByteArray& rawName)
    : LevelName(name)
    , ParentLevel(parent)
{
    if (parent) {
        Depth = parent->Depth + 1;
        Writable = parent->Writable;
        if (!path.isEmpty()) {
            Path = JoinPath(parent->Path, path);
            const QByteArray diskName = rawName.isEmpty() ? QFile::encodeName(path) : rawName;
            // RawPath is set only when it is needed: the parent already has one, or the bytes on
            // disk differ from what encodeName makes of the name. Otherwise DiskPath derives the
            // bytes from Path.
            if (!QDir::isAbsolutePath(path) && (!parent->RawPath.isEmpty() || diskName != QFile::encodeName(path)))
                RawPath = parent->DiskPath() + '/' + diskName;
        }
    }
    // Qt's file calls on Path would not reach this directory, so the node is closed to changes.
    if (!RawPath.isEmpty())
        Writable = false;
}

TDBLevel::~TDBLevel()
{
    // Taken out one at a time, so that a child being deleted never sees a deleted sibling.
    while (!Children.isEmpty())
        delete Children.takeLast();
}

// Relies on the parent's Path being up to date, so it goes top down: this node first, then its
// children. A level not yet loaded needs nothing, as its nodes will take their paths from this one
// when they are created.
void TDBLevel::UpdatePath()
{
    if (!ParentLevel)
        return;
    // A directory is named once, when its node is created or renamed: the shown name of a node
    // below a renamed one may differ from its directory's name (tests written elsewhere).
    Path = JoinPath(ParentLevel->Path, Path.isEmpty() ? SanitizeName(LevelName) : QFileInfo(Path).fileName());
    FollowParentOnDisk();
    if (ChildrenLoaded) {
        for (TDBLevel* child : std::as_const(Children))
            child->UpdatePath();
    }
}

void TDBLevel::FollowParentOnDisk()
{
    if (RawPath.isEmpty() || !ParentLevel)
        return;
    // Keeps the last component with its slash and replaces what precedes it: "/a/old/x" below a
    // parent now at "/a/new" becomes "/a/new/x".
    RawPath = ParentLevel->DiskPath() + RawPath.mid(RawPath.lastIndexOf('/'));
}

// Looks without loading anything; below a parent that has not been read yet the answer is false.
bool TDBLevel::IsListed() const
{
    return ParentLevel && ParentLevel->ChildrenLoaded && ParentLevel->Children.contains(const_cast<TDBLevel*>(this));
}

bool TDBLevel::SaveToDisk()
{
    if (!Writable || Path.isEmpty())
        return false;
    if (!QFileInfo(Path).isDir()) {
        if (!QDir().mkpath(Path))
            return false;
        const QFileInfo created(Path);
        // A directory just made may have other rights than the flag inherited from the parent. One
        // that existed before leaves the flag alone.
        if (created.isDir())
            Writable = created.isWritable();
    }
    return true;
}

QString TDBLevel::ActionText(unsigned action) const
{
    if (!(Actions & action))
        return QString();
    switch (action) {
    case Action_AddSubdivision:
        return QStringLiteral("Добавить подразделение/подстанцию");
    case Action_Add:
        return QStringLiteral("Добавить");
    case Action_Edit:
        return QStringLiteral("Исправить");
    case Action_Delete:
        return QStringLiteral("Удалить");
    case Action_View:
        return QStringLiteral("Просмотр");
    case Action_Select:
        return QStringLiteral("Выбрать");
    case Action_Archive:
        return QStringLiteral("Сохранить в архив");
    case Action_Restore:
        return QStringLiteral("Восстановить из архива");
    default:
        return QString();
    }
}

// The order of this list decides: a node offering both View and Edit gets View. Zero means that
// none of the five is offered.
unsigned TDBLevel::DefaultAction() const
{
    for (unsigned action : {Action_Select, Action_View, Action_Edit, Action_Add, Action_AddSubdivision}) {
        if (Actions & action)
            return action;
    }
    return 0;
}

void TDBLevel::LoadChildren()
{
    ChildrenLoaded = true;
}

void TDBLevel::RemoveFromDisk()
{
    Tag = 0;
    if (!Writable || Path.isEmpty())
        return;
    const QFileInfo info(Path);
    // A link is removed as a link; what it points to is not this node's.
    if (info.isSymLink() || info.isFile())
        QFile::remove(Path);
    else if (info.isDir())
        QDir(Path).removeRecursively();
    TChangerPositions::Removed(Path);
}

// Orders by depth, then group, then name regardless of case; a null node comes before any other.
int TDBLevel::Compare(const TDBLevel* other) const
{
    if (!other)
        return 1;
    if (Depth != other->Depth)
        return Depth < other->Depth ? -1 : 1;
    if (SortGroup != other->SortGroup)
        return SortGroup < other->SortGroup ? -1 : 1;
    return QString::compare(LevelName, other->LevelName, Qt::CaseInsensitive);
}

QString TDBLevel::GetName() const
{
    return LevelName;
}

QWidget* TDBLevel::ParentWidget() const
{
    return ParentLevel ? ParentLevel->ParentWidget() : nullptr;
}

bool TDBLevel::NameEquals(const QString& name) const
{
    return QString::compare(LevelName, name, Qt::CaseInsensitive) == 0;
}

// The child's own present name counts as free, so an edit that keeps it passes. A null child asks
// on behalf of a node yet to be made.
bool TDBLevel::IsNameFree(const TDBLevel* child, const QString& name)
{
    const TDBLevel* found = FindChildByName(name);
    return !found || (child && found == child);
}

TDBLevel* TDBLevel::FindChildByName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    EnsureLoaded();
    for (TDBLevel* child : std::as_const(Children)) {
        if (child->NameEquals(name))
            return child;
    }
    return nullptr;
}

TDBLevel* TDBLevel::FindChildByPath(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    EnsureLoaded();
    for (TDBLevel* child : std::as_const(Children)) {
        if (child->Path == path)
            return child;
    }
    return nullptr;
}

QString TDBLevel::DisplayPath() const
{
    if (!ParentLevel)
        return LevelName;
    return ParentLevel->DisplayPath() + DisplayPathSeparator + LevelName;
}

namespace {
// Whether node's whole name stands in path at from, followed by the path's end or a separator.
bool NameStandsAt(const TDBLevel* node, const QString& path, int from)
{
    // Position just after the name. Requiring the end of the path or a separator there keeps "T1"
    // from matching the beginning of "T10".
    const int end = from + int(node->LevelName.size());
    if (end > path.size())
        return false;
    if (end < path.size() && !QStringView(path).mid(end).startsWith(DisplayPathSeparator))
        return false;
    return node->NameEquals(path.mid(from, node->LevelName.size()));
}

// The node below parent that the rest of path, from from on, names. A name may hold the
// separator itself, so the children's whole names are tried against the text rather than the
// pieces of a split; where two readings lead to a node, the longer name wins.
TDBLevel* FindBelow(TDBLevel* parent, const QString& path, int from)
{
    parent->EnsureLoaded();
    QList<TDBLevel*> candidates;
    for (TDBLevel* child : std::as_const(parent->Children)) {
        if (!child->LevelName.isEmpty() && NameStandsAt(child, path, from))
            candidates.append(child);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const TDBLevel* a, const TDBLevel* b) { return a->LevelName.size() > b->LevelName.size(); });
    // A candidate that uses up the text is the answer. Otherwise its own children are tried with
    // the rest, and a dead end falls back to the next candidate. Only branches whose names match
    // are loaded.
    for (TDBLevel* child : std::as_const(candidates)) {
        const int end = from + int(child->LevelName.size());
        if (end == path.size())
            return child;
        if (TDBLevel* found = FindBelow(child, path, end + int(DisplayPathSeparator.size())))
            return found;
    }
    return nullptr;
}
} // namespace

// Reads what DisplayPath writes, so the path has to begin with this node's own name; for a full
// path call it on the root. Names match regardless of case.
TDBLevel* TDBLevel::FindByDisplayPath(const QString& path)
{
    if (path.isEmpty() || !NameStandsAt(this, path, 0))
        return nullptr;
    if (path.size() == LevelName.size())
        return this;
    return FindBelow(this, path, int(LevelName.size() + DisplayPathSeparator.size()));
}

bool TDBLevel::AddSubdivision()
{
    return false;
}

TDBLevel* TDBLevel::Add()
{
    return nullptr;
}

bool TDBLevel::Edit()
{
    return false;
}

bool TDBLevel::View()
{
    return false;
}

// Descendants go first, then the child's own directory, then its place in the list and its memory,
// because the removal from disk still needs the node. The caller's pointer is invalid after a true
// result.
bool TDBLevel::RemoveChild(TDBLevel* child)
{
    if (!child || !Children.contains(child))
        return false;
    DeleteChildren(child);
    child->RemoveFromDisk();
    Children.removeOne(child);
    delete child;
    return true;
}

// Select shares the handler of View. Delete, Archive and Restore end in the default branch and
// give false; the browser carries them out by other means.
bool TDBLevel::DoAction(unsigned action)
{
    if (!Writable)
        return false;
    switch (action) {
    case Action_AddSubdivision:
        return AddSubdivision();
    case Action_Add:
        return Add() != nullptr;
    case Action_Edit:
        return Edit();
    case Action_View:
    case Action_Select:
        return View();
    default:
        return false;
    }
}

bool TDBLevel::MayHaveChildren()
{
    return ChildCount() > 0;
}

void TDBLevel::EnsureLoaded()
{
    if (ChildrenLoaded)
        return;
    // A link out of the database shows nothing below it (a link to "/" would list the system).
    if (LeadsOutOfDatabase()) {
        ChildrenLoaded = true;
        return;
    }
    // LoadChildren must not go through AppendChild before the flag is raised: AppendChild calls
    // this method, which would start loading again.
    LoadChildren();
    ChildrenLoaded = true;
    SortChildren();
}

void TDBLevel::SortChildren()
{
    // Dated nodes deep in the tree (tests, measurements, reports) go by date, everything else by
    // name; undated nodes among dated ones follow them by name, so the order stays consistent.
    struct TKey {
        bool Dated;
        qint64 Msecs;
        TDBLevel* Node;
    };
    // The keys are computed once per child, so that dates are not converted again in each
    // comparison.
    std::vector<TKey> keys;
    keys.reserve(size_t(Children.size()));
    for (TDBLevel* child : std::as_const(Children)) {
        const bool dated = child->Depth >= 4 && child->DateTime.isValid();
        keys.push_back({dated, dated ? WallClockMsecs(child->DateTime) : 0, child});
    }
    std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
        if (a.Dated != b.Dated)
            return a.Dated;
        if (a.Dated && a.Msecs != b.Msecs)
            return a.Msecs < b.Msecs;
        // Also decides between equal dates. Case counts here, unlike in Compare.
        return a.Node->LevelName < b.Node->LevelName;
    });
    for (int i = 0; i < int(keys.size()); ++i)
        Children[i] = keys[size_t(i)].Node;
}

// Loads first, since a later load would run over a list that already holds the node. The node goes
// to the end without sorting, and from here on the parent deletes it.
void TDBLevel::AppendChild(TDBLevel* child)
{
    if (!child)
        return;
    EnsureLoaded();
    Children.append(child);
}

int TDBLevel::ChildCount()
{
    EnsureLoaded();
    return int(Children.size());
}

TDBLevel* TDBLevel::Child(int index)
{
    EnsureLoaded();
    return index >= 0 && index < Children.size() ? Children.at(index) : nullptr;
}

int TDBLevel::IndexOf(const TDBLevel* child)
{
    EnsureLoaded();
    return int(Children.indexOf(const_cast<TDBLevel*>(child)));
}

// Searched afresh in the parent's list, so the number stays right after insertions and removals;
// -1 without a parent.
int TDBLevel::Row() const
{
    return ParentLevel ? ParentLevel->IndexOf(this) : -1;
}

// Frees the nodes but leaves the disk alone; the next access reads the level again. Pointers to
// nodes below this one are invalid afterwards.
void TDBLevel::UnloadChildren()
{
    while (!Children.isEmpty())
        delete Children.takeLast();
    ChildrenLoaded = false;
    CursorIndex = 0;
    // -1 has all bits set, so InFilter lets any non-zero SortGroup through.
    GroupFilter = -1;
}

// Removes everything below node from disk and memory; node itself is left to the caller.
void TDBLevel::DeleteChildren(TDBLevel* node)
{
    if (!node)
        return;
    // A linked node goes as the link alone: nothing it reaches is removed, in or out of the base.
    if (!node->Path.isEmpty() && QFileInfo(node->Path).isSymLink()) {
        node->UnloadChildren();
        return;
    }
    // Children not read yet are loaded just to be removed, so that RemoveFromDisk runs for each of
    // them.
    node->EnsureLoaded();
    // Each child leaves the list before it is removed, so the list never holds a deleted node.
    while (!node->Children.isEmpty()) {
        TDBLevel* child = node->Children.takeFirst();
        DeleteChildren(child);
        child->RemoveFromDisk();
        delete child;
    }
}

bool TDBLevel::LeadsOutOfDatabase() const
{
    // The database is the directory of the top-most node that has one.
    const TDBLevel* top = nullptr;
    for (const TDBLevel* node = ParentLevel; node; node = node->ParentLevel) {
        if (!node->Path.isEmpty())
            top = node;
    }
    if (Path.isEmpty() || !top)
        return false;
    // Both paths are compared in canonical form, since the plain path of a link looks as if it lay
    // inside.
    const QByteArray base = CanonicalDiskPath(top->DiskPath());
    const QByteArray target = CanonicalDiskPath(DiskPath());
    // The added slash rules out neighbours with a longer name: "/db2" begins with "/db" but not
    // with "/db/". An empty canonical path counts as leading out, so EnsureLoaded leaves that
    // level empty.
    return base.isEmpty() || target.isEmpty() || (target != base && !target.startsWith(base + '/'));
}

TDBLevel* TDBLevel::Root()
{
    TDBLevel* node = this;
    while (node->ParentLevel)
        node = node->ParentLevel;
    return node;
}

void TDBLevel::ExpandAncestors()
{
    for (TDBLevel* node = ParentLevel; node; node = node->ParentLevel)
        node->Expanded = true;
}

// Begins with the node itself and asks for the exact class; a class derived from it does not
// match.
TDBLevel* TDBLevel::FindParentOfType(const std::type_info& type)
{
    for (TDBLevel* node = this; node; node = node->ParentLevel) {
        if (typeid(*node) == type)
            return node;
    }
    return nullptr;
}

QString TDBLevel::FilePath(const QString& name) const
{
    return JoinPath(Path, name);
}

QByteArray TDBLevel::DiskPath() const
{
    return RawPath.isEmpty() ? QFile::encodeName(Path) : RawPath;
}

QByteArray TDBLevel::DiskFilePath(const QString& name) const
{
    return DiskPath() + '/' + QFile::encodeName(name);
}

bool TDBLevel::IsDirNameFree(const TDBLevel* child, const QString& name) const
{
    if (Path.isEmpty())
        return true;
    const QString sanitized = SanitizeName(name);
    const QString own = child && !child->Path.isEmpty() ? QFileInfo(child->Path).fileName() : QString();
    // Hidden and system entries are listed as well, because they occupy names too.
    const QStringList entries
        = QDir(Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // The comparison with own lets a node change just the case of its name: going from "abc"
        // to "ABC" meets its own directory "abc" and passes, while a separate entry "Abc" blocks
        // it.
        if (entry.compare(sanitized, Qt::CaseInsensitive) == 0 && entry != own)
            return false;
    }
    return true;
}

// Both tests are needed, because different names can give one directory: "a<b" and "a>b" both
// become "a_b".
bool TDBLevel::IsNameAvailable(const TDBLevel* child, const QString& name)
{
    return IsNameFree(child, name) && IsDirNameFree(child, name);
}

bool TDBLevel::InFilter(int index) const
{
    return (int(Children.at(index)->SortGroup) & GroupFilter) != 0;
}

// Stops at the first child that passes or just outside the list, at -1 or at its size, where
// Current gives null.
void TDBLevel::SkipOutsideFilter(int direction)
{
    while (CursorIndex >= 0 && CursorIndex < Children.size() && !InFilter(CursorIndex))
        CursorIndex += direction;
}

TDBLevel* TDBLevel::First()
{
    EnsureLoaded();
    CursorIndex = 0;
    SkipOutsideFilter(1);
    return Current();
}

TDBLevel* TDBLevel::Last()
{
    EnsureLoaded();
    CursorIndex = int(Children.size()) - 1;
    SkipOutsideFilter(-1);
    return Current();
}

// Moves by plain positions first and then slides on in the same direction: with groups 1, 2, 1 and
// filter 1, a step of 1 from index 0 reaches 1 and slides to 2.
TDBLevel* TDBLevel::MoveBy(int step)
{
    EnsureLoaded();
    CursorIndex += step;
    SkipOutsideFilter(step < 0 ? -1 : 1);
    return Current();
}

TDBLevel* TDBLevel::Current()
{
    EnsureLoaded();
    return CursorIndex >= 0 && CursorIndex < Children.size() ? Children.at(CursorIndex) : nullptr;
}

// True beyond either end, so a loop stepping backwards ends on it too, and at once for an empty
// list.
bool TDBLevel::IsEof()
{
    EnsureLoaded();
    return CursorIndex < 0 || CursorIndex >= Children.size();
}

bool TDBLevel::IsBof()
{
    return IsEof();
}
