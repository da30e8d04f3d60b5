/*
 * Builds the DRM result window and carries it from set-up to closing. The constructor makes the
 * form, then the charts that are placed into its tabs, and only then the graph control that works
 * on the signal chart. After that the window is filled by one of two paths: SetTest prepares a run
 * and connects the scheduler's signals, LoadMeasurement shows a saved node. Either path has to
 * fill Settings and the scheduler's program before Table, since the step grid, the results grid
 * and the charts are refreshed after the table. On closing, the stepped-run check comes first and
 * the question about changed time marks second.
 */
#include "resultwin_drm.h"
#include "resultwin_drm_shared.h"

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
#include "startpicturecover.h"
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

using namespace DrmWindow;

namespace {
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
    // Expanding sideways lets the two tap buttons share the width of their row; the fixed vertical
    // policy keeps them from growing when the page has height to spare.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(50);
    return button;
}

QLabel* TitleLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // The control column is at most 240 pixels wide, so a longer title has to wrap instead of
    // being cut off.
    label->setWordWrap(true);
    return label;
}
} // namespace

// Both intervals are static and read late: CreateScheduler takes the first when the scheduler is
// made, SetTest the second each time it starts the countdown. A change therefore does not reach a
// scheduler or timer that already exists.
int TResultWin_DRM::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
int TResultWin_DRM::CountdownTickMs = 1000;

bool TResultWin_DRM::OpenGLCurves()
{
    // The chart view fails showing an OpenGL series where no context can be made, and on the
    // platforms without a screen, whose windows cannot take OpenGL content even with a context
    // (offscreen beside an X display). Once known, the answer holds for the run of the program.
    static const bool available = [] {
        const QString platform = QGuiApplication::platformName();
        // The platform is tested first, because on these two a context that can be created would
        // still give the wrong answer.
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
    // The order of the constructor matters: BuildForm creates the widgets the later lines use,
    // CreateCharts takes its font from Host, and GraphControl needs the WaveView that CreateCharts
    // makes.
    BuildForm();
    // window() is asked once, so the parent must already sit inside the template window at
    // construction. Otherwise Host stays null and the blocks that test it are skipped.
    Host = qobject_cast<TTemplateWin*>(window());
    // Gives Priorities defined values before a test is known; SetTest and LoadMeasurement refresh
    // them through UpdatePriorities before they fill the results.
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
    // Column 0 holds the parameter names. The blank labels are needed for the channel columns,
    // since a header section without a label would show its column number.
    tableWidget_Results->setHorizontalHeaderLabels(
        {QStringLiteral("Результаты измерения"), QString(), QString(), QString(), QString(), QString(), QString()});
    // Every column starts hidden, the names' column included, so the grid shows no empty columns
    // before it has been filled.
    for (int column = 0; column < tableWidget_Results->columnCount(); ++column)
        tableWidget_Results->setColumnHidden(column, true);

    GraphControl = new TDRMGraphControl(stackedWidget_Control);
    GraphControl->SetChartView(WaveView);
    // Becomes page 3 of the stack, behind the three pages that BuildControlPages adds. Being the
    // parent does not make the stack show it as a page; addWidget does.
    stackedWidget_Control->addWidget(GraphControl);
    connect(GraphControl, &TDRMGraphControl::onCursorChanged, this, &TResultWin_DRM::onCursorChanged);
    connect(GraphControl, &TDRMGraphControl::onPhaseVisible, this,
        [this](uint32_t phase, bool visible) { onPhaseVisible(int(phase), visible); });

    KeepGridSelectionColours(tableWidget_LTC);
    KeepGridSelectionColours(tableWidget_Results);
    // An explicit hide lasts when the bar's page becomes current, so the bar stays out of sight
    // until something shows it.
    progressBar_Download->hide();
}

TResultWin_DRM::~TResultWin_DRM()
{
    // 0 stands for no timer, which is also what startTimer returns when it fails.
    if (TimerId != 0)
        killTimer(TimerId);
    // A window that only showed a saved measurement clears it too.
    MeasurementBusy = false;
}

// Lays the window out as two columns: the step grid above the control pages on the left, the
// results grid above the tabs on the right, and the status labels below both. The object names
// given here are more than labels: CreateCharts finds the chart layouts by them.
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
    // Equal minimum and maximum fix the size. The width of 240 matches the maximum of the control
    // pages below, and the height of 168 the limit of the results grid beside it.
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
    // The names and the phases fit beside the control column on the instrument's screen, and
    // more than four rows under the grid's height, only in a smaller type than the window's.
    tableWidget_Results->setFont(ResultFont(11));
    // Must follow setFont, because the row height is taken from the smaller type: a font 16 pixels
    // high gives rows of 22.
    tableWidget_Results->verticalHeader()->setDefaultSectionSize(tableWidget_Results->fontMetrics().height() + 6);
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
    // Sets the button's state alone: setChecked does not emit clicked, the signal onZoomX is
    // connected to, so no zoom handler runs here.
    toolButton_Wave_Zoom_X->setChecked(true);
    auto* dataTab = new QWidget;
    dataTab->setObjectName(QStringLiteral("tab_Data"));
    auto* dataTabLayout = new QVBoxLayout(dataTab);
    dataTabLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget_Data = NewDataTable(dataTab);
    dataTabLayout->addWidget(tableWidget_Data);
    tabWidget_Data->addTab(dataTab, QStringLiteral("Данные"));
    // Holds until the window is filled; SetTest and LoadMeasurement both switch to TabHist.
    tabWidget_Data->setCurrentIndex(TabWave);

    grid->addWidget(tableWidget_LTC, 0, 0);
    grid->addWidget(tableWidget_Results, 0, 1);
    grid->addWidget(stackedWidget_Control, 1, 0);
    grid->addWidget(tabWidget_Data, 1, 1);
    chartLayout->addWidget(data);

    AddStatusLabels(this, chartLayout, &label_Status, &label_Error);
}

