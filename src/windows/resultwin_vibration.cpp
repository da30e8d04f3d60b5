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
const QColor FirstColour(0, 0, 128);
const QColor SecondColour(0, 128, 128);
constexpr int SchemeColumns = 1968;
// Unit events the sequence waits for an answer before it gives a measurement up.
constexpr int AnswerEvents = 5;

QString PointValueText(const TVibrationPoint* point)
{
    return point && point->Readed ? FormatVibrationValue(point->RMS) : QString();
}

QToolButton* ArrowButton(QWidget* parent, const QString& name, const QString& icon)
{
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

int TResultWin_Vibration::PollIntervalMs = 1000;

TResultWin_Vibration::TResultWin_Vibration(QWidget* parent)
    : QWidget(parent)
{
    BuildForm();
    Frame = qobject_cast<TTemplateWin*>(window());
    SetLabelTextColour(label_Value, FirstColour);
    SetLabelTextColour(label_Value2, SecondColour);
    label_Value2->hide();
    SetLabelTextColour(label_Error, Qt::red);
    label_Error->hide();
    BuildChart();
    widget_Pic->installEventFilter(this);

    if (Frame) {
        connect(Frame->Buttons[TemplateButton_Cancel], &QToolButton::clicked, Frame, &QDialog::reject);
        connect(Frame->Buttons[TemplateButton_Scheme], &QToolButton::clicked, this,
            [this] { TShowSchemeWin::ShowScheme(Frame, Object, &Settings); });
        connect(Frame, &TTemplateWin::onCloseEvent, this, &TResultWin_Vibration::onCloseEvent);
        Frame->EnableButtons({TemplateButton_Cancel});
        Frame->DisableButtons({TemplateButton_Database});
    }
    connect(toolButton_Prev, &QToolButton::clicked, this, [this] {
        const int point = CurrentPoint - 1;
        MoveToPoint(point >= 0 ? point : std::max(PointCount() - 1, 0));
    });
    connect(toolButton_Next, &QToolButton::clicked, this, [this] {
        const int point = CurrentPoint + 1;
        MoveToPoint(point < PointCount() ? point : 0);
    });
}

TResultWin_Vibration::~TResultWin_Vibration()
{
    if (TimerId != 0)
        killTimer(TimerId);
    if (Mode == VibrationMode_Measure && Test)
        MeasurementBusy = false;
}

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
        SpectrumChart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(AxisY);
        return series;
    };
    SecondSeries = lineSeries(SecondColour);
    Series = lineSeries(FirstColour);
    SecondSeries->hide();
}

QWidget* TResultWin_Vibration::FrameParent()
{
    return Frame ? static_cast<QWidget*>(Frame) : this;
}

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
    if (!test)
        return;
    Mode = VibrationMode_Measure;
    Test = test;
    MeasurementBusy = true;
    test->CopyTo(&Settings);
    BuildPoints(false);

    if (Frame) {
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
        OfferRunButtons();
        connect(Frame->Buttons[TemplateButton_Start], &QToolButton::clicked, this, [this] {
            MeasurementTime = QDateTime::currentDateTime();
            StartMeasurement(0, PointCount());
        });
        connect(Frame->Buttons[TemplateButton_StartDown], &QToolButton::clicked, this,
            [this] { StartMeasurement(std::max(CurrentPoint, 0), PointCount()); });
        connect(Frame->Buttons[TemplateButton_StartSingle], &QToolButton::clicked, this, [this] {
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
        connect(
            HardwareInterface, &THardwareInterface::onGetGraphResult, this, &TResultWin_Vibration::onGetGraphResult);
        connect(
            HardwareInterface, &THardwareInterface::downloadProgress, this, &TResultWin_Vibration::onDownloadProgress);
    }
    if (Frame)
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, Frame, &TTemplateWin::SetLocked);
    emit DeviceLocker.LockChanged(DeviceLocker.Locked);

    ShowPointValues();
    ShowCurrentValue();
    SpectrumMax = 1.0;
    ShowSpectrum();
    if (TimerId != 0)
        killTimer(TimerId);
    TimerId = PollIntervalMs > 0 ? startTimer(PollIntervalMs, Qt::CoarseTimer) : 0;
}

