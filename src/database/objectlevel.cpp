/*
 * Represents a transformer's directory as a tree node: reads and writes its record, finds its
 * tests and reports, and runs the dialogs that edit it or add a test. The constructor loads the
 * record at once, while the children are read later by LoadChildren. An edit goes from
 * RunObjectParamPage, which loops until a name is free, to TakeEntry, which changes the file and
 * directory first and the node's own fields only once the disk has accepted them.
 */
#include "objectlevel.h"

#include "changerpositions.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "diskpath.h"
#include "nodeframe.h"
#include "safesave.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <utility>

namespace {
// The key is shared by loading, saving and SettleLeftAside, so a change here would leave the names
// in existing records unread.
const QString NameKey = QStringLiteral("TechnologyIndex");
}

TObjectLevel::TObjectLevel(TDBLevel* parent, const QString& path, const QString& name, const QByteArray& rawName)
    : TDBLevel(parent, path, name, rawName)
{
    TDBLevel::IconName = QStringLiteral("tree_trans");
    Actions = Writable ? 3164 : 1088;
    // A node created without a path has nothing on disk to load. Otherwise an interrupted rename
    // is settled before the record is read, and only where writing is allowed, because settling
    // may change files.
    if (!Path.isEmpty()) {
        if (Writable)
            SettleLeftAside(Path, ObjectFileName, NameKey);
        LoadFromDiskFile(JoinPath(Path, ObjectFileName), DiskFilePath(ObjectFileName));
    }
}

void TObjectLevel::LoadFromJSON(const QJsonObject& json)
{
    TObjectParams::LoadFromJSON(json);
    LevelName = ReadJsonString(json, NameKey);
    Comment = ReadJsonString(json, QStringLiteral("Comment"));
}

void TObjectLevel::SaveToJSON(QJsonObject& json)
{
    TObjectParams::SaveToJSON(json);
    json.insert(NameKey, LevelName);
    // An empty comment leaves the key out of the record altogether.
    if (!Comment.isEmpty())
        json.insert(QStringLiteral("Comment"), Comment);
}

bool TObjectLevel::SaveToDisk()
{
    // A folder without "object.json" would read as an empty plant.
    return SaveRecordInDirectory(*this, ObjectFileName);
}

void TObjectLevel::LoadChildren()
{
    TDBLevel::LoadChildren();
    if (Path.isEmpty())
        return;
    // One pass over the directory finds both; tests go first, as reports look them up.
    // Listed by the names on disk: Qt's listing leaves out a name that is not valid UTF-8.
    const QByteArray dir = DiskPath();
    const QByteArray settingsFile = '/' + QFile::encodeName(SettingsFileName);
    RemoveHalfMade();
    // Names the files that belong here: the record, its aside copy and the reports. DropLeftBySave
    // uses it to tell which other names are leftovers of a save.
    const auto saved = [](const QString& name) {
        return name == ObjectFileName || name == AsideName(ObjectFileName)
            || MatchesFilePattern(name, ReportFilePattern);
    };
    QList<TDiskEntry> tests;
    QStringList reports;
    for (const TDiskEntry& entry : ListDiskDirectory(dir)) {
        if (entry.IsDir)
            tests.append(entry);
        else if (MatchesFilePattern(entry.Name, ReportFilePattern))
            reports.append(entry.Name);
        else
            DropLeftBySave(entry.Name, saved);
    }
    for (const TDiskEntry& entry : std::as_const(tests)) {
        // Where the test may write (its name is the one on disk), a rename of it cut half-way is
        // settled before its file is read.
        if (Writable && entry.RawName == QFile::encodeName(entry.Name))
            SettleLeftAside(JoinPath(Path, entry.Name), SettingsFileName, TTestLevelBase::NameKey);
        // One reading of "settings.json" decides whether the directory is a test and fills it.
        QFile file;
        // A directory without a settings file that opens is not a test and gets no node.
        if (!OpenDiskFile(&file, dir + '/' + entry.RawName + settingsFile))
            continue;
        // Content that does not parse becomes an empty object, which has no DeviceVersion, so a
        // damaged file is passed over by the check below like a foreign one.
        const QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        if (ReadJsonInt(content, QStringLiteral("DeviceVersion")) != 100)
            continue;
        Children.append(new TTestLevel(this, entry.Name, entry.Name, content, entry.RawName));
    }
    for (const QString& name : std::as_const(reports))
        Children.append(new TComplexReportLevel(this, name, name));
}

// Answers without loading the children, so it can say yes too often: a subdirectory counts here
// even if it has no settings file and LoadChildren would skip it. Once the children are loaded, or
// when the path has a raw form, the answer comes from ChildCount instead.
bool TObjectLevel::MayHaveChildren()
{
    if (ChildrenLoaded || Path.isEmpty() || !RawPath.isEmpty())
        return ChildCount() > 0;
    QDirIterator it(Path, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir() || MatchesFilePattern(it.fileName(), ReportFilePattern))
            return true;
    }
    return false;
}

