// One result's refresh in the generic result window.
//
// A short-circuit test with its FRSL sweep fills a whole program of 400 entries (the reserved ones,
// the measurement at the rated frequency, the frequencies, the final stop), every measurement with
// six channels of results, so that the FRSL chart draws six lines of about 400 points. Timed is
// the window's handling of one result of the running entry (stored with its linked and derived
// values, the results grid, the three charts, the data table and the status line) against, in
// the same run, the bare Qt work such a refresh cannot avoid: six 400-point line series replaced
// in a chart and a 70 x 7 grid refilled. Printed are the median times and their ratio.
//
// Usage: bench_resultwin [repeats]

#include "appconfigstruct.h"
#include "benchkit.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "resultwin_measurement.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QChart>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int Channels = 6;
constexpr int SeriesPoints = 400;
constexpr int GridRows = 70;
constexpr int GridColumns = 7;
// What a short-circuit measurement reports per channel: current, voltage, phase, power, the
// short-circuit voltage, impedance, resistance, reactance and the frequency.
constexpr int ResultTypes[] = {1, 2, 3, 11, 12, 13, 14, 15, 40};

void FillResult(TMeasurementResultsStruct* result, double frequency, double shift)
{
    const int count = int(std::size(ResultTypes));
    result->HVCH = 3;
    result->LVCH = 3;
    result->HVVALUES = count;
    result->LVVALUES = count;
    result->Averages = 1;
    result->Avrgs = 1;
    result->Status = DeviceState_Measuring;
    for (int c = 0; c < Channels; ++c) {
        result->ChannelPresent[c] = true;
        for (int i = 0; i < count; ++i) {
            const int type = ResultTypes[i];
            const double value = type == 40 ? frequency : 1.0 + 0.01 * c + 0.001 * i + shift;
            result->Values[c][i] = {type, 1, value};
        }
    }
}

// The floor: six series of 400 points replaced and a 70 x 7 grid refilled with numbers.
class TBareRefresh
{
public:
    TBareRefresh()
        : Grid(GridRows, GridColumns)
    {
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        Chart.addAxis(x, Qt::AlignBottom);
        Chart.addAxis(y, Qt::AlignLeft);
        for (int c = 0; c < Channels; ++c) {
            auto* series = new QLineSeries;
            Chart.addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            Series.push_back(series);
        }
        for (int r = 0; r < GridRows; ++r)
            for (int c = 0; c < GridColumns; ++c)
                Grid.setItem(r, c, new QTableWidgetItem);
    }

    double RunMs(double shift)
    {
        QElapsedTimer timer;
        timer.start();
        for (int c = 0; c < Channels; ++c) {
            QList<QPointF> points;
            points.reserve(SeriesPoints);
            for (int p = 0; p < SeriesPoints; ++p)
                points.append(QPointF(10 + p, 1.0 + 0.01 * c + shift + 1e-4 * p));
            Series[size_t(c)]->replace(points);
        }
        for (int r = 0; r < GridRows; ++r)
            for (int c = 0; c < GridColumns; ++c)
                Grid.item(r, c)->setText(QString::number(r * 0.001 + c + shift, 'f', 3));
        return timer.nsecsElapsed() / 1e6;
    }

private:
    QChart Chart;
    std::vector<QLineSeries*> Series;
    QTableWidget Grid;
};
} // namespace

int main(int argc, char** argv)
{
    const TBenchApp app(argc, argv, 30);
    const int repeats = app.Repeats;

    AppConfig.EmulateHardware = 1;
    auto link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0);
    HardwareInterface = link.get();
    link->StatusReceived = true;

    TObjectLevel object(nullptr, QString(), QStringLiteral("bench"));
    object.Windings = 2;
    TTestLevel test(&object, QString(), QStringLiteral("FRSL"));
    test.TestMode = 4;
    test.Phase = 0;
    test.FRSL_Active = 2;
    test.FRSL_StartFreq = 10;
    test.FRSL_StepFreq = 1;
    test.FRSL_StopFreq = 1000;

    TResultWin_Measurement::SchedulerTickMs = 0;
    auto frame = std::make_unique<TTemplateWin>();
    auto* window = new TResultWin_Measurement(frame->ui.widgetBase);
    frame->SetContent(window);
    window->SetTest(&test);
    TTestsScheduler* program = window->Scheduler();

    // Every measurement measured, then laid out again as the window does for a loaded test.
    int running = -1;
    for (int i = 3; i < program->GetStepCount(); ++i) {
        TTestStep* step = program->GetStep(i);
        if (!step->IsMeasurement())
            continue;
        FillResult(step, step->Freq, 0);
        step->Kind = TTestStep::StepKind_Measured;
        running = i;
    }
    window->Results().Fill(&object, program, &window->Settings);
    window->UpdateStepGrid();
    window->FillResults();
    window->UpdateCharts();
    if (running < 0 || !window->Results().IsFrsl) {
        std::fprintf(stderr, "the FRSL program was not built\n");
        return 1;
    }

    // The last frequency is running; its results come in again and again.
    program->Running = true;
    program->CurrentStep = running;
    program->GetStep(running)->Settings().M_ID = 7;
    TMeasurementResultsStruct result;
    result.M_ID = 7;

    TBareRefresh bare;
    std::vector<double> refresh;
    std::vector<double> floor;
    for (int i = 0; i < repeats; ++i) {
        FillResult(&result, program->GetStep(running)->Freq, 0.001 * i);
        QElapsedTimer timer;
        timer.start();
        window->onGetResult(&result);
        refresh.push_back(timer.nsecsElapsed() / 1e6);
        floor.push_back(bare.RunMs(0.001 * i));
    }
    program->Running = false;

    const double refreshMs = MedianMs(refresh);
    const double floorMs = MedianMs(floor);
    std::printf("result window: %d-entry FRSL program, %d result rows shown; median of %d results\n",
        program->GetStepCount(), window->tableWidget_Results->rowCount(), repeats);
    std::printf("  one result's refresh %8.3f ms   bare Qt work %8.3f ms   ratio %6.1f\n", refreshMs, floorMs,
        floorMs > 0 ? refreshMs / floorMs : 0.0);

    frame.reset();
    HardwareInterface = nullptr;
    return 0;
}
