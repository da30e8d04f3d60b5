/*
 * Runs a stepped measurement in a window, or shows a saved one. SetTest opens a live run and
 * LoadMeasurement a saved file; both prepare Program, the steps, and Table, the values by step,
 * parameter and channel, and refresh the widgets from these. The selected step sets the parameter
 * priorities, the result grid then gives the parameter, and the charts follow from both, so
 * refreshes keep that order. During a run, scheduler signals drive the same refreshes, and Follow
 * tells whether the step grid keeps up with the run or stays where the operator clicked.
 */
#include "resultwin_measurement.h"

#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "datatable.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevelbase.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "pageform.h"
#include "resultcharts.h"
#include "resultwinparts.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "steppedsave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QCategoryAxis>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These must match the order in which BuildForm adds the tabs. In the control panel layout there
// is no FRSL tab, and index 2 is the data tab.
constexpr int TabGraph = 0;
constexpr int TabHist = 1;
constexpr int TabFrsl = 2;
} // namespace

// Shared by the windows of this class and read when a scheduler is created, so a change does not
// reach one that already exists.
int TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;

TResultWin_Measurement::TResultWin_Measurement(QWidget* parent)
    : TResultWin_Measurement(parent, TLayout::Generic)
{ }

TResultWin_Measurement::TResultWin_Measurement(QWidget* parent, TLayout layout)
    : QWidget(parent)
    , Table(std::make_unique<TResultsTable>())
{
    // Comes first: the rest of the constructor uses the widgets and finds the chart layouts by the
    // names given there.
    BuildForm(layout);
    // Null when the top-level window is not a TTemplateWin; the window then works without frame
    // buttons, which is why uses of Host are guarded.
    Host = qobject_cast<TTemplateWin*>(window());
    for (int& priority : Priorities)
        priority = 4;

    TapChart = new Chart;
    TapView = new ChartView(TapChart, this);
    BarChart = new Chart;
    BarView = new ChartView(BarChart, this);
    BarView->setInteractive(false);
    // In the control panel layout FrslChart and FrslView stay null, and code for that chart has to
    // test for it.
    if (layout == TLayout::Generic) {
        FrslChart = new Chart;
        FrslView = new ChartView(FrslChart, this);
    }
    for (ChartView* view : {TapView, BarView, FrslView})
        if (view)
            SetupChartView(view, Host ? static_cast<QWidget*>(Host) : this);
    TapView->EnableTouch();
    // The names must equal those passed to AddChartTab in BuildForm; after a mismatch findChild
    // returns null and this call would fail.
    findChild<QHBoxLayout*>(QStringLiteral("layout_Graph"))->insertWidget(0, TapView, 1);
    findChild<QHBoxLayout*>(QStringLiteral("layout_Hist"))->insertWidget(0, BarView, 1);
    if (FrslView) {
        FrslView->EnableTouch();
        findChild<QHBoxLayout*>(QStringLiteral("layout_FRSL"))->insertWidget(0, FrslView, 1);
    }

    ConnectAxisModeButtons(
        this, toolButton_Graph_Max_Min, toolButton_Graph_Max_0, [this](int mode) { SetTapAxisMode(mode); });
    ConnectAxisModeButtons(
        this, toolButton_Hist_Max_Min, toolButton_Hist_Max_0, [this](int mode) { SetBarAxisMode(mode); });
    connect(toolButton_Graph_Max_X, &QToolButton::clicked, this, [this] {
        // The tap chart's positions lie on a value-based category axis.
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(TapChart));
        // TapFirst stays 0 until a chart has supplied its first position. Positions 2 to 9 are
        // shown as 1 to 10, the same margin of one at both ends.
        if (axis && TapFirst != 0)
            axis->setRange(TapFirst - 1, TapLast + 1);
    });
    if (FrslChart) {
        ConnectAxisModeButtons(
            this, toolButton_FRSL_Max_Min, toolButton_FRSL_Max_0, [this](int mode) { SetFrslAxisMode(mode); });
        connect(toolButton_FRSL_Max_X, &QToolButton::clicked, this, [this] {
            // Skipped until a drawing has given a positive lower limit. Axis and view get the same
            // range, so that the two agree.
            if (FrslXMin > 0) {
                SetHorizontalAxisRange(FrslChart, 0, FrslXMin, FrslXMax);
                FrslView->SetXRange(FrslXMin, FrslXMax);
            }
        });
    }

    ConnectFrameAndGrids(Host, this, Table.get());
    if (Host) {
        Host->EnableButtons({TemplateButton_Cancel});
        Host->DisableButtons({TemplateButton_Database});
    }

    tableWidget_LTC->setHorizontalHeaderLabels({QStringLiteral("Измерение")});
    tableWidget_LTC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One column for the parameter in front of the channels.
    tableWidget_Results->setColumnCount(ResultPriorityCount > 0 ? TResultsTable::ChannelCount + 1 : 0);
    tableWidget_Results->verticalHeader()->hide();
    tableWidget_Results->setHorizontalHeaderLabels(
        {QStringLiteral("Результаты измерения"), QString(), QString(), QString(), QString(), QString(), QString()});
    tableWidget_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < tableWidget_Results->columnCount(); ++column)
        tableWidget_Results->setColumnHidden(column, true);
    KeepGridSelectionColours(tableWidget_LTC);
    KeepGridSelectionColours(tableWidget_Results);
}