void TObjectLevel::RemoveFromDisk()
{
    // The root's current object and test are cleared together before the removal, so that neither
    // goes on pointing into a transformer that is gone.
    if (DatabaseRoot && DatabaseRoot->CurrentObject == this) {
        DatabaseRoot->CurrentObject = nullptr;
        DatabaseRoot->CurrentTest = nullptr;
    }
    TDBLevel::RemoveFromDisk();
}

// Cancelling the new test's page returns to the menu of test types, and cancelling the menu ends
// the whole operation with null. The tree lock is held throughout, including while the dialogs are
// open.
TDBLevel* TObjectLevel::Add()
{
    auto factory = TDatabaseSeams::TestsMenus.Require();
    if (!factory)
        return nullptr;
    TDatabaseTreeLock lock;
    const auto frame = CreateNodeFrame(ParentWidget());
    TTestsMenu* menu = factory->CreateTestsMenu(frame->ui.widgetBase, this);
    if (!menu)
        return nullptr;
    frame->SetContent(menu->PageWidget());
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return nullptr;
        const int type = menu->ChosenTestType();
        // The test starts with an empty path and is not yet among the children. It is therefore
        // still owned here and must be deleted if its page is cancelled; AppendChild takes it over
        // only after Edit has succeeded.
        auto test = new TTestLevel(this, QString(), QString());
        test->TestMode = type;
        test->ApplyTypeDefaults(type);
        if (!test->Edit()) {
            delete test;
            continue;
        }
        // Its page saved it: the tree lists it as the card holds it.
        test->SetTestType(test->TestMode);
        AppendChild(test);
        return test;
    }
}

bool RunObjectParamPage(QWidget* dialogParent, const TObjectParams& shown, const QString& name, const QString& comment,
    TDBLevel* plant, TDBLevel* self, const QString& caption, const std::function<bool(const TObjectPageEntry&)>& store)
{
    auto factory = TDatabaseSeams::ObjectParamPages.Require();
    if (!factory)
        return false;
    const auto frame = CreateNodeFrame(dialogParent);
    TObjectParamPage* page = factory->CreateObjectParamWin(frame->ui.widgetBase);
    if (!page)
        return false;
    frame->SetContent(page->PageWidget());
    page->SetParams(&shown, name, comment);
    TObjectPageEntry entry;
    // The same frame and page are run again after a refusal, which is what keeps the operator's
    // entries. The store callback runs only when CheckChildName has passed the name.
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return false;
        page->FormToParams(&entry.Params, &entry.Name, &entry.Comment);
        // Blanks around the name are not kept; one of blanks only is refused as an empty one.
        entry.Name = entry.Name.trimmed();
        if (CheckChildName(plant, self, entry.Name, caption, NameTakenText) && store(entry))
            return true;
    }
}

bool TObjectLevel::Edit()
{
    TDatabaseTreeLock lock;
    return RunObjectParamPage(ParentWidget(), *this, LevelName, Comment, ParentLevel, this,
        QStringLiteral("Исправить наименование"), [this](const TObjectPageEntry& entry) { return TakeEntry(entry); });
}

bool TObjectLevel::TakeEntry(const TObjectPageEntry& entry)
{
    // The file's new content, written while the node keeps what its file holds.
    const auto write = [&](const QString& file, const QString& aside) {
        TObjectParams held;
        CopyTo(&held);
        const QString heldName = std::exchange(LevelName, entry.Name);
        const QString heldComment = std::exchange(Comment, entry.Comment);
        entry.Params.CopyTo(this);
        const bool written = SaveToFileVia(file, aside);
        held.CopyTo(this);
        LevelName = heldName;
        Comment = heldComment;
        return written;
    };
    QString notSaved;
    switch (RenameWithFile(entry.Name, ObjectFileName, write, &notSaved)) {
    case Refused_None:
        // Only now do the parameters and comment become the node's own. The name was handed to
        // RenameWithFile, and FileName is worked out again because the directory may have a new
        // name.
        entry.Params.CopyTo(this);
        Comment = entry.Comment;
        FileName = FilePath(ObjectFileName);
        return true;
    case Refused_File:
        ShowSaveFailure(FilePath(ObjectFileName));
        return false;
    case Refused_Rename:
        TellNotRenamed(this, entry.Name, notSaved);
        return false;
    }
    return false;
}

QString TObjectLevel::ChangerRecord() const
{
    // Computed from the current path on each call, so a key kept from before a rename no longer
    // belongs to this transformer.
    return TChangerPositions::KeyFor(Path);
}

TDBLevel* TObjectLevel::AddComplexTest()
{
    return nullptr;
}
