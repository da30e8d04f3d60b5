// Laying out a results table.
//
// A winding-resistance program of 400 entries (the three reserved ones, 396 measured entries
// of 6 channels x 70 values each, the final one) is laid out by TResultsTable::Fill, once with
// every entry its own link group and once in groups of three (each result then also lands in
// two linked rows). The floor is copying the same value entries into a flat array of values in
// the same run; printed are the median times and the ratios to the floor.
//
// Usage: bench_resultstable [repeats]

#include "benchkit.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int Channels = TMeasurementResultsStruct::ResultChannels;
constexpr int ValuesPerChannel = TMeasurementResultsStruct::MaxValues;

// Unit parameters 1 to 49 without 31, in turn.
int ParamOf(int index)
{
    const int id = index % 48 + 1;
    return id >= 31 ? id + 1 : id;
}

void BuildProgram(TTestsScheduler* program, const TMeasurementSettingsStruct& settings, int groupSize)
{
    program->ClearSteps();
    int entry = 0;
    while (TTestStep* step = program->AddStep(TTestStep::StepKind_Measured)) {
        settings.CopyTo(step);
        step->StepNumber = entry / groupSize + 1;
        step->HVVALUES = ValuesPerChannel;
        step->LVVALUES = ValuesPerChannel;
        step->Results().Averages = 1;
        for (int c = 0; c < Channels; ++c) {
            step->ChannelPresent[c] = true;
            for (int i = 0; i < ValuesPerChannel; ++i)
                step->Values[c][i] = {ParamOf(i), 4, 1.0 + entry * 0.001 + c * 0.1 + i * 1e-5};
        }
        ++entry;
    }
    program->AddStep(TTestStep::StepKind_FinalStop);
}

double FillMs(
    TResultsTable* table, TObjectLevel* object, TTestsScheduler* program, TMeasurementSettingsStruct* settings)
{
    QElapsedTimer timer;
    timer.start();
    table->Fill(object, program, settings);
    return timer.nsecsElapsed() / 1e6;
}

// The floor: every value entry of the program copied into a flat array.
double CopyMs(const TTestsScheduler* program, std::vector<double>* flat)
{
    QElapsedTimer timer;
    timer.start();
    size_t n = 0;
    for (int r = 0; r < program->GetStepCount(); ++r) {
        const TTestStep* step = program->GetStep(r);
        for (int c = 0; c < Channels; ++c) {
            const int count = step->ValueCount(c);
            for (int i = 0; i < count; ++i)
                (*flat)[n++] = step->Values[c][i].VALUE;
        }
    }
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    const TBenchApp app(argc, argv, 50);
    const int repeats = app.Repeats;

    TObjectLevel object(nullptr, QString(), QStringLiteral("bench"));
    TMeasurementSettingsStruct settings;
    settings.TestMode = 3;
    static_cast<TNormsStruct&>(settings).TestMode = 3;
    TTestsScheduler program(nullptr, &object, 0);
    auto table = std::make_unique<TResultsTable>();
    std::vector<double> flat(size_t(TResultsTable::MaxRows) * Channels * ValuesPerChannel);

    std::printf("results table: %d entries, %d channels x %d values; median of %d runs\n",
        TTestsScheduler::MaxProgramSteps, Channels, ValuesPerChannel, repeats);
    for (const int groupSize : {1, 3}) {
        BuildProgram(&program, settings, groupSize);
        std::vector<double> fill;
        std::vector<double> copy;
        for (int i = 0; i < repeats; ++i) {
            fill.push_back(FillMs(table.get(), &object, &program, &settings));
            copy.push_back(CopyMs(&program, &flat));
        }
        const double fillMs = MedianMs(fill);
        const double copyMs = MedianMs(copy);
        std::printf("  %-22s Fill %8.3f ms   copy floor %8.3f ms   ratio %6.1f\n",
            groupSize == 1 ? "each entry own group" : "groups of three", fillMs, copyMs,
            copyMs > 0 ? fillMs / copyMs : 0.0);
    }
    return table->RowCount == TResultsTable::MaxRows ? 0 : 1;
}
