/*
 * Keeps a tree node in step with its measurement file while reading as little of it as possible.
 * Init prepares the node, then a constructor either loads everything or takes only the caption.
 * HasRecord tells whether the settings and results are in memory, and LoadRecord fetches them on
 * first need; viewing and saving go through it. HasCaption marks the name, date, comment and type
 * as settled, so that a later load does not change what the tree shows.
 */
#include "measurementlevelbase.h"

#include "constants.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "diskpath.h"
#include "measurementcaption.h"
#include "measurementfiles.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "recordhelpers.h"
#include "templatewin.h"

#include <QFile>
#include <QFileInfo>

TMeasurementLevelBase::TMeasurementLevelBase(TDBLevel* parent, const QString& fileName)
    : TDBLevel(parent, fileName, QString())
{
    // Init has to run before LoadRecord, since it decides from the path whether there is a file to
    // read at all.
    Init();
    LoadRecord();
    // Set only after the load: while it is false, LoadRecord lets the caption values from the file
    // stand.
    HasCaption = true;
}

TMeasurementLevelBase::TMeasurementLevelBase(
    TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate)
    : TDBLevel(parent, fileName, QString())
{
    Init();
    // Type and date are set before the file is opened, so a file that is missing or too large
    // still leaves a node with both.
    TestMode = listedType;
    DateTime = listedDate;
    HasCaption = true;
    QFile file;
    // A file too large to be read shows no caption either; opening it says why.
    if (Path.isEmpty() || !OpenDiskFile(&file, DiskPath(), QIODevice::ReadOnly) || file.size() > MaxMeasurementFileSize)
        return;
    const TMeasurementCaption caption = ReadMeasurementCaption(&file);
    Comment = caption.Comment;
    // Without a whole "RESULTS" object there is no single test type to name, so the caption stays
    // empty.
    LevelName = caption.HasResults ? TestTypeCaption(caption.MethodId) : QString();
}

void TMeasurementLevelBase::Init()
{
    ResultsAdd.Add_TempAir = LastTempAir;
    ResultsAdd.Add_TempRef = LastTempRef;
    ResultsAdd.Add_TempObj = LastTempObj;
    IconName = QStringLiteral("tree_meas");
    Actions = Writable ? 3184 : 1120;
    FileName = Path;
    // Without a file the records are whatever the creator puts into them.
    HasRecord = Path.isEmpty();
}

TMeasurementLevelBase::~TMeasurementLevelBase() = default;

bool TMeasurementLevelBase::LoadRecord()
{
    if (HasRecord)
        return true;
    QJsonObject json;
    if (!ReadMeasurementJson(this, &json))
        return false;
    // LoadFromJSON overwrites the caption, so it is put aside here and restored below. A file
    // named for 14:25:30 whose SaveDateTime says 14:25:31 thus stays at 14:25:30 in the tree.
    const QString name = LevelName;
    const QDateTime date = DateTime;
    const QString comment = Comment;
    const int type = TestMode;
    DeviceVersion = ReadJsonInt(json, QStringLiteral("DeviceVersion"));
    LoadFromJSON(json);
    if (HasCaption) {
        LevelName = name;
        DateTime = date;
        Comment = comment;
        TestMode = type;
    }
    return true;
}

bool TMeasurementLevelBase::RequireRecord()
{
    if (LoadRecord())
        return true;
    ShowUnreadableFile();
    return false;
}

void TMeasurementLevelBase::LoadFromJSON(const QJsonObject& json)
{
    TMeasurementSettingsStruct::LoadFromJSON(json);
    Results.LoadFromJSON(json);
    ResultsAdd.LoadFromJSON(json);
    DateTime = ReadJsonDateTime(json, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(json, QStringLiteral("Comment"));
    // Results must be loaded by now, as the caption is made from its METHODID.
    LevelName = json.value(QStringLiteral("RESULTS")).isObject() ? TestTypeCaption(Results.METHODID) : QString();
    // Set here and not in LoadRecord, so that a node filled directly from JSON also counts as
    // loaded and is not overwritten from its file later.
    HasRecord = true;
}

void TMeasurementLevelBase::SaveToJSON(QJsonObject& json)
{
    // A listed node may hold only its caption so far; without this load it would write default
    // settings and results.
    LoadRecord();
    TMeasurementSettingsStruct::SaveToJSON(json);
    Results.SaveToJSON(json);
    ResultsAdd.SaveToJSON(json);
    json.insert(QStringLiteral("SaveDateTime"), DateTime.toString(Qt::ISODate));
    if (!Comment.isEmpty())
        json.insert(QStringLiteral("Comment"), Comment);
}

bool TMeasurementLevelBase::SaveToFile(const QString& fileName)
{
    // A file that could not be read is never replaced by the defaults that stand in for it.
    return LoadRecord() && TMeasurementSettingsStruct::SaveToFile(fileName);
}

void TMeasurementLevelBase::UpdatePath()
{
    if (!ParentLevel)
        return;
    // The file keeps the name it has on disk, whatever the node's date says now.
    const QString name = Path.isEmpty() ? MakeMeasurementFileName(DateTime, TestMode) : QFileInfo(Path).fileName();
    // The parent's Path must already be the new one when this runs, because the node's own is
    // built from it.
    Path = JoinPath(ParentLevel->Path, name);
    FileName = Path;
    FollowParentOnDisk();
}

bool TMeasurementLevelBase::View()
{
    if (!RequireRecord())
        return false;
    // The lock is held until ShowInResultWin returns, so it covers the whole run of the window.
    TDatabaseTreeLock lock;
    ShowInResultWin(TResultWinKind::Measurement, nullptr);
    return false;
}

void TMeasurementLevelBase::ShowUnreadableFile() const
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), QStringLiteral("Не могу прочитать файл ") + Path,
        QStringLiteral("OK"));
}

void TMeasurementLevelBase::ShowInResultWin(TResultWinKind kind, TVibrationPointList* points)
{
    auto factory = TDatabaseSeams::ResultWins.Require();
    if (!factory)
        return;
    // The frame is made first because the result window is created inside its base widget. If the
    // factory then gives no window, the frame is never run.
    const auto frame = CreateNodeFrame(ParentWidget(), factory->FrameSurface(kind));
    TResultWindow* window = factory->CreateResultWin(kind, frame->ui.widgetBase);
    if (!window)
        return;
    frame->SetContent(window->PageWidget());
    // The measurement is loaded before exec, so the window has its data when the frame starts to
    // run. It gets this node itself, not a copy.
    window->LoadMeasurement(this, points);
    frame->exec();
}
