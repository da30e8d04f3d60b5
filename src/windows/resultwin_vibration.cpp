/*
 * Builds the window for the vibration check of winding pressing and wires it to its frame and to
 * the unit link. The constructor makes the widgets and the chart; SetTest then copies the test's
 * settings, lets BuildPoints make one box per point, connects the buttons and link signals and
 * starts the poll timer. Button clicks turn into calls of StartMeasurement with a range of points,
 * while answers of the unit come back through the connected slots. Settings fixes how many points
 * exist, and Points with MeasurementNode decides whether closing must ask first.
 */
#include "resultwin_vibration.h"

#include "appconfigstruct.h"
#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "devicelocker.h"
#include "devicetexts.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "pageform.h"
#include "questionbox.h"
#include "resultwinparts.h"
#include "savevibrationparamswin.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "vibrationreport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace {
// The first colour marks the measurement itself (value, spectrum line, load captions 0 and 1), the
// second the one laid beside it, so both constants must stay easy to tell apart.
const QColor FirstColour(0, 0, 128);
const QColor SecondColour(0, 128, 128);
constexpr int SchemeColumns = 1968;

QToolButton* ArrowButton(QWidget* parent, const QString& name, const QString& icon)
{
    // A QToolButton shows its icon alone by default, so the caption set below is not painted
    // beside the arrow.
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("PushButton"));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    return button;
}

QLabel* ValueLabel(QWidget* parent, const QString& name, int points, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(ResultFont(points));
    label->setAlignment(alignment);
    return label;
}
} // namespace

// SetTest reads this when it starts the timer; a later change does not alter a timer that already
// runs.
int TResultWin_Vibration::PollIntervalMs = 1000;

TResultWin_Vibration::TResultWin_Vibration(QWidget* parent)
    : QWidget(parent)
{
    // The order matters: the lines below use the labels made here, and BuildChart needs both
    // gridLayout_Spectrum and Frame.
    BuildForm();
    // The parent must already sit inside its TTemplateWin. In any other top-level window the cast
    // gives null, and the frame wiring here and in SetTest is skipped.
    Frame = qobject_cast<TTemplateWin*>(window());
    SetLabelTextColour(label_Value, FirstColour);
    SetLabelTextColour(label_Value2, SecondColour);
    label_Value2->hide();
    SetLabelTextColour(label_Error, Qt::red);
    label_Error->hide();
    BuildChart();
    widget_Pic->installEventFilter(this);

    if (Frame) {
        // A dialog ended by reject() does not pass through its closeEvent, so the question asked
        // in onCloseEvent would not come up; Cancel has to ask for itself.
        connect(Frame->Buttons[TemplateButton_Cancel], &QToolButton::clicked, this, [this] {
            if (ConfirmClose())
                Frame->reject();
        });
        // Object and Settings are read at the click, not now: Object is still null here and is set
        // by BuildPoints.
        connect(Frame->Buttons[TemplateButton_Scheme], &QToolButton::clicked, this,
            [this] { TShowSchemeWin::ShowScheme(Frame, Object, &Settings); });
        connect(Frame, &TTemplateWin::onCloseEvent, this, &TResultWin_Vibration::onCloseEvent);
        Frame->EnableButtons({TemplateButton_Cancel});
        Frame->DisableButtons({TemplateButton_Database});
    }
    connect(toolButton_Prev, &QToolButton::clicked, this, [this] {
        // Wraps round: from point 0 of 8 the step gives -1 and so goes to point 7. Without points
        // the inner maximum turns -1 into 0.
        const int point = CurrentPoint - 1;
        MoveToPoint(point >= 0 ? point : std::max(PointCount() - 1, 0));
    });
    connect(toolButton_Next, &QToolButton::clicked, this, [this] {
        // Wraps the other way: from point 7 of 8 the step gives 8, which is no longer below the
        // count, and goes to point 0.
        const int point = CurrentPoint + 1;
        MoveToPoint(point < PointCount() ? point : 0);
    });
}

// MeasurementBusy, set by SetTest, is held until the window is destroyed, not just until a run
// ends.
TResultWin_Vibration::~TResultWin_Vibration()
{
    if (TimerId != 0)
        killTimer(TimerId);
    // A window that only showed a saved measurement clears it too.
    MeasurementBusy = false;
}

