#include "resultwin_drm.h"

#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "datatable.h"
#include "drmgraphcontrol.h"
#include "graphfile.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "pageform.h"
#include "questionbox.h"
#include "resultcharts.h"
#include "resultparams.h"
#include "resultwinparts.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "steppedsave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsschedulerwin.h"
#include "teststep.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>
#include <map>

namespace {
constexpr int TabGraph = 0;
constexpr int TabHist = 1;
constexpr int TabWave = 2;
constexpr int PageStart = 1;
constexpr int PageSteps = 2;
constexpr int PageMarks = 3;
constexpr int WaveSlots = 4;
constexpr int ExtraSlot = 3;
const QColor ExtraColour(0, 0, 128);

QToolButton* StepButton(
    QWidget* parent, const QString& name, const QString& text, const QString& tip, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(50);
    return button;
}

QLabel* TitleLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

bool IsDrmEntry(const TTestStep* entry)
{
    return entry && entry->IsMeasurement() && entry->TestMode == TDevice::Test_DRM;
}

// The entry's waveform, read from beside the measurement file when it has none yet; null when
// there is none that parses.
TGraphFile* ParsedWaveform(TTestStep* entry, const TMeasurementLevel* measurement)
{
    if (!entry->GraphFile)
        LoadStepGraphFile(entry, measurement);
    TGraphFile* file = StepGraphFile(entry);
    if (!file || !file->Buffer)
        return nullptr;
    if (!file->Parsed && !file->ParseChannels(file->Buffer))
        return nullptr;
    return file->Parsed ? file : nullptr;
}

// The selected channel's samples against time in seconds; widens [low, high] to take them in.
QList<QPointF> SelectedChannelPoints(qint64 count, double rate, double& low, double& high)
{
    QList<QPointF> points(count);
    QPointF* point = points.data();
    for (qint64 j = 0; j < count; ++j) {
        const double value = GraphSampleReader(int(j));
        point[j] = QPointF(double(j) / rate, value);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return points;
}

// The starts of an idle run, once the unit has answered: Start, and the starts from one entry when
// the program has more than one measurement.
void OfferRunStarts(TTemplateWin* host, const TTestsScheduler* scheduler)
{
    if (!host || !UnitStatusReceived())
        return;
    host->EnableButtons({TemplateButton_Start});
    if (scheduler && scheduler->GetMeasurementStepCount() > 1)
        host->EnableButtons({TemplateButton_StartDown, TemplateButton_StartSingle});
}

void RemoveAxes(QChart* chart, Qt::Orientations orientations)
{
    for (QAbstractAxis* axis : chart->axes(orientations)) {
        chart->removeAxis(axis);
        delete axis;
    }
}
} // namespace

int TResultWin_DRM::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
int TResultWin_DRM::CountdownTickMs = 1000;

int TResultWin_DRM::SwitchingCountdown(int switchMs)
{
    return std::max(1, switchMs / 1000);
}

bool TResultWin_DRM::OpenGLCurves()
{
    // The chart view fails showing an OpenGL series where no context can be made, and on the
    // platforms without a screen, whose windows cannot take OpenGL content even with a context
    // (offscreen beside an X display). Once known, the answer holds for the run of the program.
    static const bool available = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return false;
        QOpenGLContext context;
        return context.create();
    }();
    return available;
}

TResultWin_DRM::TResultWin_DRM(QWidget* parent)
    : QWidget(parent)
    , Table(std::make_unique<TResultsTable>())
{
    BuildForm();
    Host = qobject_cast<TTemplateWin*>(window());
    SetResultPriorities(0, Priorities);
    CreateCharts();

    ConnectFrameAndGrids(Host, this, Table.get());

    if (Host) {
        ShowOkAsSave(Host->Buttons[TemplateButton_Ok]);
        Host->EnableButtons({TemplateButton_Cancel});
        Host->DisableButtons({TemplateButton_Database, TemplateButton_Ok});
    }

    tableWidget_LTC->setHorizontalHeaderLabels({QStringLiteral("Измерение")});
    tableWidget_Results->setColumnCount(TResultsTable::ChannelCount + 1);
    tableWidget_Results->setHorizontalHeaderLabels(
        {QStringLiteral("Результаты измерения"), QString(), QString(), QString(), QString(), QString(), QString()});
    for (int column = 0; column < tableWidget_Results->columnCount(); ++column)
        tableWidget_Results->setColumnHidden(column, true);

    GraphControl = new TDRMGraphControl(stackedWidget_Control);
    GraphControl->SetChartView(WaveView);
    stackedWidget_Control->addWidget(GraphControl);
    connect(GraphControl, &TDRMGraphControl::onCursorChanged, this, &TResultWin_DRM::onCursorChanged);
    connect(GraphControl, &TDRMGraphControl::onPhaseVisible, this,
        [this](uint32_t phase, bool visible) { onPhaseVisible(int(phase), visible); });

    toolButton_StartStop->setStyleSheet(QStringLiteral("QToolButton { border: 0; width: 60px; height: 60px; "
                                                       "border-radius: 30px; background-color: #C0D3D3D3; "
                                                       "padding: 0; margin: 0; }"));
    KeepGridSelectionColours(tableWidget_LTC);
    KeepGridSelectionColours(tableWidget_Results);
    progressBar_Download->hide();
}

TResultWin_DRM::~TResultWin_DRM()
{
    if (TimerId != 0)
        killTimer(TimerId);
    if (BusySet)
        MeasurementBusy = false;
}

