// What the benchmarks share: the median of their runs, and an application for the widget ones.
#pragma once

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <vector>

inline double MedianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The widget benchmarks' application: widgets are made but nothing is shown (unless a platform
// is asked for), and the first argument, when given, is the number of runs.
class TBenchApp
{
public:
    TBenchApp(int& argc, char** argv, int defaultRepeats)
        : App((ShowNothing(), argc), argv)
        , Repeats(argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRepeats)
    { }

private:
    static void ShowNothing()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication App;

public:
    const int Repeats;
};