TResultWin_Measurement::~TResultWin_Measurement()
{
    // A window that only showed a saved measurement clears it too.
    MeasurementBusy = false;
}

// Builds the widgets for both layouts. Generic puts the two grids side by side above the tabs and
// adds the FRSL tab; the control panel layout uses a two by two grid with a stack for the
// controls.
void TResultWin_Measurement::BuildForm(TLayout layout)
{
    const bool panel = layout == TLayout::ControlPanel;
    setObjectName(QStringLiteral("TResultWin_Measurement"));
    setWindowModality(Qt::WindowModal);
    resize(852, 544);
    setFont(ResultFont(14));
    setWindowTitle(QStringLiteral("Результаты измерения"));
    setWhatsThis(QStringLiteral("Панель управления испытаниями"));

    auto* chartLayout = new QVBoxLayout(this);
    chartLayout->setObjectName(QStringLiteral("verticalLayout_Chart"));
    chartLayout->setContentsMargins(0, 0, 0, 0);

    auto* data = new QWidget(this);
    data->setObjectName(QStringLiteral("widget_Data"));
    tableWidget_LTC = new QTableWidget(data);
    tableWidget_LTC->setObjectName(QStringLiteral("tableWidget_LTC"));
    // In the control panel layout this grid shares its column with the control stack, which has
    // the same limit of 240.
    tableWidget_LTC->setMaximumWidth(panel ? 240 : 200);
    tableWidget_LTC->setFrameShape(QFrame::StyledPanel);
    tableWidget_LTC->setFrameShadow(QFrame::Sunken);
    tableWidget_LTC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget_LTC->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_LTC->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_LTC->setColumnCount(1);
    tableWidget_LTC->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget_LTC->verticalHeader()->hide();
    tableWidget_Results = new QTableWidget(data);
    tableWidget_Results->setObjectName(QStringLiteral("tableWidget_Results"));
    tableWidget_Results->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Results->setSelectionBehavior(QAbstractItemView::SelectRows);

    tabWidget_Data = new QTabWidget(this);
    tabWidget_Data->setObjectName(QStringLiteral("tabWidget_Data"));
    tabWidget_Data->setMinimumHeight(200);
    const QString maxMin = QStringLiteral(":/icons/onebit_max_min.png");
    const QString max0 = QStringLiteral(":/icons/onebit_max_0.png");
    const QString maxX = QStringLiteral(":/icons/onebit_max_x.png");
    // The order of the AddChartTab calls fixes the tab indexes that SetTabShown and
    // setCurrentIndex rely on.
    QWidget* graph = AddChartTab(tabWidget_Data, QStringLiteral("tab_Graph"), QStringLiteral("График"),
        QStringLiteral("layout_Graph"), QStringLiteral("widget_Graph"), QStringLiteral("verticalLayout_2"));
    toolButton_Graph_Max_Min = MakeChartAxisButton(graph, QStringLiteral("toolButton_Graph_Max_Min"), maxMin, true);
    toolButton_Graph_Max_0 = MakeChartAxisButton(graph, QStringLiteral("toolButton_Graph_Max_0"), max0, true);
    toolButton_Graph_Max_X = MakeChartAxisButton(graph, QStringLiteral("toolButton_Graph_Max_X"), maxX, false);
    QWidget* hist = AddChartTab(tabWidget_Data, QStringLiteral("tab_Hist"), QStringLiteral("Гистограммы"),
        QStringLiteral("layout_Hist"), QStringLiteral("widget_Hist"), QStringLiteral("verticalLayout"));
    toolButton_Hist_Max_Min = MakeChartAxisButton(hist, QStringLiteral("toolButton_Hist_Max_Min"), maxMin, true);
    toolButton_Hist_Max_0 = MakeChartAxisButton(hist, QStringLiteral("toolButton_Hist_Max_0"), max0, true);
    // The FRSL buttons are made just here. The constructor and UpdateFrslChart test FrslChart
    // before using them, and that chart is created for the same layout.
    if (!panel) {
        QWidget* frsl = AddChartTab(tabWidget_Data, QStringLiteral("tab_FRSL"), QStringLiteral("FRSL"),
            QStringLiteral("layout_FRSL"), QStringLiteral("widget_FRSL"), QStringLiteral("verticalLayout_3"));
        toolButton_FRSL_Max_Min = MakeChartAxisButton(frsl, QStringLiteral("toolButton_FRSL_Max_Min"), maxMin, true);
        toolButton_FRSL_Max_0 = MakeChartAxisButton(frsl, QStringLiteral("toolButton_FRSL_Max_0"), max0, true);
        toolButton_FRSL_Max_X = MakeChartAxisButton(frsl, QStringLiteral("toolButton_FRSL_Max_X"), maxX, false);
    }

    auto* dataTab = new QWidget;
    dataTab->setObjectName(QStringLiteral("tab_Data"));
    auto* dataTabLayout = new QGridLayout(dataTab);
    dataTabLayout->setObjectName(QStringLiteral("gridLayout_Data"));
    dataTabLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget_Data = NewDataTable(dataTab);
    dataTabLayout->addWidget(tableWidget_Data, 0, 0);
    // Added last, so the chart tabs keep their indexes whether or not there is an FRSL tab.
    tabWidget_Data->addTab(dataTab, QStringLiteral("Данные"));

    if (panel) {
        // Two by two: the grids above, the control panel under the step grid beside the tabs.
        auto* dataLayout = new QGridLayout(data);
        dataLayout->setObjectName(QStringLiteral("gridLayout"));
        dataLayout->setContentsMargins(0, 0, 0, 0);
        // Left empty here; only its place under the step grid is reserved.
        stackedWidget_Control = new QStackedWidget(data);
        stackedWidget_Control->setObjectName(QStringLiteral("stackedWidget_Control"));
        stackedWidget_Control->setMaximumWidth(240);
        dataLayout->addWidget(tableWidget_LTC, 0, 0);
        dataLayout->addWidget(tableWidget_Results, 0, 1);
        dataLayout->addWidget(stackedWidget_Control, 1, 0);
        dataLayout->addWidget(tabWidget_Data, 1, 1);
        chartLayout->addWidget(data);
    } else {
        auto* dataLayout = new QHBoxLayout(data);
        dataLayout->setObjectName(QStringLiteral("horizontalLayout"));
        dataLayout->setContentsMargins(0, 0, 0, 0);
        dataLayout->addWidget(tableWidget_LTC);
        dataLayout->addWidget(tableWidget_Results, 1);
        chartLayout->addWidget(data);
        chartLayout->addWidget(tabWidget_Data);
    }

    AddStatusLabels(this, chartLayout, &label_Status, &label_Error);
}

