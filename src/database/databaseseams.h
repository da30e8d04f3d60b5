#pragma once

#include "changerpositions.h"
#include "frameseams.h"
#include "framesurface.h"
#include "seam.h"
#include "testtypes.h"

#include <QMultiMap>
#include <QString>

#include <vector>

class TComplexReportLevel;
class TMeasurementLevel;
class TMeasurementLevelBase;
class TMeasurementSettingsStruct;
class TNormsStruct;
class TObjectLevel;
class TObjectParams;
class TTestLevel;
class TTestsScheduler;
class TVibrationPointList;

// Chosen measurement per test type of a complex report; a type may hold several measurements
// (the vibration diagnosis takes a load and a no-load one), kept in the order they were chosen.
using TReportSelection = QMultiMap<int, TMeasurementLevel*>;

// Every page below is created inside a frame's content host and owned by it; the database runs
// the frame and reads the page back after the frame was accepted.

// The transformer parameter page (TObjectParamWin).
class TObjectParamPage : public TSeamPage
{
public:
    virtual void SetParams(const TObjectParams* params, const QString& name, const QString& comment) = 0;
    virtual bool FormToParams(TObjectParams* params, QString* name, QString* comment) = 0;
};

class TObjectParamPageFactory
{
public:
    virtual ~TObjectParamPageFactory() = default;
    virtual TObjectParamPage* CreateObjectParamWin(QWidget* host) = 0;
};

// The test-type menu (TTestsMenuWin), told about the transformer when created.
class TTestsMenu : public TSeamPage
{
public:
    // The chosen test type, after the frame was accepted.
    virtual int ChosenTestType() const = 0;
};

class TTestsMenuFactory
{
public:
    virtual ~TTestsMenuFactory() = default;
    virtual TTestsMenu* CreateTestsMenu(QWidget* host, const TObjectLevel* object) = 0;
};

// A set-up page of a test type: what TSetupMeasurementWinTemplate implements.
class TSetupPage : public TSeamPage
{
public:
    // Shows the test's settings and keeps the test.
    virtual void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) = 0;
    // Shows the given settings only.
    virtual void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) = 0;
    // Writes the form into out; false when the form is refused.
    virtual bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) = 0;
    // The operator entered the changer's present position on the page (typed or stepped, even
    // the one it showed): the position written into the settings is where the changer stands.
    virtual bool PositionEntered(TChangerPositions::TChanger) const { return false; }
};

class TSetupPageFactory
{
public:
    virtual ~TSetupPageFactory() = default;
    // The page of a test type, or null for a type without one.
    virtual TSetupPage* CreateSetupWin(int testMode, QWidget* host) = 0;
};

// A result window (TResultWin_*): runs a test, or shows a saved measurement.
class TResultWindow : public TSeamPage
{
public:
    // Binds the window to a test before its frame runs.
    virtual void SetTest(TTestLevel* test) = 0;
    // Fills the window from a saved measurement; points are given to the vibration window only.
    virtual void LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points) = 0;
};

class TResultWinFactory
{
public:
    virtual ~TResultWinFactory() = default;
    virtual TResultWindow* CreateResultWin(TResultWinKind kind, QWidget* host) = 0;
    // What the frame of such a window is made for, before the window comes into it.
    virtual TFrameSurface FrameSurface(TResultWinKind) const { return TFrameSurface::Raster; }
};

// The save dialog of a measurement program (TSaveMeasurementParamsWin).
class TSaveMeasurementPage : public TSeamPage
{
public:
    virtual void SetSteps(TTestsScheduler* program, const QString& comment, TMeasurementSettingsStruct* settings,
        TNormsStruct* normsSource)
        = 0;
    virtual bool GetSteps(TTestsScheduler* program, QString* comment, TMeasurementSettingsStruct* settings) = 0;
};

// The save dialog of a vibration measurement (TSaveVibrationParamsWin).
class TSaveVibrationPage : public TSeamPage
{
public:
    virtual void SetVibrationParams(TVibrationPointList* points, const QString& comment) = 0;
    virtual bool GetVibrationParams(TVibrationPointList* points, QString* comment) = 0;
};

class TSaveDialogFactory
{
public:
    virtual ~TSaveDialogFactory() = default;
    virtual TSaveMeasurementPage* CreateSaveMeasurementParamsWin(QWidget* host) = 0;
    virtual TSaveVibrationPage* CreateSaveVibrationParamsWin(QWidget* host) = 0;
};

// The choice of measurements for a complex report (TSelectReportWin).
class TSelectReportPage : public TSeamPage
{
public:
    virtual void SetReport(TObjectLevel* object, const std::vector<int>& testOrder, TComplexReportLevel* report) = 0;
    virtual bool GetReport(TComplexReportLevel* report) = 0;
};

// Complex reports: the choice page and the report itself.
class TComplexReports
{
public:
    virtual ~TComplexReports() = default;
    virtual TSelectReportPage* CreateSelectReportWin(QWidget* host) = 0;
    virtual bool BuildComplexReport(QWidget* parent, TObjectLevel* object, const TReportSelection& selection) = 0;
};

// The touch file dialog of the archive commands.
class TFileDialog
{
public:
    virtual ~TFileDialog() = default;
    // Proposed name in, chosen path out; save or open mode. False when the operator cancelled.
    virtual bool GetFileName(QWidget* parent, const QString& title, const QString& filters, QString& name, bool save)
        = 0;
};

// What the database needs of later subsystems.
struct TDatabaseSeams {
    static TSeam<TObjectParamPageFactory> ObjectParamPages;
    static TSeam<TTestsMenuFactory> TestsMenus;
    static TSeam<TSetupPageFactory> SetupPages;
    static TSeam<TResultWinFactory> ResultWins;
    static TSeam<TSaveDialogFactory> SaveDialogs;
    static TSeam<TComplexReports> Reports;
    static TSeam<TFileDialog> FileDialog;
};

// Fills the seams the database itself serves: its transformer page, the dialog parent of the
// frame and the rebuild of the tree for measurement control.
void InstallDatabaseProvisions();
