/*
 * Loads and saves a test's record and lists its measurement files as children. Construction takes
 * the settings from JSON the caller has already read or from the file, then fills in a missing
 * name and path. Listing the children also moves the test's date to that of its newest
 * measurement. The settings come from a second base class, so loading and saving handle that part
 * first and add name, date and comment.
 */
#include "testlevelbase.h"

#include "constants.h"
#include "databaselevel.h"
#include "diskpath.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "recordhelpers.h"
#include "testlevel.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

const QString TTestLevelBase::NameKey = QStringLiteral("TestName");

TTestLevelBase::TTestLevelBase(TDBLevel* parent, const QString& path, const QString& name)
    : TTestLevelBase(parent, path, name, nullptr)
{ }

TTestLevelBase::TTestLevelBase(
    TDBLevel* parent, const QString& path, const QString& name, const QJsonObject* content, const QByteArray& rawName)
    : TDBLevel(parent, path, name, rawName)
{
    // Set before loading, so that a value from the settings can replace it.
    DeviceVersion = 100;
    Actions = Writable ? 3160 : 1088;
    if (!path.isEmpty()) {
        const QString fileName = JoinPath(Path, SettingsFileName);
        // A rename cut half-way is settled by the transformer's listing, which reads the file.
        if (content) {
            FileName = fileName;
            DeviceVersion = ReadJsonInt(*content, QStringLiteral("DeviceVersion"));
            LoadFromJSON(*content);
        } else {
            LoadFromDiskFile(fileName, DiskFilePath(SettingsFileName));
        }
    }
    // Mode 0 means that no type is known yet; SetTestType then supplies name and path later. A
    // test loaded without a name gets its type's caption, and an existing path is never replaced.
    if (TestMode != 0) {
        if (LevelName.isEmpty())
            LevelName = TestTypeCaption(TestMode);
        const QString dirName = SanitizeName(LevelName);
        if (Path.isEmpty() && ParentLevel && IsUsableName(dirName))
            Path = JoinPath(ParentLevel->Path, dirName);
        TDBLevel::IconName = QStringLiteral("tree_user");
    }
}

void TTestLevelBase::SetTestType(int type)
{
    TestMode = type;
    if (LevelName.isEmpty())
        LevelName = TestTypeCaption(type);
    const QString dirName = SanitizeName(LevelName);
    // A name without a usable directory name leaves the test without a directory.
    if (Path.isEmpty() && ParentLevel && IsUsableName(dirName))
        Path = JoinPath(ParentLevel->Path, dirName);
    // A virtual call, so a derived test supplies the icon of its type here, unlike during
    // construction.
    TDBLevel::IconName = IconName(type);
}

void TTestLevelBase::LoadFromJSON(const QJsonObject& json)
{
    TMeasurementSettingsStruct::LoadFromJSON(json);
    // The name in the file replaces the one passed to the constructor.
    LevelName = ReadJsonString(json, NameKey);
    DateTime = ReadJsonDateTime(json, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(json, QStringLiteral("Comment"));
}

void TTestLevelBase::SaveToJSON(QJsonObject& json)
{
    TMeasurementSettingsStruct::SaveToJSON(json);
    json.insert(NameKey, LevelName);
    // An invalid date is written as an empty string, so the key is always present, while an empty
    // comment is left out altogether.
    json.insert(QStringLiteral("SaveDateTime"), DateTime.isValid() ? DateTime.toString(Qt::ISODate) : QString());
    if (!Comment.isEmpty())
        json.insert(QStringLiteral("Comment"), Comment);
}

QString TTestLevelBase::IconName(int) const
{
    return QStringLiteral("tree_user");
}

bool TTestLevelBase::StartTest()
{
    return false;
}

bool TTestLevelBase::SaveToDisk()
{
    return SaveRecordInDirectory(*this, SettingsFileName);
}

void TTestLevelBase::LoadChildren()
{
    TDBLevel::LoadChildren();
    if (Path.isEmpty())
        return;
    QDateTime latest;
    qint64 latestKey = 0;
    // Tells the clean-up which names belong to a test: its settings, their aside copy,
    // measurements and graphs.
    const auto saved = [](const QString& name) {
        return name == SettingsFileName || name == AsideName(SettingsFileName)
            || MatchesFilePattern(name, MeasurementFilePattern) || IsGraphFileName(name);
    };
    for (const TDiskEntry& entry : ListDiskDirectory(DiskPath())) {
        if (!entry.IsFile || DropLeftBySave(entry.Name, saved))
            continue;
        const QString& name = entry.Name;
        int type = 0;
        QDateTime date;
        if (!MatchesFilePattern(name, MeasurementFilePattern) || !ParseMeasurementFileName(name, &type, &date))
            continue;
        Children.append(new TMeasurementLevel(this, name, type, date));
        const qint64 key = WallClockMsecs(date);
        // The first date is taken as it is, later ones only when strictly greater: keys 100, 300,
        // 200 leave 300, whatever order the directory lists them in.
        if (!latest.isValid() || key > latestKey) {
            latest = date;
            latestKey = key;
        }
    }
    // The test shows the date of its latest measurement.
    if (latest.isValid())
        DateTime = latest;
}

bool TTestLevelBase::MayHaveChildren()
{
    if (ChildrenLoaded || Path.isEmpty() || !RawPath.isEmpty())
        return ChildCount() > 0;
    // Checks the name pattern only. A file that matches but whose name can't be parsed gives yes
    // here and no child after loading.
    return QDirIterator(Path, {MeasurementFilePattern}, QDir::Files).hasNext();
}

void TTestLevelBase::RemoveFromDisk()
{
    // Cleared before the removal, so that the root doesn't go on pointing to a test that is gone.
    // The cast compares both pointers as the same base type.
    if (DatabaseRoot && static_cast<TDBLevel*>(DatabaseRoot->CurrentTest) == this)
        DatabaseRoot->CurrentTest = nullptr;
    TDBLevel::RemoveFromDisk();
}