void TResultWin_Measurement::CreateScheduler(bool connectSignals)
{
    // A second call keeps the scheduler, and so does not connect its signals twice.
    if (Program)
        return;
    // Object is handed over at construction, so callers have to set it before this call.
    Program = new TTestsScheduler(Host ? static_cast<QWidget*>(Host) : this, Object, SchedulerTickMs);
    // A saved measurement is only displayed, so LoadMeasurement asks for a scheduler that does not
    // report to this window.
    if (!connectSignals)
        return;
    connect(Program, &TTestsScheduler::onStartScheduler, this, &TResultWin_Measurement::onStartScheduler);
    connect(Program, &TTestsScheduler::onStopScheduler, this, &TResultWin_Measurement::onStopScheduler);
    connect(Program, &TTestsScheduler::onStepChanged, this, &TResultWin_Measurement::onStepChanged);
    connect(Program, &TTestsScheduler::onGetResult, this, &TResultWin_Measurement::onGetResult);
    connect(Program, &TTestsScheduler::onGetStatus, this, &TResultWin_Measurement::onGetStatus);
    if (HardwareInterface) {
        // With this window as context, the connection ends when the window is destroyed, before
        // the lambda could touch its labels.
        connect(HardwareInterface, &THardwareInterface::onError, this,
            [this] { ShowUnitLinkNotice(label_Status, label_Error); });
        connect(HardwareInterface, &THardwareInterface::onStopStateChanged, this,
            [this] { ShowLinkStopState(Host, Program, OffersStepStarts(), label_Status, label_Error); });
    }
}

