#include "resultwin_measurement.h"

#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "datatable.h"
#include "devicelocker.h"
#include "devicetexts.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevelbase.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "resultcharts.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "steppedsave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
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
#include <QValueAxis>

#include <cmath>

namespace {
constexpr int TabGraph = 0;
constexpr int TabHist = 1;
constexpr int TabFrsl = 2;

QFont WindowFont(int points)
{
    QFont font(QStringLiteral("Liberation Sans"), points);
    font.setBold(true);
    return font;
}

QToolButton* AxisButton(QWidget* parent, const QString& name, const QString& icon, bool checkable)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setCheckable(checkable);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

bool StatusReceived()
{
    return HardwareInterface && HardwareInterface->StatusReceived;
}

// Keeps the selected row marked while the grid has no focus.
void KeepSelectionColours(QTableWidget* grid)
{
    QPalette palette = grid->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(
        QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Active, QPalette::HighlightedText));
    grid->setPalette(palette);
}

void SetLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
} // namespace

int TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;

TResultWin_Measurement::TResultWin_Measurement(QWidget* parent)
    : TResultWin_Measurement(parent, TLayout::Generic)
{ }

TResultWin_Measurement::TResultWin_Measurement(QWidget* parent, TLayout layout)
    : QWidget(parent)
    , Table(std::make_unique<TResultsTable>())
{
    BuildForm(layout);
    Host = qobject_cast<TTemplateWin*>(window());
    for (int& priority : Priorities)
        priority = 4;

    TapChart = new Chart;
    TapView = new ChartView(TapChart, this);
    BarChart = new Chart;
    BarView = new ChartView(BarChart, this);
    if (layout == TLayout::Generic) {
        FrslChart = new Chart;
        FrslView = new ChartView(FrslChart, this);
    }
    for (ChartView* view : {TapView, BarView, FrslView})
        if (view)
            SetupChartView(view, Host ? static_cast<QWidget*>(Host) : this);
    TapView->EnableTouch();
    findChild<QHBoxLayout*>(QStringLiteral("layout_Graph"))->insertWidget(0, TapView, 1);
    findChild<QHBoxLayout*>(QStringLiteral("layout_Hist"))->insertWidget(0, BarView, 1);
    if (FrslView) {
        FrslView->EnableTouch();
        findChild<QHBoxLayout*>(QStringLiteral("layout_FRSL"))->insertWidget(0, FrslView, 1);
    }

    const auto pairHandler = [](QToolButton* button, int checkedMode, auto apply) {
        return [button, checkedMode, apply] { apply(ClickedMode(button, checkedMode)); };
    };
    connect(toolButton_Graph_Max_Min, &QToolButton::clicked, this,
        pairHandler(toolButton_Graph_Max_Min, 1, [this](int mode) { SetTapAxisMode(mode); }));
    connect(toolButton_Graph_Max_0, &QToolButton::clicked, this,
        pairHandler(toolButton_Graph_Max_0, 2, [this](int mode) { SetTapAxisMode(mode); }));
    connect(toolButton_Hist_Max_Min, &QToolButton::clicked, this,
        pairHandler(toolButton_Hist_Max_Min, 1, [this](int mode) { SetBarAxisMode(mode); }));
    connect(toolButton_Hist_Max_0, &QToolButton::clicked, this,
        pairHandler(toolButton_Hist_Max_0, 2, [this](int mode) { SetBarAxisMode(mode); }));
    connect(toolButton_Graph_Max_X, &QToolButton::clicked, this, [this] {
        // The tap chart's positions lie on a value-based category axis.
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(TapChart));
        if (axis && TapFirst != 0)
            axis->setRange(TapFirst - 1, TapLast + 1);
    });
    if (FrslChart) {
        connect(toolButton_FRSL_Max_Min, &QToolButton::clicked, this,
            pairHandler(toolButton_FRSL_Max_Min, 1, [this](int mode) { SetFrslAxisMode(mode); }));
        connect(toolButton_FRSL_Max_0, &QToolButton::clicked, this,
            pairHandler(toolButton_FRSL_Max_0, 2, [this](int mode) { SetFrslAxisMode(mode); }));
        connect(toolButton_FRSL_Max_X, &QToolButton::clicked, this, [this] {
            if (FrslXMin > 0) {
                SetHorizontalAxisRange(FrslChart, 0, FrslXMin, FrslXMax);
                FrslView->SetXRange(FrslXMin, FrslXMax);
            }
        });
    }

    if (Host) {
        connect(
            Host->Buttons[TemplateButton_Scheme], &QToolButton::clicked, this, &TResultWin_Measurement::ShowSchemeBtn);
        connect(Host, &TTemplateWin::onCloseEvent, this, &TResultWin_Measurement::onCloseEvent);
        connect(Host->Buttons[TemplateButton_Cancel], &QToolButton::clicked, Host, &QWidget::close);
        connect(Host->Buttons[TemplateButton_Report], &QToolButton::clicked, this, [this] { Table->ShowReport(Host); });
        Host->EnableButtons({TemplateButton_Cancel});
        Host->DisableButtons({TemplateButton_Database});
    }
    connect(tableWidget_LTC, &QTableWidget::currentCellChanged, this, &TResultWin_Measurement::onCellChanged_GridLTC);
    connect(tableWidget_LTC, &QTableWidget::cellClicked, this, &TResultWin_Measurement::onCellClicked_GridLTC);
    connect(tableWidget_Results, &QTableWidget::cellClicked, this, &TResultWin_Measurement::onCellClicked_ID);

    tableWidget_LTC->setHorizontalHeaderLabels({QStringLiteral("Измерение")});
    tableWidget_LTC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Results->setColumnCount(ResultPriorityCount > 0 ? TResultsTable::ChannelCount + 1 : 0);
    tableWidget_Results->verticalHeader()->hide();
    tableWidget_Results->setHorizontalHeaderLabels(
        {QStringLiteral("Результаты измерения"), QString(), QString(), QString(), QString(), QString(), QString()});
    tableWidget_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < tableWidget_Results->columnCount(); ++column)
        tableWidget_Results->setColumnHidden(column, true);
    KeepSelectionColours(tableWidget_LTC);
    KeepSelectionColours(tableWidget_Results);
}