void TResultWin_Vibration::OfferRunButtons()
{
    // The unit may answer only after the window opened: its first status offers the run then.
    if (RunButtonsOffered || !Frame || Mode != VibrationMode_Measure || !UnitStatusReceived())
        return;
    RunButtonsOffered = true;
    Frame->EnableButtons(
        {TemplateButton_Stop, TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle});
}

void TResultWin_Vibration::BuildPoints(bool withSecond)
{
    FocusGuard = true;
    Object = Test ? static_cast<TObjectLevel*>(Test->FindParentOfType(typeid(TObjectLevel))) : nullptr;
    const int construction = Settings.TransformerConstruction;
    const QString model = construction == 0 ? QStringLiteral("orvix1")
        : construction == 2                 ? QStringLiteral("orvix3g")
                                            : QStringLiteral("orvix3");
    const QPixmap picture(QStringLiteral(":/schemes/") + model + QStringLiteral(".png"));
    SchemePixmap
        = picture.isNull() ? QPixmap() : picture.copy(0, 0, std::min(SchemeColumns, picture.width()), picture.height());

    // A touched box looks like the others: only its frame marks it.
    QPalette palette = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    for (int i = 0; i < MaxWindowVibrationPoints; ++i) {
        delete PointEdits[i];
        PointEdits[i] = i < PointCount() ? NewPointBox(palette) : nullptr;
        delete SecondPointEdits[i];
        SecondPointEdits[i] = nullptr;
        if (withSecond) {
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
    LayoutDone = false;
    CurrentPoint = 0;
    FocusPointBox(0);
    ShowCurrentValue();
    ShowSpectrum();
    ShowStatus(nullptr);
}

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

void TResultWin_Vibration::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points)
{
    auto* measurement = dynamic_cast<TMeasurementLevel*>(node);
    if (!measurement)
        return;
    Mode = VibrationMode_View;
    MeasurementNode = measurement;
    Test = static_cast<TTestLevel*>(measurement->FindParentOfType(typeid(TTestLevel)));
    measurement->CopyTo(&Settings);
    BuildPoints(true);
    const int count = points ? std::min(points->Count(), MaxWindowVibrationPoints) : 0;
    Points.Resize(count);
    for (int i = 0; i < count; ++i) {
        if (const TVibrationPoint* source = points->Point(i))
            *Points.Point(i) = *source;
    }
    toolButton_Start->hide();
    if (points)
        Points.LoadPercent = points->LoadPercent;
    // The measurement above may lie outside a test; its own settings place the points then.
    if (!Test)
        Object = static_cast<TObjectLevel*>(measurement->FindParentOfType(typeid(TObjectLevel)));
    if (Frame) {
        connect(Frame->Buttons[TemplateButton_ViewMeasurement], &QToolButton::clicked, this,
            &TResultWin_Vibration::LoadMeasurement2);
        QToolButton* config = Frame->Buttons[TemplateButton_TestConfig];
        connect(config, &QToolButton::clicked, this, &TResultWin_Vibration::ViewMeasurementParams);
        config->setToolTip(QStringLiteral("Просмотр параметров измерения"));
        connect(Frame->Buttons[TemplateButton_Report], &QToolButton::clicked, this, &TResultWin_Vibration::DiagReport);
        Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_TestConfig, TemplateButton_ViewMeasurement});
    }
    label_Error->hide();
    for (int i : {0, 1}) {
        SetLoadLabel(LoadLabels[i], Points.LoadPercent);
        LoadLabels[i]->show();
    }
    ShowPointValues();
    ShowCurrentValue();
    SpectrumMax = 1.0;
    UpdateSpectrumMax(&Points);
    ShowSpectrum();
}

void TResultWin_Vibration::LoadMeasurement2()
{
    // Read-only: a measurement deleted from inside this browser would leave the window on a
    // freed node.
    TDatabaseWin browser(FrameParent(), DatabaseRoot, DatabaseWinMode_View, true);
    if (browser.exec() != QDialog::Accepted)
        return;
    if (auto* node = dynamic_cast<TMeasurementLevel*>(browser.CurrentLevel()))
        LoadSecondMeasurement(node);
}

