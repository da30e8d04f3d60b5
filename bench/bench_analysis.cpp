// The signal analyses against floors measured in the same run:
// - every 1024-sample block of a 2^20-sample vibration channel through AnalyseVibration, against
//   the bare real FFT of the same blocks;
// - the DRM marks of three phases of 10^6 samples, against one pass reading every sample through
//   GraphSampleReader;
// - a 400-point cooling fit, as a multiple of one residual-and-gradient evaluation.
#include "coolingfit.h"
#include "drmanalysis.h"
#include "drmcurves.h"
#include "graphfile.h"
#include "graphfilewriter.h"
#include "vibrationspectrum.h"

#include <QtGlobal>

#include <kiss_fftr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Best of a few runs, in milliseconds.
template <typename F> double BestMs(int runs, F&& work)
{
    // Higher than a real timing, so the first run replaces it. The minimum is kept because
    // interruptions by the system can only lengthen a run.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

void Vibration()
{
    constexpr int Samples = 1 << 20;
    // At 1024 samples a block this gives bins 25600 / 1024 = 25 Hz apart, so the tone at 100.3 Hz
    // falls close to bin 4 and its double at 200.6 Hz close to bin 8.
    constexpr double Rate = 25600;
    std::vector<float> channel(Samples);
    for (int i = 0; i < Samples; ++i)
        channel[size_t(i)] = float(std::sin(2 * M_PI * 100.3 * i / Rate) + 0.3 * std::sin(2 * M_PI * 200.6 * i / Rate)
            + 0.01 * ((i * 7919) % 101 - 50));
    double harmonics[VibrationHarmonicCount];
    double rms = 0;
    // Collects a value from each timed call so that the optimizer cannot drop the work; the final
    // printf uses it.
    double sink = 0;
    const double analysis = BestMs(5, [&] {
        // The condition admits whole blocks only; the FFT loop below must step the same way, or
        // the ratio would compare different amounts of work.
        for (int b = 0; b + VibrationBlockSize <= Samples; b += VibrationBlockSize) {
            AnalyseVibration(channel.data() + b, VibrationBlockSize, harmonics, &rms, Rate, 50);
            sink += rms;
        }
    });
    // Planned once, outside the timing, so the floor holds only the transforms. A real FFT of N
    // samples yields N / 2 + 1 complex bins, which sizes the vector below.
    kiss_fftr_cfg plan = kiss_fftr_alloc(VibrationBlockSize, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> spectrum(VibrationBlockSize / 2 + 1);
    const double fft = BestMs(5, [&] {
        for (int b = 0; b + VibrationBlockSize <= Samples; b += VibrationBlockSize) {
            kiss_fftr(plan, channel.data() + b, spectrum.data());
            sink += spectrum[1].r;
        }
    });
    kiss_fftr_free(plan);
    std::printf("vibration: %d blocks  AnalyseVibration %.2f ms  bare FFT %.2f ms  ratio %.2f  (%g)\n",
        Samples / VibrationBlockSize, analysis, fft, analysis / fft, sink > 0 ? 0.0 : 1.0);
}

void Drm()
{
    constexpr int Samples = 1000000;
    constexpr int Rate = 10000;
    TGraphFileWriter writer;
    // The first argument of DrmSwitching grows by 40 per phase (300000, 300040, 300080), so the
    // three curves are not identical.
    for (int p = 0; p < 3; ++p) {
        // Ten times the spacing of a real switching, and a little noise.
        QVector<qint16> samples = DrmRampCurve(DrmSwitching(300000 + 40 * p, 5000, 1500, 1000, 10), Samples);
        // Adds a repeating pattern from -6 to 6 that averages to zero over 13 samples.
        for (int j = 0; j < Samples; ++j)
            samples[j] = qint16(samples[j] + j % 13 - 6);
        writer.Int16(GraphChannel_PhaseA + p, samples, 1e-4f, 0, Rate);
    }
    TGraphFile file;
    // The file is loaded from the writer's bytes in memory before the timing starts, so neither
    // figure includes loading.
    LoadGraphFileBytes(&file, writer.Bytes());
    double sink = 0;
    const double marks = BestMs(5, [&] {
        for (int p = 0; p < 3; ++p) {
            double found[DrmMarkCount] = {};
            file.SelectChannel(p);
            FindDrmTimeMarks(file.Channels.at(p), found);
            sink += found[0];
        }
    });
    const double pass = BestMs(5, [&] {
        for (int p = 0; p < 3; ++p) {
            // GraphSampleReader takes only a sample index, so the channel has to be selected
            // before reading. The marks loop selects too, which puts that cost on both sides of
            // the ratio.
            file.SelectChannel(p);
            float sum = 0;
            for (int j = 0; j < Samples; ++j)
                sum += GraphSampleReader(j);
            sink += sum;
        }
    });
    std::printf("DRM marks: 3 x %d samples  FindDrmTimeMarks %.2f ms  one reading pass %.2f ms  ratio %.2f  (%g)\n",
        Samples, marks, pass, marks / pass, sink > 0 ? 0.0 : 1.0);
}

void Cooling()
{
    constexpr int Points = 400;
    QList<double> t;
    QList<double> temps;
    for (int i = 0; i < Points; ++i) {
        // Appended first, because the temperature below takes this point's time from t.last().
        // Times run from 1 to 1 + 0.1 * 399 = 40.9.
        t.append(1 + 0.1 * i);
        temps.append(57 - 0.19 * t.last() + 12 * std::exp(-t.last() / 4) + 0.05 * std::sin(i * 1.7));
    }
    double sink = 0;
    constexpr int Fits = 50;
    const double fit = BestMs(3, [&] {
        for (int r = 0; r < Fits; ++r) {
            // The starting values are declared inside the loop so that each of the 50 fits begins
            // from the same point instead of from an earlier result.
            double a0 = 60;
            double k = 0.15;
            double b = 10;
            double tw = 5;
            FitCoolingCurve(t, temps, Points, a0, k, b, tw);
            sink += a0;
        }
    });
    constexpr int Evaluations = 20000;
    const double evaluation = BestMs(3, [&] {
        for (int r = 0; r < Evaluations; ++r) {
            // Shifts the first parameter slightly on each pass, by at most about 0.00002, so that
            // the evaluations differ and cannot be folded into one.
            const TCoolingParams x{60 + r * 1e-9, 0.15, 10, 5};
            sink += CoolingResidual(x, t, temps, Points) + CoolingGradient(x, t, temps, Points)[0];
        }
    });
    // BestMs returned the time of a whole batch, so each figure is divided by its own batch size
    // before the two are compared.
    const double perFit = fit / Fits;
    const double perEvaluation = evaluation / Evaluations;
    std::printf("cooling fit: %d points  %.3f ms per fit  %.4f ms per residual and gradient  multiple %.1f  (%g)\n",
        Points, perFit, perEvaluation, perFit / perEvaluation, sink > 0 ? 0.0 : 1.0);
}
} // namespace

int main()
{
    // The fit's progress lines would time the terminal.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Vibration();
    Drm();
    Cooling();
    return 0;
}