// Stacks the picture row, the value row and the status labels from top to bottom. The child
// widgets belong to their parents, so Qt deletes them with the window.
void TResultWin_Vibration::BuildForm()
{
    setObjectName(QStringLiteral("TResultWin_Vibration"));
    setWindowTitle(QStringLiteral("Контроль прессовки обмоток"));
    setWindowModality(Qt::WindowModal);
    resize(710, 482);
    setFont(ResultFont(14));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);

    widget_Data = new QWidget(this);
    widget_Data->setObjectName(QStringLiteral("widget_Data"));
    auto* dataLayout = new QVBoxLayout(widget_Data);
    dataLayout->setObjectName(QStringLiteral("verticalLayout"));
    dataLayout->setContentsMargins(0, 0, 0, 0);

    widget_Pic = new QWidget(widget_Data);
    widget_Pic->setObjectName(QStringLiteral("widget_Pic"));
    widget_Pic->setMinimumHeight(180);
    widget_Pic->setMaximumHeight(300);
    auto* picLayout = new QHBoxLayout(widget_Pic);
    picLayout->setObjectName(QStringLiteral("horizontalLayout"));
    picLayout->setContentsMargins(0, 0, 0, 0);
    toolButton_Prev
        = ArrowButton(widget_Pic, QStringLiteral("toolButton_Prev"), QStringLiteral(":/icons/onebit_29_left.png"));
    // Gets no layout on purpose: the point boxes and load captions are its children too and are
    // placed by coordinates in LayoutPoints.
    widget_Scheme = new QWidget(widget_Pic);
    widget_Scheme->setObjectName(QStringLiteral("widget_Scheme"));
    widget_Scheme->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label_Scheme = new QLabel(widget_Scheme);
    label_Scheme->setObjectName(QStringLiteral("label_Scheme"));
    label_Scheme->setAlignment(Qt::AlignCenter);
    toolButton_Next
        = ArrowButton(widget_Pic, QStringLiteral("toolButton_Next"), QStringLiteral(":/icons/onebit_27_right.png"));
    picLayout->addWidget(toolButton_Prev);
    picLayout->addWidget(widget_Scheme, 1);
    picLayout->addWidget(toolButton_Next);
    dataLayout->addWidget(widget_Pic);

    widget_Control = new QWidget(widget_Data);
    widget_Control->setObjectName(QStringLiteral("widget_Control"));
    auto* controlLayout = new QHBoxLayout(widget_Control);
    controlLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    controlLayout->setContentsMargins(0, 0, 0, 0);
    widget_Value = new QWidget(widget_Control);
    widget_Value->setObjectName(QStringLiteral("widget_Value"));
    auto* valueLayout = new QVBoxLayout(widget_Value);
    valueLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    const Qt::Alignment valueAlignment = Qt::AlignRight | Qt::AlignVCenter;
    label_ValueUnits = ValueLabel(
        widget_Value, QStringLiteral("label_ValueUnits"), 28, QStringLiteral("A ВН Верх"), Qt::AlignCenter);
    label_Value = ValueLabel(widget_Value, QStringLiteral("label_Value"), 72, QStringLiteral("188,3"), valueAlignment);
    // The minimum width keeps the column from shrinking when a shorter number is shown, which
    // would shift the spectrum beside it.
    label_Value->setMinimumWidth(248);
    label_Value2
        = ValueLabel(widget_Value, QStringLiteral("label_Value2"), 36, QStringLiteral("188,3"), valueAlignment);
    label_Value2->setMinimumWidth(248);
    valueLayout->addWidget(label_ValueUnits);
    valueLayout->addWidget(label_Value);
    valueLayout->addWidget(label_Value2);
    label_ValueMMS
        = ValueLabel(widget_Control, QStringLiteral("label_ValueMMS"), 28, QStringLiteral("СКЗ\nмм/с"), valueAlignment);
    widget_Spectrum = new QWidget(widget_Control);
    widget_Spectrum->setObjectName(QStringLiteral("widget_Spectrum"));
    gridLayout_Spectrum = new QGridLayout(widget_Spectrum);
    gridLayout_Spectrum->setObjectName(QStringLiteral("gridLayout_Spectrum"));
    gridLayout_Spectrum->setContentsMargins(0, 0, 0, 0);
    toolButton_Start = new QToolButton(widget_Control);
    toolButton_Start->setObjectName(QStringLiteral("toolButton_Start"));
    toolButton_Start->setEnabled(false);
    toolButton_Start->setMinimumWidth(120);
    toolButton_Start->setIcon(QIcon(QStringLiteral(":/icons/onebit_start.png")));
    toolButton_Start->setIconSize(QSize(48, 48));
    toolButton_Start->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolButton_Start->setText(QStringLiteral("Начать\nизмерение\nв точке"));
    controlLayout->addWidget(widget_Value);
    controlLayout->addWidget(label_ValueMMS);
    controlLayout->addWidget(widget_Spectrum, 1);
    controlLayout->addWidget(toolButton_Start);
    dataLayout->addWidget(widget_Control);
    outer->addWidget(widget_Data, 1);

    AddStatusLabels(this, outer, &label_Status, &label_Error);
}

