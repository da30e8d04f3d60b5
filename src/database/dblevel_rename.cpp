// TDBLevel: a node's name and directory on disk. A rename moves the directory with the changers'
// record keyed by it, and a node's file with it where the edit gives new content; a new node's
// directory is made with its file. Each step is one rename or one whole file, so that a cut at
// any moment leaves the card as before, as after, or with what the next reading sets right.
#include "dblevel.h"

#include "changerpositions.h"
#include "databasetreelock.h"
#include "safesave.h"
#include "savedjsonparameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>

namespace {
// Where a new node's directory is made before it takes its name, in its parent's: hidden from
// every listing, and apart from every node's own directory, whose name never holds an apostrophe.
const QString MakingDirName = QStringLiteral(".new'");

void RemoveMade(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
}

enum class TMove {
    Moved,
    RecordRefused, // the changers' record could not say what was coming: nothing moved
    Refused,
};

// Moves a directory with the changers' record. The record's file says what is coming before the
// directory moves and takes what came after it, so that a program started after a cut at any
// moment finds no transformer of it certain at a count it was not given.
TMove MoveWithRecord(const QString& from, const QString& to)
{
    if (!TChangerPositions::Moving(from, to))
        return TMove::RecordRefused;
    if (!QDir().rename(from, to)) {
        TChangerPositions::NotMoved(from, to);
        return TMove::Refused;
    }
    TChangerPositions::Moved(from, to);
    return TMove::Moved;
}
} // namespace

bool TDBLevel::SetName(const QString& name, QString* notSaved)
{
    if (notSaved)
        notSaved->clear();
    if (name.isEmpty())
        return false;
    if (name == LevelName)
        return true;
    QString failed;
    if (!RenameOnDisk(name, &failed)) {
        if (notSaved)
            *notSaved = failed;
        return false;
    }
    TakeName(name);
    return true;
}

void TDBLevel::TakeName(const QString& name)
{
    const QString oldDisplayPath = DisplayPath();
    LevelName = name;
    // The renamed node alone takes a directory named after its new name.
    if (ParentLevel)
        Path = RenamedPath(name);
    UpdatePath();
    emit TDatabaseEvents::Instance()->Renamed(oldDisplayPath, DisplayPath());
}

QString TDBLevel::AsideName(const QString& fileName)
{
    return fileName + QStringLiteral(".new");
}

namespace {
// The node's name a record file holds; false where it holds none (unreadable, or not a record).
bool NameInFile(const QString& path, const QString& nameKey, QString* name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(nameKey);
    *name = value.toString();
    return value.isString() && !name->isEmpty();
}
} // namespace

void TDBLevel::SettleLeftAside(const QString& dir, const QString& fileName, const QString& nameKey)
{
    const QString aside = JoinPath(dir, AsideName(fileName));
    if (!QFileInfo(aside).isFile())
        return;
    // The directory moves only after the new content is whole on the card, and the content goes
    // into place after it: a directory already named after the new name has moved.
    const QString dirName = QFileInfo(dir).fileName();
    QString newName;
    QString oldName;
    const bool moved = NameInFile(aside, nameKey, &newName) && SanitizeName(newName) == dirName
        && !(NameInFile(JoinPath(dir, fileName), nameKey, &oldName) && SanitizeName(oldName) == dirName);
    if (moved)
        std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(JoinPath(dir, fileName)).constData());
    else
        QFile::remove(aside);
}

bool TDBLevel::DropLeftBySave(const QString& fileName, const std::function<bool(const QString& saved)>& ours) const
{
    const QString saved = SavedFileOfTemporary(fileName);
    if (saved.isEmpty() || !ours(saved))
        return false;
    if (Writable && !Path.isEmpty())
        QFile::remove(FilePath(fileName));
    return true;
}

void TDBLevel::RemoveHalfMade() const
{
    if (Writable && !Path.isEmpty())
        RemoveMade(JoinPath(Path, MakingDirName));
}