// Sets the window up for a live run. Object is found first because the scheduler needs it, the
// program is built before the table that is laid out from it, and the widgets come last.
void TResultWin_Measurement::SetTest(TTestLevel* test)
{
    Test = test;
    MeasurementBusy = true;
    Object = static_cast<TObjectLevel*>(test->FindParentOfType(typeid(TObjectLevel)));
    test->CopyTo(&Settings);
    if (Host) {
        ShowOkAsSave(Host->Buttons[TemplateButton_Ok]);
        ConnectRunButtons(Host, this);
        if (!OffersReport())
            Host->Buttons[TemplateButton_Report]->hide();
        FollowDeviceLock(Host);
        // Announced to every listener, so the frame takes the present state with the others.
        emit DeviceLocker.LockChanged(DeviceLocker.Locked);
    }
    CreateScheduler(true);
    test->FitToObject(Object);
    // A test without an object above it gets an empty record.
    Program->SetChangerRecord(Object ? Object->ChangerRecord() : QString());
    Program->BuildProgram(test);
    Table->Fill(Object, Program, &Settings);
    ClearResultsGrid(tableWidget_Results);
    // Each step feeds the next: the grid gives the selected step, the step its priorities, these
    // the result rows, and the selected row the parameter to draw.
    UpdateStepGrid();
    UpdatePriorities();
    FillResults();
    UpdateCharts();
    SetupDataTable(tableWidget_Data, test);
    SetLabelTextColour(label_Error, Qt::red);
    label_Error->hide();
    UpdateStatus(nullptr);
    tabWidget_Data->setCurrentIndex(TabHist);
    OfferRunStarts(Host, Program, OffersStepStarts());
}

// Shows a saved measurement: the file fills both Settings and Program, and no run is offered.
void TResultWin_Measurement::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList*)
{
    Test = static_cast<TTestLevel*>(node->FindParentOfType(typeid(TTestLevel)));
    Object = static_cast<TObjectLevel*>(node->FindParentOfType(typeid(TObjectLevel)));
    CreateScheduler(false);
    LoadMeasurementFile(node, &Settings, Program, nullptr, nullptr);
    // Done before Table is filled, so that the table is laid out from the corrected steps.
    CorrectLoadedProgram();
    Table->Fill(Object, Program, &Settings);
    UpdateStepGrid();
    UpdatePriorities();
    FillResults();
    UpdateCharts();
    SetupDataTable(tableWidget_Data, &Settings);
    // Clears the results and the data table again when the selected step has no stored values.
    ShowSelectedStep();
    label_Status->hide();
    ShowSavedFaults(label_Error, SavedErrorWord(Program));
    tabWidget_Data->setCurrentIndex(TabHist);
    if (Host) {
        OfferSavedViewButtons(Host, this);
        if (!OffersReport()) {
            Host->Buttons[TemplateButton_Report]->hide();
            Host->DisableButtons({TemplateButton_Report});
        }
    }
}

int TResultWin_Measurement::CurrentStepIndex() const
{
    return GridRowId(tableWidget_LTC);
}