void TResultWin_DRM::BuildForm()
{
    setObjectName(QStringLiteral("TResultWin_DRM"));
    setWindowModality(Qt::WindowModal);
    resize(739, 531);
    setFont(ResultFont(14));
    setWindowTitle(QStringLiteral("Результаты измерения DRM"));

    auto* chartLayout = new QVBoxLayout(this);
    chartLayout->setObjectName(QStringLiteral("verticalLayout_Chart"));
    chartLayout->setContentsMargins(0, 0, 0, 0);

    auto* data = new QWidget(this);
    data->setObjectName(QStringLiteral("widget_Data"));
    auto* grid = new QGridLayout(data);
    grid->setContentsMargins(0, 0, 0, 0);

    tableWidget_LTC = new QTableWidget(data);
    tableWidget_LTC->setObjectName(QStringLiteral("tableWidget_LTC"));
    tableWidget_LTC->setMinimumSize(240, 168);
    tableWidget_LTC->setMaximumSize(240, 168);
    tableWidget_LTC->setFrameShape(QFrame::Box);
    tableWidget_LTC->setFrameShadow(QFrame::Plain);
    tableWidget_LTC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget_LTC->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_LTC->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_LTC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_LTC->setColumnCount(1);
    tableWidget_LTC->horizontalHeader()->setStretchLastSection(true);
    tableWidget_LTC->verticalHeader()->hide();

    tableWidget_Results = new QTableWidget(data);
    tableWidget_Results->setObjectName(QStringLiteral("tableWidget_Results"));
    tableWidget_Results->setMaximumHeight(168);
    tableWidget_Results->setFrameShape(QFrame::Box);
    tableWidget_Results->setFrameShadow(QFrame::Plain);
    tableWidget_Results->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Results->verticalHeader()->hide();

    stackedWidget_Control = new QStackedWidget(data);
    stackedWidget_Control->setObjectName(QStringLiteral("stackedWidget_Control"));
    stackedWidget_Control->setMaximumWidth(240);
    stackedWidget_Control->setFrameShape(QFrame::Panel);
    BuildControlPages();

    tabWidget_Data = new QTabWidget(data);
    tabWidget_Data->setObjectName(QStringLiteral("tabWidget_Data"));
    tabWidget_Data->setMinimumHeight(200);
    const QString maxMin = QStringLiteral(":/icons/onebit_max_min.png");
    const QString max0 = QStringLiteral(":/icons/onebit_max_0.png");
    const QString maxX = QStringLiteral(":/icons/onebit_max_x.png");
    QWidget* graph = AddChartTab(tabWidget_Data, QStringLiteral("tab_Graph"), QStringLiteral("График"),
        QStringLiteral("layout_Graph"), QStringLiteral("widget_Graph"));
    toolButton_Graph_Max_Min = MakeChartAxisButton(graph, QStringLiteral("toolButton_Graph_Max_Min"), maxMin, true);
    toolButton_Graph_Max_0 = MakeChartAxisButton(graph, QStringLiteral("toolButton_Graph_Max_0"), max0, true);
    toolButton_Graph_Max_X = MakeChartAxisButton(graph, QStringLiteral("toolButton_Graph_Max_X"), maxX, false);
    QWidget* hist = AddChartTab(tabWidget_Data, QStringLiteral("tab_Hist"), QStringLiteral("Гистограммы"),
        QStringLiteral("layout_Hist"), QStringLiteral("widget_Hist"));
    toolButton_Hist_Max_Min = MakeChartAxisButton(hist, QStringLiteral("toolButton_Hist_Max_Min"), maxMin, true);
    toolButton_Hist_Max_0 = MakeChartAxisButton(hist, QStringLiteral("toolButton_Hist_Max_0"), max0, true);
    QWidget* wave = AddChartTab(tabWidget_Data, QStringLiteral("tab_Wave"), QStringLiteral("Сигнал"),
        QStringLiteral("layout_Wave"), QStringLiteral("widget_Wave"));
    toolButton_Wave_Max_Min = MakeChartAxisButton(wave, QStringLiteral("toolButton_Wave_Max_Min"), maxMin, true);
    toolButton_Wave_Max_0 = MakeChartAxisButton(wave, QStringLiteral("toolButton_Wave_Max_0"), max0, true);
    toolButton_Wave_Max_X = MakeChartAxisButton(wave, QStringLiteral("toolButton_Wave_Max_X"), maxX, false);
    toolButton_Wave_Zoom_X = MakeChartAxisButton(
        wave, QStringLiteral("toolButton_Wave_Zoom_X"), QStringLiteral(":/icons/onebit_zoom_x.png"), true);
    toolButton_Wave_Zoom_X->setChecked(true);
    auto* dataTab = new QWidget;
    dataTab->setObjectName(QStringLiteral("tab_Data"));
    auto* dataTabLayout = new QVBoxLayout(dataTab);
    dataTabLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget_Data = NewDataTable(dataTab);
    dataTabLayout->addWidget(tableWidget_Data);
    tabWidget_Data->addTab(dataTab, QStringLiteral("Данные"));
    tabWidget_Data->setCurrentIndex(TabWave);

    grid->addWidget(tableWidget_LTC, 0, 0);
    grid->addWidget(tableWidget_Results, 0, 1);
    grid->addWidget(stackedWidget_Control, 1, 0);
    grid->addWidget(tabWidget_Data, 1, 1);
    chartLayout->addWidget(data);

    AddStatusLabels(this, chartLayout, &label_Status, &label_Error);
}

