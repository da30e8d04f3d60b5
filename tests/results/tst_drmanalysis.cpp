// The switching time marks of a DRM waveform and their figures, on waveforms of straight ramps
// whose starts and plateaus are known by construction.

#include "drmanalysis.h"
#include "drmcurves.h"
#include "drmtimesblock.h"
#include "graphfile.h"
#include "graphfilewriter.h"

#include <QTest>

#include <cmath>

namespace {
constexpr int Rate = 10000;
constexpr int Length = 8000; // 0.8 s

QVector<qint16> Curve(const QVector<TDrmEdge>& edges, int length = Length)
{
    return DrmRampCurve(edges, length);
}

QVector<qint16> Flat(int length = Length)
{
    return QVector<qint16>(length, qint16(DrmBaseLevel));
}

double At(int sample)
{
    return double(sample) / Rate;
}

constexpr float Scale = 1e-4f;

struct TPhases {
    QVector<qint16> A;
    QVector<qint16> B;
    QVector<qint16> C;
};

QByteArray Waveform(const TPhases& phases)
{
    TGraphFileWriter writer;
    if (!phases.A.isEmpty())
        writer.Int16(GraphChannel_PhaseA, phases.A, Scale, 0, Rate);
    if (!phases.B.isEmpty())
        writer.Int16(GraphChannel_PhaseB, phases.B, Scale, 0, Rate);
    if (!phases.C.isEmpty())
        writer.Int16(GraphChannel_PhaseC, phases.C, Scale, 0, Rate);
    return writer.Bytes();
}

// The three phases of the reference switching: T1 at 0.300, 0.304 and 0.298 s; the level after
// the first fall is 50 % (A) and 40 % (B) below the start; C rises less than it falls again, so
// its level at Ts (45 % below) is the lower one.
TPhases ReferencePhases()
{
    return {Curve(DrmSwitching(3000, 5000, 1500, 1000)), Curve(DrmSwitching(3040, 6000, 2000, 1500)),
        Curve(DrmSwitching(2980, 4000, 1000, 2500))};
}

bool Near(double value, double expected, double tolerance)
{
    return std::fabs(value - expected) <= tolerance;
}

void DropSource()
{
    TGraphFile none;
    none.SelectChannel(0);
}
} // namespace

Q_DECLARE_METATYPE(QVector<qint16>)

class TestDrmAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { DropSource(); }

    void markNames()
    {
        QCOMPARE(QString::fromLatin1(DrmMarkName(0)), QStringLiteral("T1"));
        QCOMPARE(QString::fromLatin1(DrmMarkName(1)), QStringLiteral("Tm"));
        QCOMPARE(QString::fromLatin1(DrmMarkName(2)), QStringLiteral("T2"));
        QCOMPARE(QString::fromLatin1(DrmMarkName(3)), QStringLiteral("Ts"));
        QCOMPARE(QString::fromLatin1(DrmMarkName(4)), QString());
        QCOMPARE(QString::fromLatin1(DrmMarkName(-1)), QString());
    }

    // Each mark is the start of its ramp, to one sample.
    void marksAreTheRampStarts_data()
    {
        QTest::addColumn<QVector<qint16>>("samples");
        QTest::addColumn<QVector<double>>("expected");
        const QVector<TDrmEdge> a = DrmSwitching(3000, 5000, 1500, 1000);
        QTest::newRow("full switching") << Curve(a) << QVector<double>{At(3000), At(3250), At(3400), At(3650)};
        // Between the edges a small fall comes before the rise: the deepest fall lies before the
        // largest rise, so T2 stays unset.
        QTest::newRow("fall before the rise") << Curve({{3000, -5000}, {3100, -500}, {3300, 1500}, {3650, 4000}})
                                              << QVector<double>{At(3000), At(3300), 0, At(3650)};
        // A deeper fall and rise inside the first 100 ms are not looked at.
        QVector<TDrmEdge> early = a;
        early << TDrmEdge{500, -8000} << TDrmEdge{600, 8000};
        QTest::newRow("edges in the first 100 ms")
            << Curve(early) << QVector<double>{At(3000), At(3250), At(3400), At(3650)};
    }

    void marksAreTheRampStarts()
    {
        QFETCH(QVector<qint16>, samples);
        QFETCH(QVector<double>, expected);
        TGraphFile file;
        QVERIFY(LoadGraphFileBytes(&file, Waveform({samples, {}, {}})));
        QVERIFY(file.SelectChannel(0));
        double marks[4] = {9, 9, 9, 9};
        QVERIFY(FindDrmTimeMarks(file.Channels.at(0), marks));
        for (int m = 0; m < 4; ++m) {
            if (expected.at(m) == 0)
                QCOMPARE(marks[m], 0.0);
            else
                QVERIFY2(Near(marks[m], expected.at(m), 1.0 / Rate),
                    qPrintable(
                        QStringLiteral("%1: %2 against %3").arg(DrmMarkName(m)).arg(marks[m]).arg(expected.at(m))));
        }
    }

    void curvesWithoutMarks_data()
    {
        QTest::addColumn<QVector<qint16>>("samples");
        // 1000 samples at 10 kHz: the skipped 100 ms are the whole recording.
        QTest::newRow("too short") << Curve(DrmSwitching(300, 5000, 1500, 1000), 1000);
        QTest::newRow("flat") << Flat();
        // Nothing significant between the steepest fall and the steepest rise.
        QTest::newRow("one fall, one rise") << Curve({{3000, -5000}, {3650, 5000}});
        // The steepest rise comes before the steepest fall.
        QTest::newRow("rise before fall") << Curve({{3000, 5000}, {3650, -5000}});
    }

    void curvesWithoutMarks()
    {
        QFETCH(QVector<qint16>, samples);
        TGraphFile file;
        TGraphFileWriter writer;
        writer.Int16(GraphChannel_PhaseA, samples, Scale, 0, Rate);
        QVERIFY(LoadGraphFileBytes(&file, writer.Bytes()));
        QVERIFY(file.SelectChannel(0));
        double marks[4] = {9, 9, 9, 9};
        QVERIFY(!FindDrmTimeMarks(file.Channels.at(0), marks));
        for (const double mark : marks)
            QCOMPARE(mark, 9.0);
    }

    void channelWithoutRateGivesNoMarks()
    {
        TGraphFile file;
        TGraphFileWriter writer;
        writer.Int16(GraphChannel_PhaseA, Curve(DrmSwitching(3000, 5000, 1500, 1000)), Scale, 0, 0);
        QVERIFY(LoadGraphFileBytes(&file, writer.Bytes()));
        QVERIFY(file.SelectChannel(0));
        double marks[4] = {};
        QVERIFY(!FindDrmTimeMarks(file.Channels.at(0), marks));
    }

    void automaticMarksOfThreePhases()
    {
        TGraphFile file;
        QVERIFY(LoadGraphFileBytes(&file, Waveform(ReferencePhases())));
        TDrmTimesBlock times;
        QVERIFY(AutoDrmTimeMarks(&file, &times));
        QVERIFY(times.DRMTimesValid);
        QVERIFY(times.DRMTimesChanged);
        const int starts[3] = {3000, 3040, 2980};
        for (int p = 0; p < 3; ++p) {
            QVERIFY(Near(times.DRMTimes[p * 4 + 0], At(starts[p]), 1.0 / Rate));
            QVERIFY(Near(times.DRMTimes[p * 4 + 1], At(starts[p] + 250), 1.0 / Rate));
            QVERIFY(Near(times.DRMTimes[p * 4 + 2], At(starts[p] + 400), 1.0 / Rate));
            QVERIFY(Near(times.DRMTimes[p * 4 + 3], At(starts[p] + 650), 1.0 / Rate));
        }
        // T1 0.300, 0.304, 0.298 s: each phase against the one farthest from it.
        QVERIFY(Near(times.DifferenceSwitchingStartTime[0], -0.004, 1.5e-4));
        QVERIFY(Near(times.DifferenceSwitchingStartTime[1], 0.006, 1.5e-4));
        QVERIFY(Near(times.DifferenceSwitchingStartTime[2], -0.006, 1.5e-4));
        // The plateau after the first fall against the start level; C's lower level at Ts.
        QVERIFY2(Near(times.JumpResistance[0], 50, 0.01), qPrintable(QString::number(times.JumpResistance[0])));
        QVERIFY2(Near(times.JumpResistance[1], 60, 0.01), qPrintable(QString::number(times.JumpResistance[1])));
        QVERIFY2(Near(times.JumpResistance[2], 55, 0.01), qPrintable(QString::number(times.JumpResistance[2])));

        // The same waveform again changes nothing.
        QVERIFY(AutoDrmTimeMarks(&file, &times));
        QVERIFY(times.DRMTimesValid);
        QVERIFY(!times.DRMTimesChanged);
    }

    // A phase whose search fails gets zeros; the others ignore it.
    void phaseWithoutMarksGetsZeros()
    {
        TPhases phases = ReferencePhases();
        phases.B = Flat();
        TGraphFile file;
        QVERIFY(LoadGraphFileBytes(&file, Waveform(phases)));
        TDrmTimesBlock times;
        std::fill(std::begin(times.DRMTimes), std::end(times.DRMTimes), 0.5);
        QVERIFY(AutoDrmTimeMarks(&file, &times));
        QVERIFY(times.DRMTimesValid);
        for (int m = 4; m < 8; ++m)
            QCOMPARE(times.DRMTimes[m], 0.0);
        QCOMPARE(times.DifferenceSwitchingStartTime[1], 0.0);
        QCOMPARE(times.JumpResistance[1], 0.0);
        QVERIFY(Near(times.DifferenceSwitchingStartTime[0], 0.002, 1.5e-4));
        QVERIFY(Near(times.DifferenceSwitchingStartTime[2], -0.002, 1.5e-4));
    }

    // Marks set by hand survive a search that finds nothing, and stay valid with their figures.
    void failedSearchLeavesTheBlockAsItWas()
    {
        TGraphFile file;
        QVERIFY(LoadGraphFileBytes(&file, Waveform({Flat(), Flat(), Flat()})));
        TDrmTimesBlock times;
        times.DRMTimesValid = true;
        times.DRMTimesChanged = true;
        for (int i = 0; i < 12; ++i)
            times.DRMTimes[i] = 0.3 + 0.01 * i;
        times.DifferenceSwitchingStartTime[1] = 0.04;
        times.JumpResistance[2] = 12;
        const TDrmTimesBlock before = times;
        QVERIFY(AutoDrmTimeMarks(&file, &times));
        QCOMPARE(times.DRMTimesValid, before.DRMTimesValid);
        QCOMPARE(times.DRMTimesChanged, before.DRMTimesChanged);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(times.DRMTimes[i], before.DRMTimes[i]);
        QCOMPARE(times.DifferenceSwitchingStartTime[1], 0.04);
        QCOMPARE(times.JumpResistance[2], 12.0);

        // An unanalysed block stays unanalysed.
        TDrmTimesBlock fresh;
        QVERIFY(AutoDrmTimeMarks(&file, &fresh));
        QVERIFY(!fresh.DRMTimesValid);
        QVERIFY(!fresh.DRMTimesChanged);
    }

    void nullPointers()
    {
        TGraphFile file;
        TDrmTimesBlock times;
        QVERIFY(!AutoDrmTimeMarks(nullptr, &times));
        QVERIFY(!AutoDrmTimeMarks(&file, nullptr));
        RecalcDrmParams(nullptr, &times);
        RecalcDrmParams(&file, nullptr);
        // A file without channels gives no marks but is no error.
        QVERIFY(AutoDrmTimeMarks(&file, &times));
        QVERIFY(!times.DRMTimesValid);
    }

    void startTimeDifferences_data()
    {
        QTest::addColumn<QVector<double>>("t1");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("three phases") << QVector<double>{0.100, 0.104, 0.098} << QVector<double>{-0.004, 0.006, -0.006};
        QTest::newRow("B without T1") << QVector<double>{0.100, 0, 0.098} << QVector<double>{0.002, 0, -0.002};
        QTest::newRow("one phase") << QVector<double>{0, 0, 0.2} << QVector<double>{0, 0, 0};
        // Equal magnitudes: the earlier phase wins.
        QTest::newRow("tie") << QVector<double>{0.100, 0.102, 0.098} << QVector<double>{0.002, 0.004, -0.004};
    }

    void startTimeDifferences()
    {
        QFETCH(QVector<double>, t1);
        QFETCH(QVector<double>, expected);
        TGraphFile file;
        TDrmTimesBlock times;
        times.DRMTimesValid = true;
        for (int p = 0; p < 3; ++p)
            times.DRMTimes[p * 4] = t1.at(p);
        RecalcDrmParams(&file, &times);
        for (int p = 0; p < 3; ++p) {
            QVERIFY2(Near(times.DifferenceSwitchingStartTime[p], expected.at(p), 1e-12),
                qPrintable(QStringLiteral("phase %1: %2").arg(p).arg(times.DifferenceSwitchingStartTime[p])));
            QCOMPARE(times.JumpResistance[p], 0.0);
        }
        // An invalid block is not recomputed.
        times.DRMTimesValid = false;
        times.DifferenceSwitchingStartTime[0] = 5;
        RecalcDrmParams(&file, &times);
        QCOMPARE(times.DifferenceSwitchingStartTime[0], 5.0);
    }

    // Levels 1.0 at T1, 0.8 at Tm, 0.7 at Ts (float samples at 1000 Hz).
    void resistanceJump_data()
    {
        QTest::addColumn<double>("tm");
        QTest::addColumn<double>("ts");
        QTest::addColumn<double>("expected");
        QTest::newRow("Ts lower") << 0.300 << 0.500 << 30.0;
        QTest::newRow("Tm only") << 0.300 << 0.0 << 20.0;
        QTest::newRow("no Tm") << 0.0 << 0.500 << 0.0;
        QTest::newRow("Tm outside") << 9.0 << 0.500 << 0.0;
        // A Ts outside the recording is no level of 0.
        QTest::newRow("Ts outside") << 0.300 << 9.0 << 20.0;
    }

    void resistanceJump()
    {
        QFETCH(double, tm);
        QFETCH(double, ts);
        QFETCH(double, expected);
        TGraphFileWriter writer;
        writer.Float32(GraphChannel_PhaseB, DrmLevelSteps(), 1, 0, 1000);
        TGraphFile file;
        QVERIFY(LoadGraphFileBytes(&file, writer.Bytes()));
        TDrmTimesBlock times;
        times.DRMTimesValid = true;
        times.DRMTimes[4] = 0.1;
        times.DRMTimes[5] = tm;
        times.DRMTimes[7] = ts;
        RecalcDrmParams(&file, &times);
        QVERIFY2(Near(times.JumpResistance[1], expected, 1e-4), qPrintable(QString::number(times.JumpResistance[1])));
        QCOMPARE(times.JumpResistance[0], 0.0);
    }
};

QTEST_APPLESS_MAIN(TestDrmAnalysis)
#include "tst_drmanalysis.moc"
