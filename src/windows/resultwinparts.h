#pragma once

#include "devicelocker.h"
#include "resultstable.h"
#include "stopstate.h"
#include "templatewin.h"

#include <QColor>
#include <QString>
#include <QTableWidget>
#include <QToolButton>

#include <functional>

class QBoxLayout;
class QChart;
class QCloseEvent;
class QFont;
class QLabel;
class QPalette;
class QTabWidget;
class QWidget;
class TMeasurementSettingsStruct;
class TObjectLevel;
class TMeasurementResultsStruct;
class TStatusStruct;
class TTestLevel;
class TTestStep;
class TTestsScheduler;

// Pieces that the stepped result windows share: form parts, the status labels, the bar chart of
// one program row, the saved faults and the read-only view of the settings.

// Whether the unit link has received the unit's first status.
bool UnitStatusReceived();

// The link's stop as every window reads it; none without a link.
TStopState LinkStop();
// Whether a window may offer a run's start: once the unit has answered, and never while the link
// holds a stop (of an earlier run, pending or overdue); the offer comes when the link announces
// the stop's end.
bool StartsMayBeOffered();
// The starts of an idle run when they may be offered: Start, and (when the window offers them)
// the starts from one entry when the program has more than one measurement.
void OfferRunStarts(TTemplateWin* host, const TTestsScheduler* program, bool stepStarts = true);

// What the current row of a grid stands for: the user data of its first cell; -1 without a row.
int GridRowId(const QTableWidget* grid);
// The same for a given row; -1 for a negative row or one without a first cell.
int GridRowId(const QTableWidget* grid, int row);

// The palette with its inactive selection colours made the active ones, so that a selection
// keeps its colours while the widget has no focus.
QPalette SelectionKeepingPalette(QPalette palette);
// Keeps the selected row marked while the grid has no focus.
void KeepGridSelectionColours(QTableWidget* grid);
void SetLabelTextColour(QLabel* label, const QColor& colour);

// The status and error labels under a result window's body, "label_Status" and the word-wrapped
// "label_Error" in the windows' bold font at 10 points, appended to layout in that order.
void AddStatusLabels(QWidget* window, QBoxLayout* layout, QLabel** status, QLabel** error);
// The live data table of a result window, "tableWidget_Data": at least 230 high, one row
// selected at a time.
QTableWidget* NewDataTable(QWidget* parent);
// A measured step's readings in the data table, marked for its settings. A step not measured
// itself has none, even where its row shows the measurement of its step number: the table is
// emptied.
void ShowStepData(QTableWidget* table, const TTestStep* step);
// The frame's Ok as the save of a measurement: its icon and tip.
void ShowOkAsSave(QToolButton* ok);
// The close of a result window's frame once nothing runs: the event taken, the unit's error
// mask back to idle and the frame rejected (when there is one).
void CloseResultFrame(QCloseEvent* event, TTemplateWin* frame);
// Asks whether a window whose run has results that were not saved may close; true for "Да".
bool ConfirmCloseUnsaved();
// Asks whether a new run may drop results that were not saved; true for "Да".
bool ConfirmStartAgainUnsaved();

// Whether a result window holds results that no save has written yet, and the questions asked
// before they are dropped: by closing the window, or (stepped windows) by a new run from the first step.
class TUnsavedRun
{
public:
    void Stored() { Unsaved = true; }
    void Saved() { Unsaved = false; }
    bool IsUnsaved() const { return Unsaved; }
    // Whether the window may close: without unsaved results, or on the operator's "Да".
    bool MayClose() const { return !Unsaved || ConfirmCloseUnsaved(); }
    // Whether a run from the first step may clear the results: without unsaved results, or on the
    // operator's "Да", after which nothing is left unsaved.
    bool MayStartAgain();

private:
    bool Unsaved = false;
};

// A window's own run as the unit link sees it, and the one rule by which an end the link
// announces (onStopMeasurement) is the window's: only once the window's own run went out to the
// link (its start, or its stop), and never the end of an earlier run that a newer one follows
// (IsEndOfEarlierRun). A window still waiting to start is not ended by an earlier run's stop.
class TOwnUnitRun
{
public:
    // The window's start has gone to the link.
    void WentOut() { Out = true; }
    // The operator's (or the window's own) stop: asked of the link at once, where it stays until the
    // unit has stopped; nothing of the run goes on until its end.
    void Stop();
    // The link holds a stop of this window's run: one asked after the run went out (not an
    // earlier run's stop that the run started behind).
    bool IsStopping() const;
    // Whether the end the link announces now is this window's; when it is, the run is over.
    bool TakeEnd();

private:
    bool Out = false;
};