void TResultWin_Vibration::LoadSecondMeasurement(TMeasurementLevel* node)
{
    if (!node || node->TestMode != TDevice::Test_Vibration)
        return;
    TMeasurementSettingsStruct settings;
    TVibrationPointList points;
    if (!LoadVibrationMeasurementFile(node, &settings, &points, nullptr, nullptr))
        return;
    SecondSettings = settings;
    SecondPoints = points;
    Mode = VibrationMode_Compare;
    SecondNode = node;
    if (Frame) {
        QFont font = Frame->font();
        font.setPointSize(30);
        for (QLabel* label : {label_Value, label_Value2}) {
            label->setFont(font);
            label->setMaximumSize(label->sizeHint());
        }
    }
    label_Value2->show();
    SecondSeries->show();
    LayoutDone = false;
    widget_Scheme->update();
    update();
    for (int i : {2, 3}) {
        if (LoadLabels[i]) {
            SetLoadLabel(LoadLabels[i], SecondPoints.LoadPercent);
            LoadLabels[i]->show();
        }
    }
    if (Frame)
        Frame->EnableButtons({TemplateButton_Report});
    ShowPointValues();
    ShowCurrentValue();
    SpectrumMax = 1.0;
    UpdateSpectrumMax(&Points);
    UpdateSpectrumMax(&SecondPoints);
    ShowSpectrum();
}

void TResultWin_Vibration::ViewMeasurementParams()
{
    if (!Test)
        return;
    ShowSettingsReadOnly(
        FrameParent(), Test, static_cast<TObjectLevel*>(Test->FindParentOfType(typeid(TObjectLevel))), &Settings);
}

void TResultWin_Vibration::DiagReport()
{
    if (Mode != VibrationMode_Compare || SecondNode == MeasurementNode) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), VibrationLoadHint, QStringLiteral("OK"));
        return;
    }
    ShowVibrationDiagReport(Frame, MeasurementNode, SecondNode);
}

void TResultWin_Vibration::onCloseEvent(QCloseEvent* event)
{
    CloseResultFrame(event, Frame);
}

// ---- points and displays ----

QRect TResultWin_Vibration::PointBoxRect(int point, bool second) const
{
    const QLineEdit* box = second ? SecondPointEdits[std::clamp(point, 0, MaxWindowVibrationPoints - 1)]
                                  : PointEdits[std::clamp(point, 0, MaxWindowVibrationPoints - 1)];
    return VibrationPointBoxRect(point, second, PointCount(), widget_Scheme->width(), widget_Scheme->height(),
        widget_Scheme->geometry().top(), box ? box->geometry() : QRect());
}

QString TResultWin_Vibration::PointCaption(int point) const
{
    return VibrationPointCaption(point < 0 ? CurrentPoint : point, PointCount(), Notation());
}

