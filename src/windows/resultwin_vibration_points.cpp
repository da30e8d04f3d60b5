/*
 * Measures vibration point by point and shows the values in boxes around the scheme picture, with
 * the current point's spectrum in the chart. A timer polls the unit, and the replies drive
 * RunStateMachine from status to result to graph; each good graph goes through TakeSample into a
 * ring of samples, whose mean becomes the point's value. CurrentPoint ties display and measurement
 * together, so it has to stay put while a point is measured. StartMeasurement comes first, since
 * it sets the range of points and the step from which the point button can start one. StopRun only
 * asks for the end, and onStopMeasurement completes it.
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
// Unit events the sequence waits for an answer before it gives a measurement up.
constexpr int AnswerEvents = 5;

QString PointValueText(const TVibrationPoint* point)
{
    // A point that is missing or not yet measured gives an empty text rather than a 0 that nobody
    // measured.
    return point && point->Readed ? FormatVibrationValue(point->RMS) : QString();
}
} // namespace

// ---- points and displays ----

QRect TResultWin_Vibration::PointBoxRect(int point, bool second) const
{
    // The clamp keeps the array access in range whatever index comes in, and a box that does not
    // exist is passed on as an empty rectangle.
    const QLineEdit* box = second ? SecondPointEdits[std::clamp(point, 0, MaxWindowVibrationPoints - 1)]
                                  : PointEdits[std::clamp(point, 0, MaxWindowVibrationPoints - 1)];
    return VibrationPointBoxRect(point, second, PointCount(), widget_Scheme->width(), widget_Scheme->height(),
        widget_Scheme->geometry().top(), box ? box->geometry() : QRect());
}

QString TResultWin_Vibration::PointCaption(int point) const
{
    // A negative point stands for the current one; ShowCurrentValue relies on that.
    return VibrationPointCaption(point < 0 ? CurrentPoint : point, PointCount(), Notation());
}

void TResultWin_Vibration::LayoutPoints()
{
    // The picture keeps to the band between the rows of boxes, so that no box hides a part of it
    // (the side captions at its top, or its middle under the boxes of a compared measurement).
    label_Scheme->setGeometry(VibrationSchemeRect(PointCount(), Mode == VibrationMode_Compare, widget_Scheme->width(),
        widget_Scheme->height(), widget_Scheme->geometry().top()));
    // The pixmap is scaled here with its proportions kept; a label that stretched its contents
    // would distort it again.
    label_Scheme->setScaledContents(false);
    if (!SchemePixmap.isNull())
        label_Scheme->setPixmap(SchemePixmap.scaled(
            label_Scheme->width(), label_Scheme->height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
    // Labels 0 and 1 belong to the first measurement, 2 and 3 to the second. Each stands 120
    // pixels left of the box of point 0 or 1, so a box at x = 300 has its label at x = 180.
    for (int i = 0; i < 4; ++i) {
        if (LoadLabels[i])
            LoadLabels[i]->setGeometry(places[i].translated(-120, 0));
    }
    LayoutDone = true;
}

void TResultWin_Vibration::paintEvent(QPaintEvent* event)
{
    // The layout is done here because it needs the real size of widget_Scheme. Code that changes
    // the size or the mode clears LayoutDone and asks for a repaint.
    if (!LayoutDone)
        LayoutPoints();
    QWidget::paintEvent(event);
}

void TResultWin_Vibration::FocusPointBox(int point)
{
    QLineEdit* box = point >= 0 && point < MaxWindowVibrationPoints ? PointEdits[point] : nullptr;
    if (!box)
        return;
    // setFocus sends a FocusIn event, which eventFilter would take for the user picking a point.
    // The guard keeps it from selecting the point a second time.
    FocusGuard = true;
    box->setFocus(Qt::OtherFocusReason);
    box->deselect();
    FocusGuard = false;
}

void TResultWin_Vibration::SelectPoint(int point)
{
    // PointLocked is not looked at here, unlike in MoveToPoint, so callers have to do it:
    // eventFilter checks the lock, and StartMeasurement resets the step beforehand.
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
        // A resize only marks the layout as stale and asks for a repaint; paintEvent then places
        // everything once.
        LayoutDone = false;
        widget_Scheme->update();
        update();
    } else if (event->type() == QEvent::FocusIn && watched && !FocusGuard) {
        for (int i = 0; i < MaxWindowVibrationPoints; ++i) {
            const bool first = i < PointCount() && watched == PointEdits[i];
            // Picking a box of the second measurement selects the point with the same index, and
            // the focus moves over to that point's first box.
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
        // Boxes past the second count are hidden in every mode. The others are filled and shown
        // only when comparing, and otherwise left as they are.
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
    // Draws the current point as a comb of vertical lines on the zero line. The shift moves the
    // whole comb to the right, so that two compared measurements do not cover each other.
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
        // This comes to frequency * (k + 1) + shift. With a line frequency of 50, k = 0, 1, 2 give
        // 50, 100, 150 in the first series and 70, 120, 170 in the second, whose shift is 20.
        const double x = 2 * frequency * (0.5 + 0.5 * k) + shift;
        const double amplitude = point->Spectrum[k];
        // Going up and back down at the same x draws one line and returns to zero. That makes
        // three points per harmonic, plus one at each end, as reserved above.
        lines << QPointF(x, 0) << QPointF(x, amplitude) << QPointF(x, 0);
        SpectrumMax = std::max(SpectrumMax, amplitude);
    }
    lines.append(QPointF(1000 + shift, 0));
    series->replace(lines);
}

void TResultWin_Vibration::ShowSpectrum()
{
    // Filling a series can raise SpectrumMax, so both are filled before the axis range is set; the
    // other way round, a new highest peak would run out of the chart.
    FillSeries(Series, Points, 0);
    if (Mode == VibrationMode_Compare)
        FillSeries(SecondSeries, SecondPoints, 20);
    else
        SecondSeries->clear();
    // The axis never covers less than 0 to 1, so an empty or very quiet spectrum still has a
    // usable scale.
    if (SpectrumMax < 1)
        SpectrumMax = 1;
    AxisY->setRange(0, SpectrumMax);
    AxisY->applyNiceNumbers();
}

void TResultWin_Vibration::UpdateSpectrumMax(const TVibrationPointList* points)
{
    if (!points)
        return;
    // All measured points count, not just the current one, so the scale stays the same while the
    // user moves between points. The maximum only grows here; callers that want a fresh scale set
    // it to 1.0 first.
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
    // Between its measurements of a point the unit is idle, yet the point is still being
    // measured: the line keeps saying so until the point is done.
    TStatusStruct shown = *status;
    // The range test depends on the order of the scheduler's step values: every step of a point
    // under way must lie between these two.
    const bool pointUnderway
        = Step >= TTestsScheduler::StartState_WaitStoped && Step <= TTestsScheduler::StartState_Completed;
    if (pointUnderway && shown.Status == DeviceState_Stopped)
        shown.Status = DeviceState_Vibration;
    label_Status->setText(point ? DeviceStatusLine(shown, point->Averages, averages) : QString());
    // The errors come from the record as received, not from the copy with the changed state. The
    // link notice goes last, so that it replaces the texts set here.
    SetErrorLabelText(label_Error, status->Errors != 0 ? DeviceErrorsText(unsigned(status->Errors)) : QString());
    ShowUnitLinkNotice(label_Status, label_Error);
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
    // Moving to another point is offered only while none is being measured, because a sample is
    // stored in whatever point is current when its graph arrives.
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
    // A negative wait means no limit: RunStateMachine counts down only while WaitTicks is 0 or
    // more.
    WaitTicks = waitTicks;
}

void TResultWin_Vibration::StartMeasurement(int aStartPoint, int aEndPoint)
{
    StartPoint = aStartPoint;
    // EndPoint is one past the last point, and a negative argument means up to the end. With 6
    // points, a start of 2 and an end of -1, the loop below resets points 2 to 5.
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
    // The points reset above may have been all there was to save.
    if (Frame && !AnyPointMeasured())
        Frame->DisableButtons({TemplateButton_Ok});
    SetStartButtonMode(true, true);
    SetStateMachineStep(TTestsScheduler::StartState_WaitUser, -1);
}

void TResultWin_Vibration::StopMeasurement()
{
    StopRun();
}

void TResultWin_Vibration::StopRun()
{
    // The link holds the stop from now on, also while the unit is away; the run ends with the
    // link's onStopMeasurement, and until then no point starts or finishes.
    SetStateMachineStep(TTestsScheduler::StartStopState_None, -1);
    SetStartButtonMode(true, false);
    OwnRun.Stop();
}

void TResultWin_Vibration::onVibrationButtonClicked()
{
    if (OwnRun.IsStopping())
        return;
    // One button both starts and ends a point. In any step but WaitUser the click ends the point,
    // keeping the mean of the samples taken so far.
    if (Step != TTestsScheduler::StartState_WaitUser) {
        SetStateMachineStep(TTestsScheduler::StartStopState_None, -1);
        FinishPoint();
        return;
    }
    // Ring and Made start over together: the ring gives the mean that is shown, and Made tells
    // RunStateMachine when the point has enough samples.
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
    // Nothing is sent to the unit yet. The start goes out from RunStateMachine, once a status
    // reports the unit as stopped.
    SetStateMachineStep(TTestsScheduler::StartState_WaitStoped, -1);
}

void TResultWin_Vibration::FinishPoint()
{
    // With EndPoint at 4, points 0 to 2 lead back to waiting for the user and point 3 ends the
    // run. CurrentPoint is not advanced here; the user picks the next point.
    if (CurrentPoint < EndPoint - 1) {
        SetStateMachineStep(TTestsScheduler::StartState_WaitUser, -1);
        SetStartButtonMode(true, true);
    } else {
        StopRun();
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
    if (Mode == VibrationMode_Measure)
        FollowLinkForOwnRun(label_Status, label_Error, &UnitAway, [this] { OfferLeaving(); });
    // Measuring decides what is asked for. Each reply comes back through onGetResult or
    // onGetStatus and moves the sequence on, so without this polling it would stand still.
    if (Measuring)
        HardwareInterface->RequestResults();
    else
        HardwareInterface->RequestStatus();
}

void TResultWin_Vibration::OfferLeaving()
{
    // The run cannot be ended from here: what was measured may be saved and the window closed;
    // the stop waits in the link until the unit is back or confirms it.
    if (Frame && AnyPointMeasured())
        Frame->EnableButtons({TemplateButton_Ok});
}

void TResultWin_Vibration::CheckFault(TStatusStruct* status)
{
    // Only faults in ErrorMask_Stop end a run, and only while one is being measured. If the link
    // already holds a stop for this run, no second one is requested.
    if (Measuring && (status->Errors & ErrorMask_Stop) != 0) {
        Measuring = false;
        if (!OwnRun.IsStopping())
            StopRun();
    }
}

void TResultWin_Vibration::onGetStatus(TStatusStruct* aStatusStruct)
{
    if (!aStatusStruct)
        return;
    // Clearing the flag lets the next loss of the link call OfferLeaving again, as
    // FollowLinkForOwnRun reacts only to the change.
    UnitAway = false;
    OfferRunButtons();
    // The fault check comes before the state machine: StopRun sets the step to None, so the same
    // record cannot start or continue a point. ShowStatus comes last and sees the step that
    // resulted.
    CheckFault(aStatusStruct);
    RunStateMachine(aStatusStruct);
    ShowStatus(aStatusStruct);
}

void TResultWin_Vibration::onGetResult(TMeasurementResultsStruct* aResult)
{
    if (!aResult)
        return;
    // A result without averages, or with the M_ID of another measurement, does not move the
    // sequence on. It still passes through onGetStatus below as an ordinary status.
    if (Step == TTestsScheduler::StartState_WaitResult && aResult->Averages != 0 && aResult->M_ID == Settings.M_ID) {
        SetStateMachineStep(TTestsScheduler::StartState_WaitGraph, AnswerEvents);
        if (HardwareInterface)
            HardwareInterface->RequestGraph();
    }
    onGetStatus(aResult);
}

void TResultWin_Vibration::RunStateMachine(TStatusStruct* status)
{
    // Each call handles one unit event. A sample takes the steps WaitStoped, WaitStopedMeas,
    // WaitResult, WaitGraph and Completed, then starts over until the point has enough of them.
    switch (Step) {
    case TTestsScheduler::StartState_WaitStoped:
        if (!status->ReportsStopped())
            break;
        // The step is set before the start goes out, because a refused start calls StopRun, which
        // sets it to None. Set afterwards, it would bring the ended run back to life.
        SetStateMachineStep(TTestsScheduler::StartState_WaitStopedMeas, AnswerEvents);
        Settings.M_ID = 0;
        Settings.Voltage = 0.1;
        // A start the link refuses (the unit reports a fault that stops a run) ends the run
        // rather than waiting for a measurement that never comes.
        if (HardwareInterface && HardwareInterface->StartMeasurementHardware(&Settings))
            OwnRun.WentOut();
        else
            StopRun();
        break;
    case TTestsScheduler::StartState_WaitStopedMeas:
        if (status->ReportsStopped()) {
            SetStateMachineStep(TTestsScheduler::StartState_WaitResult, AnswerEvents);
        } else if (Measuring && WaitTicks >= 0) {
            // If the unit does not report a stop within the wait, the sequence falls back to
            // WaitStoped, which has no limit, and sends a new start when the unit is ready.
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
            // A wait set to 5 drops to 0 over five events, each of which repeats the request
            // below. The sixth finds 0 and gives this sample up.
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
        // Made counts only samples that were really taken, so one given up or unreadable does not
        // bring the point any closer to its end.
        if (VibrationPointFinished(Settings.Averages, Made))
            FinishPoint();
        else
            SetStateMachineStep(TTestsScheduler::StartState_WaitStoped, AnswerEvents);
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
    // Not ours: the end of an earlier run, which the very status this window waits for to start
    // a point may settle.
    if (!OwnRun.TakeEnd())
        return;
    Measuring = false;
    if (Step != TTestsScheduler::StartStopState_None)
        SetStateMachineStep(TTestsScheduler::StartStopState_None, -1);
    // Without a status from the unit the buttons stay off; onGetStatus calls OfferRunButtons with
    // each status that arrives.
    if (!UnitStatusReceived())
        return;
    if (Frame) {
        Frame->EnableButtons(
            {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle, TemplateButton_Lock});
        Frame->DisableButtons({TemplateButton_StopAndNext});
        if (AnyPointMeasured())
            Frame->EnableButtons({TemplateButton_Ok});
    }
    SetStartButtonMode(true, false);
}

void TResultWin_Vibration::onDownloadProgress(qint64, qint64)
{
    // A long download is not a silent unit, so each sign of progress sets the wait back to its
    // full length.
    if (Step == TTestsScheduler::StartState_WaitGraph)
        WaitTicks = AnswerEvents;
}

bool TResultWin_Vibration::TakeSample(TVibrationSample* sample)
{
    // The sample is written only at the very end, so every early return leaves it untouched.
    const int channel = Graph.FindChannel(GraphChannel_Vibration);
    if (channel < 0 || !Graph.SelectChannel(channel))
        return false;
    const TGraphChannel& header = Graph.Channels.at(channel);
    // A graph longer than VibrationBlockSize is cut to it, and a shorter one is analysed with the
    // samples it has.
    const int count = int(std::min<quint32>(header.SampleCount, VibrationBlockSize));
    const double rate = double(header.SampleRate);
    // The emulated sine puts sample i at i / (2.56 * rate) seconds. At a rate of 1000 one period
    // of 100 Hz therefore spans 25.6 samples.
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
    // A graph that comes in after a stop or after the wait ran out must not be added to the point
    // that is current by then.
    if (!Measuring || Step != TTestsScheduler::StartState_WaitGraph)
        return;
    TVibrationSample sample;
    TVibrationPoint* point = CurrentPointRecord();
    // The tests run from left to right, so TakeSample sees only a graph that was loaded. Any
    // failure ends this sample without raising Made or changing the point's values.
    if (!aGraphFileData || !Graph.LoadFromDevice(aGraphFileData) || !TakeSample(&sample) || !point) {
        SetStateMachineStep(TTestsScheduler::StartState_Completed, -1);
        return;
    }
    Ring.Insert(sample);
    ++Made;
    // The point carries the mean of the ring, not the last sample, and Averages says how many
    // samples stand behind it.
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
