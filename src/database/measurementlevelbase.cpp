#include "measurementlevelbase.h"

#include "constants.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "diskpath.h"
#include "measurementfiles.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "recordhelpers.h"
#include "templatewin.h"

#include <QFileInfo>

TMeasurementLevelBase::TMeasurementLevelBase(TDBLevel* parent, const QString& fileName)
    : TDBLevel(parent, fileName, QString())
{
    Init(fileName);
}

TMeasurementLevelBase::TMeasurementLevelBase(
    TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate)
    : TDBLevel(parent, fileName, QString())
    , DateFromName(true)
{
    Init(fileName);
    TestMode = listedType;
    DateTime = listedDate;
}

void TMeasurementLevelBase::Init(const QString& fileName)
{
    ResultsAdd.Add_TempAir = LastTempAir;
    ResultsAdd.Add_TempRef = LastTempRef;
    ResultsAdd.Add_TempObj = LastTempObj;
    IconName = QStringLiteral("tree_meas");
    Actions = Writable ? 3184 : 1120;
    if (fileName.isEmpty())
        return;
    FileTooLarge = DiskFileSize(DiskPath()) > MaxMeasurementFileSize;
    if (FileTooLarge)
        FileName = Path;
    else
        LoadFromDiskFile(Path, DiskPath());
}

TMeasurementLevelBase::~TMeasurementLevelBase() = default;

void TMeasurementLevelBase::LoadFromJSON(const QJsonObject& json)
{
    TMeasurementSettingsStruct::LoadFromJSON(json);
    Results.LoadFromJSON(json);
    ResultsAdd.LoadFromJSON(json);
    if (!DateFromName)
        DateTime = ReadJsonDateTime(json, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(json, QStringLiteral("Comment"));
    LevelName = json.value(QStringLiteral("RESULTS")).isObject() ? TestTypeCaption(Results.METHODID) : QString();
}

void TMeasurementLevelBase::SaveToJSON(QJsonObject& json)
{
    TMeasurementSettingsStruct::SaveToJSON(json);
    Results.SaveToJSON(json);
    ResultsAdd.SaveToJSON(json);
    json.insert(QStringLiteral("SaveDateTime"), DateTime.toString(Qt::ISODate));
    if (!Comment.isEmpty())
        json.insert(QStringLiteral("Comment"), Comment);
}

void TMeasurementLevelBase::UpdatePath()
{
    if (!ParentLevel)
        return;
    // The file keeps the name it has on disk, whatever the node's date says now.
    const QString name = Path.isEmpty() ? MakeMeasurementFileName(DateTime, TestMode) : QFileInfo(Path).fileName();
    Path = JoinPath(ParentLevel->Path, name);
    FileName = Path;
}

bool TMeasurementLevelBase::View()
{
    if (RefuseTooLargeFile())
        return false;
    TDatabaseTreeLock lock;
    ShowInResultWin(TResultWinKind::Measurement, nullptr);
    return false;
}

bool TMeasurementLevelBase::RefuseTooLargeFile() const
{
    if (!FileTooLarge)
        return false;
    ShowUnreadableFile();
    return true;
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
    const auto frame = CreateNodeFrame(ParentWidget());
    TResultWindow* window = factory->CreateResultWin(kind, frame->ui.widgetBase);
    if (!window)
        return;
    frame->SetContent(window->PageWidget());
    window->LoadMeasurement(this, points);
    frame->exec();
}
