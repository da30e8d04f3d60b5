// The measurement-file functions that work on a test program, and the editing of a saved
// measurement, which reloads one into a scratch program.

#include "constants.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "deviceseams.h"
#include "diskpath.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "recordhelpers.h"
#include "safesave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "vibrationpointlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
TMeasurementResultsAddStruct& AddedResults(TTestStep* step)
{
    return *step;
}

QString MeasurementDirectory(const QString& measurementFileName)
{
    return QFileInfo(measurementFileName).absolutePath();
}
} // namespace

bool SaveStepGraphFile(TTestStep* step, const QString& measurementFileName, const QDateTime& date, int index)
{
    if (!step || !step->GraphFile)
        return false;
    QByteArray bytes;
    if (!step->GraphFile->BufferBytes(&bytes)) {
        step->GraphFileName.clear();
        return false;
    }
    // Only a bare waveform name is ever joined to the measurement's directory.
    if (!IsGraphFileName(step->GraphFileName))
        step->GraphFileName = MakeGraphFileName(date, index);
    const QString target = QDir(MeasurementDirectory(measurementFileName)).filePath(step->GraphFileName);
    if (SafeSaveFile(target, bytes))
        return true;
    // The measurement must not name a waveform that is not there; one written before (an edited
    // measurement saved again) is still there, since a failed save leaves the old file whole.
    if (!QFileInfo(target).isFile())
        step->GraphFileName.clear();
    return false;
}

namespace {
// measurementDiskPath: the measurement file's path on disk; the waveform lies beside it.
bool LoadStepGraphAt(TTestStep* step, const QByteArray& measurementDiskPath)
{
    if (!step)
        return false;
    if (step->GraphFile) {
        step->GraphFile->ClearBuffer();
    } else {
        auto waveforms = TDeviceSeams::Waveforms.RequireQuietly();
        if (!waveforms)
            return false;
        step->GraphFile = waveforms->CreateGraphFile();
    }
    if (!step->GraphFile || measurementDiskPath.isEmpty() || step->GraphFileName.isEmpty())
        return false;
    // A name from a file is used only as a bare waveform name inside the measurement's directory.
    QFile file;
    if (!IsGraphFileName(step->GraphFileName)
        || !OpenDiskFile(&file, DiskDirectory(measurementDiskPath) + '/' + QFile::encodeName(step->GraphFileName),
            QIODevice::ReadOnly)) {
        step->GraphFileName.clear();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        step->GraphFileName.clear();
        return false;
    }
    return step->GraphFile->LoadBytes(bytes);
}

bool LoadProgramJson(const QJsonObject& json, TMeasurementSettingsStruct* settings, TTestsScheduler* program,
    QString* comment, QDateTime* saved)
{
    if (program) {
        const int count = ReadJsonInt(json, QStringLiteral("RESULTS_COUNT"));
        program->ClearSteps();
        for (int i = 1; i <= qMax(count, 1); ++i) {
            const QJsonValue value = json.value(QStringLiteral("RESULTS_%1").arg(i));
            QJsonObject source;
            if (value.isObject())
                source = value.toObject();
            else if (i == 1)
                source = json; // a single-result file reads as one result
            else
                break;
            TTestStep* step = program->AddStep(TTestStep::StepKind_Measured);
            if (!step)
                break;
            step->Settings().LoadFromJSON(source);
            step->Results().LoadFromJSON(source);
            AddedResults(step).LoadFromJSON(source);
            step->Title = ReadJsonString(source, QStringLiteral("Title"));
            step->StepNumber = ReadJsonInt(source, QStringLiteral("Group"));
        }
    }
    if (settings)
        settings->LoadFromJSON(json);
    if (saved)
        *saved = ReadJsonDateTime(json, QStringLiteral("SaveDateTime"));
    if (comment)
        *comment = ReadJsonString(json, QStringLiteral("Comment"));
    if (program)
        program->NumberSteps();
    return true;
}
} // namespace

bool LoadStepGraphFile(TTestStep* step, const QString& measurementFileName)
{
    // A relative name is taken in the current directory, as QFileInfo took it.
    return LoadStepGraphAt(step,
        measurementFileName.isEmpty() ? QByteArray()
                                      : QFile::encodeName(QFileInfo(measurementFileName).absoluteFilePath()));
}

bool LoadStepGraphFile(TTestStep* step, const TDBLevel* measurement)
{
    return LoadStepGraphAt(step, measurement && !measurement->Path.isEmpty() ? measurement->DiskPath() : QByteArray());
}