// Axes and series are made without a parent because the chart takes ownership of them when they
// are added.
void TResultWin_Vibration::BuildChart()
{
    SpectrumChart = new Chart;
    SpectrumChart->legend()->hide();
    SpectrumView = new ChartView(SpectrumChart, this);
    SpectrumView->setInteractive(false);
    SetupChartView(SpectrumView, FrameParent());
    gridLayout_Spectrum->addWidget(SpectrumView, 0, 0);
    const QFont font = SpectrumChart->font();
    auto* axisX = new QValueAxis;
    axisX->setLabelsFont(font);
    // Five ticks over 0 to 1000 fall on 0, 250, 500, 750 and 1000, so labels without decimals are
    // exact.
    axisX->setTickCount(5);
    axisX->setLabelFormat(QStringLiteral("%.0f"));
    axisX->setRange(0, 1000);
    SpectrumChart->addAxis(axisX, Qt::AlignBottom);
    AxisY = new QValueAxis;
    AxisY->setLabelsFont(font);
    AxisY->setTickCount(4);
    SpectrumChart->addAxis(AxisY, Qt::AlignLeft);
    const auto lineSeries = [this, axisX](const QColor& colour) {
        auto* series = new QLineSeries;
        series->setPointsVisible(false);
        series->setPen(QPen(colour, 6));
        // A series can be attached to an axis only once both belong to the chart, so addSeries
        // comes before attachAxis.
        SpectrumChart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(AxisY);
        return series;
    };
    // Added before the first series so that the line of the main measurement is drawn on top where
    // the two cross.
    SecondSeries = lineSeries(SecondColour);
    Series = lineSeries(FirstColour);
    SecondSeries->hide();
}

QWidget* TResultWin_Vibration::FrameParent()
{
    return Frame ? static_cast<QWidget*>(Frame) : this;
}

// The clamp keeps indexes within PointEdits and SecondPointEdits, whatever count the settings
// hold. The result can be 0, so callers must not take point 0 for granted.
int TResultWin_Vibration::PointCount() const
{
    return std::clamp(Settings.Vibration_Points, 0, MaxWindowVibrationPoints);
}

int TResultWin_Vibration::SecondPointCount() const
{
    return std::clamp(SecondSettings.Vibration_Points, 0, MaxWindowVibrationPoints);
}

int TResultWin_Vibration::Notation() const
{
    return Object ? Object->PhasesMark : 0;
}

double TResultWin_Vibration::LineFrequency() const
{
    return Object ? Object->Frequency : 50.0;
}

// Completed still counts as locked; the point is released only when Step moves on to a value not
// listed, such as the initial StartStopState_None.
bool TResultWin_Vibration::PointLocked() const
{
    switch (Step) {
    case TTestsScheduler::StartState_WaitStoped:
    case TTestsScheduler::StartState_WaitStopedMeas:
    case TTestsScheduler::StartState_WaitResult:
    case TTestsScheduler::StartState_WaitGraph:
    case TTestsScheduler::StartState_Completed:
        return true;
    default:
        return false;
    }
}

// ---- set-up ----