// What the link says to a window that runs the unit itself (user-defined, vibration), on its tick
// and on the link's stop announcements: the notice over the status line, and letGo once the
// unit has not confirmed a full stop in time or, once per absence, has not answered within the
// no-answer limit (*unitAway is set then; a status from the unit clears it).
void FollowLinkForOwnRun(QLabel* status, QLabel* error, bool* unitAway, const std::function<void()>& letGo);
// The link's stop changed, in a window whose run the scheduler drives: the notice, and while the
// run is over, the starts held back while the link holds a stop and offered again after it.
void ShowLinkStopState(
    TTemplateWin* host, const TTestsScheduler* program, bool stepStarts, QLabel* status, QLabel* error);

// The close of a stepped window's frame: during a run the run is stopped (stopping runs first)
// and the frame stays; results that were not saved are asked about; otherwise, or on "Да", the
// frame closes (CloseResultFrame). True when it closes.
bool CloseSteppedWindow(QCloseEvent* event, TTemplateWin* frame, TTestsScheduler* program, const TUnsavedRun& run,
    const std::function<void()>& stopping = {});

// A checkable or plain axis button of a chart tab: "..." beside a 48 × 48 icon.
QToolButton* MakeChartAxisButton(QWidget* parent, const QString& name, const QString& icon, bool checkable);
// Appends a chart tab: a horizontal layout (named layoutName, inside the tab's own layout named
// "grid" + layoutName with a capital L: "gridLayout_Graph") that gets the view first, and to its
// right a column for the axis buttons, which is returned; its layout is named buttonsLayoutName
// when one is given.
QWidget* AddChartTab(QTabWidget* tabs, const QString& tabName, const QString& caption, const QString& layoutName,
    const QString& buttonsName, const QString& buttonsLayoutName = QString());

// The value-axis mode of a chart's Max_Min (1) and Max_0 (2) buttons; 0 leaves the axis free.
// A click on either gives apply its mode when it is now checked, else 0.
void ConnectAxisModeButtons(QObject* context, QToolButton* maxMin, QToolButton* max0, std::function<void(int)> apply);
// Sets the chart's value axis for the mode over min to max and checks the button of the mode.
void ShowAxisMode(QChart* chart, int mode, double min, double max, QToolButton* maxMin, QToolButton* max0);

// The status update of a result window: the start-up notice until the unit has answered; with a
// record the state line and its faults; without one only the error label is renewed.
// averages is the count of averages the test asks for.
void ShowDeviceStatus(QLabel* status, QLabel* error, const TStatusStruct* record, int averages);
// A measurement step of the scheduler's run is being made (the stop sequence ends it early; a
// step just completed stays current until the next tick moves on).
bool IsStepUnderway(const TTestsScheduler* program);
// The status update of a window whose run the scheduler drives: within a step underway the unit,
// idle between its measurements or waiting with its sources on, is shown measuring.
void ShowRunStatus(
    QLabel* status, QLabel* error, const TStatusStruct* record, int averages, const TTestsScheduler* program);
// What the link knows beyond the unit's last record, shown over it: a full stop the unit has not
// confirmed yet, or not within the no-answer limit (status line; a stop between two steps shows
// nothing over the unit's state), a unit that has not answered for that limit (error label). True
// in the latter case.
bool ShowUnitLinkNotice(QLabel* status, QLabel* error);
QString UnitNotAnsweringText();
QString StopUnconfirmedText();
QString StopOverdueText();
// A saved measurement's faults: grey, without the lock notice, shown only when there are any.
void ShowSavedFaults(QLabel* error, unsigned errors);
// The error word stored with a saved program: that of its first measurement.
unsigned SavedErrorWord(TTestsScheduler* program);

// The bars of one parameter for one program row, one set per present channel in its phase
// colour; a cell without a value (TResultsTable::HasValue) has no bar. A value above infinityLimit (when that is above
// 0) is drawn as 0. The value range goes to *min and *max (0 to 1 without a value, widened when all values are equal).
// The series are attached to the value axis only.
void DrawRowBars(QChart* chart, TResultsTable& table, int param, int row, bool rowHasData, double infinityLimit,
    const QFont& font, double* min, double* max);