// Adds the pages in the order of their indexes: 0 is empty, 1 has the start button, 2 the tap
// position, the continue button and the bars. Pages are chosen by index, so a page inserted
// between them would shift the later ones, GraphControl's included.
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
    // widget_Button has no layout, so the picture is placed by hand; it spans x from 16 to 210.
    picture->setGeometry(16, 1, 194, 109);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/start_button.png")));
    toolButton_StartStop = new QToolButton(widget_Button);
    toolButton_StartStop->setObjectName(QStringLiteral("toolButton_StartStop"));
    TStartPictureCover::Install(picture, toolButton_StartStop);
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
    // A first range only: FitTapRange replaces the upper limit once the program is built.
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
    label_OLTCInDoubt = new QLabel(TTapSwitching::InDoubtNotice, frame_OLTCPos);
    label_OLTCInDoubt->setObjectName(QStringLiteral("label_OLTCInDoubt"));
    label_OLTCInDoubt->setWordWrap(true);
    label_OLTCInDoubt->setAlignment(Qt::AlignCenter);
    label_OLTCInDoubt->setStyleSheet(QStringLiteral("color: red;"));
    frameLayout->addWidget(label_OLTCInDoubt);
    layout2->addWidget(frame_OLTCPos);
    // Stands outside frame_OLTCPos, so hiding or disabling the frame does not take this button
    // with it.
    toolButton_Continue
        = StepButton(page2, QStringLiteral("toolButton_Continue"), QStringLiteral("Положение\nустановлено"),
            QStringLiteral("Начать измерение"), QStringLiteral(":/icons/onebit_06_run.png"));
    layout2->addWidget(toolButton_Continue);
    progressBar_Pause = new QProgressBar(page2);
    progressBar_Pause->setObjectName(QStringLiteral("progressBar_Pause"));
    progressBar_Pause->setMaximum(5);
    progressBar_Pause->setValue(1);
    // Not drawn inverted: the style then paints no text while the count is at or near 0.
    progressBar_Pause->setFormat(QStringLiteral("%v сек"));
    progressBar_Pause->setMinimumHeight(30);
    layout2->addWidget(progressBar_Pause);
    progressBar_Download = new QProgressBar(page2);
    progressBar_Download->setObjectName(QStringLiteral("progressBar_Download"));
    progressBar_Download->setMaximum(100);
    progressBar_Download->setValue(45);
    // %v prints the bar's raw value, which reads as a percentage only because the range is 0 to
    // 100.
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
    // The charts take their font from the template window where there is one, else from this
    // window, whose font BuildForm has set by now.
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
    // The layouts are looked up by the names BuildForm passed to AddChartTab, and findChild
    // returns null for an unknown name, so a renaming has to be made in both places. Index 0 puts
    // the view ahead of what the layout already holds, and stretch 1 gives it the spare width.
    findChild<QHBoxLayout*>(QStringLiteral("layout_Graph"))->insertWidget(0, TapView, 1);
    findChild<QHBoxLayout*>(QStringLiteral("layout_Hist"))->insertWidget(0, BarView, 1);
    findChild<QHBoxLayout*>(QStringLiteral("layout_Wave"))->insertWidget(0, WaveView, 1);

    ConnectAxisModeButtons(
        this, toolButton_Graph_Max_Min, toolButton_Graph_Max_0, [this](int mode) { SetTapAxisMode(mode); });
    connect(toolButton_Graph_Max_X, &QToolButton::clicked, this, [this] {
        // Without a horizontal axis, or with one of another kind, the cast gives null and the
        // click does nothing.
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(TapChart));
        // A TapMin of 0 means there are no taps to show, as positions start at 1. The margin of
        // one position keeps the end points off the frame: taps 3 to 9 give an axis from 2 to 10.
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
    // Object has to be set before this call, as SetTest does, because the scheduler receives it at
    // construction.
    Scheduler = new TTestsScheduler(Host ? static_cast<QWidget*>(Host) : this, Object, SchedulerTickMs);
}