void TResultWin_Vibration::SetTest(TTestLevel* test)
{
    // Without a test the window stays as it was: no mode change, no connections, no timer.
    if (!test)
        return;
    Mode = VibrationMode_Measure;
    Test = test;
    MeasurementBusy = true;
    // Test and Settings must be filled before BuildPoints, which finds the transformer through the
    // one and takes the point count and construction from the other.
    test->CopyTo(&Settings);
    BuildPoints(false);

    if (Frame) {
        // The signal finished comes for an accepted and a rejected dialog alike, so leaving either
        // way requests a stop, whatever Step the window is in. The request is skipped while no
        // status of the unit has been received.
        connect(Frame, &QDialog::finished, this, [] {
            if (UnitStatusReceived())
                HardwareInterface->RequestStop();
        });
        connect(
            Frame->Buttons[TemplateButton_Stop], &QToolButton::clicked, this, &TResultWin_Vibration::StopMeasurement);
        QToolButton* ok = Frame->Buttons[TemplateButton_Ok];
        ShowOkAsSave(ok);
        connect(ok, &QToolButton::clicked, this, &TResultWin_Vibration::SaveMeasurement);
        Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_Lock});
        // Takes effect at once if starts may already be offered; otherwise the buttons wait for a
        // later call.
        OfferRunButtons();
        connect(Frame->Buttons[TemplateButton_Start], &QToolButton::clicked, this, [this] {
            // A run from the first point resets every point: points not saved are asked about first.
            if (HasUnsavedPoints() && !ConfirmStartAgainUnsaved())
                return;
            // Of the three start buttons this one alone sets a new time here; starting from the
            // current point or measuring a single one leaves MeasurementTime as it was.
            MeasurementTime = QDateTime::currentDateTime();
            // The end of the range is exclusive: with 8 points, 0 and 8 cover points 0 to 7.
            StartMeasurement(0, PointCount());
        });
        connect(Frame->Buttons[TemplateButton_StartDown], &QToolButton::clicked, this,
            [this] { StartMeasurement(std::max(CurrentPoint, 0), PointCount()); });
        connect(Frame->Buttons[TemplateButton_StartSingle], &QToolButton::clicked, this, [this] {
            // The current point is taken at the click. For point 3 the range is 3 to 4, which
            // holds just that point.
            const int point = std::max(CurrentPoint, 0);
            StartMeasurement(point, point + 1);
        });
    }
    connect(toolButton_Start, &QToolButton::clicked, this, &TResultWin_Vibration::onVibrationButtonClicked);
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onStartMeasurementHardware, this,
            &TResultWin_Vibration::onStartMeasurementHardware);
        connect(
            HardwareInterface, &THardwareInterface::onStopMeasurement, this, &TResultWin_Vibration::onStopMeasurement);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
            &TResultWin_Vibration::onGetResult);
        connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TResultWin_Vibration::onGetStatus);
        connect(HardwareInterface, &THardwareInterface::onStopStateChanged, this, [this] {
            // The connection outlasts a change of Mode, so the mode is checked at each signal.
            if (Mode != VibrationMode_Measure)
                return;
            FollowLinkForOwnRun(label_Status, label_Error, &UnitAway, [this] { OfferLeaving(); });
            // The stop of an earlier run has settled: the starts held back behind it are offered.
            OfferRunButtons();
        });
        connect(
            HardwareInterface, &THardwareInterface::onGetGraphResult, this, &TResultWin_Vibration::onGetGraphResult);
        connect(
            HardwareInterface, &THardwareInterface::downloadProgress, this, &TResultWin_Vibration::onDownloadProgress);
    }
    if (Frame)
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, Frame, &TTemplateWin::SetLocked);
    // The frame was connected just now and has missed earlier changes; sending the present state
    // again brings its lock display up to date. Other receivers of this signal get it as well.
    emit DeviceLocker.LockChanged(DeviceLocker.Locked);

    ShowPointValues();
    ShowCurrentValue();
    // BuildPoints has already drawn the spectrum with the previous maximum, so the reset needs a
    // second drawing.
    SpectrumMax = 1.0;
    ShowSpectrum();
    // A timer left from an earlier call would keep ticking beside the new one and double the
    // polling.
    if (TimerId != 0)
        killTimer(TimerId);
    // A coarse timer may be off by about 5 percent, so 1000 ms means roughly 950 to 1050. TimerId
    // 0 stands for no timer.
    TimerId = PollIntervalMs > 0 ? startTimer(PollIntervalMs, Qt::CoarseTimer) : 0;
}

// May be called repeatedly. While a condition fails the flag stays unset, so a later call can
// still succeed; after the first success further calls do nothing and cannot re-enable buttons
// that were disabled in the meantime.
void TResultWin_Vibration::OfferRunButtons()
{
    // The unit may answer only after the window opened: its first status offers the run then.
    if (RunButtonsOffered || !Frame || Mode != VibrationMode_Measure || !StartsMayBeOffered())
        return;
    RunButtonsOffered = true;
    Frame->EnableButtons(
        {TemplateButton_Stop, TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle});
}