TResultWin_Measurement::~TResultWin_Measurement()
{
    if (BusySet)
        MeasurementBusy = false;
}

void TResultWin_Measurement::BuildForm(TLayout layout)
{
    const bool panel = layout == TLayout::ControlPanel;
    setObjectName(QStringLiteral("TResultWin_Measurement"));
    setWindowModality(Qt::WindowModal);
    resize(852, 544);
    setFont(WindowFont(14));
    setWindowTitle(QStringLiteral("Результаты измерения"));
    setWhatsThis(QStringLiteral("Панель управления испытаниями"));

    auto* chartLayout = new QVBoxLayout(this);
    chartLayout->setObjectName(QStringLiteral("verticalLayout_Chart"));
    chartLayout->setContentsMargins(0, 0, 0, 0);

    auto* data = new QWidget(this);
    data->setObjectName(QStringLiteral("widget_Data"));
    tableWidget_LTC = new QTableWidget(data);
    tableWidget_LTC->setObjectName(QStringLiteral("tableWidget_LTC"));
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
    const auto chartTab = [this](const QString& tab, const QString& caption, const QString& layoutName,
                              const QString& buttonsName, const QString& buttonsLayoutName) {
        auto* page = new QWidget;
        page->setObjectName(tab);
        auto* outer = new QVBoxLayout(page);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* inner = new QHBoxLayout;
        inner->setObjectName(layoutName);
        outer->addLayout(inner);
        auto* buttons = new QWidget(page);
        buttons->setObjectName(buttonsName);
        auto* buttonsLayout = new QVBoxLayout(buttons);
        buttonsLayout->setObjectName(buttonsLayoutName);
        buttonsLayout->setSpacing(0);
        buttonsLayout->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(buttons);
        tabWidget_Data->addTab(page, caption);
        return buttons;
    };
    const QString maxMin = QStringLiteral(":/icons/onebit_max_min.png");
    const QString max0 = QStringLiteral(":/icons/onebit_max_0.png");
    const QString maxX = QStringLiteral(":/icons/onebit_max_x.png");
    QWidget* graph = chartTab(QStringLiteral("tab_Graph"), QStringLiteral("График"), QStringLiteral("layout_Graph"),
        QStringLiteral("widget_Graph"), QStringLiteral("verticalLayout_2"));
    toolButton_Graph_Max_Min = AxisButton(graph, QStringLiteral("toolButton_Graph_Max_Min"), maxMin, true);
    toolButton_Graph_Max_0 = AxisButton(graph, QStringLiteral("toolButton_Graph_Max_0"), max0, true);
    toolButton_Graph_Max_X = AxisButton(graph, QStringLiteral("toolButton_Graph_Max_X"), maxX, false);
    QWidget* hist = chartTab(QStringLiteral("tab_Hist"), QStringLiteral("Гистограммы"), QStringLiteral("layout_Hist"),
        QStringLiteral("widget_Hist"), QStringLiteral("verticalLayout"));
    toolButton_Hist_Max_Min = AxisButton(hist, QStringLiteral("toolButton_Hist_Max_Min"), maxMin, true);
    toolButton_Hist_Max_0 = AxisButton(hist, QStringLiteral("toolButton_Hist_Max_0"), max0, true);
    QWidget* frsl = nullptr;
    if (!panel) {
        frsl = chartTab(QStringLiteral("tab_FRSL"), QStringLiteral("FRSL"), QStringLiteral("layout_FRSL"),
            QStringLiteral("widget_FRSL"), QStringLiteral("verticalLayout_3"));
        toolButton_FRSL_Max_Min = AxisButton(frsl, QStringLiteral("toolButton_FRSL_Max_Min"), maxMin, true);
        toolButton_FRSL_Max_0 = AxisButton(frsl, QStringLiteral("toolButton_FRSL_Max_0"), max0, true);
        toolButton_FRSL_Max_X = AxisButton(frsl, QStringLiteral("toolButton_FRSL_Max_X"), maxX, false);
    }
    for (QWidget* buttons : {graph, hist, frsl}) {
        if (!buttons)
            continue;
        for (QToolButton* button : buttons->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            buttons->layout()->addWidget(button);
    }

    auto* dataTab = new QWidget;
    dataTab->setObjectName(QStringLiteral("tab_Data"));
    auto* dataTabLayout = new QGridLayout(dataTab);
    dataTabLayout->setObjectName(QStringLiteral("gridLayout_Data"));
    dataTabLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget_Data = new QTableWidget(dataTab);
    tableWidget_Data->setObjectName(QStringLiteral("tableWidget_Data"));
    tableWidget_Data->setMinimumHeight(230);
    tableWidget_Data->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Data->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataTabLayout->addWidget(tableWidget_Data, 0, 0);
    tabWidget_Data->addTab(dataTab, QStringLiteral("Данные"));

    if (panel) {
        // Two by two: the grids above, the control panel under the step grid beside the tabs.
        auto* dataLayout = new QGridLayout(data);
        dataLayout->setObjectName(QStringLiteral("gridLayout"));
        dataLayout->setContentsMargins(0, 0, 0, 0);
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

    label_Status = new QLabel(QStringLiteral("Остановлено"), this);
    label_Status->setObjectName(QStringLiteral("label_Status"));
    label_Status->setFont(WindowFont(10));
    label_Error = new QLabel(QStringLiteral("Ошибка"), this);
    label_Error->setObjectName(QStringLiteral("label_Error"));
    label_Error->setFont(WindowFont(10));
    label_Error->setWordWrap(true);
    chartLayout->addWidget(label_Status);
    chartLayout->addWidget(label_Error);
}

void TResultWin_Measurement::CreateScheduler(bool connectSignals)
{
    if (Program)
        return;
    Program = new TTestsScheduler(Host ? static_cast<QWidget*>(Host) : this, Object, SchedulerTickMs);
    if (!connectSignals)
        return;
    connect(Program, &TTestsScheduler::onStartScheduler, this, &TResultWin_Measurement::onStartScheduler);
    connect(Program, &TTestsScheduler::onStopScheduler, this, &TResultWin_Measurement::onStopScheduler);
    connect(Program, &TTestsScheduler::onStepChanged, this, &TResultWin_Measurement::onStepChanged);
    connect(Program, &TTestsScheduler::onGetResult, this, &TResultWin_Measurement::onGetResult);
    connect(Program, &TTestsScheduler::onGetStatus, this, &TResultWin_Measurement::onGetStatus);
}

void TResultWin_Measurement::SetTest(TTestLevel* test)
{
    Test = test;
    MeasurementBusy = true;
    BusySet = true;
    Object = static_cast<TObjectLevel*>(test->FindParentOfType(typeid(TObjectLevel)));
    test->CopyTo(&Settings);
    if (Host) {
        QToolButton* ok = Host->Buttons[TemplateButton_Ok];
        ok->setIcon(QIcon(QStringLiteral(":/icons/onebit_save_file.png")));
        ok->setToolTip(QStringLiteral("Сохранить измерение"));
        connect(ok, &QToolButton::clicked, this, &TResultWin_Measurement::SaveMeasurement);
        connect(Host->Buttons[TemplateButton_Start], &QToolButton::clicked, this,
            &TResultWin_Measurement::StartMeasurement);
        connect(
            Host->Buttons[TemplateButton_Stop], &QToolButton::clicked, this, &TResultWin_Measurement::StopMeasurement);
        connect(Host->Buttons[TemplateButton_StartDown], &QToolButton::clicked, this,
            &TResultWin_Measurement::StartMeasurementDown);
        connect(Host->Buttons[TemplateButton_StartSingle], &QToolButton::clicked, this,
            &TResultWin_Measurement::StartMeasurementSingle);
        connect(Host->Buttons[TemplateButton_StopAndNext], &QToolButton::clicked, this,
            &TResultWin_Measurement::StopMeasurementAndNext);
        Host->EnableButtons({TemplateButton_Scheme, TemplateButton_Stop, TemplateButton_Lock});
        if (StatusReceived())
            Host->EnableButtons({TemplateButton_Start});
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, Host, &TTemplateWin::SetLocked);
        Host->SetLocked(DeviceLocker.Locked);
    }
    CreateScheduler(true);
    test->FitToObject(Object);
    Program->BuildProgram(test);
    Table->Fill(Object, Program, &Settings);
    ClearResultsGrid(tableWidget_Results);
    UpdateStepGrid();
    UpdatePriorities();
    FillResults();
    UpdateCharts();
    SetupDataTable(tableWidget_Data, test);
    SetLabelColour(label_Error, Qt::red);
    label_Error->hide();
    UpdateStatus(nullptr);
    tabWidget_Data->setCurrentIndex(TabHist);
    if (Host && OffersStepStarts() && StatusReceived() && Program->GetMeasurementStepCount() > 1)
        Host->EnableButtons({TemplateButton_StartDown, TemplateButton_StartSingle});
}

void TResultWin_Measurement::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList*)
{
    Test = static_cast<TTestLevel*>(node->FindParentOfType(typeid(TTestLevel)));
    Object = static_cast<TObjectLevel*>(node->FindParentOfType(typeid(TObjectLevel)));
    CreateScheduler(false);
    LoadMeasurementFile(node, &Settings, Program, nullptr, nullptr);
    CorrectLoadedProgram();
    Table->Fill(Object, Program, &Settings);
    UpdateStepGrid();
    UpdatePriorities();
    FillResults();
    UpdateCharts();
    SetupDataTable(tableWidget_Data, &Settings);
    ShowSelectedStep();
    label_Status->hide();
    // The faults stored with the measurement; the first result carries them.
    unsigned errors = 0;
    for (int index = 3; index < Program->GetStepCount(); ++index) {
        const TTestStep* step = Program->GetStep(index);
        if (step && step->IsMeasurement()) {
            errors = unsigned(step->Results().Errors);
            break;
        }
    }
    if (errors != 0) {
        SetLabelColour(label_Error, Qt::gray);
        label_Error->setText(DeviceErrorsText(errors));
    }
    label_Error->setVisible(errors != 0);
    tabWidget_Data->setCurrentIndex(TabHist);
    if (Host) {
        QToolButton* config = Host->Buttons[TemplateButton_TestConfig];
        connect(config, &QToolButton::clicked, this, &TResultWin_Measurement::ShowSettings);
        config->setToolTip(QStringLiteral("Просмотр параметров измерения"));
        Host->EnableButtons({TemplateButton_Scheme, TemplateButton_TestConfig, TemplateButton_Report});
    }
}

