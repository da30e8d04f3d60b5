#pragma once

#include <QMultiMap>
#include <QString>

#include <functional>
#include <vector>

class QByteArray;
class QWidget;
class TGraphFile;
class TComplexReportLevel;
class TMeasurementLevel;
class TMeasurementLevelBase;
class TMeasurementSettingsStruct;
class TNormsStruct;
class TObjectLevel;
class TObjectParams;
class TSetupMeasurementWinTemplate;
class TTestLevel;
class TTestsScheduler;
class TVibrationPointList;

// Chosen measurement per test type of a complex report; a type may hold several measurements
// (the vibration diagnosis takes a load and a no-load one), kept in the order they were chosen.
using TReportSelection = QMultiMap<int, TMeasurementLevel*>;

// The result window that runs or shows a test type.
enum class TResultWinKind { Measurement, Cooling, DRM, User, Vibration };

// What the database nodes need of the pages and windows of later subsystems. Those subsystems
// register themselves here when the program starts, so that the database depends on nothing
// built after it. An empty entry means "not available": the node operation that needs it then
// fails softly (returns false or null) and opens nothing.
struct TDatabaseServices {
    // Transformer parameter page (TObjectParamWin): created in a frame's content host, filled
    // with SetParams, read back with FormToParams.
    static std::function<QWidget*(QWidget* host)> CreateObjectParamWin;
    static std::function<void(QWidget* page, const TObjectParams* params, const QString& name, const QString& comment)>
        ObjectParamsToForm;
    static std::function<bool(QWidget* page, TObjectParams* params, QString* name, QString* comment)>
        FormToObjectParams;

    // Test-type menu (TTestsMenuWin): created in a frame's content host and told about the
    // transformer (SetObject); after the frame was accepted, the chosen test type.
    static std::function<QWidget*(QWidget* host, const TObjectLevel* object)> CreateTestsMenu;
    static std::function<int(QWidget* menu)> ChosenTestType;

    // Set-up pages (TSetupMeasurementWinTemplate and its pages): the page of a test type or null,
    // the page as a widget, InitSetupWin and FormToSettings.
    static std::function<TSetupMeasurementWinTemplate*(int testMode, QWidget* parent)> CreateSetupWin;
    static std::function<QWidget*(TSetupMeasurementWinTemplate* page)> SetupPageWidget;
    static std::function<void(TSetupMeasurementWinTemplate* page, TObjectLevel* object, TTestLevel* test,
        const QString& name, const QString& comment)>
        InitSetupWin;
    static std::function<bool(
        TSetupMeasurementWinTemplate* page, TMeasurementSettingsStruct* out, QString* name, QString* comment)>
        FormToSettings;

    // Result windows (TResultWin_*): created in a frame's content host; SetTest binds one to a
    // test before its frame runs; LoadMeasurement fills one from a saved measurement (points are
    // given for the vibration window only).
    static std::function<QWidget*(TResultWinKind kind, QWidget* host)> CreateResultWin;
    static std::function<void(TResultWinKind kind, QWidget* window, TTestLevel* test)> SetResultWinTest;
    static std::function<void(
        TResultWinKind kind, QWidget* window, TMeasurementLevelBase* node, TVibrationPointList* points)>
        LoadResultWinMeasurement;

    // Save dialogs of a measurement (TSaveMeasurementParamsWin, TSaveVibrationParamsWin).
    static std::function<QWidget*(QWidget* host)> CreateSaveMeasurementParamsWin;
    static std::function<void(QWidget* page, TTestsScheduler* program, const QString& comment,
        TMeasurementSettingsStruct* settings, TNormsStruct* normsSource)>
        SetSteps;
    static std::function<bool(
        QWidget* page, TTestsScheduler* program, QString* comment, TMeasurementSettingsStruct* settings)>
        GetSteps;
    static std::function<QWidget*(QWidget* host)> CreateSaveVibrationParamsWin;
    static std::function<void(QWidget* page, TVibrationPointList* points, const QString& comment)> SetVibrationParams;
    static std::function<bool(QWidget* page, TVibrationPointList* points, QString* comment)> GetVibrationParams;

    // Waveforms (TGraphFile): the bytes of a waveform's buffer (false without a buffer, or when
    // it cannot be read); a new, empty waveform; a waveform's buffer dropped; new bytes put into
    // a waveform's buffer, marked not parsed and parsed (the result of ParseChannels).
    static std::function<bool(TGraphFile* file, QByteArray* bytes)> GraphFileBytes;
    static std::function<TGraphFile*()> CreateGraphFile;
    static std::function<void(TGraphFile* file)> ClearGraphFileBuffer;
    static std::function<bool(TGraphFile* file, const QByteArray& bytes)> LoadGraphFileBytes;

    // Complex reports (TSelectReportWin, BuildComplexReport).
    static std::function<QWidget*(QWidget* host)> CreateSelectReportWin;
    static std::function<void(
        QWidget* page, TObjectLevel* object, const std::vector<int>& testOrder, TComplexReportLevel* report)>
        SetReport;
    static std::function<bool(QWidget* page, TComplexReportLevel* report)> GetReport;
    static std::function<bool(QWidget* parent, TObjectLevel* object, const TReportSelection& selection)>
        BuildComplexReport;
};
