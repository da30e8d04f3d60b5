#pragma once

#include "databaseseams.h"
#include "measurementsettingsstruct.h"
#include "resultgrids.h"
#include "resultstable.h"
#include "resultwinparts.h"

#include <QWidget>

class Chart;
class ChartView;
class QCloseEvent;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TMeasurementResultsStruct;
class TObjectLevel;
class TStatusStruct;
class TTemplateWin;

// The result window of the stepped test types: runs a test through its own scheduler, follows
// the running step, shows the results in two grids, three charts and the live data table, and
// saves the measured steps. It also shows a saved measurement read-only.
class TResultWin_Measurement : public QWidget, public TResultWindow
{
    Q_OBJECT
public:
    explicit TResultWin_Measurement(QWidget* parent);
    ~TResultWin_Measurement() override;

    QWidget* PageWidget() override { return this; }
    void SetTest(TTestLevel* test) override;
    void LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points) override;

    int CurrentStepIndex() const;
    int CurrentParam() const;
    virtual void UpdatePriorities();
    void UpdateStepGrid();
    void FillResults();
    void UpdateTapChart();
    void UpdateBarChart();
    void UpdateFrslChart();
    void UpdateCharts();
    void UpdateStatus(TStatusStruct* status);
    void SetBarAxisMode(int mode);
    void SetTapAxisMode(int mode);
    void SetFrslAxisMode(int mode);
    TTestsScheduler* Scheduler() const { return Program; }
    // The tick of the windows' schedulers; 0 leaves the ticking to the caller (tests).
    static int SchedulerTickMs;
    TResultsTable& Results() { return *Table; }

    TTemplateWin* Host = nullptr;   // the frame; not owned
    TTestLevel* Test = nullptr;     // not owned
    TObjectLevel* Object = nullptr; // not owned
    bool Follow = true;
    int PendingRow = -1;
    bool AutoSelectParam = true;
    int Priorities[ResultPriorityCount];
    TTestsScheduler* Program = nullptr; // a child of the frame
    TMeasurementSettingsStruct Settings;

    QStackedWidget* stackedWidget_Control = nullptr; // the control panel's form only
    QTableWidget* tableWidget_LTC = nullptr;
    QTableWidget* tableWidget_Results = nullptr;
    QTabWidget* tabWidget_Data = nullptr;
    QTableWidget* tableWidget_Data = nullptr;
    QLabel* label_Status = nullptr;
    QLabel* label_Error = nullptr;
    QToolButton* toolButton_Graph_Max_Min = nullptr;
    QToolButton* toolButton_Graph_Max_0 = nullptr;
    QToolButton* toolButton_Graph_Max_X = nullptr;
    QToolButton* toolButton_Hist_Max_Min = nullptr;
    QToolButton* toolButton_Hist_Max_0 = nullptr;
    QToolButton* toolButton_FRSL_Max_Min = nullptr;
    QToolButton* toolButton_FRSL_Max_0 = nullptr;
    QToolButton* toolButton_FRSL_Max_X = nullptr;

    Chart* TapChart = nullptr;
    ChartView* TapView = nullptr;
    int TapFirst = 0;
    int TapLast = 0;
    double TapMin = 0;
    double TapMax = 1;
    int TapMode = 2;
    Chart* BarChart = nullptr;
    ChartView* BarView = nullptr;
    double BarMin = 0;
    double BarMax = 1;
    int BarMode = 2;
    Chart* FrslChart = nullptr;
    ChartView* FrslView = nullptr;
    double FrslXMin = 0;
    double FrslXMax = 0;
    double FrslMin = 0;
    double FrslMax = 1;
    int FrslMode = 2;

public slots:
    void onCellClicked_GridLTC(int row, int column);
    void onCellChanged_GridLTC(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void onCellClicked_ID(int row, int column);
    void StartMeasurement();
    void StartMeasurementDown();
    void StartMeasurementSingle();
    void StopMeasurementAndNext();
    void StopMeasurement();
    void SaveMeasurement();
    void ShowSchemeBtn();
    void ShowSettings();
    void onCloseEvent(QCloseEvent* event);
    void onStopScheduler();
    void onStartScheduler();
    void onGetResult(TMeasurementResultsStruct* aResult);
    void onStepChanged(int current_step);
    void onGetStatus(TStatusStruct* aStatusStruct);

protected:
    // The generic form, or the one whose control panel sits under the step grid, beside the
    // tabs, and which has no FRSL tab.
    enum class TLayout { Generic, ControlPanel };
    TResultWin_Measurement(QWidget* parent, TLayout layout);

    // What windows on this machinery do differently:
    // whether StartDown and StartSingle are offered for a program of several measurements;
    virtual bool OffersStepStarts() const { return true; }
    // whether its test type has a report, the Report button being left out otherwise;
    virtual bool OffersReport() const { return true; }
    // what follows a result stored in its row of the table;
    virtual void ResultStored(int row) { Q_UNUSED(row) }
    // the program's corrections before a save, with the settings the operator confirmed;
    virtual void CorrectProgramForSave(const TMeasurementSettingsStruct& confirmed);
    // and those of a program read from a measurement file.
    virtual void CorrectLoadedProgram();

private:
    void BuildForm(TLayout layout);
    void CreateScheduler(bool connectSignals);
    bool SelectedStepHasData() const;
    void ShowSelectedStep();
    void RefreshAfterStart();
    void EnableRunStarts();
    void SetTabShown(int index, bool shown);

    std::unique_ptr<TResultsTable> Table;
    // Results of a run that no save has written yet: closing or starting again asks first.
    TUnsavedRun Unsaved;
};