void TResultWin_DRM::FitTapRange()
{
    int oltc = 0;
    // Received only because PositionMaxima reports both maxima; the spin box uses the first.
    int nltc = 0;
    TTestsSchedulerWin::PositionMaxima(Scheduler, &oltc, &nltc);
    // Narrowing the range can change the value, for example from 11 to 9 when the limit is 9.
    // Unblocked, that would emit valueChanged and run onLTCValueChanged as if the operator had
    // moved the changer.
    const QSignalBlocker blocker(spinBox_OLTCTap);
    spinBox_OLTCTap->setRange(1, oltc);
}

// ---- set-up ----

void TResultWin_DRM::SetTest(TTestLevel* test)
{
    // Stays set while the window lives; the destructor clears it.
    MeasurementBusy = true;
    // SetTest can be called again on the same window. A timer left running would tick beside the
    // new one started at the end, and its id would be lost.
    if (TimerId != 0) {
        killTimer(TimerId);
        TimerId = 0;
    }
    // A new run has no saved node yet. While this is null, onCloseEvent asks nothing about time
    // marks.
    Measurement = nullptr;
    Test = test;
    MarksChanged = false;
    Object = static_cast<TObjectLevel*>(test->FindParentOfType(typeid(TObjectLevel)));
    test->CopyTo(&Settings);
    if (Host) {
        ConnectRunButtons(Host, this);
        FollowDeviceLock(Host);
        Host->SetLocked(DeviceLocker.Locked);
    }
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
    // The connections are made once, together with the scheduler. Made on every call they would
    // run each handler several times, and Qt::UniqueConnection cannot prevent that for the lambdas
    // among them.
    if (!Scheduler) {
        CreateScheduler();
        connect(Scheduler, &TTestsScheduler::onStartScheduler, this, &TResultWin_DRM::onStartScheduler);
        connect(Scheduler, &TTestsScheduler::onStopScheduler, this, &TResultWin_DRM::onStopScheduler);
        connect(Scheduler, &TTestsScheduler::onStepChanged, this, &TResultWin_DRM::onStepChanged);
        connect(Scheduler, &TTestsScheduler::onGetResult, this, &TResultWin_DRM::onGetResult);
        connect(Scheduler, &TTestsScheduler::onGetStatus, this, &TResultWin_DRM::onGetStatus);
        connect(
            Scheduler, &TTestsScheduler::onStateMachineStepChanged, this, &TResultWin_DRM::onStateMachineStepChanged);
        if (HardwareInterface) {
            connect(HardwareInterface, &THardwareInterface::onError, this,
                [this] { ShowUnitLinkNotice(label_Status, label_Error); });
            connect(HardwareInterface, &THardwareInterface::onLTCCommandEnded, this, &TResultWin_DRM::SwitchingEnded);
            connect(
                HardwareInterface, &THardwareInterface::onStopStateChanged, this, &TResultWin_DRM::onStopStateChanged);
        }
        connect(spinBox_OLTCTap, qOverload<int>(&QSpinBox::valueChanged), this, &TResultWin_DRM::onLTCValueChanged);
        TTapSwitching::OnPositionTyped(spinBox_OLTCTap, this, [this] { PositionSet(true); });
        connect(toolButton_OLTCDown, &QToolButton::clicked, this,
            [this] { OLTCPressed(TOLTCParamStruct::LTCDirection_Down); });
        connect(
            toolButton_OLTCUp, &QToolButton::clicked, this, [this] { OLTCPressed(TOLTCParamStruct::LTCDirection_Up); });
        connect(toolButton_Continue, &QToolButton::clicked, this, &TResultWin_DRM::ContinueClicked);
        connect(toolButton_StartStop, &QToolButton::clicked, this, &TResultWin_DRM::StartStopButtonClicked);
        // Another window's switching, or a set-up entry, moved the count this page shows.
        connect(TChangerPositions::Changes(), &TChangerPositions::TChangeSignal::Changed, this,
            [this](const QString& key) { ShowRecordedPosition(key); });
    }
    // Stands outside the block above, so it runs on every call; the slot is a member function,
    // which lets Qt::UniqueConnection drop the repeats.
    if (HardwareInterface)
        connect(HardwareInterface, &THardwareInterface::downloadProgress, this, &TResultWin_DRM::onDownloadProgress,
            Qt::UniqueConnection);
    // Each step here needs the one before: the test is fitted to the object before the program is
    // built from it, the table is filled from the built program, and the tap range is read from
    // the same scheduler.
    test->FitToObject(Object);
    Scheduler->SetChangerRecord(Object ? Object->ChangerRecord() : QString());
    Scheduler->BuildProgram(test);
    Table->Fill(Object, Scheduler, &Settings);
    FitTapRange();

    // Old values go first, then the step grid is rebuilt. The priorities must be up to date before
    // FillResults, because they decide the order of the result rows.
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
    OfferRunStarts(Host, Scheduler);
    // An interval of 0 or less leaves the window without a countdown timer. A coarse timer may be
    // off by about 5 percent, some 50 ms in 1000, which a count in whole seconds can bear.
    if (CountdownTickMs > 0)
        TimerId = startTimer(CountdownTickMs, Qt::CoarseTimer);
}