QWidget* TResultWin_DRM::BuildControlPages()
{
    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("stackedWidget_ControlPage0"));
    stackedWidget_Control->addWidget(page0);

    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("stackedWidget_ControlPage1"));
    auto* layout1 = new QVBoxLayout(page1);
    label_Title1 = TitleLabel(page1, QStringLiteral("label_Title1"));
    layout1->addWidget(label_Title1);
    widget_Button = new QWidget(page1);
    widget_Button->setObjectName(QStringLiteral("widget_Button"));
    widget_Button->setMinimumHeight(109);
    auto* picture = new QLabel(widget_Button);
    picture->setObjectName(QStringLiteral("label_Button"));
    picture->setGeometry(16, 1, 194, 109);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/start_button.png")));
    toolButton_StartStop = new QToolButton(widget_Button);
    toolButton_StartStop->setObjectName(QStringLiteral("toolButton_StartStop"));
    toolButton_StartStop->setGeometry(41, 25, 60, 60);
    toolButton_StartStop->raise();
    layout1->addWidget(widget_Button);
    layout1->addStretch(1);
    stackedWidget_Control->addWidget(page1);

    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("stackedWidget_ControlPage2"));
    auto* layout2 = new QVBoxLayout(page2);
    label_Title2 = TitleLabel(page2, QStringLiteral("label_Title2"));
    layout2->addWidget(label_Title2);
    frame_OLTCPos = new QFrame(page2);
    frame_OLTCPos->setObjectName(QStringLiteral("frame_OLTCPos"));
    frame_OLTCPos->setFrameShape(QFrame::Box);
    frame_OLTCPos->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(frame_OLTCPos);
    auto* position = new QLabel(QStringLiteral("Текущее положение:"), frame_OLTCPos);
    position->setObjectName(QStringLiteral("label_OLTCPos"));
    position->setWordWrap(true);
    frameLayout->addWidget(position);
    spinBox_OLTCTap = new QSpinBox(frame_OLTCPos);
    spinBox_OLTCTap->setObjectName(QStringLiteral("spinBox_OLTCTap"));
    spinBox_OLTCTap->setRange(1, TTestsSchedulerWin::DefaultOLTCMaximum);
    spinBox_OLTCTap->setSingleStep(1);
    spinBox_OLTCTap->setValue(11);
    spinBox_OLTCTap->setMinimumHeight(30);
    frameLayout->addWidget(spinBox_OLTCTap);
    auto* steps = new QHBoxLayout;
    toolButton_OLTCDown = StepButton(frame_OLTCPos, QStringLiteral("toolButton_OLTCDown"), QStringLiteral("-1"),
        QStringLiteral("Переключить вниз"), QStringLiteral(":/icons/onebit_28_down_blue.png"));
    toolButton_OLTCUp = StepButton(frame_OLTCPos, QStringLiteral("toolButton_OLTCUp"), QStringLiteral("+1"),
        QStringLiteral("Переключить вверх"), QStringLiteral(":/icons/onebit_30_up_blue.png"));
    steps->addWidget(toolButton_OLTCDown);
    steps->addWidget(toolButton_OLTCUp);
    frameLayout->addLayout(steps);
    layout2->addWidget(frame_OLTCPos);
    toolButton_Continue
        = StepButton(page2, QStringLiteral("toolButton_Continue"), QStringLiteral("Положение\nустановлено"),
            QStringLiteral("Начать измерение"), QStringLiteral(":/icons/onebit_06_run.png"));
    layout2->addWidget(toolButton_Continue);
    progressBar_Pause = new QProgressBar(page2);
    progressBar_Pause->setObjectName(QStringLiteral("progressBar_Pause"));
    progressBar_Pause->setMaximum(5);
    progressBar_Pause->setValue(1);
    progressBar_Pause->setInvertedAppearance(true);
    progressBar_Pause->setFormat(QStringLiteral("%v сек"));
    progressBar_Pause->setMinimumHeight(30);
    layout2->addWidget(progressBar_Pause);
    progressBar_Download = new QProgressBar(page2);
    progressBar_Download->setObjectName(QStringLiteral("progressBar_Download"));
    progressBar_Download->setMaximum(100);
    progressBar_Download->setValue(45);
    progressBar_Download->setFormat(QStringLiteral("Обработка %v%"));
    progressBar_Download->setMinimumHeight(30);
    layout2->addWidget(progressBar_Download);
    layout2->addStretch(1);
    stackedWidget_Control->addWidget(page2);
    stackedWidget_Control->setCurrentIndex(PageSteps);
    return page2;
}

void TResultWin_DRM::CreateCharts()
{
    QWidget* fontSource = Host ? static_cast<QWidget*>(Host) : this;
    TapChart = new Chart;
    TapView = new ChartView(TapChart, this);
    BarChart = new Chart;
    BarView = new ChartView(BarChart, this);
    BarView->setInteractive(false);
    WaveChart = new Chart;
    WaveView = new ChartView(WaveChart, this);
    for (ChartView* view : {TapView, BarView, WaveView})
        SetupChartView(view, fontSource);
    WaveView->EnableTouch();
    findChild<QHBoxLayout*>(QStringLiteral("layout_Graph"))->insertWidget(0, TapView, 1);
    findChild<QHBoxLayout*>(QStringLiteral("layout_Hist"))->insertWidget(0, BarView, 1);
    findChild<QHBoxLayout*>(QStringLiteral("layout_Wave"))->insertWidget(0, WaveView, 1);

    ConnectAxisModeButtons(
        this, toolButton_Graph_Max_Min, toolButton_Graph_Max_0, [this](int mode) { SetTapAxisMode(mode); });
    connect(toolButton_Graph_Max_X, &QToolButton::clicked, this, [this] {
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(TapChart));
        if (axis && TapMin != 0)
            axis->setRange(TapMin - 1, TapMax + 1);
    });
    ConnectAxisModeButtons(
        this, toolButton_Hist_Max_Min, toolButton_Hist_Max_0, [this](int mode) { SetBarAxisMode(mode); });
    ConnectAxisModeButtons(
        this, toolButton_Wave_Max_Min, toolButton_Wave_Max_0, [this](int mode) { SetWaveAxisMode(mode); });
    connect(toolButton_Wave_Max_X, &QToolButton::clicked, this, &TResultWin_DRM::onMaxX);
    connect(toolButton_Wave_Zoom_X, &QToolButton::clicked, this, &TResultWin_DRM::onZoomX);
}

void TResultWin_DRM::CreateScheduler()
{
    Scheduler = new TTestsScheduler(Host ? static_cast<QWidget*>(Host) : this, Object, SchedulerTickMs);
}

void TResultWin_DRM::FitTapRange()
{
    int oltc = 0;
    int nltc = 0;
    TTestsSchedulerWin::PositionMaxima(Scheduler, &oltc, &nltc);
    const QSignalBlocker blocker(spinBox_OLTCTap);
    spinBox_OLTCTap->setRange(1, oltc);
}

// ---- set-up ----