// Callers treat a result below 1 as no parameter chosen and draw nothing for it.
int TResultWin_Measurement::CurrentParam() const
{
    return GridRowId(tableWidget_Results);
}

void TResultWin_Measurement::UpdatePriorities()
{
    const TTestStep* step = Program ? Program->GetStep(CurrentStepIndex()) : nullptr;
    // A step that is not a measurement leaves the former priorities in place.
    if (step && step->IsMeasurement())
        SetResultPriorities(step->TestMode, Priorities);
}

void TResultWin_Measurement::UpdateStepGrid()
{
    if (!Program)
        return;
    // PendingRow is handed over to be set here and is used later by onGetResult, so the grid can
    // move on when the first result of a step arrives.
    tableWidget_LTC->setVisible(FillStepGrid(tableWidget_LTC, Program, Follow, &PendingRow));
}

void TResultWin_Measurement::FillResults()
{
    // -1 leaves the choice of the parameter to FillResultsGrid; after a click on a result row the
    // operator's parameter is passed instead.
    const int chosen = AutoSelectParam ? -1 : CurrentParam();
    FillResultsGrid(tableWidget_Results, *Table, Program, CurrentStepIndex(), Priorities, chosen);
}

bool TResultWin_Measurement::SelectedStepHasData() const
{
    return StepRowHasData(Program, *Table, CurrentStepIndex());
}

void TResultWin_Measurement::ShowSelectedStep()
{
    // Empties both views, so that figures of the step selected before do not stand beside a step
    // without data.
    if (!SelectedStepHasData()) {
        ClearResultsGrid(tableWidget_Results);
        ClearDataTable(tableWidget_Data);
        return;
    }
    FillResults();
    ShowStepData(tableWidget_Data, Program->GetStep(CurrentStepIndex()));
}

void TResultWin_Measurement::UpdateCharts()
{
    UpdateTapChart();
    UpdateBarChart();
    UpdateFrslChart();
}

void TResultWin_Measurement::SetTabShown(int index, bool shown)
{
    // Compared first, so that frequent refreshes during a run do not touch the tab bar without
    // need.
    if (tabWidget_Data->isTabVisible(index) != shown)
        tabWidget_Data->setTabVisible(index, shown);
}

void TResultWin_Measurement::UpdateTapChart()
{
    const int param = CurrentParam();
    // FRSL results have a chart of their own, and a program with a single step number gives no
    // curve over steps.
    if (Table->IsFrsl || param < 1 || !Program || Program->HasSingleStepNumber()) {
        SetTabShown(TabGraph, false);
        return;
    }
    // DrawTapChart receives the addresses of the position and value limits; SetTapAxisMode below
    // reads the value limits, so it has to come second.
    SetTabShown(TabGraph, DrawTapChart(TapChart, Table.get(), param, &TapFirst, &TapLast, &TapMin, &TapMax));
    TapChart->legend()->hide();
    SetTapAxisMode(TapMode);
}

void TResultWin_Measurement::UpdateBarChart()
{
    // Done before the parameter check, so that no bars remain when nothing is selected.
    BarChart->removeAllSeries();
    const int param = CurrentParam();
    if (param < 1)
        return;
    BarChart->setTitle(ResultParamName(param));
    BarChart->legend()->hide();
    DrawRowBars(BarChart, *Table, param, CurrentStepIndex(), SelectedStepHasData(), TResultsTable::InfinityLimit(param),
        Host ? Host->font() : font(), &BarMin, &BarMax);
    SetBarAxisMode(BarMode);
}

void TResultWin_Measurement::UpdateFrslChart()
{
    // Must stay ahead of SetTabShown: without an FRSL tab the index would hide the data tab.
    if (!FrslChart)
        return;
    if (!Table->IsFrsl) {
        SetTabShown(TabFrsl, false);
        return;
    }
    SetTabShown(
        TabFrsl, DrawFrslChart(FrslChart, Table.get(), CurrentParam(), &FrslXMin, &FrslXMax, &FrslMin, &FrslMax));
    FrslChart->legend()->hide();
    SetFrslAxisMode(FrslMode);
}

void TResultWin_Measurement::SetBarAxisMode(int mode)
{
    BarMode = mode;
    ShowAxisMode(BarChart, mode, BarMin, BarMax, toolButton_Hist_Max_Min, toolButton_Hist_Max_0);
}