// Rebuilds everything that depends on the point count and the transformer, and can be repeated:
// old boxes and captions are deleted first. Settings and Test must be set beforehand.
void TResultWin_Vibration::BuildPoints(bool withSecond)
{
    FocusGuard = true;
    // Object stays null when there is no test or no transformer above it; Notation and
    // LineFrequency then return their defaults.
    Object = Test ? static_cast<TObjectLevel*>(Test->FindParentOfType(typeid(TObjectLevel))) : nullptr;
    // Construction 0 and 2 have pictures of their own; every other value, 1 as well as an unknown
    // one, falls back to the third.
    const int construction = Settings.TransformerConstruction;
    const QString model = construction == 0 ? QStringLiteral("orvix1")
        : construction == 2                 ? QStringLiteral("orvix3g")
                                            : QStringLiteral("orvix3");
    const QPixmap picture(QStringLiteral(":/schemes/") + model + QStringLiteral(".png"));
    // Keeps at most the left 1968 columns: a picture 2400 wide is cut to 1968, one 1500 wide stays
    // whole. A picture that cannot be loaded leaves the pixmap null.
    SchemePixmap
        = picture.isNull() ? QPixmap() : picture.copy(0, 0, std::min(SchemeColumns, picture.width()), picture.height());

    // A touched box looks like the others: only its frame marks it.
    QPalette palette = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    // Runs over the whole array, not just the current count: going from 8 points to 6 also deletes
    // boxes 6 and 7 and sets them to null.
    for (int i = 0; i < MaxWindowVibrationPoints; ++i) {
        delete PointEdits[i];
        PointEdits[i] = i < PointCount() ? NewPointBox(palette) : nullptr;
        delete SecondPointEdits[i];
        SecondPointEdits[i] = nullptr;
        if (withSecond) {
            // Second boxes are made for the full array and hidden, because the second measurement
            // has its own point count, which may exceed that of the first.
            SecondPointEdits[i] = NewPointBox(palette);
            SecondPointEdits[i]->hide();
        }
    }
    for (int i = 0; i < 4; ++i) {
        delete LoadLabels[i];
        auto* label = new QLabel(widget_Scheme);
        label->hide();
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        QPalette labelPalette = label_Value->palette();
        labelPalette.setColor(QPalette::WindowText, i < 2 ? FirstColour : SecondColour);
        label->setPalette(labelPalette);
        LoadLabels[i] = label;
    }
    Points.Resize(PointCount());
    // The new boxes have no position yet, so the earlier layout no longer holds.
    LayoutDone = false;
    // Set before the focus and the drawing calls below. It is 0 even when there are no points, so
    // PointEdits[0] can be null.
    CurrentPoint = 0;
    FocusPointBox(0);
    ShowCurrentValue();
    ShowSpectrum();
    ShowStatus(nullptr);
}

// The box cannot be edited but still takes the focus, and the style sheet shows that with a wide
// blue frame. The event filter lets the window see what happens in the box.
QLineEdit* TResultWin_Vibration::NewPointBox(const QPalette& palette)
{
    auto* box = new QLineEdit(widget_Scheme);
    box->setReadOnly(true);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAlignment(Qt::AlignRight);
    box->setStyleSheet(
        QStringLiteral("QLineEdit{ border: 2px solid black; } QLineEdit:focus { border: 8px solid blue; }"));
    box->setPalette(palette);
    box->installEventFilter(this);
    return box;
}

// Entries of the list may be null and are skipped. One point read is enough; an empty list gives
// false.
bool TResultWin_Vibration::AnyPointMeasured() const
{
    return std::any_of(
        Points.Points.begin(), Points.Points.end(), [](const auto& point) { return point && point->Readed; });
}

// With three of eight points read and no node set this is true, so an unfinished run is protected
// too.
bool TResultWin_Vibration::HasUnsavedPoints() const
{
    // A save or a view sets the node; every new run clears it.
    return Mode == VibrationMode_Measure && !MeasurementNode && AnyPointMeasured();
}

bool TResultWin_Vibration::ConfirmClose()
{
    // The question appears only when something would be lost; otherwise the left side already
    // gives true.
    return !HasUnsavedPoints() || ConfirmCloseUnsaved();
}

void TResultWin_Vibration::onCloseEvent(QCloseEvent* event)
{
    if (!ConfirmClose()) {
        // An ignored close event keeps the frame open with its points intact.
        event->ignore();
        return;
    }
    CloseResultFrame(event, Frame);
}