bool SaveMultiResultMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TTestsScheduler* program, const QString& comment, const QDateTime& date)
{
    QJsonObject json;
    int count = 0;
    const bool drm = settings && settings->TestMode == TDevice::Test_DRM;
    for (int i = 3; program && i < program->GetStepCount(); ++i) {
        TTestStep* step = program->GetStep(i);
        if (!step || !step->IsMeasured())
            continue;
        ++count;
        QJsonObject result;
        step->Settings().SaveToJSON(result);
        // The waveform first, so that the name it is given is written with the results.
        if (drm)
            SaveStepGraphFile(step, fileName, date, count);
        step->Results().SaveToJSON(result);
        AddedResults(step).SaveToJSON(result);
        result.insert(QStringLiteral("Title"), step->Title);
        result.insert(QStringLiteral("Group"), step->StepNumber);
        json.insert(QStringLiteral("RESULTS_%1").arg(count), result);
    }
    json.insert(QStringLiteral("RESULTS_COUNT"), count);
    if (settings)
        settings->SaveToJSON(json);
    json.insert(QStringLiteral("SaveDateTime"), date.toString(Qt::ISODate));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    return WriteMeasurementFile(fileName, json);
}

bool LoadMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings, TTestsScheduler* program,
    QString* comment, QDateTime* saved)
{
    // A file that does not parse loads as nothing, so that an edit never writes over it.
    QJsonObject json;
    return ReadMeasurementJson(fileName, &json) && LoadProgramJson(json, settings, program, comment, saved);
}

bool LoadMeasurementFile(const TDBLevel* measurement, TMeasurementSettingsStruct* settings, TTestsScheduler* program,
    QString* comment, QDateTime* saved)
{
    QJsonObject json;
    return ReadMeasurementJson(measurement, &json) && LoadProgramJson(json, settings, program, comment, saved);
}

bool TMeasurementLevel::Edit()
{
    TDatabaseTreeLock lock;
    // A rewritten file is read again when the records are next needed.
    const auto rewritten = [this](bool saved) {
        if (saved)
            ForgetRecord();
        return saved;
    };
    auto object = static_cast<TObjectLevel*>(FindParentOfType(typeid(TObjectLevel)));
    // A scratch program, never shown and without timers of its own.
    TTestsScheduler program(ParentWidget(), object, 0);
    TMeasurementSettingsStruct settings;
    QString comment;
    if (!LoadMeasurementFile(this, &settings, &program, &comment, nullptr)) {
        ShowUnreadableFile();
        return false;
    }

    if (settings.TestMode == TDevice::Test_Vibration) {
        auto dialogs = TDatabaseSeams::SaveDialogs.Require();
        if (!dialogs)
            return false;
        TVibrationPointList points;
        if (!LoadVibrationMeasurementFile(this, &settings, &points, &comment, nullptr)) {
            ShowUnreadableFile();
            return false;
        }
        const auto frame = CreateNodeFrame(ParentWidget());
        TSaveVibrationPage* page = dialogs->CreateSaveVibrationParamsWin(frame->ui.widgetBase);
        if (!page)
            return false;
        frame->SetContent(page->PageWidget());
        page->SetVibrationParams(&points, comment);
        for (;;) {
            if (frame->exec() != QDialog::Accepted)
                return false;
            if (page->GetVibrationParams(&points, &comment)) {
                Comment = comment;
                return rewritten(SaveVibrationMeasurementFile(Path, &settings, &points, comment, DateTime));
            }
        }
    }

    auto dialogs = TDatabaseSeams::SaveDialogs.Require();
    if (!dialogs)
        return false;
    const auto frame = CreateNodeFrame(ParentWidget());
    TSaveMeasurementPage* page = dialogs->CreateSaveMeasurementParamsWin(frame->ui.widgetBase);
    if (!page)
        return false;
    frame->SetContent(page->PageWidget());
    auto test = static_cast<TTestLevel*>(FindParentOfType(typeid(TTestLevel)));
    page->SetSteps(&program, comment, &settings, test);
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return false;
        if (!page->GetSteps(&program, &comment, &settings))
            continue;
        program.SetNominalVoltages();
        program.SetNorms(settings);
        if (settings.TestMode == TDevice::Test_WindingResistance)
            program.RecalcResistanceToRefTemp();
        Comment = comment;
        return rewritten(SaveMultiResultMeasurementFile(Path, &settings, &program, comment, DateTime));
    }
}