int TResultWin_Measurement::CurrentStepIndex() const
{
    const int row = tableWidget_LTC->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : tableWidget_LTC->item(row, 0);
    return item ? item->data(GridIdRole).toInt() : -1;
}

int TResultWin_Measurement::CurrentParam() const
{
    const int row = tableWidget_Results->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : tableWidget_Results->item(row, 0);
    return item ? item->data(GridIdRole).toInt() : -1;
}

void TResultWin_Measurement::UpdatePriorities()
{
    const TTestStep* step = Program ? Program->GetStep(CurrentStepIndex()) : nullptr;
    if (step && step->IsMeasurement())
        SetResultPriorities(step->TestMode, Priorities);
}

void TResultWin_Measurement::UpdateStepGrid()
{
    if (!Program)
        return;
    tableWidget_LTC->setVisible(FillStepGrid(tableWidget_LTC, Program, Follow, &PendingRow));
}

void TResultWin_Measurement::FillResults()
{
    const int chosen = AutoSelectParam ? -1 : CurrentParam();
    FillResultsGrid(tableWidget_Results, *Table, Program, CurrentStepIndex(), Priorities, chosen);
}

bool TResultWin_Measurement::SelectedStepHasData() const
{
    const int index = CurrentStepIndex();
    const TTestStep* step = Program ? Program->GetStep(index) : nullptr;
    return step && step->IsMeasurement() && index < TResultsTable::MaxRows && Table->RowHasData[index];
}