void TResultWin_DRM::SetTest(TTestLevel* test)
{
    MeasurementBusy = true;
    BusySet = true;
    if (TimerId != 0) {
        killTimer(TimerId);
        TimerId = 0;
    }
    Measurement = nullptr;
    Test = test;
    MarksChanged = false;
    Object = static_cast<TObjectLevel*>(test->FindParentOfType(typeid(TObjectLevel)));
    test->CopyTo(&Settings);
    if (Host)
        ConnectRunButtons(Host, this);
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
    if (!Scheduler) {
        CreateScheduler();
        connect(Scheduler, &TTestsScheduler::onStartScheduler, this, &TResultWin_DRM::onStartScheduler);
        connect(Scheduler, &TTestsScheduler::onStopScheduler, this, &TResultWin_DRM::onStopScheduler);
        connect(Scheduler, &TTestsScheduler::onStepChanged, this, &TResultWin_DRM::onStepChanged);
        connect(Scheduler, &TTestsScheduler::onGetResult, this, &TResultWin_DRM::onGetResult);
        connect(Scheduler, &TTestsScheduler::onGetStatus, this, &TResultWin_DRM::onGetStatus);
        connect(
            Scheduler, &TTestsScheduler::onStateMachineStepChanged, this, &TResultWin_DRM::onStateMachineStepChanged);
        connect(spinBox_OLTCTap, qOverload<int>(&QSpinBox::valueChanged), this, &TResultWin_DRM::onLTCValueChanged);
        connect(toolButton_OLTCDown, &QToolButton::clicked, this,
            [this] { OLTCPressed(TOLTCParamStruct::LTCDirection_Down); });
        connect(
            toolButton_OLTCUp, &QToolButton::clicked, this, [this] { OLTCPressed(TOLTCParamStruct::LTCDirection_Up); });
        connect(toolButton_Continue, &QToolButton::clicked, this, &TResultWin_DRM::ContinueClicked);
        connect(toolButton_StartStop, &QToolButton::clicked, this, &TResultWin_DRM::StartStopButtonClicked);
    }
    if (HardwareInterface)
        connect(HardwareInterface, &THardwareInterface::downloadProgress, this, &TResultWin_DRM::onDownloadProgress,
            Qt::UniqueConnection);
    test->FitToObject(Object);
    Scheduler->BuildProgram(test);
    Table->Fill(Object, Scheduler, &Settings);
    FitTapRange();

    ClearResultsGrid(tableWidget_Results);
    UpdateStepGrid();
    UpdatePriorities();
    FillResults();
    UpdateCharts();
    SetupDataTable(tableWidget_Data, test);
    SetLabelTextColour(label_Error, Qt::red);
    label_Error->hide();
    UpdateStatus(nullptr);
    SelectControlPage(0);
    tabWidget_Data->setCurrentIndex(TabHist);
    if (Host && UnitStatusReceived() && Scheduler->GetMeasurementStepCount() > 1)
        Host->EnableButtons({TemplateButton_StartDown, TemplateButton_StartSingle});
    if (CountdownTickMs > 0)
        TimerId = startTimer(CountdownTickMs, Qt::CoarseTimer);
}

void TResultWin_DRM::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList*)
{
    Measurement = dynamic_cast<TMeasurementLevel*>(node);
    Test = static_cast<TTestLevel*>(node->FindParentOfType(typeid(TTestLevel)));
    Object = static_cast<TObjectLevel*>(node->FindParentOfType(typeid(TObjectLevel)));
    if (Host) {
        connect(Host->Buttons[TemplateButton_Ok], &QToolButton::clicked, this, &TResultWin_DRM::SaveTimeMarks,
            Qt::UniqueConnection);
        Host->DisableButtons({TemplateButton_Ok});
    }
    if (!Scheduler)
        Scheduler = new TTestsScheduler(Host ? static_cast<QWidget*>(Host) : this, Object, 0);
    LoadMeasurementFile(node, &Settings, Scheduler, nullptr, nullptr);
    Table->Fill(Object, Scheduler, &Settings);
    {
        const QSignalBlocker blocker(tableWidget_LTC);
        UpdateStepGrid();
        UpdatePriorities();
        FillResults();
        UpdateCharts();
        SetupDataTable(tableWidget_Data, node);
        if (SelectedStepHasData())
            ShowStepData(tableWidget_Data, CurrentEntry());
        else
            ClearDataTable(tableWidget_Data);
        SelectControlPage(0);
        label_Status->hide();
        ShowSavedFaults(label_Error, SavedErrorWord(Scheduler));
        tabWidget_Data->setCurrentIndex(TabHist);
        if (Host)
            OfferSavedViewButtons(Host, this);
    }
}

// ---- grids and the selected step ----

int TResultWin_DRM::CurrentStepIndex() const
{
    return GridRowId(tableWidget_LTC);
}

int TResultWin_DRM::CurrentParam() const
{
    return GridRowId(tableWidget_Results);
}

TTestStep* TResultWin_DRM::CurrentEntry() const
{
    return Scheduler ? Scheduler->GetStep(CurrentStepIndex()) : nullptr;
}

void TResultWin_DRM::UpdatePriorities()
{
    const TTestStep* entry = CurrentEntry();
    if (entry && entry->IsMeasurement())
        SetResultPriorities(entry->TestMode, Priorities);
}

void TResultWin_DRM::UpdateStepGrid()
{
    if (Scheduler)
        tableWidget_LTC->setEnabled(FillStepGrid(tableWidget_LTC, Scheduler, Follow, &PendingRow));
}

void TResultWin_DRM::FillResults()
{
    const int chosen = AutoSelectParam ? -1 : CurrentParam();
    FillResultsGrid(tableWidget_Results, *Table, Scheduler, CurrentStepIndex(), Priorities, chosen);
}

bool TResultWin_DRM::SelectedStepHasData() const
{
    return StepRowHasData(Scheduler, *Table, CurrentStepIndex());
}

void TResultWin_DRM::RefreshSelectedStep()
{
    if (SelectedStepHasData()) {
        FillResults();
        ShowStepData(tableWidget_Data, CurrentEntry());
    } else {
        ClearResultsGrid(tableWidget_Results);
        ClearDataTable(tableWidget_Data);
    }
    UpdateCharts(true);
}

void TResultWin_DRM::UpdateStatus(TStatusStruct* status)
{
    ShowDeviceStatus(label_Status, label_Error, status, Test ? Test->Averages : Settings.Averages);
}

// ---- step controls ----