void TResultWin_Vibration::LayoutPoints()
{
    label_Scheme->setGeometry(widget_Scheme->rect());
    label_Scheme->setScaledContents(false);
    if (!SchemePixmap.isNull())
        label_Scheme->setPixmap(SchemePixmap.scaled(
            label_Scheme->width(), int(label_Scheme->height() * 0.8), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    for (int i = 0; i < PointCount(); ++i) {
        if (PointEdits[i])
            PointEdits[i]->setGeometry(PointBoxRect(i, false));
    }
    for (int i = 0; i < SecondPointCount(); ++i) {
        if (SecondPointEdits[i])
            SecondPointEdits[i]->setGeometry(PointBoxRect(i, true));
    }
    const QRect places[4]
        = {PointBoxRect(0, false), PointBoxRect(1, false), PointBoxRect(0, true), PointBoxRect(1, true)};
    for (int i = 0; i < 4; ++i) {
        if (LoadLabels[i])
            LoadLabels[i]->setGeometry(places[i].translated(-120, 0));
    }
    LayoutDone = true;
}

void TResultWin_Vibration::paintEvent(QPaintEvent* event)
{
    if (!LayoutDone)
        LayoutPoints();
    QWidget::paintEvent(event);
}

void TResultWin_Vibration::FocusPointBox(int point)
{
    QLineEdit* box = point >= 0 && point < MaxWindowVibrationPoints ? PointEdits[point] : nullptr;
    if (!box)
        return;
    FocusGuard = true;
    box->setFocus(Qt::OtherFocusReason);
    box->deselect();
    FocusGuard = false;
}

void TResultWin_Vibration::SelectPoint(int point)
{
    CurrentPoint = std::max(point, 0);
    FocusPointBox(CurrentPoint);
    ShowCurrentValue();
    ShowSpectrum();
}

void TResultWin_Vibration::MoveToPoint(int point)
{
    if (PointLocked())
        return;
    CurrentPoint = point;
    FocusPointBox(point);
    ShowCurrentValue();
    ShowSpectrum();
}

bool TResultWin_Vibration::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_Pic && event->type() == QEvent::Resize) {
        LayoutDone = false;
        widget_Scheme->update();
        update();
    } else if (event->type() == QEvent::FocusIn && watched && !FocusGuard) {
        for (int i = 0; i < MaxWindowVibrationPoints; ++i) {
            const bool first = i < PointCount() && watched == PointEdits[i];
            const bool second = i < SecondPointCount() && watched == SecondPointEdits[i];
            if (!first && !second)
                continue;
            // The measured value goes to the current point: it stays put while it is measured.
            if (PointLocked())
                FocusPointBox(CurrentPoint);
            else if (first)
                SelectPoint(i);
            else
                MoveToPoint(i);
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TVibrationPoint* TResultWin_Vibration::CurrentPointRecord() const
{
    return Points.Point(CurrentPoint);
}

void TResultWin_Vibration::ShowPointValues()
{
    for (int i = 0; i < PointCount(); ++i) {
        if (PointEdits[i])
            PointEdits[i]->setText(PointValueText(Points.Point(i)));
    }
    const int secondCount = SecondPointCount();
    for (int i = 0; i < MaxWindowVibrationPoints; ++i) {
        QLineEdit* box = SecondPointEdits[i];
        if (!box)
            continue;
        if (i >= secondCount) {
            box->hide();
        } else if (Mode == VibrationMode_Compare) {
            box->setText(PointValueText(SecondPoints.Point(i)));
            box->show();
        }
    }
}

void TResultWin_Vibration::ShowCurrentValue()
{
    label_Value->setText(PointValueText(CurrentPointRecord()));
    label_Value2->setText(PointValueText(SecondPoints.Point(CurrentPoint)));
    label_ValueUnits->setText(PointCaption(-1));
}

void TResultWin_Vibration::FillSeries(QLineSeries* series, const TVibrationPointList& points, double shift)
{
    const TVibrationPoint* point = points.Point(CurrentPoint);
    if (!point || !point->Readed) {
        series->clear();
        return;
    }
    const double frequency = LineFrequency();
    QList<QPointF> lines;
    lines.reserve(2 + 3 * VibrationHarmonicCount);
    lines.append(QPointF(shift, 0));
    for (int k = 0; k < VibrationHarmonicCount; ++k) {
        const double x = 2 * frequency * (0.5 + 0.5 * k) + shift;
        const double amplitude = point->Spectrum[k];
        lines << QPointF(x, 0) << QPointF(x, amplitude) << QPointF(x, 0);
        SpectrumMax = std::max(SpectrumMax, amplitude);
    }
    lines.append(QPointF(1000 + shift, 0));
    series->replace(lines);
}

void TResultWin_Vibration::ShowSpectrum()
{
    FillSeries(Series, Points, 0);
    if (Mode == VibrationMode_Compare)
        FillSeries(SecondSeries, SecondPoints, 20);
    else
        SecondSeries->clear();
    if (SpectrumMax < 1)
        SpectrumMax = 1;
    AxisY->setRange(0, SpectrumMax);
    AxisY->applyNiceNumbers();
}

void TResultWin_Vibration::UpdateSpectrumMax(const TVibrationPointList* points)
{
    if (!points)
        return;
    for (int i = 0; i < points->Count(); ++i) {
        const TVibrationPoint* point = points->Point(i);
        if (!point || !point->Readed)
            continue;
        for (double amplitude : point->Spectrum)
            SpectrumMax = std::max(SpectrumMax, amplitude);
    }
}

void TResultWin_Vibration::ShowStatus(TStatusStruct* status)
{
    if (ShowHardwareInitNotice(label_Status, label_Error))
        return;
    if (!status) {
        label_Status->setText(QString());
        SetErrorLabelText(label_Error, QString());
        return;
    }
    const TVibrationPoint* point = CurrentPointRecord();
    const int averages = Test ? Test->Averages : Settings.Averages;
    label_Status->setText(point ? DeviceStatusLine(*status, point->Averages, averages) : QString());
    SetErrorLabelText(label_Error, status->Errors != 0 ? DeviceErrorsText(unsigned(status->Errors)) : QString());
}

void TResultWin_Vibration::SetStartButtonMode(bool startMode, bool enabled)
{
    if (startMode) {
        toolButton_Start->setIcon(QIcon(QStringLiteral(":/icons/onebit_start.png")));
        toolButton_Start->setToolTip(QStringLiteral("Начать измерение в точке"));
        toolButton_Start->setText(QStringLiteral("Начать\nизмерение\nв точке"));
    } else {
        toolButton_Start->setIcon(QIcon(QStringLiteral(":/icons/onebit_pause.png")));
        toolButton_Start->setToolTip(QStringLiteral("Остановить измерение в точке"));
        toolButton_Start->setText(QStringLiteral("Остановить\nизмерение\nв точке"));
    }
    toolButton_Prev->setEnabled(startMode);
    toolButton_Next->setEnabled(startMode);
    toolButton_Start->setEnabled(enabled);
}

void TResultWin_Vibration::SetLoadLabel(QLabel* label, int percent)
{
    if (!label)
        return;
    label->setText(QStringLiteral("Нагрузка %1%").arg(percent));
    label->setMinimumSize(label->sizeHint());
}

// ---- the measurement sequence ----

void TResultWin_Vibration::SetStateMachineStep(TStep step, int waitTicks)
{
    qDebug() << "StateMachineStep = " << step;
    Step = step;
    WaitTicks = waitTicks;
}

void TResultWin_Vibration::StartMeasurement(int aStartPoint, int aEndPoint)
{
    StartPoint = aStartPoint;
    EndPoint = aEndPoint < 0 ? PointCount() : std::min(aEndPoint, PointCount());
    if (Frame)
        Frame->DisableButtons(
            {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle, TemplateButton_Lock});
    if (!MeasurementTime.isValid())
        MeasurementTime = QDateTime::currentDateTime();
    MeasurementNode = nullptr;
    for (int i = StartPoint; i < EndPoint; ++i) {
        if (TVibrationPoint* point = Points.Point(i)) {
            point->Readed = false;
            point->RMS = 0;
            point->Averages = 0;
        }
    }
    // A new run leaves any point measurement behind.
    SetStateMachineStep(TTestsScheduler::StartStopState_None, -1);
    SelectPoint(std::max(StartPoint, 0));
    ShowPointValues();
    SetStartButtonMode(true, true);
    SetStateMachineStep(TTestsScheduler::StartState_WaitUser, -1);
}

void TResultWin_Vibration::StopMeasurement()
{
    SetStateMachineStep(TTestsScheduler::StopState_StopCommand, -1);
}

void TResultWin_Vibration::onVibrationButtonClicked()
{
    if (Step != TTestsScheduler::StartState_WaitUser) {
        SetStateMachineStep(TTestsScheduler::StartStopState_None, -1);
        FinishPoint();
        return;
    }
    Ring.Reset(VibrationRingSize(Settings.Averages));
    Made = 0;
    if (TVibrationPoint* point = CurrentPointRecord()) {
        point->Readed = false;
        point->RMS = 0;
        point->Averages = 0;
    }
    ShowPointValues();
    ShowCurrentValue();
    SpectrumMax = 1.0;
    ShowSpectrum();
    SetStartButtonMode(false, true);
    SetStateMachineStep(TTestsScheduler::StartState_WaitStoped, -1);
}

void TResultWin_Vibration::FinishPoint()
{
    if (CurrentPoint < EndPoint - 1) {
        SetStateMachineStep(TTestsScheduler::StartState_WaitUser, -1);
        SetStartButtonMode(true, true);
    } else {
        SetStateMachineStep(TTestsScheduler::StopState_StopCommand, -1);
        SetStartButtonMode(true, false);
    }
}

void TResultWin_Vibration::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == TimerId)
        Tick();
    else
        QWidget::timerEvent(event);
}

void TResultWin_Vibration::Tick()
{
    if (!HardwareInterface)
        return;
    if (Measuring)
        HardwareInterface->RequestResults();
    else
        HardwareInterface->RequestStatus();
}

void TResultWin_Vibration::CheckFault(TStatusStruct* status)
{
    if (Measuring && (status->Errors & ErrorMask_Stop) != 0) {
        Measuring = false;
        SetStateMachineStep(TTestsScheduler::StopState_StopCommand, -1);
    }
}

void TResultWin_Vibration::onGetStatus(TStatusStruct* aStatusStruct)
{
    if (!aStatusStruct)
        return;
    OfferRunButtons();
    CheckFault(aStatusStruct);
    RunStateMachine(aStatusStruct);
    ShowStatus(aStatusStruct);
}

void TResultWin_Vibration::onGetResult(TMeasurementResultsStruct* aResult)
{
    if (!aResult)
        return;
    if (Step == TTestsScheduler::StartState_WaitResult && aResult->Averages != 0 && aResult->M_ID == Settings.M_ID) {
        SetStateMachineStep(TTestsScheduler::StartState_WaitGraph, AnswerEvents);
        if (HardwareInterface)
            HardwareInterface->RequestGraph();
    }
    onGetStatus(aResult);
}

void TResultWin_Vibration::RunStateMachine(TStatusStruct* status)
{
    switch (Step) {
    case TTestsScheduler::StartState_WaitStoped:
        if (status->Status != DeviceState_Stopped)
            break;
        SetStateMachineStep(TTestsScheduler::StartState_WaitStopedMeas, AnswerEvents);
        Settings.M_ID = 0;
        Settings.Voltage = 0.1;
        // A start the link refuses (the unit reports a fault that stops a run) ends the run
        // rather than waiting for a measurement that never comes.
        if (!HardwareInterface || !HardwareInterface->StartMeasurementHardware(&Settings)) {
            SetStateMachineStep(TTestsScheduler::StopState_StopCommand, -1);
            SetStartButtonMode(true, false);
        }
        break;
    case TTestsScheduler::StartState_WaitStopedMeas:
        if (status->Status == DeviceState_Stopped) {
            SetStateMachineStep(TTestsScheduler::StartState_WaitResult, AnswerEvents);
        } else if (Measuring && WaitTicks >= 0) {
            if (WaitTicks == 0) {
                SetStateMachineStep(TTestsScheduler::StartState_WaitStoped, AnswerEvents);
                HardwareInterface->RequestStatus();
            } else {
                --WaitTicks;
            }
        }
        break;
    case TTestsScheduler::StartState_WaitResult:
    case TTestsScheduler::StartState_WaitGraph:
        if (Measuring && WaitTicks >= 0) {
            if (WaitTicks == 0) {
                SetStateMachineStep(TTestsScheduler::StartState_Completed, -1);
                break;
            }
            --WaitTicks;
        }
        if (Step == TTestsScheduler::StartState_WaitResult)
            HardwareInterface->RequestResults();
        else
            HardwareInterface->RequestGraph();
        break;
    case TTestsScheduler::StartState_Completed:
        if (VibrationPointFinished(Settings.Averages, Made))
            FinishPoint();
        else
            SetStateMachineStep(TTestsScheduler::StartState_WaitStoped, AnswerEvents);
        break;
    case TTestsScheduler::StopState_StopCommand:
        SetStateMachineStep(TTestsScheduler::StopState_WaitStoped, -1);
        if (UnitStatusReceived())
            HardwareInterface->RequestStop();
        break;
    default:
        break;
    }
}

void TResultWin_Vibration::onStartMeasurementHardware()
{
    Measuring = true;
}

void TResultWin_Vibration::onStopMeasurement()
{
    Measuring = false;
    if (Step == TTestsScheduler::StopState_StopCommand)
        SetStateMachineStep(TTestsScheduler::StopState_WaitStoped, AnswerEvents);
    if (!UnitStatusReceived())
        return;
    if (Frame) {
        Frame->EnableButtons(
            {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle, TemplateButton_Lock});
        Frame->DisableButtons({TemplateButton_StopAndNext});
        const bool anyMeasured = std::any_of(
            Points.Points.begin(), Points.Points.end(), [](const auto& point) { return point && point->Readed; });
        if (anyMeasured)
            Frame->EnableButtons({TemplateButton_Ok});
    }
    SetStartButtonMode(true, false);
}

void TResultWin_Vibration::onDownloadProgress(qint64, qint64)
{
    if (Step == TTestsScheduler::StartState_WaitGraph)
        WaitTicks = AnswerEvents;
}

bool TResultWin_Vibration::TakeSample(TVibrationSample* sample)
{
    const int channel = Graph.FindChannel(GraphChannel_Vibration);
    if (channel < 0 || !Graph.SelectChannel(channel))
        return false;
    const TGraphChannel& header = Graph.Channels.at(channel);
    const int count = int(std::min<quint32>(header.SampleCount, VibrationBlockSize));
    const double rate = double(header.SampleRate);
    for (int i = 0; i < count; ++i) {
        // The emulated unit sends a fixed file: a 100 Hz sine stands in for its samples.
        Samples[i]
            = AppConfig.EmulateHardware ? float(1000 * std::sin(i * 200 * M_PI / rate / 2.56)) : GraphSampleReader(i);
    }
    double harmonics[VibrationHarmonicCount] = {};
    double rms = 0;
    if (!AnalyseVibration(Samples, count, harmonics, &rms, rate, LineFrequency()))
        return false;
    sample->Rms = rms;
    std::copy(std::begin(harmonics), std::end(harmonics), sample->Spectrum.begin());
    return true;
}

void TResultWin_Vibration::onGetGraphResult(QIODevice* aGraphFileData)
{
    if (!Measuring || Step != TTestsScheduler::StartState_WaitGraph)
        return;
    TVibrationSample sample;
    TVibrationPoint* point = CurrentPointRecord();
    if (!aGraphFileData || !Graph.LoadFromDevice(aGraphFileData) || !TakeSample(&sample) || !point) {
        SetStateMachineStep(TTestsScheduler::StartState_Completed, -1);
        return;
    }
    Ring.Insert(sample);
    ++Made;
    const TVibrationSample mean = Ring.Mean();
    point->Readed = true;
    point->RMS = mean.Rms;
    std::copy(mean.Spectrum.begin(), mean.Spectrum.end(), std::begin(point->Spectrum));
    point->Averages = Ring.Count();
    ShowPointValues();
    ShowCurrentValue();
    UpdateSpectrumMax(&Points);
    ShowSpectrum();
    SetStateMachineStep(TTestsScheduler::StartState_Completed, -1);
}

// ---- saving ----

void TResultWin_Vibration::SaveMeasurement()
{
    const bool anyMeasured = std::any_of(
        Points.Points.begin(), Points.Points.end(), [](const auto& point) { return point && point->Readed; });
    if (!anyMeasured) {
        if (Frame)
            Frame->DisableButtons({TemplateButton_Ok});
        return;
    }
    if (!Test)
        return;
    const QString warning = VibrationSaveWarning(Points, PointCount(), LineFrequency());
    if (!warning.isEmpty()
        && QuestionBox(QStringLiteral("Внимание!"),
               QStringLiteral("Некорректный замер для диагностики.\n") + warning + QStringLiteral("Сохранить замер ?"))
            != QMessageBox::Yes)
        return;

    auto frame = std::make_unique<TTemplateWin>(FrameParent());
    auto* page = new TSaveVibrationParamsWin(frame->ui.widgetBase);
    frame->SetContent(page);
    page->SetParams(&Points, QString());
    TVibrationPointList confirmed;
    QString comment;
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return;
        if (page->GetParams(&confirmed, &comment))
            break;
    }
    Points.LoadPercent = confirmed.LoadPercent;
    Test->EnsureLoaded();
    if (!MeasurementTime.isValid())
        MeasurementTime = QDateTime::currentDateTime();
    // A later run keeps its start time: the next free second is taken rather than writing
    // over the measurement saved before.
    QDateTime time = MeasurementTime;
    const QString path = FreeMeasurementFilePath(Test->Path, Test->TestMode, &time);
    // The test's own settings, not the window's copy, which holds the start's M_ID and voltage.
    TMeasurementSettingsStruct fileSettings = *Test;
    fileSettings.Vibration_Points = PointCount();
    if (!SaveVibrationMeasurementFile(path, &fileSettings, &Points, comment, time))
        return;
    TMeasurementLevel* node = nullptr;
    try {
        node = new TMeasurementLevel(Test, QFileInfo(path).fileName());
    } catch (const std::exception&) {
        qDebug() << "Invalid new TMeasurementLevel";
        return;
    }
    node->Comment = comment;
    node->DateTime = time;
    Test->AppendChild(node);
    Test->DateTime = time;
    MeasurementNode = node;
    if (Frame)
        Frame->DisableButtons({TemplateButton_Ok});
}