void TResultWin_Measurement::ShowSelectedStep()
{
    if (!SelectedStepHasData()) {
        ClearResultsGrid(tableWidget_Results);
        ClearDataTable(tableWidget_Data);
        return;
    }
    FillResults();
    const TTestStep* step = Program->GetStep(CurrentStepIndex());
    DecorateDataTable(tableWidget_Data, step);
    FillDataTable(tableWidget_Data, step->Results().METHODID, step);
}

void TResultWin_Measurement::UpdateCharts()
{
    UpdateTapChart();
    UpdateBarChart();
    UpdateFrslChart();
}

void TResultWin_Measurement::SetTabShown(int index, bool shown)
{
    if (tabWidget_Data->isTabVisible(index) != shown)
        tabWidget_Data->setTabVisible(index, shown);
}

void TResultWin_Measurement::UpdateTapChart()
{
    const int param = CurrentParam();
    if (Table->IsFrsl || param < 1 || !Program || Program->HasSingleStepNumber()) {
        SetTabShown(TabGraph, false);
        return;
    }
    SetTabShown(TabGraph, DrawTapChart(TapChart, Table.get(), param, &TapFirst, &TapLast, &TapMin, &TapMax));
    TapChart->legend()->hide();
    SetTapAxisMode(TapMode);
}