void TResultWin_DRM::ShowStepControls(TTestStep* entry, TTestsScheduler::TStateMachineStep step)
{
    widget_Button->hide();
    frame_OLTCPos->hide();
    toolButton_Continue->hide();
    if (!entry || entry->Kind == TTestStep::StepKind_None) {
        label_Title2->hide();
        // A countdown left running would end the switching of a run that is being stopped.
        progressBar_Pause->setValue(0);
        progressBar_Pause->hide();
        return;
    }
    const QString text = TestStepText(entry);
    label_Title2->setText(text);
    label_Title2->show();
    switch (entry->Kind) {
    case TTestStep::StepKind_StartConfirm:
        SelectControlPage(PageStart);
        label_Title1->setText(text);
        label_Title1->show();
        widget_Button->show();
        break;
    case TTestStep::StepKind_TapSwitchStart:
        SelectControlPage(PageSteps);
        if (Scheduler) {
            FitTapRange();
            spinBox_OLTCTap->setValue(Scheduler->OLTCPosition);
        }
        frame_OLTCPos->show();
        frame_OLTCPos->setEnabled(true);
        toolButton_Continue->setText(QStringLiteral("Положение\nустановлено"));
        toolButton_Continue->show();
        toolButton_Continue->setEnabled(spinBox_OLTCTap->value() == entry->LTCPos);
        break;
    case TTestStep::StepKind_Measurement:
    case TTestStep::StepKind_Measured:
        SelectControlPage(PageSteps);
        if (step == TTestsScheduler::DRMState_WaitUser) {
            label_Title2->setText(QStringLiteral("Измерение на\nпереключении %1\nиз положения %2\nв положение %3")
                                      .arg(QStringLiteral("РПН"))
                                      .arg(entry->Prev_OLTC_Pos)
                                      .arg(entry->LTCPos));
            toolButton_Continue->setEnabled(true);
            toolButton_Continue->show();
            toolButton_Continue->setText(QStringLiteral("Начать\nизмерение на\nпереключении"));
        } else if (step == TTestsScheduler::DRMState_WaitStopedLTC) {
            const int seconds = SwitchingCountdown(entry->LTCSwitch);
            progressBar_Pause->setMaximum(seconds);
            progressBar_Pause->setValue(seconds);
            progressBar_Pause->show();
        } else {
            progressBar_Pause->setValue(0);
            progressBar_Pause->hide();
        }
        break;
    default:
        break;
    }
}

void TResultWin_DRM::SelectControlPage(int page)
{
    if (page == 0) {
        TTestStep* entry = CurrentEntry();
        if (IsDrmEntry(entry) && ParsedWaveform(entry, Measurement))
            page = PageMarks;
    }
    if (stackedWidget_Control->currentIndex() != page)
        stackedWidget_Control->setCurrentIndex(page);
}

void TResultWin_DRM::OLTCPressed(TOLTCParamStruct::TLTCDirection aDirection)
{
    if (!Scheduler)
        return;
    const bool down = aDirection == TOLTCParamStruct::LTCDirection_Down;
    // At the end of the changer's range there is no position to switch to: neither the count nor
    // the unit is told of one.
    if (down ? spinBox_OLTCTap->value() <= spinBox_OLTCTap->minimum()
             : spinBox_OLTCTap->value() >= spinBox_OLTCTap->maximum())
        return;
    spinBox_OLTCTap->stepBy(down ? -1 : 1);
    Scheduler->OLTCPosition += down ? -1 : 1;
    const TTestStep* entry = Scheduler->GetCurrentStep();
    if (!entry)
        return;
    const int seconds = SwitchingCountdown(entry->LTCSwitch);
    progressBar_Pause->setMaximum(seconds);
    progressBar_Pause->setValue(seconds);
    progressBar_Pause->show();
    frame_OLTCPos->setEnabled(false);
    toolButton_Continue->setEnabled(false);
    TOLTCParamStruct command;
    command.NMS = entry->LTCPulse;
    command.FMS = entry->LTCSwitch;
    command.SwitchTimeout = 15000;
    command.Direction = aDirection;
    if (HardwareInterface)
        HardwareInterface->SendLTCCommand(&command);
}

void TResultWin_DRM::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    CountdownTick();
}

void TResultWin_DRM::CountdownTick()
{
    if (progressBar_Pause->value() < 1)
        return;
    progressBar_Pause->setValue(progressBar_Pause->value() - 1);
    progressBar_Pause->show();
    if (progressBar_Pause->value() != 0)
        return;
    progressBar_Pause->hide();
    if (Scheduler)
        Scheduler->LTCStopped();
}

void TResultWin_DRM::ContinueClicked()
{
    if (Scheduler)
        Scheduler->Continue();
    frame_OLTCPos->hide();
}

void TResultWin_DRM::onLTCValueChanged(int)
{
    if (!Scheduler) {
        toolButton_Continue->setEnabled(false);
        return;
    }
    const TTestStep* entry = Scheduler->GetCurrentStep();
    if (!entry)
        return;
    toolButton_Continue->setEnabled(
        entry->Kind == TTestStep::StepKind_TapSwitchStart && spinBox_OLTCTap->value() == entry->LTCPos);
}

void TResultWin_DRM::StartStopButtonClicked()
{
    if (Scheduler && HardwareInterface)
        HardwareInterface->HandleStartButton();
}

void TResultWin_DRM::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const bool shown = bytesTotal != 0 && bytesReceived != 0 && bytesReceived < bytesTotal && Scheduler
        && Scheduler->IsGraphDownloading();
    if (shown)
        progressBar_Download->setValue(int(bytesReceived * 100 / bytesTotal));
    progressBar_Download->setVisible(shown);
}

void TResultWin_DRM::onStateMachineStepChanged(TTestsScheduler::TStateMachineStep aStep)
{
    if (Scheduler)
        ShowStepControls(Scheduler->GetCurrentStep(), aStep);
}

// ---- run commands ----

void TResultWin_DRM::ResetViews()
{
    Follow = true;
    UpdateStepGrid();
    UpdatePriorities();
    ClearResultsGrid(tableWidget_Results);
    ClearDataTable(tableWidget_Data);
    UpdateCharts(true);
    if (stackedWidget_Control->currentIndex() != PageStart)
        stackedWidget_Control->setCurrentIndex(PageStart);
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
}

void TResultWin_DRM::StartMeasurement()
{
    StartRun(TTestsScheduler::RunMode_All);
}

void TResultWin_DRM::StartMeasurementDown()
{
    StartRun(TTestsScheduler::RunMode_Down);
}

void TResultWin_DRM::StartMeasurementSingle()
{
    StartRun(TTestsScheduler::RunMode_Single);
}

