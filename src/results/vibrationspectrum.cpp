/*
 * Turns a block of acceleration samples into vibration velocities. The analysis first puts the
 * samples, less their mean, into Block and transforms them into Spectrum; the helpers read these
 * shared buffers, so that step must come first. The RMS velocity is summed from the spectrum's
 * bins. The harmonics take another path: the spectrum serves to refine the fundamental, and the
 * amplitude of each order is then measured in Block at its own frequency.
 */
#include "vibrationspectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int SpectrumSize = VibrationBlockSize / 2 + 1; // bins 0 to 512
constexpr double TwoPi = 2 * M_PI;

// The one transform plan and the working buffers: made once, nothing allocated per block.
float Block[VibrationBlockSize];
kiss_fft_cpx Spectrum[SpectrumSize];

kiss_fftr_cfg Plan()
{
    static const kiss_fftr_cfg plan = kiss_fftr_alloc(VibrationBlockSize, 0, nullptr, nullptr);
    return plan;
}

bool IsPositive(double x)
{
    return std::isfinite(x) && x > 0;
}

float Power(const kiss_fft_cpx& c)
{
    return c.r * c.r + c.i * c.i;
}

// Velocity RMS over the bins of the band 10 to 1000 Hz that exist; bin 0 has no frequency.
double RmsVelocity(double df)
{
    // Rounded half away from zero; compared as doubles so that no rate can overflow an integer.
    const double k1 = std::max(1.0, std::round(10 / df));
    // At a rate of 2560 Hz, df is 2.5 Hz and the band is bins 4 to 400. At low rates the last bin,
    // 512, caps the upper end; an empty band gives 0.
    const double k2 = std::min(double(SpectrumSize - 1), std::round(1000 / df));
    double e = 0;
    if (k1 <= k2) {
        for (int k = int(k1); k <= int(k2); ++k) {
            // 2/N scales a bin's magnitude to the peak amplitude of its sine, so the halving at
            // the end turns summed squares into mean squares.
            const float a = std::sqrt(Power(Spectrum[k])) * 2.0f / VibrationBlockSize;
            const double v = 1000 / (double(k) * TwoPi * df) * a;
            e += v * v;
        }
    }
    return std::sqrt(e / 2);
}

double Order(int j)
{
    return 0.5 * (j + 1);
}

// The vibration fundamental: twice the line frequency, refined on the strongest of the orders
// whose bin has both neighbours inside the spectrum.
double Fundamental(double df, double lineFrequency)
{
    const double f0 = 2 * lineFrequency;
    float best = 0;
    int bestOrder = 1;
    int bin = 0;
    for (int j = 0; j < VibrationHarmonicCount; ++j) {
        const double b = std::round(f0 * Order(j) / df);
        // Tested as a double before the cast, so an order beyond the spectrum is skipped and bin -
        // 1 and bin + 1 stay valid indexes below.
        if (!(b >= 1 && b <= SpectrumSize - 2))
            continue;
        const float p = Power(Spectrum[int(b)]);
        if (p > best) {
            best = p;
            bestOrder = j;
            bin = int(b);
        }
    }
    if (!(best > 0))
        return f0;
    double refined = double(bin);
    const kiss_fft_cpx c = Spectrum[bin];
    const float c2 = Power(c);
    // Real part of a neighbour's ratio to the peak bin, from which Quinn's estimator gets the
    // peak's offset in bins.
    const auto alpha = [&](const kiss_fft_cpx& x) { return (x.r * c.r + x.i * c.i) / c2; };
    if (c2 != 0) {
        const float am = alpha(Spectrum[bin - 1]);
        const float ap = alpha(Spectrum[bin + 1]);
        if (am != 1 && ap != 1) {
            const float dp = -ap / (1 - ap);
            const float dm = am / (1 - am);
            const float delta = (dp + dm) / 2 + QuinnTau(dp * dp) - QuinnTau(dm * dm);
            // A shift of more than one bin, or a NaN, fails this test and leaves the bin's own
            // frequency.
            if (delta >= -1 && delta <= 1)
                refined += delta;
        }
    }
    // Order 2.0 peaking at a refined bin of 80.4 with df 2.5 Hz lies at 201 Hz, so the fundamental
    // is 100.5 Hz.
    return refined * df / Order(bestOrder);
}