void TResultWin_DRM::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList*)
{
    // Gives null for a node of another kind; the rest of the window is still filled from node, but
    // closing then asks nothing about time marks.
    Measurement = dynamic_cast<TMeasurementLevel*>(node);
    Test = static_cast<TTestLevel*>(node->FindParentOfType(typeid(TTestLevel)));
    Object = static_cast<TObjectLevel*>(node->FindParentOfType(typeid(TObjectLevel)));
    if (Host) {
        // A second load into the same window must not connect the button again, or one press would
        // save twice.
        connect(Host->Buttons[TemplateButton_Ok], &QToolButton::clicked, this, &TResultWin_DRM::SaveTimeMarks,
            Qt::UniqueConnection);
        Host->DisableButtons({TemplateButton_Ok});
    }
    // Made with a tick interval of 0 and without the run connections of SetTest: here it serves to
    // hold the program of the saved measurement. One that already exists is used again.
    if (!Scheduler)
        Scheduler = new TTestsScheduler(Host ? static_cast<QWidget*>(Host) : this, Object, 0);
    // Has to come before Table->Fill, which works from the Settings and the program handed over
    // here.
    LoadMeasurementFile(node, &Settings, Scheduler, nullptr, nullptr);
    Table->Fill(Object, Scheduler, &Settings);
    {
        // Rebuilding the step grid moves its current cell. With its signals blocked, no selection
        // handler runs while the table, grids and charts are still half filled.
        const QSignalBlocker blocker(tableWidget_LTC);
        UpdateStepGrid();
        UpdatePriorities();
        FillResults();
        UpdateCharts();
        SetupDataTable(tableWidget_Data, node);
        // The blocked grid announces no selection, so the data of the current step is shown from
        // here. A step without data clears the table, or rows of an earlier measurement would
        // remain.
        if (SelectedStepHasData())
            ShowStepData(tableWidget_Data, CurrentEntry());
        else
            ClearDataTable(tableWidget_Data);
        SelectControlPage(0);
        // A saved measurement has no running state to report; only its stored faults are shown.
        label_Status->hide();
        ShowSavedFaults(label_Error, SavedErrorWord(Scheduler));
        tabWidget_Data->setCurrentIndex(TabHist);
        if (Host)
            OfferSavedViewButtons(Host, this);
    }
}

void TResultWin_DRM::onCloseEvent(QCloseEvent* event)
{
    // The check of the run and its unsaved results comes first; when it returns false, the time
    // marks are not asked about at all.
    if (!CloseSteppedWindow(event, Host, Scheduler, Unsaved,
            [this] { ShowStepControls(nullptr, TTestsScheduler::StartStopState_None); }))
        return;
    if (!MarksHaveFile())
        return;
    // The flag is only ever raised here, so a change noted earlier still counts when the present
    // comparison finds none.
    if (TimeMarksChanged())
        MarksChanged = true;
    if (!MarksChanged || !Measurement)
        return;
    // Any answer but Yes leaves the saved marks as they were. The event is not touched from here
    // on, so the answer decides about the marks and not about the closing.
    if (QuestionBox(QStringLiteral("Потверждение"),
            QStringLiteral("Отметки времени DRM были изменены.\nСохранить замер ?"), TYesAnswer::KeepsData)
        == QMessageBox::Yes)
        SaveTimeMarks();
}
