#pragma once

#include "databaseseams.h"
#include "measurementsettingsstruct.h"
#include "oltcparamstruct.h"
#include "resultgrids.h"
#include "resultstable.h"
#include "resultwinparts.h"
#include "tapswitching.h"
#include "testsscheduler.h"

#include <QWidget>

#include <memory>
#include <optional>

class Chart;
class ChartView;
class QCloseEvent;
class QFrame;
class QLabel;
class QLineSeries;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TDRMGraphControl;
class TMeasurementLevel;
class TMeasurementResultsStruct;
class TObjectLevel;
class TStatusStruct;
class TTemplateWin;

// The result window of the tap changer's dynamic resistance test: runs the test through its own
// scheduler and leads the operator through it (start button, tap-changer start position,
// switching per measurement with its countdown, waveform download), shows the results in the
// grids, a chart over the switchings, bars per channel and the recorded waveform with its time
// marks, and saves the run. It also shows a saved measurement, whose marks can be moved and
// written back into its file.
class TResultWin_DRM : public QWidget, public TResultWindow
{
    Q_OBJECT
public:
    explicit TResultWin_DRM(QWidget* parent = nullptr);
    ~TResultWin_DRM() override;

    QWidget* PageWidget() override { return this; }
    void SetTest(TTestLevel* test) override;
    void LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points) override;

    // The tick of the windows' schedulers and of the switching countdown; 0 leaves the ticking to
    // the caller (tests call TimerTick of the scheduler and CountdownTick).
    static int SchedulerTickMs;
    static int CountdownTickMs;
    // Whether curves can be drawn with OpenGL here: a screen platform on which a context can be
    // created.
    static bool OpenGLCurves();

    // The program index of a step-grid row; -1 for a negative row.
    int CurrentStepIndex(int row) const;
    int CurrentParam() const;
    TTestStep* CurrentEntry() const;
    void UpdatePriorities();
    void UpdateStepGrid();
    void FillResults();
    void UpdateStatus(TStatusStruct* status);
    // The start position's page shows the record's count again once it has changed.
    void ShowRecordedPosition(const QString& key);
    void ShowStepControls(TTestStep* entry, TTestsScheduler::TStateMachineStep step);
    void SelectControlPage(int page);
    void ResetViews();
    // Shows the switching count-down's time left, and ends it once its switching time has passed
    // on the link's clock (and the unit has taken a position command).
    void CountdownTick();
    // The link's stop changed: its notice, and the page held or given back to the run.
    void onStopStateChanged();

    void UpdateTapChart();
    bool DrawStepChart(int param);
    void UpdateBarChart();
    void SetBarAxisMode(int mode);
    void UpdateWaveChart();
    bool DrawWaveform(int param);
    void ZoomToTimeMarks();
    bool PhaseShown(int phase) const;
    bool AnyPhaseShown() const;
    bool TimeMarksChanged() const;
    void SaveTimeMarks();

    TTemplateWin* Host = nullptr;             // the frame; not owned
    TMeasurementLevel* Measurement = nullptr; // shown, or saved from this run; not owned
    TTestLevel* Test = nullptr;               // not owned
    TObjectLevel* Object = nullptr;           // not owned
    bool Follow = true;
    int PendingRow = -1;
    bool AutoSelectParam = true;
    bool MarksChanged = false;
    int Priorities[ResultPriorityCount];
    TTestsScheduler* Scheduler = nullptr; // a child of the frame
    TMeasurementSettingsStruct Settings;
    TResultsTable& Results() { return *Table; }

    Chart* TapChart = nullptr;
    ChartView* TapView = nullptr;
    int TapMin = 0;
    int TapMax = 0;
    double TapYMin = 0;
    double TapYMax = 1;
    int TapAxisMode = 1;
    Chart* BarChart = nullptr;
    ChartView* BarView = nullptr;
    double BarYMin = 0;
    double BarYMax = 1;
    int BarAxisMode = 1;
    Chart* WaveChart = nullptr;
    ChartView* WaveView = nullptr;
    QLineSeries* WaveSeries[4] = {};
    double WaveDuration = 0;
    double WaveYMin = 0;
    double WaveYMax = 1;
    double WaveFrom = 0;
    double WaveTo = 0;
    int WaveTickMode = 0;
    int WaveAxisMode = 1;
    bool ZoomX = true;
    TDRMGraphControl* GraphControl = nullptr;
    int TimerId = 0;
    // The position command this window asked last; the position moves on the unit's answer.
    TTapSwitching Switching;

    QTableWidget* tableWidget_LTC = nullptr;
    QTableWidget* tableWidget_Results = nullptr;
    QStackedWidget* stackedWidget_Control = nullptr;
    QTabWidget* tabWidget_Data = nullptr;
    QTableWidget* tableWidget_Data = nullptr;
    QLabel* label_Status = nullptr;
    QLabel* label_Error = nullptr;
    QLabel* label_Title1 = nullptr;
    QWidget* widget_Button = nullptr;
    QToolButton* toolButton_StartStop = nullptr;
    QLabel* label_Title2 = nullptr;
    QFrame* frame_OLTCPos = nullptr;
    QSpinBox* spinBox_OLTCTap = nullptr;
    QLabel* label_OLTCInDoubt = nullptr;
    QToolButton* toolButton_OLTCDown = nullptr;
    QToolButton* toolButton_OLTCUp = nullptr;
    QToolButton* toolButton_Continue = nullptr;
    QProgressBar* progressBar_Pause = nullptr;
    QProgressBar* progressBar_Download = nullptr;
    QToolButton* toolButton_Graph_Max_Min = nullptr;
    QToolButton* toolButton_Graph_Max_0 = nullptr;
    QToolButton* toolButton_Graph_Max_X = nullptr;
    QToolButton* toolButton_Hist_Max_Min = nullptr;
    QToolButton* toolButton_Hist_Max_0 = nullptr;
    QToolButton* toolButton_Wave_Max_Min = nullptr;
    QToolButton* toolButton_Wave_Max_0 = nullptr;
    QToolButton* toolButton_Wave_Max_X = nullptr;
    QToolButton* toolButton_Wave_Zoom_X = nullptr;