// Amplitude at frequency f by the Goertzel filter over the whole periods that fit in the block.
float GoertzelAmplitude(float f, float r)
{
    const float period = 1 / f / r;
    if (!(period > 0 && period <= VibrationBlockSize))
        return 0;
    // At 2560 Hz, f = 102 Hz has a period of 25.1 samples: 1024 / 25.1 rounds to 41 periods, which
    // would need 1029 samples, so 40 periods are taken and the filter runs over 1004 samples.
    double periods = std::round(VibrationBlockSize / double(period));
    if (period * periods > VibrationBlockSize + 0.1)
        periods -= 1;
    if (periods < 1)
        return 0;
    const double samples = std::round(double(period) * periods);
    if (samples < 1) // a frequency above the sampling rate
        return 0;
    const int length = int(std::min(samples, double(VibrationBlockSize)));
    const float theta = float(TwoPi) * f * r;
    const float coefficient = float(2 * std::cos(TwoPi * double(f) * double(r)));
    float s1 = 0;
    float s2 = 0;
    for (int n = 0; n < length; ++n) {
        const float s = Block[n] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // s_{L-1} - e^{-i theta} s_{L-2}
    const float re = s1 - std::cos(theta) * s2;
    const float im = std::sin(theta) * s2;
    return 2.0f / float(length) * std::sqrt(re * re + im * im);
}
} // namespace

// For x of 0 or more, as with the squares passed above, both logarithms have positive arguments,
// since root is about 0.816.
float QuinnTau(float x)
{
    const double v = x;
    const double root = std::sqrt(2.0 / 3.0);
    return float(
        0.25 * std::log(3 * v * v + 6 * v + 1) - std::sqrt(6.0) / 24 * std::log((v + 1 - root) / (v + 1 + root)));
}

bool AnalyseVibration(const float* samples, int count, double harmonics[VibrationHarmonicCount], double* rmsVelocity,
    double sampleRate, double lineFrequency)
{
    if (count != VibrationBlockSize || !samples || !harmonics || !IsPositive(sampleRate)
        || !(std::isfinite(lineFrequency) && lineFrequency >= 25))
        return false;
    return AnalyseVibrationSpectrum(samples, harmonics, rmsVelocity, sampleRate, lineFrequency);
}

bool AnalyseVibrationSpectrum(const float* samples, double harmonics[VibrationHarmonicCount], double* rmsVelocity,
    double sampleRate, double lineFrequency)
{
    double sum = 0;
    // The mean goes because a constant offset would leak into the Goertzel sums, whose length is
    // rounded to whole samples.
    for (int i = 0; i < VibrationBlockSize; ++i)
        sum += samples[i];
    const float mean = float(sum * (1.0 / VibrationBlockSize));
    for (int i = 0; i < VibrationBlockSize; ++i)
        Block[i] = samples[i] - mean;
    kiss_fftr(Plan(), Block, Spectrum);
    const double df = sampleRate / VibrationBlockSize;

    if (rmsVelocity)
        *rmsVelocity = RmsVelocity(df);

    const double fundamental = Fundamental(df, lineFrequency);
    const float r = float(1 / sampleRate);
    for (int j = 0; j < VibrationHarmonicCount; ++j) {
        harmonics[j] = 0;
        const float f = float(Order(j) * fundamental);
        if (f == 0 || r == 0)
            continue;
        const float a = GoertzelAmplitude(f, r);
        harmonics[j] = a * 1000 / (fundamental * TwoPi * Order(j));
    }
    return true;
}