void TResultWin_Measurement::UpdateBarChart()
{
    BarChart->removeAllSeries();
    const int param = CurrentParam();
    if (param < 1)
        return;
    const double limit = TResultsTable::InfinityLimit(param);
    BarChart->setTitle(ResultParamName(param));
    BarChart->legend()->hide();
    const QFont font = Host ? Host->font() : this->font();
    for (QAbstractAxis* axis : BarChart->axes()) {
        BarChart->removeAxis(axis);
        delete axis;
    }
    auto* categories = new QBarCategoryAxis;
    categories->setLabelsFont(font);
    BarChart->addAxis(categories, Qt::AlignBottom);
    auto* values = new QValueAxis;
    values->setLabelsFont(font);
    values->setTickCount(5);
    BarChart->addAxis(values, Qt::AlignLeft);
    for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel)
        if (Table->ChannelPresent[channel])
            categories->append(Table->ChannelName[channel]);
    const int row = CurrentStepIndex();
    const bool rowHasData = SelectedStepHasData();
    bool any = false;
    double min = 0;
    double max = 0;
    for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel) {
        if (!Table->ChannelPresent[channel])
            continue;
        auto* set = new QBarSet(Table->ChannelName[channel]);
        set->setColor(ChannelColors[channel]);
        set->setLabelColor(Qt::black);
        set->setLabelFont(font);
        if (rowHasData && Table->Valid[row][param][channel]) {
            double value = Table->Value(row, param, channel);
            // Reported as infinite: drawn as nothing.
            if (limit > 0 && std::fabs(value) > limit)
                value = 0;
            set->append(value);
            min = any ? std::min(min, value) : value;
            max = any ? std::max(max, value) : value;
            any = true;
        }
        auto* series = new QBarSeries;
        series->append(set);
        series->setLabelsVisible(true);
        series->setLabelsPrecision(6);
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        BarChart->addSeries(series);
        series->attachAxis(values);
    }
    if (Table->Params[param].Norm > 0)
        DrawLimitLines(BarChart, -1, 6, Table->Params[param].Norm);
    if (any) {
        if (max == min)
            max = min == 0 ? min + 1 : min * 1.01;
        BarMin = min;
        BarMax = max;
    } else {
        BarMin = 0;
        BarMax = 1;
    }
    SetBarAxisMode(BarMode);
}

