// The vibration spectrum of a 1024-sample block: RMS velocity in the band 10 to 1000 Hz and the
// velocity amplitudes of the 16 orders of the fundamental. Expected values come from the
// definitions (amplitude × 1000 / (2π f)), not from the code.

#include "vibrationspectrum.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {
struct TTone {
    double Frequency;
    double Amplitude;
    double Phase;
};

std::vector<float> Block(double rate, const QVector<TTone>& tones)
{
    std::vector<float> samples(VibrationBlockSize);
    for (int i = 0; i < VibrationBlockSize; ++i) {
        double v = 0;
        for (const TTone& tone : tones)
            v += tone.Amplitude * std::sin(2 * M_PI * tone.Frequency * i / rate + tone.Phase);
        samples[size_t(i)] = float(v);
    }
    return samples;
}

double Velocity(double amplitude, double frequency)
{
    return amplitude * 1000 / (2 * M_PI * frequency);
}

constexpr double Sentinel = 7.25;
} // namespace

Q_DECLARE_METATYPE(QVector<TTone>)

class TestVibrationSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void sineOfTheFundamental()
    {
        // 100 Hz, amplitude 100, exactly 40 periods at 2560 Hz.
        const std::vector<float> samples = Block(2560, {{100, 100, 0}});
        double harmonics[VibrationHarmonicCount];
        double rms = 0;
        QVERIFY(AnalyseVibration(samples.data(), VibrationBlockSize, harmonics, &rms, 2560, 50));
        QVERIFY(std::fabs(harmonics[1] - 159.15494) < 0.01);
        QVERIFY(std::fabs(rms - 112.53954) < 0.01);
        for (int j = 0; j < VibrationHarmonicCount; ++j) {
            if (j != 1)
                QVERIFY2(std::fabs(harmonics[j]) < 0.01, qPrintable(QString::number(j)));
        }
    }

    // The line frequency off the bin grid: the fundamental must be refined to get the orders.
    void ordersOfAnOffGridFundamental()
    {
        const double fundamental = 100.6; // line 50.3 Hz
        const std::vector<float> samples
            = Block(2560, {{fundamental, 50, 0.3}, {2 * fundamental, 20, 1.1}, {3 * fundamental, 5, 2.0}});
        double harmonics[VibrationHarmonicCount];
        double rms = 0;
        QVERIFY(AnalyseVibration(samples.data(), VibrationBlockSize, harmonics, &rms, 2560, 50.3));
        // harmonics[j] = A × 1000 / (2π × 100.6 × order) for the orders 1, 2 and 3 (entries 1, 3, 5).
        const struct {
            int Index;
            double Order;
            double Amplitude;
        } orders[] = {{1, 1, 50}, {3, 2, 20}, {5, 3, 5}};
        for (const auto& order : orders) {
            const double expected = order.Amplitude * 1000 / (2 * M_PI * fundamental * order.Order);
            QVERIFY2(std::fabs(harmonics[order.Index] - expected) < 0.005 * expected,
                qPrintable(QStringLiteral("order %1: %2 against %3")
                               .arg(order.Order)
                               .arg(harmonics[order.Index])
                               .arg(expected)));
        }
        for (int j = 0; j < VibrationHarmonicCount; ++j) {
            if (j != 1 && j != 3 && j != 5)
                QVERIFY2(std::fabs(harmonics[j]) < 0.1,
                    qPrintable(QStringLiteral("order index %1: %2").arg(j).arg(harmonics[j])));
        }
        QVERIFY(rms > 0);
    }

    void zerosGiveZeros()
    {
        const std::vector<float> samples(VibrationBlockSize, 0.0f);
        double harmonics[VibrationHarmonicCount];
        std::fill(std::begin(harmonics), std::end(harmonics), Sentinel);
        double rms = Sentinel;
        QVERIFY(AnalyseVibration(samples.data(), VibrationBlockSize, harmonics, &rms, 2560, 50));
        QCOMPARE(rms, 0.0);
        for (const double h : harmonics)
            QCOMPARE(h, 0.0);
    }

    void refusesWhatItCannotAnalyse_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("nullBlock");
        QTest::addColumn<bool>("nullHarmonics");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("line");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("1000 samples") << 1000 << false << false << 2560.0 << 50.0;
        QTest::newRow("1025 samples") << 1025 << false << false << 2560.0 << 50.0;
        QTest::newRow("no block") << 1024 << true << false << 2560.0 << 50.0;
        QTest::newRow("no harmonics") << 1024 << false << true << 2560.0 << 50.0;
        QTest::newRow("rate 0") << 1024 << false << false << 0.0 << 50.0;
        QTest::newRow("negative rate") << 1024 << false << false << -2560.0 << 50.0;
        QTest::newRow("rate NaN") << 1024 << false << false << nan << 50.0;
        QTest::newRow("rate infinite") << 1024 << false << false << inf << 50.0;
        QTest::newRow("line 24.9") << 1024 << false << false << 2560.0 << 24.9;
        QTest::newRow("line NaN") << 1024 << false << false << 2560.0 << nan;
        QTest::newRow("line infinite") << 1024 << false << false << 2560.0 << inf;
    }

    void refusesWhatItCannotAnalyse()
    {
        QFETCH(int, count);
        QFETCH(bool, nullBlock);
        QFETCH(bool, nullHarmonics);
        QFETCH(double, rate);
        QFETCH(double, line);
        const std::vector<float> samples = Block(2560, {{100, 1, 0}});
        double harmonics[VibrationHarmonicCount];
        std::fill(std::begin(harmonics), std::end(harmonics), Sentinel);
        double rms = Sentinel;
        QVERIFY(!AnalyseVibration(
            nullBlock ? nullptr : samples.data(), count, nullHarmonics ? nullptr : harmonics, &rms, rate, line));
        QCOMPARE(rms, Sentinel);
        for (const double h : harmonics)
            QCOMPARE(h, Sentinel);
    }

    // At these rates the velocity band or the orders' bins lie partly outside the 513 bins, or
    // the band starts at bin 0; the analysis stays inside (the sanitizer build sees any read
    // outside) and gives finite values.
    void ratesWhoseBandLeavesTheSpectrum_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("1000 Hz") << 1000.0;
        QTest::newRow("2000 Hz") << 2000.0;
        QTest::newRow("25600 Hz") << 25600.0;
        QTest::newRow("40000 Hz") << 40000.0;
    }

    void ratesWhoseBandLeavesTheSpectrum()
    {
        QFETCH(double, rate);
        // The strongest order's bin sits at the top of the spectrum at low rates.
        const std::vector<float> samples = Block(rate, {{rate / 2 - rate / 1024, 3, 0}, {100, 1, 0}, {400, 2, 0.5}});
        double harmonics[VibrationHarmonicCount];
        double rms = -1;
        QVERIFY(AnalyseVibration(samples.data(), VibrationBlockSize, harmonics, &rms, rate, 50));
        QVERIFY(std::isfinite(rms) && rms >= 0);
        for (const double h : harmonics)
            QVERIFY(std::isfinite(h) && h >= 0);
    }

    // Finite but absurd rates and line frequencies: no bin or period count overflows.
    void extremeFiniteInputs_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("line");
        QTest::newRow("tiny rate") << 1e-300 << 50.0;
        QTest::newRow("huge rate") << 1e300 << 50.0;
        QTest::newRow("huge line frequency") << 2560.0 << 1e300;
    }

    void extremeFiniteInputs()
    {
        QFETCH(double, rate);
        QFETCH(double, line);
        const std::vector<float> samples = Block(2560, {{100, 1, 0}});
        double harmonics[VibrationHarmonicCount];
        double rms = -1;
        QVERIFY(AnalyseVibration(samples.data(), VibrationBlockSize, harmonics, &rms, rate, line));
        QVERIFY(std::isfinite(rms) && rms >= 0);
        for (const double h : harmonics)
            QVERIFY(std::isfinite(h) && h >= 0);
    }

    // The velocity band is the bins that exist: at 25600 Hz (bin width 25 Hz) the band would start
    // at bin 0, where the velocity divides by zero; a 25 Hz tone at bin 1 is all it holds.
    void bandStartsAtBinOneAtHighRates()
    {
        const std::vector<float> samples = Block(25600, {{25, 1, 0}});
        double harmonics[VibrationHarmonicCount];
        double rms = 0;
        QVERIFY(AnalyseVibration(samples.data(), VibrationBlockSize, harmonics, &rms, 25600, 50));
        QVERIFY(std::fabs(rms - Velocity(1, 25) / std::sqrt(2.0)) < 0.01 * Velocity(1, 25));
    }

    void quinnTau_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<double>("expected");
        // 1/4 ln(3x² + 6x + 1) − √6/24 ln((x + 1 − √(2/3)) / (x + 1 + √(2/3)))
        QTest::newRow("0") << 0.0f << 0.2339703275258925;
        QTest::newRow("0.01") << 0.01f << 0.24375301487893353;
        QTest::newRow("0.25") << 0.25f << 0.40654423800955525;
    }

    void quinnTau()
    {
        QFETCH(float, x);
        QFETCH(double, expected);
        QVERIFY(std::fabs(double(QuinnTau(x)) - expected) < 1e-6);
    }
};

QTEST_APPLESS_MAIN(TestVibrationSpectrum)
#include "tst_vibrationspectrum.moc"