void TResultWin_DRM::StartRun(int mode)
{
    // A new run's marks belong to no saved file yet.
    Measurement = nullptr;
    MarksChanged = false;
    if (mode == TTestsScheduler::RunMode_All)
        Table->ClearValues();
    if (Scheduler) {
        if (mode == TTestsScheduler::RunMode_Down)
            Scheduler->StartMeasurementDown(CurrentStepIndex());
        else if (mode == TTestsScheduler::RunMode_Single)
            Scheduler->StartMeasurementSingle(CurrentStepIndex());
        else
            Scheduler->StartMeasurement();
    }
    ResetViews();
}

void TResultWin_DRM::StopMeasurement()
{
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
    if (Scheduler)
        Scheduler->StopMeasurement();
    else
        onStopScheduler();
}

void TResultWin_DRM::StopMeasurementAndNext()
{
    if (Scheduler)
        Scheduler->StopMeasurementAndNext();
    UpdateTapChart();
    UpdateWaveChart();
}

void TResultWin_DRM::SaveMeasurement()
{
    // After the save, Ok writes marks moved since into that file.
    if (Measurement) {
        SaveTimeMarks();
        return;
    }
    TMeasurementLevel* node
        = SaveSteppedMeasurement(Host ? static_cast<QWidget*>(Host) : this, Scheduler, &Settings, Test);
    if (!node)
        return;
    Measurement = node;
    MarksChanged = false;
    if (Host)
        Host->DisableButtons({TemplateButton_Ok});
}

void TResultWin_DRM::ShowSchemeBtn()
{
    TShowSchemeWin::ShowScheme(Host ? static_cast<QWidget*>(Host) : this, Object, &Settings);
}

void TResultWin_DRM::ShowSettings()
{
    ShowSettingsReadOnly(Host ? static_cast<QWidget*>(Host) : this, Test, Object, &Settings);
}

// ---- scheduler slots ----

void TResultWin_DRM::onStartScheduler()
{
    if (Host)
        ShowRunningButtons(Host);
}

void TResultWin_DRM::onStopScheduler()
{
    if (Host) {
        Host->EnableButtons({TemplateButton_Cancel, TemplateButton_Lock});
        OfferRunStarts(Host, Scheduler);
        Host->DisableButtons({TemplateButton_StopAndNext});
        if (Scheduler && Scheduler->GetResultStepCount() != 0)
            Host->EnableButtons({TemplateButton_Ok, TemplateButton_Report});
    }
    UpdateStepGrid();
    SelectControlPage(0);
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
}

void TResultWin_DRM::onStepChanged(int current_step)
{
    if (current_step < 0)
        return;
    TTestStep* entry = Scheduler && Scheduler->IsRunning() ? Scheduler->GetStep(current_step) : nullptr;
    ShowStepControls(entry, TTestsScheduler::StartStopState_None);
    UpdateStepGrid();
    UpdatePriorities();
    RefreshSelectedStep();
    UpdateStatus(nullptr);
    if (Host)
        Host->DisableButtons({TemplateButton_StopAndNext});
}

void TResultWin_DRM::onGetResult(TMeasurementResultsStruct* aResult)
{
    TTestStep* entry = Scheduler ? Scheduler->GetCurrentStep() : nullptr;
    if (entry && entry->IsMeasurement() && entry->Settings().M_ID == aResult->M_ID && aResult->Averages != 0) {
        const int row = Scheduler->CurrentStep;
        StoreResultRow(*Table, row, aResult);
        UpdateStepGrid();
        FollowPendingRow(tableWidget_LTC, Follow, &PendingRow);
        FillResults();
        UpdateCharts();
        DecorateDataTable(tableWidget_Data, entry);
        FillDataTable(tableWidget_Data, entry->TestMode, aResult);
    }
    UpdateStatus(aResult);
}

void TResultWin_DRM::onGetStatus(TStatusStruct* aStatusStruct)
{
    // The unit may answer only after set-up: its first status offers the starts then.
    if (Scheduler && !Scheduler->IsRunning())
        OfferRunStarts(Host, Scheduler);
    UpdateStatus(aStatusStruct);
}

// ---- grid slots ----

void TResultWin_DRM::onCellClicked_GridLTC(int, int)
{
    Follow = false;
}

void TResultWin_DRM::onCellChanged_GridLTC(int, int, int, int)
{
    if (!Scheduler)
        return;
    UpdatePriorities();
    if (MarksHaveFile() && TimeMarksChanged()) {
        MarksChanged = true;
        if (Host)
            Host->EnableButtons({TemplateButton_Ok});
    }
    RefreshSelectedStep();
    UpdateStatus(nullptr);
}

void TResultWin_DRM::onCellClicked_ID(int, int)
{
    AutoSelectParam = false;
    if (auto* axis = qobject_cast<QValueAxis*>(FirstHorizontalAxis(WaveChart))) {
        WaveFrom = axis->min();
        WaveTo = axis->max();
    }
    UpdateCharts();
}

// ---- charts ----

void TResultWin_DRM::SetTabShown(int index, bool shown)
{
    if (tabWidget_Data->isTabVisible(index) != shown)
        tabWidget_Data->setTabVisible(index, shown);
}

void TResultWin_DRM::UpdateCharts(bool wholeWave)
{
    // Another step's waveform is shown whole at first.
    if (wholeWave) {
        WaveFrom = 0;
        WaveTo = 0;
    }
    UpdateTapChart();
    UpdateBarChart();
    UpdateWaveChart();
}

void TResultWin_DRM::SetTapAxisMode(int mode)
{
    TapAxisMode = mode;
    ShowAxisMode(TapChart, mode, TapYMin, TapYMax, toolButton_Graph_Max_Min, toolButton_Graph_Max_0);
}

void TResultWin_DRM::SetWaveAxisMode(int mode)
{
    WaveAxisMode = mode;
    ShowAxisMode(WaveChart, mode, WaveYMin, WaveYMax, toolButton_Wave_Max_Min, toolButton_Wave_Max_0);
}

void TResultWin_DRM::UpdateTapChart()
{
    SetTabShown(TabGraph, DrawStepChart(CurrentParam()));
    TapChart->legend()->hide();
    SetTapAxisMode(TapAxisMode);
}