void TResultWin_Measurement::UpdateFrslChart()
{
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

int TResultWin_Measurement::ClickedMode(QToolButton* button, int checkedMode)
{
    return button->isChecked() ? checkedMode : 0;
}

void TResultWin_Measurement::ShowModeButtons(int mode, QToolButton* maxMin, QToolButton* max0)
{
    maxMin->setChecked(mode == 1);
    max0->setChecked(mode == 2);
}

void TResultWin_Measurement::SetBarAxisMode(int mode)
{
    BarMode = mode;
    SetValueAxisMode(BarChart, mode, BarMin, BarMax);
    ShowModeButtons(mode, toolButton_Hist_Max_Min, toolButton_Hist_Max_0);
}

void TResultWin_Measurement::SetTapAxisMode(int mode)
{
    TapMode = mode;
    SetValueAxisMode(TapChart, mode, TapMin, TapMax);
    ShowModeButtons(mode, toolButton_Graph_Max_Min, toolButton_Graph_Max_0);
}

void TResultWin_Measurement::SetFrslAxisMode(int mode)
{
    FrslMode = mode;
    SetValueAxisMode(FrslChart, mode, FrslMin, FrslMax);
    ShowModeButtons(mode, toolButton_FRSL_Max_Min, toolButton_FRSL_Max_0);
}

void TResultWin_Measurement::UpdateStatus(TStatusStruct* status)
{
    if (!StatusReceived()) {
        label_Status->setText(HardwareInitNotice);
        label_Status->setMinimumSize(label_Status->sizeHint());
        label_Status->show();
        SetErrorLabelText(label_Error, QString());
        return;
    }
    if (!status) {
        SetErrorLabelText(label_Error, QString());
        return;
    }
    const int averages = Test ? Test->Averages : Settings.Averages;
    label_Status->setText(DeviceStatusLine(*status, status->Avrgs, averages));
    SetErrorLabelText(label_Error, status->Errors != 0 ? DeviceErrorsText(unsigned(status->Errors)) : QString());
}

void TResultWin_Measurement::RefreshAfterStart()
{
    Follow = true;
    UpdateStepGrid();
    UpdatePriorities();
    ClearResultsGrid(tableWidget_Results);
    ClearDataTable(tableWidget_Data);
    UpdateCharts();
}

void TResultWin_Measurement::StartMeasurement()
{
    Table->ClearValues();
    Program->StartMeasurement();
    RefreshAfterStart();
}

void TResultWin_Measurement::StartMeasurementDown()
{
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
    const auto corrections
        = [this](TTestsScheduler*, const TMeasurementSettingsStruct& confirmed) { CorrectProgramForSave(confirmed); };
    if (SaveSteppedMeasurement(Host ? static_cast<QWidget*>(Host) : this, Program, &Settings, Test, corrections)
        && Host)
        Host->DisableButtons({TemplateButton_Ok});
}

void TResultWin_Measurement::CorrectProgramForSave(const TMeasurementSettingsStruct& confirmed)
{
    ApplyStepCorrections(Program, confirmed);
}

void TResultWin_Measurement::CorrectLoadedProgram()
{
    Program->SetNominalVoltages();
}

void TResultWin_Measurement::ShowSchemeBtn()
{
    TShowSchemeWin::ShowScheme(Host ? static_cast<QWidget*>(Host) : this, Object, &Settings);
}

void TResultWin_Measurement::ShowSettings()
{
    if (!Test)
        return;
    auto frame = std::make_unique<TTemplateWin>(Host ? static_cast<QWidget*>(Host) : this);
    TSetupPage* page = Test->CreateSetupWin(frame->ui.widgetBase);
    if (!page)
        return;
    frame->SetContent(page->PageWidget());
    page->SettingsToForm(Object, &Settings);
    frame->SetReadOnly();
    page->PageWidget()->adjustSize();
    frame->exec();
}

void TResultWin_Measurement::onCloseEvent(QCloseEvent* event)
{
    if (Program && Program->IsRunning()) {
        Program->StopMeasurement();
        event->ignore();
        return;
    }
    event->accept();
    if (HardwareInterface)
        HardwareInterface->ErrorMask = ErrorMask_Idle;
    if (Host)
        Host->reject();
}

void TResultWin_Measurement::EnableRunStarts()
{
    if (!Host || !StatusReceived())
        return;
    Host->EnableButtons({TemplateButton_Start});
    if (Program && OffersStepStarts() && Program->GetMeasurementStepCount() > 1)
        Host->EnableButtons({TemplateButton_StartDown, TemplateButton_StartSingle});
}

void TResultWin_Measurement::onStartScheduler()
{
    if (!Host)
        return;
    Host->EnableButtons({TemplateButton_Stop});
    Host->DisableButtons({TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle,
        TemplateButton_Cancel, TemplateButton_Ok, TemplateButton_Report, TemplateButton_Lock});
}

void TResultWin_Measurement::onStopScheduler()
{
    if (Host) {
        Host->EnableButtons({TemplateButton_Cancel, TemplateButton_Lock});
        Host->DisableButtons({TemplateButton_StopAndNext});
        EnableRunStarts();
        if (Program && Program->GetResultStepCount() != 0)
            Host->EnableButtons({TemplateButton_Ok, TemplateButton_Report});
    }
    UpdateStepGrid();
}

void TResultWin_Measurement::onStepChanged(int current_step)
{
    if (current_step < 0)
        return;
    UpdateStepGrid();
    if (tableWidget_LTC->rowCount() > 0 && tableWidget_LTC->currentRow() < 0)
        tableWidget_LTC->setCurrentCell(0, 0);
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
    if (entry && entry->IsMeasurement() && entry->Settings().M_ID == aResult->M_ID && aResult->Averages != 0) {
        const int row = Program->CurrentStep;
        Table->StoreResults(row, aResult);
        Table->PropagateRow(row);
        Table->CalcDerivedRow(row);
        ResultStored(row);
        if (Host)
            Host->EnableButtons({TemplateButton_StopAndNext});
        if (Follow && PendingRow >= 0 && PendingRow < tableWidget_LTC->rowCount()) {
            tableWidget_LTC->setCurrentCell(PendingRow, 0);
            PendingRow = -1;
        }
        FillResults();
        UpdateCharts();
        DecorateDataTable(tableWidget_Data, entry);
        FillDataTable(tableWidget_Data, entry->TestMode, aResult);
    }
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
    Follow = false;
}

void TResultWin_Measurement::onCellChanged_GridLTC(int, int, int, int)
{
    if (!Program)
        return;
    UpdatePriorities();
    ShowSelectedStep();
    UpdateCharts();
    UpdateStatus(nullptr);
}

void TResultWin_Measurement::onCellClicked_ID(int, int)
{
    AutoSelectParam = false;
    UpdateCharts();
}
