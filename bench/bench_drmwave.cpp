// Drawing a DRM waveform.
//
// A switching recorded as four channels of 100,000 samples each (phases A, B, C and the drive
// current) is drawn by the DRM window's DrawWaveform: the file's channels read sample by sample
// into four curves, axes and ranges set. The floor is QLineSeries::replace of the same points,
// prepared beforehand, into four curves of a chart in the same run; printed are the median times
// and their ratio.
//
// Usage: bench_drmwave [repeats]

#include "benchkit.h"
#include "chart.h"
#include "graphfile.h"
#include "graphfilewriter.h"
#include "resultwin_drm.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QElapsedTimer>
#include <QLineSeries>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int Samples = 100000;
constexpr int Rate = 20000;
constexpr int DriveCurrentParam = 27;

QVector<float> Curve(int channel)
{
    QVector<float> samples(Samples);
    for (int j = 0; j < Samples; ++j)
        samples[j] = float(100 + channel + 10 * std::sin(j * 0.01) - (j > 40000 && j < 60000 ? 20 : 0));
    return samples;
}

// The floor: the same points, ready, replaced into four curves.
double ReplaceMs(QChart* chart, const std::vector<QList<QPointF>>& points)
{
    QElapsedTimer timer;
    timer.start();
    chart->removeAllSeries();
    for (const QList<QPointF>& curve : points) {
        auto* series = new QLineSeries;
        series->replace(curve);
        chart->addSeries(series);
    }
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    const TBenchApp app(argc, argv, 20);
    const int repeats = app.Repeats;

    TGraphFileWriter writer;
    std::vector<QList<QPointF>> points;
    const int ids[] = {GraphChannel_PhaseA, GraphChannel_PhaseB, GraphChannel_PhaseC, GraphChannel_DriveCurrent};
    for (int channel = 0; channel < 4; ++channel) {
        const QVector<float> samples = Curve(channel);
        writer.Float32(ids[channel], samples, 1, 0, Rate);
        QList<QPointF> curve;
        curve.reserve(Samples);
        for (int j = 0; j < Samples; ++j)
            curve.append(QPointF(double(j) / Rate, samples[j]));
        points.push_back(curve);
    }

    TTemplateWin frame;
    auto* window = new TResultWin_DRM(frame.ui.widgetBase);
    frame.SetContent(window);
    window->Scheduler = new TTestsScheduler(&frame, nullptr, 0);
    TTestStep* step = window->Scheduler->AddStep(TTestStep::StepKind_Measured);
    step->TestMode = TDevice::Test_DRM;
    step->Results().Averages = 1;
    auto* file = new TGraphFile();
    LoadGraphFileBytes(file, writer.Bytes());
    step->GraphFile = file;
    window->UpdateStepGrid();
    window->tableWidget_LTC->setCurrentCell(0, 0);

    Chart floorChart;
    std::vector<double> draw;
    std::vector<double> floor;
    bool drawn = true;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        drawn = window->DrawWaveform(DriveCurrentParam) && drawn;
        draw.push_back(timer.nsecsElapsed() / 1e6);
        floor.push_back(ReplaceMs(&floorChart, points));
    }
    const double drawMs = MedianMs(draw);
    const double floorMs = MedianMs(floor);
    std::printf("DRM waveform: 4 channels x %d samples; median of %d runs\n", Samples, repeats);
    std::printf("  DrawWaveform %8.3f ms   replace floor %8.3f ms   ratio %6.2f\n", drawMs, floorMs,
        floorMs > 0 ? drawMs / floorMs : 0.0);
    return drawn && window->WaveSeries[3] && window->WaveSeries[3]->count() == Samples ? 0 : 1;
}
