/*
 * Draws the step curve, bar chart and waveform of a DRM result window and looks after the time
 * marks set on the waveform. The first two charts take their values from Table, the waveform from
 * the selected step's graph file. A drawing pass leaves its value range in members that the
 * axis-mode setters then read, so drawing comes first. WaveSeries ties the curves to the phase
 * switches in GraphControl, and WaveFrom and WaveTo, in seconds, carry the shown time span between
 * redraws. Moved marks raise MarksChanged, which SaveTimeMarks lowers after a successful write.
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
// Slots 0 to 2 hold the phase curves and slot 3 the extra curve; WaveSeries and the index array in
// DrawWaveform share this order.
constexpr int WaveSlots = 4;
constexpr int ExtraSlot = 3;
const QColor ExtraColour(0, 0, 128);

// The selected channel's samples against time in seconds; widens [low, high] to take them in.
QList<QPointF> SelectedChannelPoints(qint64 count, double rate, double& low, double& high)
{
    // Sized up front and filled through a raw pointer, so a long record causes no regrowth and no
    // detach check per sample.
    QList<QPointF> points(count);
    QPointF* point = points.data();
    for (qint64 j = 0; j < count; ++j) {
        const double value = GraphSampleReader(int(j));
        // Sample 500 at a rate of 1000 lands at 0.5 s. The rate divides here, so the caller must
        // have checked that it is above zero.
        point[j] = QPointF(double(j) / rate, value);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return points;
}

void RemoveAxes(QChart* chart, Qt::Orientations orientations)
{
    // axes() returns a list of its own, so taking axes off the chart does not disturb the loop.
    // removeAxis hands ownership back to the caller, hence the delete.
    for (QAbstractAxis* axis : chart->axes(orientations)) {
        chart->removeAxis(axis);
        delete axis;
    }
}
} // namespace

namespace DrmWindow {
bool IsDrmEntry(const TTestStep* entry)
{
    return entry && entry->IsMeasurement() && entry->TestMode == TDevice::Test_DRM;
}

// The entry's waveform, read from beside the measurement file when it has none yet; null when
// there is none that parses.
TGraphFile* ParsedWaveform(TTestStep* entry, const TMeasurementLevel* measurement)
{
    // Loading is tried while the entry has no graph file, and parsing while the file is not yet
    // parsed, so a redraw of the same step repeats neither.
    if (!entry->GraphFile)
        LoadStepGraphFile(entry, measurement);
    TGraphFile* file = StepGraphFile(entry);
    if (!file || !file->Buffer)
        return nullptr;
    if (!file->Parsed && !file->ParseChannels(file->Buffer))
        return nullptr;
    return file->Parsed ? file : nullptr;
}
} // namespace DrmWindow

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
        // A zero WaveTo is the mark for "no zoom yet": DrawWaveform replaces it with the full
        // duration once that is known.
        WaveFrom = 0;
        WaveTo = 0;
    }
    UpdateTapChart();
    UpdateBarChart();
    UpdateWaveChart();
}

// The mode is kept so that the next redraw can apply it again to the new value range.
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
    // The return value of DrawStepChart decides whether the tab is offered; SetTapAxisMode must
    // follow, as it uses the range found there.
    SetTabShown(TabGraph, DrawStepChart(CurrentParam()));
    TapChart->legend()->hide();
    SetTapAxisMode(TapAxisMode);
}

bool TResultWin_DRM::DrawStepChart(int param)
{
    TapChart->removeAllSeries();
    // With a single step number there is no curve to follow from step to step, so the chart stays
    // empty and its tab is hidden.
    if (param < 1 || !Scheduler || Scheduler->HasSingleStepNumber())
        return false;
    TapChart->setTitle(ResultParamName(param));
    const QFont font = Host ? Host->font() : this->font();
    // Axes outlive removeAllSeries, so without this a further pair would pile up on the chart at
    // each redraw.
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
    // The limits start inverted, so the first value read replaces both of them.
    TapYMin = std::numeric_limits<double>::max();
    TapYMax = -TapYMin;
    bool anyValue = false;
    QMap<int, QString> labels;
    for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel) {
        if (!Table->ChannelPresent[channel])
            continue;
        auto* series = new QLineSeries;
        series->setName(Table->ChannelName[channel]);
        series->setPointsVisible(true);
        QPen pen(ChannelColors[channel]);
        pen.setWidth(channel < 3 ? 4 : 2);
        series->setPen(pen);
        // Stops at the smaller of the step count and MaxRows, since a program may have more steps
        // than the table has rows.
        for (int row = 3; row < Scheduler->GetStepCount() && row < TResultsTable::MaxRows; ++row) {
            if (!Table->RowHasData[row])
                continue;
            const int number = Table->RowGroup[row];
            TapMin = std::min(TapMin, number);
            TapMax = std::max(TapMax, number);
            // Recorded before the value check, so a step holding just a placeholder still gets its
            // label. Rows sharing a number keep the label of the last one.
            labels[number] = Table->RowLabel[row];
            if (!Table->HasValue(row, param, channel)) // as the results grid: no point at a placeholder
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
    // Without rows TapMin would still be the largest int; 1 and 1 give an empty axis from 0 to 2
    // instead.
    if (labels.empty()) {
        TapMin = 1;
        TapMax = 1;
    }
    categories->setStartValue(0);
    // One free position on either side: steps 2 to 9 give an axis from 1 to 10.
    categories->setRange(TapMin - 1, TapMax + 1);
    if (Table->Params[param].Norm > 0)
        DrawLimitLines(TapChart, TapMin - 1, TapMax + 1, Table->Params[param].Norm);
    AppendGroupLabels(TapChart, categories, labels);
    if (!anyValue) {
        TapYMin = 0;
        TapYMax = 1;
    } else if (TapYMin == TapYMax) {
        // A flat curve needs some height: 5 becomes 5 to 5.05. Multiplying zero would leave the
        // range empty, so its top is set to 1.
        if (TapYMin == 0)
            TapYMax = 1;
        else
            TapYMax = TapYMin * 1.01;
    }
    return true;
}

void TResultWin_DRM::UpdateBarChart()
{
    // Cleared before the parameter check, so that losing the selection does not leave the old bars
    // standing.
    BarChart->removeAllSeries();
    const int param = CurrentParam();
    if (param < 1)
        return;
    BarChart->setTitle(ResultParamName(param));
    BarChart->legend()->hide();
    DrawRowBars(BarChart, *Table, param, CurrentStepIndex(tableWidget_LTC->currentRow()), SelectedStepHasData(), 0,
        Host ? Host->font() : font(), &BarYMin, &BarYMax);
    SetBarAxisMode(BarAxisMode);
}

void TResultWin_DRM::SetBarAxisMode(int mode)
{
    BarAxisMode = mode;
    ShowAxisMode(BarChart, mode, BarYMin, BarYMax, toolButton_Hist_Max_Min, toolButton_Hist_Max_0);
}

void TResultWin_DRM::UpdateWaveChart()
{
    // True asks for the view's time range to be set; it does not promise that curves were drawn,
    // as a step that is not DRM also returns true.
    if (DrawWaveform(CurrentParam()))
        WaveView->SetXRange(WaveFrom, WaveTo);
    WaveChart->legend()->hide();
    SetWaveAxisMode(WaveAxisMode);
    // Comes after the normal range has been set, so an active zoom to the marks has the last word.
    if (ZoomX && WaveDuration > 0)
        ZoomToTimeMarks();
}

bool TResultWin_DRM::DrawWaveform(int param)
{
    WaveChart->removeAllSeries();
    // removeAllSeries deletes the series objects; a pointer kept here would dangle in PhaseShown
    // and onPhaseVisible.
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
    // A negative index means that the file has no such channel for this parameter.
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
    // Exists just when there is an extra channel. The loop skips slot 3 for a negative index, so
    // attachAxis is not handed a null axis.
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
        // SelectChannel also sets which channel the sample reader delivers, so it has to succeed
        // before the points are read. A skipped slot keeps its null pointer.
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
            // The time of the last sample, the longest channel counting: 1001 samples at a rate of
            // 1000 last 1 s.
            WaveDuration = std::max(WaveDuration, double(count - 1) / rate);
            // Copies, because the extra curve has its own axis on the right: its values must not
            // stretch the range kept for the phases.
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
        // A series must belong to the chart before an axis can be attached to it.
        WaveChart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(extra ? right : left);
        WaveSeries[slot] = series;
        anyDrawn = true;
    }
    // Asked after the loop, since AnyPhaseShown looks at the pointers the loop has filled in.
    left->setVisible(AnyPhaseShown());
    // The limits are still inverted when just the extra curve had samples, or none had.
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
    // A span kept from before is cut to this record: 2 to 9 s on a record of 5 s becomes 2 to 5 s.
    WaveFrom = std::max(WaveFrom, 0.0);
    WaveTo = std::min(WaveTo, WaveDuration);
    SetAxisRange(bottom, unsigned(WaveTickMode), WaveFrom, WaveTo);
    return true;
}

void TResultWin_DRM::onMaxX()
{
    // Dropped first, otherwise the next redraw would zoom back to the marks.
    ZoomX = false;
    toolButton_Wave_Zoom_X->setChecked(false);
    if (WaveDuration > 0) {
        SetHorizontalAxisRange(WaveChart, unsigned(WaveTickMode), 0, WaveDuration);
        WaveView->SetXRange(0, WaveDuration);
    }
}

// Switching off leaves the axis as it is; onMaxX brings back the whole record.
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
        // Four times are kept per phase, the first at 4 * phase and the last at 4 * phase + 3. The
        // latest first mark and the earliest last mark bound the span common to the shown phases.
        from = std::max(from, entry->DRMTimes[4 * phase]);
        to = std::min(to, entry->DRMTimes[4 * phase + 3]);
    }
    const double d = to - from;
    // Adds the span's own length on both sides: marks from 1.2 to 2.0 s show 0.4 to 2.8 s, cut to
    // the record.
    SetHorizontalAxisRange(WaveChart, unsigned(WaveTickMode), std::max(0.0, from - d), std::min(WaveDuration, to + d));
}

void TResultWin_DRM::onPhaseVisible(int aPhase, bool aVisible)
{
    if (aPhase < 0 || aPhase >= WaveSlots)
        return;
    if (WaveSeries[aPhase])
        WaveSeries[aPhase]->setVisible(aVisible);
    for (int mark = 0; mark < 4; ++mark) {
        // Cursor numbers run in fours, so phase 2 owns cursors 8 to 11.
        if (aVisible)
            WaveView->ShowCursor(4 * aPhase + mark);
        else
            WaveView->HideCursor(4 * aPhase + mark);
    }
    // AnyPhaseShown reads the flags in GraphControl, not aVisible, so the control must have
    // updated its flag before this runs.
    if (QAbstractAxis* axis = FirstVerticalAxis(WaveChart))
        axis->setVisible(AnyPhaseShown());
}

bool TResultWin_DRM::PhaseShown(int phase) const
{
    return WaveSeries[phase] && GraphControl->PhaseVisible[phase];
}

bool TResultWin_DRM::AnyPhaseShown() const
{
    // The extra curve is left out because it does not use the left axis this answer controls.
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
    // The window flag is not enough: a step may carry its own changed flag. A null Scheduler ends
    // the loop at once.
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
    // Reached after a successful write; on failure the flag and the Ok button stay, so saving can
    // be tried again.
    MarksChanged = false;
    if (Host)
        Host->DisableButtons({TemplateButton_Ok});
}