TDBLevel::TRenameRefusal TDBLevel::RenameWithFile(const QString& name, const QString& fileName,
    const std::function<bool(const QString& file, const QString& aside)>& write, QString* notSaved)
{
    notSaved->clear();
    const bool renaming = name != LevelName;
    // A directory gone behind the tree's back is made again under neither name.
    if (!Writable || Path.isEmpty() || !QFileInfo(Path).isDir())
        return renaming && RenamedPath(name) != Path ? Refused_Rename : Refused_File;
    const QString oldPath = Path;
    const QString asideName = AsideName(fileName);
    if (!write(FilePath(fileName), FilePath(asideName))) {
        QFile::remove(FilePath(asideName));
        return Refused_File;
    }
    if (renaming && !RenameOnDisk(name, notSaved)) {
        QFile::remove(FilePath(asideName));
        return Refused_Rename;
    }
    const QString newPath = renaming ? RenamedPath(name) : Path;
    const QString aside = JoinPath(newPath, asideName);
    // The file put in place whole, over the old one, as a save-file's commit does.
    if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(JoinPath(newPath, fileName)).constData())
        == 0) {
        if (renaming)
            TakeName(name);
        return Refused_None;
    }
    QFile::remove(aside);
    if (newPath != oldPath && !PutBack(newPath, oldPath)) {
        // The directory stays under the new name, and the node with it, as its file has it.
        Path = newPath;
        UpdatePath();
    }
    return Refused_File;
}

bool TDBLevel::PutBack(const QString& newPath, const QString& oldPath)
{
    // Where the record cannot say that it goes back, the directory stays where the record has it.
    return MoveWithRecord(newPath, oldPath) == TMove::Moved;
}

QString TDBLevel::RenamedPath(const QString& name) const
{
    return JoinPath(ParentLevel ? ParentLevel->Path : QString(), SanitizeName(name));
}

bool TDBLevel::RenameOnDisk(const QString& name, QString* notSaved)
{
    if (!Writable)
        return false;
    const QString sanitized = SanitizeName(name);
    // Never let a node's directory become its parent's or leave it.
    if (!IsUsableName(sanitized))
        return false;
    if (Path.isEmpty())
        return true;
    const QString newPath = RenamedPath(name);
    if (newPath == Path)
        return true;
    const QFileInfo current(Path);
    // A file node keeps its file: its name lives inside it.
    if (current.isFile())
        return true;
    // A node being added has no directory yet; a listed one whose directory has gone must not
    // get a new one that holds only what is saved next.
    if (!current.isDir())
        return !IsListed();
    // Only a change of letter case may land on an existing entry: the same directory.
    const QFileInfo target(newPath);
    if (target.exists() && target.canonicalFilePath() != current.canonicalFilePath())
        return false;
    switch (MoveWithRecord(Path, newPath)) {
    case TMove::Moved:
        return true;
    case TMove::RecordRefused:
        if (notSaved)
            *notSaved = TChangerPositions::File();
        return false;
    case TMove::Refused:
        return false;
    }
    return false;
}

bool TDBLevel::SaveRecordInDirectory(TSavedJSONParameters& record, const QString& fileName)
{
    if (!Writable || Path.isEmpty())
        return false;
    const QString file = JoinPath(Path, fileName);
    if (QFileInfo(Path).isDir())
        return record.SaveToFile(file);
    return MakeDirectoryWhole(
        Path, [&](const QString& made) { return record.SaveToFileVia(file, JoinPath(made, fileName)); });
}

bool MakeDirectoryWhole(const QString& path, const std::function<bool(const QString& made)>& fill)
{
    const QString aside = JoinPath(QFileInfo(path).path(), MakingDirName);
    RemoveMade(aside); // left by a cut
    if (QDir().mkpath(aside) && fill(aside) && QDir().rename(aside, path))
        return true;
    RemoveMade(aside);
    return false;
}