bool TResultWin_DRM::DrawStepChart(int param)
{
    TapChart->removeAllSeries();
    if (param < 1 || !Scheduler || Scheduler->HasSingleStepNumber())
        return false;
    TapChart->setTitle(ResultParamName(param));
    const QFont font = Host ? Host->font() : this->font();
    RemoveAxes(TapChart, Qt::Horizontal | Qt::Vertical);
    auto* categories = new QCategoryAxis;
    categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    categories->setLabelsFont(font);
    TapChart->addAxis(categories, Qt::AlignBottom);
    auto* values = new QValueAxis;
    values->setTickCount(5);
    values->setLabelsFont(font);
    TapChart->addAxis(values, Qt::AlignLeft);

    TapMin = std::numeric_limits<int>::max();
    TapMax = 0;
    TapYMin = std::numeric_limits<double>::max();
    TapYMax = -TapYMin;
    bool anyValue = false;
    std::map<int, QString> labels;
    for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel) {
        if (!Table->ChannelPresent[channel])
            continue;
        auto* series = new QLineSeries;
        series->setName(Table->ChannelName[channel]);
        series->setPointsVisible(true);
        QPen pen(ChannelColors[channel]);
        pen.setWidth(channel < 3 ? 4 : 2);
        series->setPen(pen);
        for (int row = 3; row < Scheduler->GetStepCount() && row < TResultsTable::MaxRows; ++row) {
            if (!Table->RowHasData[row])
                continue;
            const int number = Table->RowGroup[row];
            TapMin = std::min(TapMin, number);
            TapMax = std::max(TapMax, number);
            labels[number] = Table->RowLabel[row];
            if (!Table->Valid[row][param][channel])
                continue;
            const double value = Table->Value(row, param, channel);
            series->append(number, value);
            TapYMin = std::min(TapYMin, value);
            TapYMax = std::max(TapYMax, value);
            anyValue = true;
        }
        TapChart->addSeries(series);
        series->attachAxis(categories);
        series->attachAxis(values);
    }
    if (labels.empty()) {
        TapMin = 1;
        TapMax = 1;
    }
    categories->setStartValue(0);
    categories->setRange(TapMin - 1, TapMax + 1);
    if (Table->Params[param].Norm > 0)
        DrawLimitLines(TapChart, TapMin - 1, TapMax + 1, Table->Params[param].Norm);
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        // Category labels must differ: a later switching with the same label gets a blank more.
        for (auto later = std::next(it); later != labels.end(); ++later)
            if (later->second == it->second)
                later->second += QLatin1Char(' ');
        categories->append(it->second, it->first);
    }
    if (!anyValue) {
        TapYMin = 0;
        TapYMax = 1;
    } else if (TapYMin == TapYMax) {
        if (TapYMin == 0)
            TapYMax = 1;
        else
            TapYMax = TapYMin * 1.01;
    }
    return true;
}

void TResultWin_DRM::UpdateBarChart()
{
    BarChart->removeAllSeries();
    const int param = CurrentParam();
    if (param < 1)
        return;
    BarChart->setTitle(ResultParamName(param));
    BarChart->legend()->hide();
    DrawRowBars(BarChart, *Table, param, CurrentStepIndex(), SelectedStepHasData(), 0, Host ? Host->font() : font(),
        &BarYMin, &BarYMax);
    SetBarAxisMode(BarAxisMode);
}

void TResultWin_DRM::SetBarAxisMode(int mode)
{
    BarAxisMode = mode;
    ShowAxisMode(BarChart, mode, BarYMin, BarYMax, toolButton_Hist_Max_Min, toolButton_Hist_Max_0);
}

void TResultWin_DRM::UpdateWaveChart()
{
    if (DrawWaveform(CurrentParam()))
        WaveView->SetXRange(WaveFrom, WaveTo);
    WaveChart->legend()->hide();
    SetWaveAxisMode(WaveAxisMode);
    if (ZoomX && WaveDuration > 0)
        ZoomToTimeMarks();
}

bool TResultWin_DRM::DrawWaveform(int param)
{
    WaveChart->removeAllSeries();
    for (QLineSeries*& series : WaveSeries)
        series = nullptr;
    GraphControl->setEnabled(false);
    if (param <= 0)
        return false;
    TTestStep* entry = CurrentEntry();
    if (!IsDrmEntry(entry))
        return true;
    TGraphFile* file = ParsedWaveform(entry, Measurement);
    if (!file)
        return false;
    GraphControl->SetTestStep(entry);
    GraphControl->setEnabled(true);
    TGraphPhaseChannels channels;
    file->FindPhaseChannels(&channels, param);
    const int indexes[WaveSlots] = {channels.PhaseA, channels.PhaseB, channels.PhaseC, channels.Extra};
    if (std::all_of(std::begin(indexes), std::end(indexes), [](int index) { return index < 0; })) {
        WaveChart->setTitle(QString());
        return false;
    }
    WaveChart->setTitle(param == 1 || param == 25 ? QStringLiteral("Ток, мА") : ResultParamName(param));

    const QFont font = Host ? Host->font() : this->font();
    RemoveAxes(WaveChart, Qt::Horizontal | Qt::Vertical);
    auto* bottom = new QValueAxis;
    bottom->setTickCount(10);
    bottom->setLabelFormat(QStringLiteral("%.2f"));
    bottom->setLabelsFont(font);
    WaveChart->addAxis(bottom, Qt::AlignBottom);
    auto* left = new QValueAxis;
    left->setTickCount(5);
    left->setLabelsFont(font);
    WaveChart->addAxis(left, Qt::AlignLeft);
    left->hide();
    QValueAxis* right = nullptr;
    if (channels.Extra >= 0) {
        right = new QValueAxis;
        right->setTickCount(5);
        right->setLabelsFont(font);
        WaveChart->addAxis(right, Qt::AlignRight);
    }

    WaveDuration = 0;
    WaveTickMode = 0;
    WaveYMin = std::numeric_limits<double>::max();
    WaveYMax = -WaveYMin;
    bool anyDrawn = false;
    const bool openGL = OpenGLCurves();
    for (int slot = 0; slot < WaveSlots; ++slot) {
        const int index = indexes[slot];
        if (index < 0 || !file->SelectChannel(index))
            continue;
        const bool extra = slot == ExtraSlot;
        auto* series = new QLineSeries;
        series->setUseOpenGL(openGL);
        series->setPointsVisible(false);
        if (extra) {
            series->setName(ResultParamName(param));
            series->setColor(ExtraColour);
        } else {
            file->ConvertMilliUnits(index);
            series->setName(Table->ChannelName[slot]);
            series->setColor(ChannelColors[slot]);
        }
        const bool visible = extra || GraphControl->PhaseVisible[slot];
        const TGraphChannel& channel = file->Channels.at(index);
        const qint64 count = channel.SampleCount;
        const double rate = double(channel.SampleRate);
        QList<QPointF> points;
        if (rate > 0 && count > 0) {
            WaveDuration = std::max(WaveDuration, double(count - 1) / rate);
            double low = WaveYMin;
            double high = WaveYMax;
            points = SelectedChannelPoints(count, rate, low, high);
            if (!extra) {
                WaveYMin = low;
                WaveYMax = high;
            }
            WaveTickMode = std::max<qint64>(WaveTickMode, count + 1);
        }
        {
            const QSignalBlocker blocker(series);
            series->replace(points);
        }
        series->setVisible(visible);
        WaveChart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(extra ? right : left);
        WaveSeries[slot] = series;
        anyDrawn = true;
    }
    left->setVisible(AnyPhaseShown());
    if (!anyDrawn || WaveYMin > WaveYMax) {
        WaveYMin = 0;
        WaveYMax = 1;
    } else if (WaveYMin == WaveYMax) {
        if (WaveYMin == 0)
            WaveYMax = 1;
        else
            WaveYMax = WaveYMin * 1.01;
    }
    // The waveform starts at time zero; a zero end means the operator has not zoomed yet.
    if (WaveTo == 0)
        WaveTo = WaveDuration;
    WaveFrom = std::max(WaveFrom, 0.0);
    WaveTo = std::min(WaveTo, WaveDuration);
    SetAxisRange(bottom, unsigned(WaveTickMode), WaveFrom, WaveTo);
    return true;
}