// Shows the settings read-only in the set-up page of the test's type, in a modal frame, with the
// test's name and comment.
void ShowSettingsReadOnly(QWidget* host, TTestLevel* test, TObjectLevel* object, TMeasurementSettingsStruct* settings);
// Puts the test's name and comment into a set-up page's name and comment fields.
void ShowTestNameAndComment(QWidget* page, const TTestLevel* test);

// A stepped window's run: the frame's Ok, Start, Stop, StartDown, StartSingle and StopAndNext
// buttons go to the window's slots of the same names and the run's buttons are offered (Start
// when they may be offered). The window then has its frame follow the lock (FollowDeviceLock).
template <typename TWindow> void ConnectRunButtons(TTemplateWin* host, TWindow* window)
{
    const auto wire = [host, window](int id, void (TWindow::*slot)()) {
        QObject::connect(host->Buttons[id], &QToolButton::clicked, window, slot, Qt::UniqueConnection);
    };
    wire(TemplateButton_Ok, &TWindow::SaveMeasurement);
    wire(TemplateButton_Start, &TWindow::StartMeasurement);
    wire(TemplateButton_Stop, &TWindow::StopMeasurement);
    wire(TemplateButton_StartDown, &TWindow::StartMeasurementDown);
    wire(TemplateButton_StartSingle, &TWindow::StartMeasurementSingle);
    wire(TemplateButton_StopAndNext, &TWindow::StopMeasurementAndNext);
    host->EnableButtons({TemplateButton_Scheme, TemplateButton_Stop, TemplateButton_Lock});
    if (StartsMayBeOffered())
        host->EnableButtons({TemplateButton_Start});
}

// From now on the frame follows the operator-interface lock.
inline void FollowDeviceLock(TTemplateWin* host)
{
    QObject::connect(&DeviceLocker, &TDeviceLocker::LockChanged, host, &TTemplateWin::SetLocked, Qt::UniqueConnection);
}

// A stepped window's frame and grids: Scheme, the frame's close, Cancel and Report (the table's
// report) and the step and results grids go to the window's slots of the same names.
template <typename TWindow> void ConnectFrameAndGrids(TTemplateWin* host, TWindow* window, TResultsTable* table)
{
    if (host) {
        QObject::connect(host->Buttons[TemplateButton_Scheme], &QToolButton::clicked, window, &TWindow::ShowSchemeBtn);
        QObject::connect(host, &TTemplateWin::onCloseEvent, window, &TWindow::onCloseEvent);
        QObject::connect(host->Buttons[TemplateButton_Cancel], &QToolButton::clicked, host, &QWidget::close);
        QObject::connect(host->Buttons[TemplateButton_Report], &QToolButton::clicked, window,
            [host, table] { table->ShowReport(host); });
    }
    QObject::connect(
        window->tableWidget_LTC, &QTableWidget::currentCellChanged, window, &TWindow::onCellChanged_GridLTC);
    QObject::connect(window->tableWidget_LTC, &QTableWidget::cellClicked, window, &TWindow::onCellClicked_GridLTC);
    QObject::connect(window->tableWidget_Results, &QTableWidget::cellClicked, window, &TWindow::onCellClicked_ID);
}

// The frame of a saved measurement: TestConfig shows its settings through the window's
// ShowSettings, and Scheme, TestConfig and Report are offered.
template <typename TWindow> void OfferSavedViewButtons(TTemplateWin* host, TWindow* window)
{
    QToolButton* config = host->Buttons[TemplateButton_TestConfig];
    QObject::connect(config, &QToolButton::clicked, window, &TWindow::ShowSettings, Qt::UniqueConnection);
    config->setToolTip(QStringLiteral("Просмотр параметров измерения"));
    host->EnableButtons({TemplateButton_Scheme, TemplateButton_TestConfig, TemplateButton_Report});
}

// Whether the program's entry at index is a measurement whose row of the table shows results: its
// own or, the entry not measured itself, those of its step number (TTestStep::IsMeasured tells).
bool StepRowHasData(TTestsScheduler* program, const TResultsTable& table, int index);
// A result of the running entry's measurement stored in its row, passed on to the rows that
// share it and the derived values calculated.
void StoreResultRow(TResultsTable& table, int row, TMeasurementResultsStruct* result);
// While the grid follows the run, the row the last result belongs to becomes the current one.
void FollowPendingRow(QTableWidget* grid, bool follow, int* pendingRow);

// The frame while a run goes on: only Stop among the run's buttons.
void ShowRunningButtons(TTemplateWin* host);