void TResultWin_Measurement::SetTapAxisMode(int mode)
{
    TapMode = mode;
    ShowAxisMode(TapChart, mode, TapMin, TapMax, toolButton_Graph_Max_Min, toolButton_Graph_Max_0);
}

// Expects FrslChart to exist; UpdateFrslChart returns before this call when it does not.
void TResultWin_Measurement::SetFrslAxisMode(int mode)
{
    FrslMode = mode;
    ShowAxisMode(FrslChart, mode, FrslMin, FrslMax, toolButton_FRSL_Max_Min, toolButton_FRSL_Max_0);
}

void TResultWin_Measurement::UpdateStatus(TStatusStruct* status)
{
    // A null status is a normal argument, used after a step or selection change. Without a Test,
    // the averages come from the loaded Settings.
    ShowRunStatus(label_Status, label_Error, status, Test ? Test->Averages : Settings.Averages, Program);
}

void TResultWin_Measurement::RefreshAfterStart()
{
    // Set before UpdateStepGrid, which passes it on: a new start takes the grid back to the
    // running step even after the operator clicked elsewhere.
    Follow = true;
    UpdateStepGrid();
    UpdatePriorities();
    ClearResultsGrid(tableWidget_Results);
    ClearDataTable(tableWidget_Data);
    UpdateCharts();
}

void TResultWin_Measurement::StartMeasurement()
{
    // Asked before anything is cleared, so a refusal leaves the present results as they were.
    if (!Unsaved.MayStartAgain())
        return;
    // Only a full start empties the table; StartMeasurementDown and StartMeasurementSingle keep
    // the values of the other steps.
    Table->ClearValues();
    Program->StartMeasurement();
    RefreshAfterStart();
}

void TResultWin_Measurement::StartMeasurementDown()
{
    // The selected row is read before RefreshAfterStart, which refills the grid and may move the
    // selection.
    Program->StartMeasurementDown(CurrentStepIndex());
    RefreshAfterStart();
}

void TResultWin_Measurement::StartMeasurementSingle()
{
    Program->StartMeasurementSingle(CurrentStepIndex());
    RefreshAfterStart();
}

void TResultWin_Measurement::StopMeasurement()
{
    // With a scheduler, its stop signal leads to onStopScheduler. Without one no signal would
    // come, so the handler is called directly to restore the buttons.
    if (Program)
        Program->StopMeasurement();
    else
        onStopScheduler();
}

void TResultWin_Measurement::StopMeasurementAndNext()
{
    if (Program)
        Program->StopMeasurementAndNext();
    UpdateTapChart();
}

void TResultWin_Measurement::SaveMeasurement()
{
    // Passed as a callback because the settings it needs are known only during the save, when
    // SaveSteppedMeasurement supplies them.
    const auto corrections
        = [this](TTestsScheduler*, const TMeasurementSettingsStruct& confirmed) { CorrectProgramForSave(confirmed); };
    // After a failed or declined save the results still count as unsaved, and the Ok button stays
    // as it was.
    if (!SaveSteppedMeasurement(Host ? static_cast<QWidget*>(Host) : this, Program, &Settings, Test, corrections))
        return;
    Unsaved.Saved();
    if (Host)
        Host->DisableButtons({TemplateButton_Ok});
}

void TResultWin_Measurement::CorrectProgramForSave(const TMeasurementSettingsStruct& confirmed)
{
    ApplyStepCorrections(Program, confirmed);
}

void TResultWin_Measurement::CorrectLoadedProgram()
{
    // Needs Program, which LoadMeasurement has created and filled by then.
    Program->SetNominalVoltages();
}

void TResultWin_Measurement::ShowSchemeBtn()
{
    TShowSchemeWin::ShowScheme(Host ? static_cast<QWidget*>(Host) : this, Object, &Settings);
}

void TResultWin_Measurement::ShowSettings()
{
    ShowSettingsReadOnly(Host ? static_cast<QWidget*>(Host) : this, Test, Object, &Settings);
}