void TResultWin_DRM::onMaxX()
{
    ZoomX = false;
    toolButton_Wave_Zoom_X->setChecked(false);
    if (WaveDuration > 0) {
        SetHorizontalAxisRange(WaveChart, unsigned(WaveTickMode), 0, WaveDuration);
        WaveView->SetXRange(0, WaveDuration);
    }
}

void TResultWin_DRM::onZoomX()
{
    ZoomX = !ZoomX;
    toolButton_Wave_Zoom_X->setChecked(ZoomX);
    if (ZoomX && WaveDuration > 0)
        ZoomToTimeMarks();
}

void TResultWin_DRM::ZoomToTimeMarks()
{
    const TTestStep* entry = CurrentEntry();
    if (!IsDrmEntry(entry) || !entry->DRMTimesValid)
        return;
    double from = 0;
    double to = WaveDuration;
    for (int phase = 0; phase < 3; ++phase) {
        if (!PhaseShown(phase))
            continue;
        from = std::max(from, entry->DRMTimes[4 * phase]);
        to = std::min(to, entry->DRMTimes[4 * phase + 3]);
    }
    const double d = to - from;
    SetHorizontalAxisRange(WaveChart, unsigned(WaveTickMode), std::max(0.0, from - d), std::min(WaveDuration, to + d));
}

void TResultWin_DRM::onPhaseVisible(int aPhase, bool aVisible)
{
    if (aPhase < 0 || aPhase >= WaveSlots)
        return;
    if (WaveSeries[aPhase])
        WaveSeries[aPhase]->setVisible(aVisible);
    for (int mark = 0; mark < 4; ++mark) {
        if (aVisible)
            WaveView->ShowCursor(4 * aPhase + mark);
        else
            WaveView->HideCursor(4 * aPhase + mark);
    }
    if (QAbstractAxis* axis = FirstVerticalAxis(WaveChart))
        axis->setVisible(AnyPhaseShown());
}

bool TResultWin_DRM::PhaseShown(int phase) const
{
    return WaveSeries[phase] && GraphControl->PhaseVisible[phase];
}

bool TResultWin_DRM::AnyPhaseShown() const
{
    return PhaseShown(0) || PhaseShown(1) || PhaseShown(2);
}

// ---- time marks ----

void TResultWin_DRM::onCursorChanged()
{
    if (MarksHaveFile()) {
        MarksChanged = true;
        if (Host)
            Host->EnableButtons({TemplateButton_Ok});
    }
    WaveView->PlaceCursors();
}

bool TResultWin_DRM::TimeMarksChanged() const
{
    if (!MarksHaveFile())
        return false;
    if (MarksChanged)
        return true;
    for (int index = 3; Scheduler && index < Scheduler->GetStepCount(); ++index) {
        const TTestStep* entry = Scheduler->GetStep(index);
        if (entry && entry->Kind == TTestStep::StepKind_Measured && entry->TestMode == TDevice::Test_DRM
            && entry->DRMTimesValid && entry->DRMTimesChanged)
            return true;
    }
    return false;
}

void TResultWin_DRM::SaveTimeMarks()
{
    if (!MarksHaveFile() || !MarksChanged || !Measurement)
        return;
    // Written in place: the file keeps its name, date and comment.
    if (!SaveMultiResultMeasurementFile(
            Measurement->Path, Measurement, Scheduler, Measurement->Comment, Measurement->DateTime))
        return;
    MarksChanged = false;
    if (Host)
        Host->DisableButtons({TemplateButton_Ok});
}

void TResultWin_DRM::onCloseEvent(QCloseEvent* event)
{
    if (Scheduler && Scheduler->IsRunning()) {
        ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
        Scheduler->StopMeasurement();
        event->ignore();
        return;
    }
    CloseResultFrame(event, Host);
    if (!MarksHaveFile())
        return;
    if (TimeMarksChanged())
        MarksChanged = true;
    if (!MarksChanged || !Measurement)
        return;
    if (QuestionBox(
            QStringLiteral("Потверждение"), QStringLiteral("Отметки времени DRM были изменены.\nСохранить замер ?"))
        == QMessageBox::Yes)
        SaveTimeMarks();
}
