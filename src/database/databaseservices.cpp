/*
 * Defines the table of callbacks through which database nodes use pages, windows and waveforms
 * without knowing their classes. Each entry starts empty, and calling an empty std::function
 * throws std::bad_function_call, so a caller must test an entry before using it.
 */
#include "databaseservices.h"

// The three entries work on one page: the widget returned here is the one to pass on for filling
// and then for reading back.
std::function<QWidget*(QWidget*)> TDatabaseServices::CreateObjectParamWin;
std::function<void(QWidget*, const TObjectParams*, const QString&, const QString&)>
    TDatabaseServices::ObjectParamsToForm;
std::function<bool(QWidget*, TObjectParams*, QString*, QString*)> TDatabaseServices::FormToObjectParams;

std::function<QWidget*(QWidget*, const TObjectLevel*)> TDatabaseServices::CreateTestsMenu;
std::function<int(QWidget*)> TDatabaseServices::ChosenTestType;

// The page class is only declared here, so its pointer cannot turn into a QWidget pointer by
// itself; SetupPageWidget does that step.
std::function<TSetupMeasurementWinTemplate*(int, QWidget*)> TDatabaseServices::CreateSetupWin;
std::function<QWidget*(TSetupMeasurementWinTemplate*)> TDatabaseServices::SetupPageWidget;
std::function<void(TSetupMeasurementWinTemplate*, TObjectLevel*, TTestLevel*, const QString&, const QString&)>
    TDatabaseServices::InitSetupWin;
std::function<bool(TSetupMeasurementWinTemplate*, TMeasurementSettingsStruct*, QString*, QString*)>
    TDatabaseServices::FormToSettings;

// The kind is passed again with each later call, because a plain QWidget pointer does not tell
// which window class it is. Use the kind the window was created with.
std::function<QWidget*(TResultWinKind, QWidget*)> TDatabaseServices::CreateResultWin;
std::function<void(TResultWinKind, QWidget*, TTestLevel*)> TDatabaseServices::SetResultWinTest;
std::function<void(TResultWinKind, QWidget*, TMeasurementLevelBase*, TVibrationPointList*)>
    TDatabaseServices::LoadResultWinMeasurement;

std::function<QWidget*(QWidget*)> TDatabaseServices::CreateSaveMeasurementParamsWin;
std::function<void(QWidget*, TTestsScheduler*, const QString&, TMeasurementSettingsStruct*, TNormsStruct*)>
    TDatabaseServices::SetSteps;
std::function<bool(QWidget*, TTestsScheduler*, QString*, TMeasurementSettingsStruct*)> TDatabaseServices::GetSteps;
std::function<QWidget*(QWidget*)> TDatabaseServices::CreateSaveVibrationParamsWin;
std::function<void(QWidget*, TVibrationPointList*, const QString&)> TDatabaseServices::SetVibrationParams;
std::function<bool(QWidget*, TVibrationPointList*, QString*)> TDatabaseServices::GetVibrationParams;

// Success is reported apart from the bytes, so an empty array is not mistaken for a failure.
std::function<bool(TGraphFile*, QByteArray*)> TDatabaseServices::GraphFileBytes;
std::function<TGraphFile*()> TDatabaseServices::CreateGraphFile;
std::function<void(TGraphFile*)> TDatabaseServices::ClearGraphFileBuffer;
std::function<bool(TGraphFile*, const QByteArray&)> TDatabaseServices::LoadGraphFileBytes;

std::function<QWidget*(QWidget*)> TDatabaseServices::CreateSelectReportWin;
std::function<void(QWidget*, TObjectLevel*, const std::vector<int>&, TComplexReportLevel*)>
    TDatabaseServices::SetReport;
std::function<bool(QWidget*, TComplexReportLevel*)> TDatabaseServices::GetReport;
std::function<bool(QWidget*, TObjectLevel*, const TReportSelection&)> TDatabaseServices::BuildComplexReport;