public slots:
    void onCellChanged_GridLTC(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void onCellClicked_GridLTC(int row, int column);
    void onCellClicked_ID(int row, int column);
    void StartStopButtonClicked();
    void OLTCPressed(TOLTCParamStruct::TLTCDirection aDirection);
    // A position command's outcome: taken, the position moves, in the box and in the program;
    // otherwise a loss is said, nothing counted, and the page is the operator's again at the
    // position it shows.
    void SwitchingEnded(const TLTCSwitching& switching);
    void onCursorChanged();
    void onPhaseVisible(int aPhase, bool aVisible);
    void onZoomX();
    void onMaxX();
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
    void ContinueClicked();
    void onLTCValueChanged(int value);
    // The start position box was set (entered: by the operator, and not left as the page showed it).
    void PositionSet(bool entered);
    void onStateMachineStepChanged(TTestsScheduler::TStateMachineStep aStep);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildControlPages();
    void CreateCharts();
    void CreateScheduler();
    void StartRun(int mode);
    bool SelectedStepHasData() const;
    void RefreshSelectedStep();
    void SetTabShown(int index, bool shown);
    // The three charts of the selected step; wholeWave drops the waveform's visible range.
    void UpdateCharts(bool wholeWave = false);
    void SetTapAxisMode(int mode);
    void SetWaveAxisMode(int mode);
    void FitTapRange();
    // "Положение установлено" only with the box at the entry's position, the operator's word on a
    // position in doubt and no switching under way.
    void UpdateStartPositionButton(const TTestStep* entry);
    // While a stop is pending (in the link, or the program's own) nothing of the run goes on: the
    // position controls are off, the bar hidden and a measured step's switching countdown dropped
    // (a switching by the buttons is timed on: the changer may be moving).
    void HoldControlsWhileStopping();
    // The measured step's switching time left, on the link's clock; 0 when none counts down.
    qint64 StepSwitchingLeftMs() const;
    // Marks can be written back: a saved measurement is shown, or this run has been saved.
    bool MarksHaveFile() const { return Measurement != nullptr; }

    std::unique_ptr<TResultsTable> Table;
    // Since when, on the link's clock, the measured step's switching has counted down, and its time.
    std::optional<qint64> StepSwitchingFrom;
    int StepSwitchingMs = 0;
    // Results of a run that no save has written yet: closing or starting again asks first.
    TUnsavedRun Unsaved;
};