void TResultWin_Measurement::onCloseEvent(QCloseEvent* event)
{
    // Unsaved goes along so that closing can take results not yet saved into account.
    CloseSteppedWindow(event, Host, Program, Unsaved);
}

void TResultWin_Measurement::EnableRunStarts()
{
    OfferRunStarts(Host, Program, OffersStepStarts());
}

void TResultWin_Measurement::onStartScheduler()
{
    if (Host)
        ShowRunningButtons(Host);
}

// Brings the buttons back after a run. Saving needs at least one step with a result, and the
// report needs the window to offer one as well.
void TResultWin_Measurement::onStopScheduler()
{
    if (Host) {
        Host->EnableButtons({TemplateButton_Cancel, TemplateButton_Lock});
        Host->DisableButtons({TemplateButton_StopAndNext});
        EnableRunStarts();
        if (Program && Program->GetResultStepCount() != 0)
            Host->EnableButtons({TemplateButton_Ok});
        if (Program && Program->GetResultStepCount() != 0 && OffersReport())
            Host->EnableButtons({TemplateButton_Report});
    }
    // Refreshed before the selection below, so that the first unmeasured step is looked for in an
    // up-to-date grid.
    UpdateStepGrid();
    // A run the grid followed leaves it on the first step still to measure, where StartDown goes
    // on; a row the operator picked stays.
    if (Program && Follow && OffersStepStarts())
        SelectFirstUnmeasuredStep(tableWidget_LTC, Program);
}

void TResultWin_Measurement::onStepChanged(int current_step)
{
    // A negative number names no step, so the display stays as it is.
    if (current_step < 0)
        return;
    UpdateStepGrid();
    UpdatePriorities();
    ShowSelectedStep();
    UpdateCharts();
    UpdateStatus(nullptr);
    if (Host)
        Host->DisableButtons({TemplateButton_StopAndNext});
}

void TResultWin_Measurement::onGetResult(TMeasurementResultsStruct* aResult)
{
    TTestStep* entry = Program ? Program->GetCurrentStep() : nullptr;
    // A result counts when its M_ID is that of the current step and it holds at least one average.
    // One that arrives late from another step only updates the status.
    if (entry && entry->IsMeasurement() && entry->Settings().M_ID == aResult->M_ID && aResult->Averages != 0) {
        // The step's index in the program is also its row in Table.
        const int row = Program->CurrentStep;
        StoreResultRow(*Table, row, aResult);
        // Noted once the row is stored, so that a later start or close knows there is something to
        // lose.
        Unsaved.Stored();
        ResultStored(row);
        if (Host)
            Host->EnableButtons({TemplateButton_StopAndNext});
        // May move the selection, so it comes before FillResults and UpdateCharts, which read the
        // selected row.
        FollowPendingRow(tableWidget_LTC, Follow, &PendingRow);
        FillResults();
        UpdateCharts();
        DecorateDataTable(tableWidget_Data, entry);
        FillDataTable(tableWidget_Data, entry->TestMode, aResult);
    }
    // Outside the condition, so that the status labels also follow results that were not stored.
    UpdateStatus(aResult);
}

void TResultWin_Measurement::onGetStatus(TStatusStruct* aStatusStruct)
{
    // The unit may answer only after set-up: its first status offers the starts then.
    if (Program && !Program->IsRunning())
        EnableRunStarts();
    UpdateStatus(aStatusStruct);
}

void TResultWin_Measurement::onCellClicked_GridLTC(int, int)
{
    // A click means the operator wants to look at this step; the grid stops following the run
    // until the next start.
    Follow = false;
}

void TResultWin_Measurement::onCellChanged_GridLTC(int, int, int, int)
{
    // The grid exists from the constructor on, but Program only after SetTest or LoadMeasurement.
    if (!Program)
        return;
    // Follow is left alone here, so a change of row does not by itself end the following; the
    // click handler does that.
    UpdatePriorities();
    ShowSelectedStep();
    UpdateCharts();
    UpdateStatus(nullptr);
}

void TResultWin_Measurement::onCellClicked_ID(int, int)
{
    // From now on FillResults passes the clicked parameter on, so new results do not switch the
    // charts to another one.
    AutoSelectParam = false;
    // The table values have not changed, so redrawing the charts for the new parameter is enough.
    UpdateCharts();
}
