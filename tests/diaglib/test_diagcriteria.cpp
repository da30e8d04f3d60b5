// The diagnosis worked through by hand: per-point criteria, pair rules and the aggregation steps,
// each checked on a small fixture where the expected value can be read off.
#include "diagfixture.h"
#include "orvixdiagarray.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Compares two doubles with an absolute tolerance. Each argument is evaluated once, into a_ and
// e_, so passing a call is fine. A NaN on either side makes the comparison false and so fails the
// check. The text prints 17 significant digits, enough to tell neighbouring doubles apart.
// QVERIFY2 leaves the calling function on failure, so the macro belongs in functions that return
// void, and the do-while makes it one statement that can stand under an if or for without braces.
#define QNEAR(actual, expected, tol)                                                                                   \
    do {                                                                                                               \
        const double a_ = (actual), e_ = (expected);                                                                   \
        QVERIFY2(std::fabs(a_ - e_) <= (tol),                                                                          \
            qPrintable(QStringLiteral("%1 = %2, expected %3")                                                          \
                           .arg(QStringLiteral(#actual))                                                               \
                           .arg(a_, 0, 'g', 17)                                                                        \
                           .arg(e_, 0, 'g', 17)));                                                                     \
    } while (false)

// Room for the rounding of a few operations on values near 1. Fitted exponents and very large
// ratios need wider limits, which those tests pass themselves.
constexpr double Tol = 1e-12;

// Stores an amplitude by point number and order, both as the diagnosis counts them: points from 1,
// orders in steps of 0.5. Order 1.5 has index 3 and lands in element 2. The order must lie within
// 0.5 to 8, because HarmIndex gives 0 outside that range and the subtraction would then point
// before the row.
void SetHarm(TDiagSrcOrvix& src, TOrvixMeasMode mode, int p, double order, double value)
{
    src.Harmonics[mode][p - 1][HarmIndex(order) - 1] = value;
}

std::unique_ptr<TOrvixDiagArray> Loaded(const TDiagSrcOrvix& src)
{
    // Callers also pass temporaries, as decayCriteria does, so the source can be gone before the
    // first criterion runs. A LoadSource that merely kept the pointer would leave those later
    // calls reading a dead object.
    auto work = std::make_unique<TOrvixDiagArray>();
    work->LoadSource(&src);
    return work;
}

// Amplitudes that follow the fit's own model sqrt(2) a exp(-alpha order) exactly.
double Model(double a, double alpha, double order)
{
    // At order 0.5 with a = 1 and alpha = 0.8 this is 1.4142 * exp(-0.4), about 0.948. A negative
    // alpha makes the amplitudes grow with the order.
    return std::sqrt(2.0) * a * std::exp(-alpha * order);
}

TDiagResultOrvix ZeroResult()
{
    // For tests that call a single stage, which fills just part of the record. Starting from zeros
    // lets them check that entries past the last point were left alone. The tests of complete runs
    // start from a non-zero byte pattern instead.
    TDiagResultOrvix res;
    std::memset(&res, 0, sizeof(res));
    return res;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name plus _data, whose table it then runs row by row; renaming one without the other breaks the
// pairing. The class has no members, so rows share nothing: each builds its own source and work
// object, and they can be reordered or run singly.
class TestDiagCriteria : public QObject
{
    Q_OBJECT

private slots:
    void harmIndex_data();
    void harmIndex();
    void mirrorPoint_data();
    void mirrorPoint();
    void decayFit_data();
    void decayFit();
    void decayFitWithoutRootFails();
    void halfOrderPrePass();
    void oddOrderPrePass();
    void levelCriteria_data();
    void levelCriteria();
    void evenOrderCriteria_data();
    void evenOrderCriteria();
    void halfOrderCriteria_data();
    void halfOrderCriteria();
    void decayCriteria_data();
    void decayCriteria();
    void fundRatio_data();
    void fundRatio();
    void pairRules_data();
    void pairRules();
    void silentPointThroughDiagnose();
    void overloadDrop_data();
    void overloadDrop();
    void pointCoefficients_data();
    void pointCoefficients();
    void steelPairs_data();
    void steelPairs();
    void coilNeighbours_data();
    void coilNeighbours();
    void softenAndThirdOrder();
    void totals();
    void loadOnlyWeights_data();
    void loadOnlyWeights();
    void loadOnlyResult();
    void fullResult_data();
    void fullResult();
};

// The index is twice the order, rounded to the nearest integer with ties going to the even one,
// and 0 when the result falls outside 1 to 16. Orders 0.75 and 1.25 double to 1.5 and 2.5 and so
// both give 2, while 1.75 doubles to 3.5 and gives 4. Order 8.5 would be 17 and becomes 0.
void TestDiagCriteria::harmIndex_data()
{
    QTest::addColumn<double>("order");
    QTest::addColumn<int>("index");
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("1") << 1.0 << 2;
    QTest::newRow("6.5") << 6.5 << 13;
    QTest::newRow("8") << 8.0 << 16;
    QTest::newRow("0.75 ties to even") << 0.75 << 2;
    QTest::newRow("1.25 ties to even") << 1.25 << 2;
    QTest::newRow("1.75 ties to even") << 1.75 << 4;
    QTest::newRow("0.25 rounds to 0") << 0.25 << 0;
    QTest::newRow("8.5 beyond 16") << 8.5 << 0;
    QTest::newRow("negative") << -1.0 << 0;
}

void TestDiagCriteria::harmIndex()
{
    QFETCH(double, order);
    QFETCH(int, index);
    QCOMPARE(HarmIndex(order), index);

    // An order whose index lies outside 1..16 reads as 0, never as a neighbouring element.
    TDiagSrcOrvix src = NeutralDiagInput(2);
    // Every slot of point 2 gets its own value, so the number read back tells which slot was used:
    // index 2 must return 101.
    for (int k = 0; k < OrvixHarmCount; ++k)
        src.Harmonics[modeIdle][1][k] = 100.0 + k;
    // The last harmonic of point 1 lies directly before the first one of point 2 in memory.
    // Reading with index 0 and no range check would return this 7 instead of 0.
    src.Harmonics[modeIdle][0][15] = 7.0;
    src.Harmonics[modeLoad][0][0] = 7.0;
    auto work = Loaded(src);
    QCOMPARE(work->HarmValue(modeIdle, 2, order), index > 0 ? 100.0 + index - 1 : 0.0);
}

// Odd points mirror to count - j and even ones to count - j + 2, so neighbours 1 and 2 face 11 and
// 12 on a 12-point tank. On 4 points the same rule gives 3 and 4. Point 0 maps to 0.
void TestDiagCriteria::mirrorPoint_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<int>>("mirrors"); // mirror of j = 0, 1, 2, ...
    QTest::newRow("12 points") << 12 << QVector<int>{0, 11, 12, 9, 10, 7, 8};
    QTest::newRow("4 points") << 4 << QVector<int>{0, 3, 4};
}

void TestDiagCriteria::mirrorPoint()
{
    QFETCH(int, count);
    QFETCH(QVector<int>, mirrors);
    for (int j = 0; j < mirrors.size(); ++j)
        QCOMPARE(MirrorPoint(count, j), mirrors[j]);
    // Bit p - 1 of a mask stands for point p. 0x801 has bits 0 and 11 set, which are points 1 and
    // 12, and 0x80000 is bit 19, point 20.
    QVERIFY(PointInMask(0x801, 1));
    QVERIFY(!PointInMask(0x801, 2));
    QVERIFY(PointInMask(0x801, 12));
    QVERIFY(PointInMask(0x80000, 20));
}

// The flag half selects the fit over the seven half orders 0.5 to 6.5, otherwise the one over the
// orders 1, 3 and 5 runs. The number of values in a row must match, seven or three, because
// decayFit copies them into arrays of exactly that size.
void TestDiagCriteria::decayFit_data()
{
    QTest::addColumn<bool>("half");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    const QVector<double> halfOrders{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    auto model = [](const QVector<double>& orders, double a, double alpha) {
        QVector<double> v;
        for (double o : orders)
            v << Model(a, alpha, o);
        return v;
    };

    // Tolerance 0 demands an exact 0, for missing amplitudes as well as for a zero reference. The
    // pre-passes take a fitted 0 as the sign that a point has no exponent of its own.
    QTest::newRow("half, all zero") << true << QVector<double>(7, 0.0) << 2.0 << 0.0 << 0.0;
    QTest::newRow("odd, all zero") << false << QVector<double>(3, 0.0) << 2.0 << 0.0 << 0.0;
    QTest::newRow("half, zero reference") << true << model(halfOrders, 1.0, 0.8) << 0.0 << 0.0 << 0.0;
    QTest::newRow("half, decaying") << true << model(halfOrders, 2.0, 0.8) << 2.0 << 0.8 << 0.02;
    QTest::newRow("half, steep") << true << model(halfOrders, 1.0, 3.0) << 1.0 << 3.0 << 0.02;
    // The fit itself returns a negative exponent as it is. Raising it to the floor value is left
    // to FitOddOrders, which oddOrderPrePass checks.
    QTest::newRow("half, growing") << true << model(halfOrders, 1.0, -0.3) << 1.0 << -0.3 << 0.02;
    QTest::newRow("odd, decaying") << false << model({1.0, 3.0, 5.0}, 3.0, 0.5) << 3.0 << 0.5 << 0.02;
}

void TestDiagCriteria::decayFit()
{
    QFETCH(bool, half);
    QFETCH(QVector<double>, values);
    QFETCH(double, a);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    // No source is loaded here: the two fits get everything they need through their arguments.
    TDiagArray work;
    double fitted = 0.0;
    if (half) {
        double v[7];
        std::copy(values.begin(), values.end(), v);
        fitted = work.FitDecayHalf(v, a);
    } else {
        double v[3];
        std::copy(values.begin(), values.end(), v);
        fitted = work.FitDecayOdd(v, a);
    }
    QNEAR(fitted, expected, tolerance);
}

void TestDiagCriteria::decayFitWithoutRootFails()
{
    // Negative amplitudes never meet the model: the fit would walk away forever.
    TDiagArray work;
    // The model value sqrt(2) a exp(-alpha order) is positive for every exponent when a is 1, so
    // the difference to these amplitudes has no change of sign to find. The fit has to give up
    // with TDiagFailure; an exception of another type is not caught here and fails the test.
    const double v[3] = {-1.0, -0.5, -0.2};
    bool failed = false;
    try {
        work.FitDecayOdd(v, 1.0);
    } catch (const TDiagFailure&) {
        failed = true;
    }
    QVERIFY(failed);
}

// FitHalfOrders puts the exponents into the state cells of criteria 115 (no-load) and 116 (load)
// and returns their means. A fit of 0 is left out of the mean and then replaced by it. The three
// points cover the cases: point 1 is fitted in both modes, point 2 has no load level, and point 3
// has levels but no half-order amplitudes.
void TestDiagCriteria::halfOrderPrePass()
{
    TDiagSrcOrvix src = NeutralDiagInput(3);
    const double halfOrders[7] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    for (int p = 1; p <= 3; ++p)
        src.PointLevel[modeIdle][p - 1] = 4.0; // reference 1.0
    src.PointLevel[modeLoad][0] = 4.0;
    src.PointLevel[modeLoad][2] = 4.0;
    for (double o : halfOrders) {
        SetHarm(src, modeIdle, 1, o, Model(1.0, 0.8, o));
        SetHarm(src, modeIdle, 2, o, Model(1.0, 1.2, o));
        SetHarm(src, modeLoad, 1, o, Model(1.0, 0.9, o));
        SetHarm(src, modeLoad, 2, o, Model(1.0, 0.4, o)); // no load level: not fitted
    }
    // Point 3 has no half orders at all: its fits give 0 and take the mean instead.
    SetHarm(src, modeIdle, 1, 1.0, 2.0);
    // These loud fundamentals must stay out of the average. If they were taken in, it would be (2
    // + 50 + 100) / 3, about 50.7, instead of the 2.0 of point 1.
    SetHarm(src, modeIdle, 2, 1.0, 50.0);
    SetHarm(src, modeIdle, 3, 1.0, 100.0);

    auto work = Loaded(src);
    double meanA = 0.0, meanB = 0.0;
    work->FitHalfOrders(meanA, meanB);

    const double x1 = work->Cell(1, 115, VerdictState);
    const double x2 = work->Cell(2, 115, VerdictState);
    QNEAR(x1, 0.8, 0.02);
    QNEAR(x2, 1.2, 0.02);
    // Two values are averaged, not three, since point 3 gave 0. QCOMPARE on doubles allows a
    // relative error of about 1e-12, so it suits values computed the same way on both sides.
    QCOMPARE(meanA, (x1 + x2) / 2.0);
    QCOMPARE(work->Cell(3, 115, VerdictState), meanA);

    const double y1 = work->Cell(1, 116, VerdictState);
    QNEAR(y1, 0.9, 0.02);
    // Point 1 alone makes up the load mean. Point 2 was not fitted, and its 1.0 from the loading
    // must not be counted.
    QCOMPARE(meanB, y1);
    QCOMPARE(work->Cell(2, 116, VerdictState), 1.0); // left from loading
    QCOMPARE(work->Cell(3, 116, VerdictState), meanB);
    // The no-load fundamental is averaged only where the load fit gave an exponent.
    QCOMPARE(work->MeanIdleFund, 2.0);
}

// FitOddOrders fills the state cells of criteria 117 and 118. The reference amplitude is the level
// itself here, not a quarter of it as in the half-order pass, which is why point 1 uses Model with
// a = 2.0 for a level of 2.0. Exponents never stay at or below zero: a point without level or with
// a negative fit gets 0.00001.
void TestDiagCriteria::oddOrderPrePass()
{
    TDiagSrcOrvix src = NeutralDiagInput(5);
    src.Trans.VibrationNorm = 10.0;
    auto setOdd = [&](TOrvixMeasMode m, int p, double h1, double h3, double h5) {
        SetHarm(src, m, p, 1.0, h1);
        SetHarm(src, m, p, 3.0, h3);
        SetHarm(src, m, p, 5.0, h5);
    };
    src.PointLevel[modeIdle][0] = 2.0;
    setOdd(modeIdle, 1, Model(2.0, 0.5, 1), Model(2.0, 0.5, 3), Model(2.0, 0.5, 5));
    src.PointLevel[modeIdle][1] = 0.0; // no level: floor exponent
    setOdd(modeIdle, 2, 1.0, 0.5, 0.2);
    src.PointLevel[modeIdle][2] = 1.0; // amplitudes above the model everywhere: negative exponent
    setOdd(modeIdle, 3, 5.0, 5.0, 5.0);
    src.PointLevel[modeIdle][3] = 2.0; // order 1 above the norm is capped for the fit
    setOdd(modeIdle, 4, 50.0, 0.3, 0.05);
    // This point has a level but no amplitudes, so the fit gives 0 and the mean takes its place.
    // On the load side the same point has no level either, and there it gets the floor.
    src.PointLevel[modeIdle][4] = 2.0; // nothing to fit: takes the mean
    src.PointLevel[modeLoad][0] = 2.0;
    setOdd(modeLoad, 1, 30.0, 0.3, 0.05);

    auto work = Loaded(src);
    double meanC = 0.0, meanD = 0.0;
    work->FitOddOrders(meanC, meanD);

    const double z1 = work->Cell(1, 117, VerdictState);
    QNEAR(z1, 0.5, 0.02);
    QCOMPARE(work->Cell(2, 117, VerdictState), 0.00001);
    QCOMPARE(work->Cell(3, 117, VerdictState), 0.00001);
    // The expected exponent comes from the fit itself, fed with order 1 cut from 50 to the norm of
    // 10. This ties the pre-pass to FitDecayOdd, which decayFit checks against known exponents.
    const double capped[3] = {10.0, 0.3, 0.05};
    const double z4 = work->FitDecayOdd(capped, 2.0);
    QCOMPARE(work->Cell(4, 117, VerdictState), z4);
    // Three values enter the mean out of five points. Point 5 has nothing to average, and just one
    // of the two floor values from points 2 and 3 is counted.
    QCOMPARE(meanC, (z1 + 0.00001 + z4) / 3.0);
    QCOMPARE(work->Cell(5, 117, VerdictState), meanC);

    // Only point 1 has a load level; the others get the floor, and the load fundamental is
    // averaged uncapped.
    const double loadCapped[3] = {10.0, 0.3, 0.05};
    QCOMPARE(work->Cell(1, 118, VerdictState), work->FitDecayOdd(loadCapped, 2.0));
    QCOMPARE(meanD, work->Cell(1, 118, VerdictState));
    for (int p = 2; p <= 5; ++p)
        QCOMPARE(work->Cell(p, 118, VerdictState), 0.00001);
    // The cap at the norm applies to the copy handed to the fit. The mean keeps the measured 30,
    // and the points without a load exponent do not dilute it to 30 / 5 = 6.
    QCOMPARE(work->MeanLoadFund, 30.0);
}

// The ratio is level / N and the coefficient 1.1 - 0.2 * ratio / scale, kept within 0.5 to 1. A
// level of 6.3 gives 1.1 - 0.126 = 0.974. State 1 reaches up to N / 1.5849, about 6.31 here, state
// 2 up to and including N, and state 3 lies above. Below 0.1N nothing is judged and all three
// values are 1.
void TestDiagCriteria::levelCriteria_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("loadPercent");
    QTest::addColumn<double>("state");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("coeff");
    // Norm 10 throughout.
    QTest::newRow("just under 0.1N") << 0 << 0.999 << 0.1 << 100.0 << 1.0 << 1.0 << 1.0;
    // The scale of 0.1 brings the coefficient under the upper limit: 1.1 - 0.2 * 0.1 / 0.1 = 0.9.
    // With scale 1, as in the next row, it would be 1.08 and end at 1, the same as for a point
    // that is not judged.
    QTest::newRow("exactly 0.1N is judged") << 0 << 1.0 << 0.1 << 100.0 << 1.0 << 0.1 << 0.9;
    QTest::newRow("exactly 0.1N, clamped") << 0 << 1.0 << 1.0 << 100.0 << 1.0 << 0.1 << 1.0;
    QTest::newRow("under N/1.5849") << 0 << 6.3 << 1.0 << 100.0 << 1.0 << 0.63 << 0.974;
    QTest::newRow("above N/1.5849") << 0 << 6.4 << 1.0 << 100.0 << 2.0 << 0.64 << 0.972;
    QTest::newRow("at N") << 0 << 10.0 << 1.0 << 100.0 << 2.0 << 1.0 << 0.9;
    QTest::newRow("above N") << 0 << 10.5 << 1.0 << 100.0 << 3.0 << 1.05 << 0.89;
    QTest::newRow("floor 0.5") << 0 << 40.0 << 1.0 << 100.0 << 3.0 << 4.0 << 0.5;
    // At 25 percent load the deduction is multiplied by sqrt(0.5), while the ratio stays level /
    // N. Above 100 percent the factor stays 1, so the next row gives the plain 0.9.
    QTest::newRow("load, quarter load") << 1 << 10.0 << 1.0 << 25.0 << 2.0 << 1.0 << 1.1 - 0.2 * std::sqrt(0.5);
    QTest::newRow("load, overload counts as full") << 1 << 10.0 << 1.0 << 150.0 << 2.0 << 1.0 << 0.9;
    QTest::newRow("load, scale") << 1 << 10.0 << 0.5 << 100.0 << 2.0 << 1.0 << 0.7;
}

void TestDiagCriteria::levelCriteria()
{
    QFETCH(int, mode);
    QFETCH(double, level);
    QFETCH(double, scale);
    QFETCH(double, loadPercent);
    QFETCH(double, state);
    QFETCH(double, ratio);
    QFETCH(double, coeff);

    TDiagSrcOrvix src = NeutralDiagInput(1);
    src.Trans.IdleScale = src.Trans.LoadScale = scale;
    src.LoadPercent = loadPercent;
    src.PointLevel[mode][0] = level;
    auto work = Loaded(src);
    // The criteria come in pairs, no-load first and load directly after it: 111 and 112 for the
    // level. The mode values 0 and 1 therefore serve as the offset, and the later tests use the
    // same step.
    const int crit = 111 + mode;
    if (mode == modeIdle)
        work->CheckIdleLevel(1);
    else
        work->CheckLoadLevel(1);
    QCOMPARE(work->Cell(1, crit, VerdictState), state);
    QNEAR(work->Cell(1, crit, VerdictRatio), ratio, Tol);
    QNEAR(work->Cell(1, crit, VerdictCoeff), coeff, Tol);
}

// The ratio is the sum of orders 2 and 4 over order 1, and the coefficient 1 - 0.15 * ratio for
// no-load and 1 - 0.3 * ratio for load. Two amplitudes of 0.4 against 1.0 give 0.8 and so 0.88 or
// 0.76. State 1 includes a ratio of 0.6 and state 3 starts at exactly 1. A point that is not
// judged has ratio 0 here, not 1 as in the level criterion.
void TestDiagCriteria::evenOrderCriteria_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("h1");
    QTest::addColumn<double>("h2");
    QTest::addColumn<double>("h4");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("state");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("coeff");
    // Norm 10, scales 1, full load.
    QTest::newRow("level under 0.1N") << 0 << 0.5 << 1.0 << 0.5 << 0.5 << 1.0 << 1.0 << 0.0 << 1.0;
    // Order 2 must exceed 0.08 of the mean passed in and order 4 must exceed 0.04 of it. A value
    // exactly on either limit keeps the point from being judged, even if the other order is
    // strong.
    QTest::newRow("order 2 at 0.08 mean") << 0 << 5.0 << 1.0 << 0.08 << 0.5 << 1.0 << 1.0 << 0.0 << 1.0;
    QTest::newRow("order 4 at 0.04 mean") << 0 << 5.0 << 1.0 << 0.5 << 0.04 << 1.0 << 1.0 << 0.0 << 1.0;
    // 0.3 + 0.3 is an exact doubling in binary and equals the literal 0.6, so this row really sits
    // on the boundary and not a rounding error beside it.
    QTest::newRow("ratio exactly 0.6") << 0 << 5.0 << 1.0 << 0.3 << 0.3 << 1.0 << 1.0 << 0.6 << 0.91;
    QTest::newRow("ratio 0.8") << 0 << 5.0 << 1.0 << 0.4 << 0.4 << 1.0 << 2.0 << 0.8 << 0.88;
    QTest::newRow("ratio exactly 1") << 0 << 5.0 << 1.0 << 0.5 << 0.5 << 1.0 << 3.0 << 1.0 << 0.85;
    QTest::newRow("floor 0.6") << 0 << 5.0 << 1.0 << 3.0 << 3.0 << 1.0 << 3.0 << 6.0 << 0.6;
    QTest::newRow("no order 1: against the mean") << 0 << 5.0 << 0.0 << 0.5 << 0.5 << 2.0 << 1.0 << 0.5 << 0.925;
    QTest::newRow("load") << 1 << 5.0 << 1.0 << 0.4 << 0.4 << 1.0 << 2.0 << 0.8 << 0.76;
}

void TestDiagCriteria::evenOrderCriteria()
{
    QFETCH(int, mode);
    QFETCH(double, level);
    QFETCH(double, h1);
    QFETCH(double, h2);
    QFETCH(double, h4);
    QFETCH(double, mean);
    QFETCH(double, state);
    QFETCH(double, ratio);
    QFETCH(double, coeff);

    TDiagSrcOrvix src = NeutralDiagInput(1);
    const auto m = static_cast<TOrvixMeasMode>(mode);
    src.PointLevel[m][0] = level;
    SetHarm(src, m, 1, 1.0, h1);
    SetHarm(src, m, 1, 2.0, h2);
    SetHarm(src, m, 1, 4.0, h4);
    auto work = Loaded(src);
    const int crit = 113 + mode;
    if (m == modeIdle)
        work->CheckIdleEvenHarm(1, mean);
    else
        work->CheckLoadEvenHarm(1, mean);
    QCOMPARE(work->Cell(1, crit, VerdictState), state);
    QNEAR(work->Cell(1, crit, VerdictRatio), ratio, Tol);
    QNEAR(work->Cell(1, crit, VerdictCoeff), coeff, Tol);
}

// A point is judged when its seven half-order amplitudes add up to more than 0.02N and its
// exponent lies below the mean. Seven times 0.002 is 0.014 and too little; seven times 0.01 is
// 0.07. Against an order 1 of 2.0 the ratio is 10 * 0.07 / 2 = 0.35, and the coefficient 1 - 0.2 *
// 0.35 = 0.93. Load deducts 0.3 times the ratio. A judged point has state 2 whatever the ratio.
void TestDiagCriteria::halfOrderCriteria_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("exponent");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("each"); // amplitude at each of the seven half orders
    QTest::addColumn<double>("h1");
    QTest::addColumn<double>("state");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("coeff");
    // Norm 1, scales 1, full load.
    QTest::newRow("sum within 0.02N") << 0 << 0.3 << 0.5 << 0.002 << 1.0 << 1.0 << 0.0 << 1.0;
    QTest::newRow("exponent at the mean") << 0 << 0.5 << 0.5 << 0.01 << 1.0 << 1.0 << 0.0 << 1.0;
    QTest::newRow("judged") << 0 << 0.3 << 0.5 << 0.01 << 2.0 << 2.0 << 0.35 << 0.93;
    // With no order 1 to divide by, the ratio is 10 * 0.07 = 0.7 in this fixture, the same as for
    // an order 1 of 1.0, and not infinity.
    QTest::newRow("judged without order 1") << 0 << 0.3 << 0.5 << 0.01 << 0.0 << 2.0 << 0.7 << 0.86;
    QTest::newRow("floor 0.78") << 0 << 0.3 << 0.5 << 0.1 << 1.0 << 2.0 << 7.0 << 0.78;
    QTest::newRow("load") << 1 << 0.3 << 0.5 << 0.01 << 1.0 << 2.0 << 0.7 << 0.79;
    QTest::newRow("load floor 0.55") << 1 << 0.3 << 0.5 << 0.1 << 1.0 << 2.0 << 7.0 << 0.55;
}

void TestDiagCriteria::halfOrderCriteria()
{
    QFETCH(int, mode);
    QFETCH(double, exponent);
    QFETCH(double, mean);
    QFETCH(double, each);
    QFETCH(double, h1);
    QFETCH(double, state);
    QFETCH(double, ratio);
    QFETCH(double, coeff);

    TDiagSrcOrvix src = NeutralDiagInput(1);
    src.Trans.VibrationNorm = 1.0;
    const auto m = static_cast<TOrvixMeasMode>(mode);
    for (double o : {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5})
        SetHarm(src, m, 1, o, each);
    SetHarm(src, m, 1, 1.0, h1);
    auto work = Loaded(src);
    const int crit = 115 + mode;
    // The check reads the exponent from the state cell, where FitHalfOrders leaves it, and then
    // overwrites it with the verdict 1 or 2. Called on its own, the check needs the exponent put
    // there first, and it cannot be run twice on the same cell with the same meaning.
    work->Cell(1, crit, VerdictState) = exponent;
    if (m == modeIdle)
        work->CheckIdleHalfHarm(1, mean);
    else
        work->CheckLoadHalfHarm(1, mean);
    QCOMPARE(work->Cell(1, crit, VerdictState), state);
    QNEAR(work->Cell(1, crit, VerdictRatio), ratio, Tol);
    QNEAR(work->Cell(1, crit, VerdictCoeff), coeff, Tol);
}

void TestDiagCriteria::decayCriteria_data()
{
    QTest::addColumn<int>("crit");
    QTest::addColumn<double>("exponent");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("coeff");
    QTest::newRow("floor exponent") << 117 << 0.00001 << 0.5 << 50000.0 << 0.5;
    QTest::newRow("below the mean") << 117 << 0.4 << 0.5 << 1.25 << 0.8;
    QTest::newRow("at the mean") << 117 << 0.5 << 0.5 << 0.0 << 1.0;
    QTest::newRow("zero exponent") << 117 << 0.0 << 0.5 << 0.0 << 1.0;
    QTest::newRow("every fit gave 0") << 117 << 0.00001 << 0.0 << 0.0 << 1.0;
    QTest::newRow("load") << 118 << 0.3 << 0.6 << 2.0 << 0.5;
}

void TestDiagCriteria::decayCriteria()
{
    QFETCH(int, crit);
    QFETCH(double, exponent);
    QFETCH(double, mean);
    QFETCH(double, ratio);
    QFETCH(double, coeff);

    auto work = Loaded(NeutralDiagInput(1));
    work->Cell(1, crit, VerdictState) = exponent;
    if (crit == 117)
        work->CheckIdleDecay(1, mean);
    else
        work->CheckLoadDecay(1, mean);
    // Unlike the half-order checks, this one writes no verdict over the exponent. Whether 117 or
    // 118 found something can therefore be seen from the ratio, not from the state, and PairRule
    // depends on that.
    QCOMPARE(work->Cell(1, crit, VerdictState), exponent); // the exponent stays
    // The floor exponent leads to a ratio of 50000, where neighbouring doubles are about 7e-12
    // apart. Tol would be finer than that.
    QNEAR(work->Cell(1, crit, VerdictRatio), ratio, 1e-9);
    QNEAR(work->Cell(1, crit, VerdictCoeff), coeff, Tol);
}

// The coefficient is 0.5 + 0.5 * load / no-load, taken from the amplitudes at order 1: 3 against 4
// gives 0.875. It ends at 1 when the load is stronger, and stays 1 when there is no no-load
// amplitude to divide by.
void TestDiagCriteria::fundRatio_data()
{
    QTest::addColumn<double>("h0");
    QTest::addColumn<double>("h1");
    QTest::addColumn<double>("coeff");
    QTest::newRow("load half of no-load") << 2.0 << 1.0 << 0.75;
    QTest::newRow("load three quarters") << 4.0 << 3.0 << 0.875;
    QTest::newRow("no no-load amplitude") << 0.0 << 5.0 << 1.0;
    QTest::newRow("load above no-load") << 1.0 << 3.0 << 1.0;
    QTest::newRow("no load amplitude") << 2.0 << 0.0 << 0.5;
}

void TestDiagCriteria::fundRatio()
{
    QFETCH(double, h0);
    QFETCH(double, h1);
    QFETCH(double, coeff);
    TDiagSrcOrvix src = NeutralDiagInput(1);
    SetHarm(src, modeIdle, 1, 1.0, h0);
    SetHarm(src, modeLoad, 1, 1.0, h1);
    auto work = Loaded(src);
    work->CheckFundRatio(1);
    QCOMPARE(work->Cell(1, 119, VerdictState), 1.0);
    QCOMPARE(work->Cell(1, 119, VerdictRatio), 1.0);
    QNEAR(work->Cell(1, 119, VerdictCoeff), coeff, Tol);
}

// In the columns s is the state, q the ratio, c the coefficient before and e the one expected
// afterwards; 0 is no-load and 1 is load. If both criteria of a pair show a defect, the higher
// coefficient is raised towards 1: by half the distance for load, by a third for no-load. The
// lower one stays. When they are equal, 111 and 115 relieve the no-load side, while 113 changes
// nothing.
void TestDiagCriteria::pairRules_data()
{
    QTest::addColumn<int>("idleCrit");
    QTest::addColumn<double>("s0");
    QTest::addColumn<double>("s1");
    QTest::addColumn<double>("q0");
    QTest::addColumn<double>("q1");
    QTest::addColumn<double>("c0");
    QTest::addColumn<double>("c1");
    QTest::addColumn<double>("e0");
    QTest::addColumn<double>("e1");

    // A no-load coefficient of 0.8 raised by a third of its distance to 1.
    const double third = 0.8 + 0.2 / 3.0;
    QTest::newRow("111: load higher, half way") << 111 << 2.0 << 3.0 << 1.0 << 1.0 << 0.6 << 0.8 << 0.6 << 0.9;
    QTest::newRow("111: no-load higher, a third") << 111 << 3.0 << 2.0 << 1.0 << 1.0 << 0.8 << 0.6 << third << 0.6;
    QTest::newRow("111: equal, a third") << 111 << 2.0 << 2.0 << 1.0 << 1.0 << 0.7 << 0.7 << 0.8 << 0.7;
    QTest::newRow("111: only load defective") << 111 << 1.0 << 3.0 << 1.0 << 1.0 << 0.6 << 0.8 << 0.6 << 0.8;
    QTest::newRow("113: within a tenth, half way") << 113 << 2.0 << 2.0 << 1.0 << 1.0 << 0.85 << 0.9 << 0.85 << 0.95;
    // Criterion 113 relieves the load side only if the gap is under a tenth of the load
    // coefficient. The gap of 0.085 is below 0.1 * 0.9 = 0.09 but above 0.1 * 0.815, so the row
    // also settles which of the two coefficients the tenth refers to. The no-load side has no such
    // limit, as the row with 0.8 and 0.7 shows.
    QTest::newRow("113: just within a tenth of the load")
        << 113 << 2.0 << 2.0 << 1.0 << 1.0 << 0.815 << 0.9 << 0.815 << 0.95;
    QTest::newRow("113: load far higher, nothing") << 113 << 2.0 << 3.0 << 1.0 << 1.0 << 0.7 << 0.9 << 0.7 << 0.9;
    QTest::newRow("113: no-load higher, a third") << 113 << 3.0 << 2.0 << 1.0 << 1.0 << 0.8 << 0.7 << third << 0.7;
    QTest::newRow("113: equal, nothing") << 113 << 2.0 << 2.0 << 1.0 << 1.0 << 0.8 << 0.8 << 0.8 << 0.8;
    QTest::newRow("115: load higher, half way") << 115 << 2.0 << 2.0 << 1.0 << 1.0 << 0.8 << 0.9 << 0.8 << 0.95;
    QTest::newRow("115: equal, a third") << 115 << 2.0 << 2.0 << 1.0 << 1.0 << 0.8 << 0.8 << third << 0.8;
    QTest::newRow("115: no-load sound") << 115 << 1.0 << 2.0 << 1.0 << 1.0 << 0.8 << 0.9 << 0.8 << 0.9;
    // The states are exponents here, and 0.3 and 0.4 would not pass for defects. The ratios above
    // 0 decide, which is why the last row changes nothing despite its states of 3.
    QTest::newRow("117: both with ratios, half way") << 117 << 0.3 << 0.4 << 2.0 << 3.0 << 0.5 << 0.6 << 0.5 << 0.8;
    QTest::newRow("117: no-load higher, a third") << 117 << 0.3 << 0.4 << 2.0 << 3.0 << 0.8 << 0.6 << third << 0.6;
    QTest::newRow("117: load ratio 0, nothing") << 117 << 3.0 << 3.0 << 2.0 << 0.0 << 0.5 << 0.6 << 0.5 << 0.6;
}

void TestDiagCriteria::pairRules()
{
    QFETCH(int, idleCrit);
    QFETCH(double, s0);
    QFETCH(double, s1);
    QFETCH(double, q0);
    QFETCH(double, q1);
    QFETCH(double, c0);
    QFETCH(double, c1);
    QFETCH(double, e0);
    QFETCH(double, e1);

    auto work = Loaded(NeutralDiagInput(1));
    // The inner order must follow the element numbers 1 to 3 used with Cell: state, ratio,
    // coefficient.
    const double cells[2][3] = {{s0, q0, c0}, {s1, q1, c1}};
    for (int i = 0; i < 2; ++i)
        for (int e = 1; e <= 3; ++e)
            work->Cell(1, idleCrit + i, e) = cells[i][e - 1];
    work->PairRule(1, idleCrit);
    QNEAR(work->Cell(1, idleCrit, VerdictCoeff), e0, Tol);
    QNEAR(work->Cell(1, idleCrit + 1, VerdictCoeff), e1, Tol);
}

// Runs the pre-passes, criteria and pair rules in their real sequence on points that have little
// or nothing to measure. This shows what the values left by loading and the floor exponent turn
// into when no test sets the cells by hand.
void TestDiagCriteria::silentPointThroughDiagnose()
{
    TDiagSrcOrvix src = MeasuredDiagInput(12);
    // Point 3 is silent in both measurements; point 4 has harmonics but no level.
    for (int m = 0; m < OrvixMeasModes; ++m) {
        src.PointLevel[m][2] = 0.0;
        for (double& h : src.Harmonics[m][2])
            h = 0.0;
        src.PointLevel[m][3] = 0.0;
    }
    auto work = Loaded(src);
    double meanA = 0.0, meanB = 0.0, meanC = 0.0, meanD = 0.0;
    {
        // The means are needed for the expected values but are not kept where the test could read
        // them. A second object computes them, so the exponents written by the pre-passes do not
        // touch the cells of the object under test.
        auto probe = Loaded(src);
        probe->FitHalfOrders(meanA, meanB);
        probe->FitOddOrders(meanC, meanD);
    }
    TDiagResultOrvix res = ZeroResult();
    // The qualified name calls the base class version directly, past any override, so the cells
    // are read as the criteria and pair rules left them.
    QVERIFY(work->TDiagArray::Diagnose(&res));

    for (int crit : {111, 112}) {
        QCOMPARE(work->Cell(3, crit, VerdictRatio), 1.0);
        QCOMPARE(work->Cell(3, crit, VerdictCoeff), 1.0);
    }
    for (int crit : {113, 114, 115, 116})
        QCOMPARE(work->Cell(3, crit, VerdictState), 1.0);
    // The silent point has the floor exponent 0.00001. With a mean above twice that, exponent /
    // mean is under 0.5 and both coefficients are sure to start from their lower limit, which the
    // check on c117 and c118 relies on.
    QVERIFY(meanC > 0.00002 && meanD > 0.00002);
    QNEAR(work->Cell(3, 117, VerdictRatio), meanC / 0.00001, 1e-6);
    QNEAR(work->Cell(3, 118, VerdictRatio), meanD / 0.00001, 1e-6);
    // Both decay criteria show a defect, so the pair rule relieves the higher one.
    const double c117 = work->Cell(3, 117, VerdictCoeff);
    const double c118 = work->Cell(3, 118, VerdictCoeff);
    // Both coefficients start at 0.5, so either the load side ends at 0.75 or the no-load side at
    // about 0.667. Both outcomes are accepted, but one of the two must have been raised and the
    // other left.
    QVERIFY((c117 == 0.5 && c118 == HalfWay(0.5)) || (c117 == ThirdWay(0.5) && c118 == 0.5));
    QCOMPARE(work->Cell(3, 119, VerdictCoeff), 1.0);

    // With no level, the half-order criterion compares the exponent 1 left by the loading.
    QCOMPARE(work->Cell(4, 115, VerdictState), 1.0 < meanA ? 2.0 : 1.0);
    QCOMPARE(work->Cell(4, 116, VerdictState), 1.0 < meanB ? 2.0 : 1.0);
}

// The drop is 0.02 for each full norm by which f exceeds n, taken in proportion: 25 against 10
// gives 0.02 * (2.5 - 1) = 0.03. At or below the norm, and without a norm, it is 0.
void TestDiagCriteria::overloadDrop_data()
{
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("drop");
    QTest::newRow("2.5N") << 25.0 << 10.0 << 0.03;
    QTest::newRow("1.5N") << 15.0 << 10.0 << 0.01;
    QTest::newRow("3N") << 30.0 << 10.0 << 0.04;
    QTest::newRow("at N") << 10.0 << 10.0 << 0.0;
    QTest::newRow("under N") << 5.0 << 10.0 << 0.0;
    QTest::newRow("no norm") << 25.0 << 0.0 << 0.0;
    // A value of 1e11 norms checks that the calculation comes to an end and still gives the
    // proportional result, not an upper limit.
    QTest::newRow("far above N ends") << 1e12 << 10.0 << 0.02 * (1e11 - 1.0);
}

void TestDiagCriteria::overloadDrop()
{
    QFETCH(double, f);
    QFETCH(double, n);
    QFETCH(double, drop);
    // For this last row the expected drop is about 2e9, far too large for a fixed 1e-12, so the
    // tolerance grows with the value once it exceeds 1.
    QNEAR(TOrvixDiagArray::OverloadDrop(f, n), drop, 1e-12 * std::max(1.0, drop));
}

// Each row sets the nine coefficients of one point directly and expects its steel, coil and elem
// values. The levels l0 and l1 decide whether the quiet-point rule applies, and the order 1
// amplitudes h0 and h1 whether there is an overload.
void TestDiagCriteria::pointCoefficients_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("point");
    QTest::addColumn<QVector<double>>("coeffs"); // criteria 111..119
    QTest::addColumn<double>("l0");
    QTest::addColumn<double>("l1");
    QTest::addColumn<double>("h0");
    QTest::addColumn<double>("h1");
    QTest::addColumn<double>("steel");
    QTest::addColumn<double>("coil");
    QTest::addColumn<double>("elem");

    const QVector<double> sound(9, 1.0);
    const QVector<double> weak(9, 0.6);
    const QVector<double> half(9, 0.5);
    QVector<double> idleLevelWeak = sound;
    idleLevelWeak[0] = 0.5;
    // Norm 10; levels at N keep the quiet-point rule out.
    QTest::newRow("sound") << 12 << 1 << sound << 10.0 << 10.0 << 0.0 << 0.0 << 1.0 << 1.0 << 1.0;
    // Criterion 111 alone is weak. It lowers steel and elem below the plain mean of their criteria
    // where a single bad value would otherwise be averaged away, and it does not reach the coil at
    // all.
    QTest::newRow("weakest criterion pulls")
        << 12 << 1 << idleLevelWeak << 10.0 << 10.0 << 0.0 << 0.0 << 0.8 << 1.0 << 0.8375;
    QTest::newRow("point 3, no relief") << 12 << 3 << weak << 10.0 << 10.0 << 0.0 << 0.0 << 0.6 << 0.6 << 0.6;
    // At certain positions steel is raised half way to 1, here from 0.6 to 0.8, while coil and
    // elem stay. With 12 points the table has this for 4 and 10, with 4 points for point 4.
    QTest::newRow("point 4 relief") << 12 << 4 << weak << 10.0 << 10.0 << 0.0 << 0.0 << 0.8 << 0.6 << 0.6;
    QTest::newRow("point 10 relief") << 12 << 10 << weak << 10.0 << 10.0 << 0.0 << 0.0 << 0.8 << 0.6 << 0.6;
    QTest::newRow("point 4 of 4 relief") << 4 << 4 << weak << 10.0 << 10.0 << 0.0 << 0.0 << 0.8 << 0.6 << 0.6;
    // The overload is taken from the mean of the two fundamentals: (30 + 20) / 2 = 25 is 2.5N and
    // costs steel 0.03. The coil loses half of that, 0.015, but nothing when the no-load amplitude
    // is the stronger one. Elem is not reduced.
    QTest::newRow("overload, no-load stronger")
        << 12 << 1 << sound << 10.0 << 10.0 << 30.0 << 20.0 << 0.97 << 1.0 << 1.0;
    QTest::newRow("overload, load stronger")
        << 12 << 1 << sound << 10.0 << 10.0 << 20.0 << 30.0 << 0.97 << 0.985 << 1.0;
    QTest::newRow("overload, equal") << 12 << 1 << sound << 10.0 << 10.0 << 25.0 << 25.0 << 0.97 << 0.985 << 1.0;
    QTest::newRow("quiet point") << 12 << 1 << half << 5.0 << 5.0 << 0.0 << 0.0 << 0.54 << 0.54 << 0.54;
    QTest::newRow("very quiet point ends at 1") << 12 << 1 << half << 0.2 << 0.2 << 0.0 << 0.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("silent point unchanged") << 12 << 1 << half << 0.0 << 0.0 << 0.0 << 0.0 << 0.5 << 0.5 << 0.5;
    QTest::newRow("negative mean level is the factor")
        << 12 << 1 << half << -0.5 << -0.5 << 0.0 << 0.0 << 0.25 << 0.25 << 0.25;
}

void TestDiagCriteria::pointCoefficients()
{
    QFETCH(int, points);
    QFETCH(int, point);
    QFETCH(QVector<double>, coeffs);
    QFETCH(double, l0);
    QFETCH(double, l1);
    QFETCH(double, h0);
    QFETCH(double, h1);
    QFETCH(double, steel);
    QFETCH(double, coil);
    QFETCH(double, elem);

    TDiagSrcOrvix src = NeutralDiagInput(points);
    src.PointLevel[modeIdle][point - 1] = l0;
    src.PointLevel[modeLoad][point - 1] = l1;
    SetHarm(src, modeIdle, point, 1.0, h0);
    SetHarm(src, modeLoad, point, 1.0, h1);
    // The third orders differ between the modes, so the two returned ratios cannot be swapped
    // unnoticed.
    SetHarm(src, modeIdle, point, 3.0, 2.0);
    SetHarm(src, modeLoad, point, 3.0, 3.0);
    auto work = Loaded(src);
    for (int c = 111; c <= 119; ++c)
        work->Cell(point, c, VerdictCoeff) = coeffs[c - 111];
    TDiagResultOrvix res = ZeroResult();
    // Starting at -1 shows whether the call sets both ratios, also in the rows where the expected
    // value is 0.
    double r0 = -1.0, r1 = -1.0;
    work->PointCoefficients(&res, point, r0, r1);
    QNEAR(res.PointCoeff[DiagCoefSteel][point - 1], steel, Tol);
    QNEAR(res.PointCoeff[DiagCoefCoil][point - 1], coil, Tol);
    QNEAR(res.PointCoeff[DiagCoefElem][point - 1], elem, Tol);
    // The ratio is third order over level. A level of 0 or below gives 0 instead of a division, so
    // the silent and the negative row both expect 0.
    QCOMPARE(r0, l0 > 0 ? 2.0 / l0 : 0.0);
    QCOMPARE(r1, l1 > 0 ? 3.0 / l1 : 0.0);
}

// Mirrored points are drawn towards their mean: the higher one goes all the way, the lower one
// half way. Points 1 and 11 have 0.6 and 0.8, mean 0.7, and end at 0.65 and 0.7. Both sides use
// the values from before the step, so the result does not depend on which point is handled first.
void TestDiagCriteria::steelPairs_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QVector<double>>("steel");
    QTest::addColumn<QVector<int>>("noData");
    QTest::addColumn<QVector<int>>("outOfMask");
    QTest::addColumn<QVector<double>>("expected");

    QTest::newRow("12 points pair across the tank")
        << 12 << QVector<double>{0.6, 0.9, 0.5, 1.0, 0.7, 0.4, 0.9, 0.8, 0.5, 0.6, 0.8, 0.7} << QVector<int>{}
        << QVector<int>{} << QVector<double>{0.65, 0.8, 0.5, 0.8, 0.75, 0.5, 0.8, 0.6, 0.5, 0.7, 0.7, 0.75};
    QTest::newRow("4 points") << 4 << QVector<double>{0.6, 0.9, 0.8, 0.7} << QVector<int>{} << QVector<int>{}
                              << QVector<double>{0.65, 0.8, 0.7, 0.75};
    // Its partner still takes its value into the mean: point 1 moves half way up to (0.6 + 0.8) / 2.
    QTest::newRow("point without data keeps its value") << 4 << QVector<double>{0.6, 0.9, 0.8, 0.7} << QVector<int>{3}
                                                        << QVector<int>{} << QVector<double>{0.65, 0.8, 0.8, 0.75};
    // The masked point becomes 1, but its partner 3 is still averaged with the old 0.6 and ends at
    // 0.7. Using the new 1 would leave it higher.
    QTest::newRow("point outside the mask becomes 1") << 4 << QVector<double>{0.6, 0.9, 0.8, 0.7} << QVector<int>{}
                                                      << QVector<int>{1} << QVector<double>{1.0, 0.8, 0.7, 0.75};
    // Missing data is decided before the mask, so 0.6 stays and does not turn into 1.
    QTest::newRow("outside the mask without data keeps its value")
        << 4 << QVector<double>{0.6, 0.9, 0.8, 0.7} << QVector<int>{1} << QVector<int>{1}
        << QVector<double>{0.6, 0.8, 0.7, 0.75};
}

void TestDiagCriteria::steelPairs()
{
    QFETCH(int, points);
    QFETCH(QVector<double>, steel);
    QFETCH(QVector<int>, noData);
    QFETCH(QVector<int>, outOfMask);
    QFETCH(QVector<double>, expected);

    TDiagSrcOrvix src = NeutralDiagInput(points);
    // A point counts as having no data when its RMS is 0 in both modes; the neutral source sets 1
    // everywhere.
    for (int p : noData)
        src.PointRms[modeIdle][p - 1] = src.PointRms[modeLoad][p - 1] = 0.0;
    for (int p : outOfMask)
        src.SteelPairMask &= ~(1ULL << (p - 1));
    auto work = Loaded(src);
    TDiagResultOrvix res = ZeroResult();
    for (int p = 1; p <= points; ++p)
        res.PointCoeff[DiagCoefSteel][p - 1] = steel[p - 1];
    work->PairSteel(&res);
    for (int p = 1; p <= points; ++p)
        QNEAR(res.PointCoeff[DiagCoefSteel][p - 1], expected[p - 1], Tol);
}

// Covers two jobs of LinkCoilNeighbours: drawing the coil coefficients of points 1 and 2, 3 and 4
// and so on together, and replacing the third-order ratios by a group value.
void TestDiagCriteria::coilNeighbours_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QVector<double>>("coil");
    QTest::addColumn<QVector<int>>("noData");
    QTest::addColumn<QVector<int>>("outOfMask");
    QTest::addColumn<QVector<double>>("r0");
    QTest::addColumn<QVector<double>>("r1");
    QTest::addColumn<QVector<double>>("expectedCoil");
    QTest::addColumn<QVector<double>>("expectedR0");

    // Each point moves 3/7 of the way to its neighbour, the first one first. The second then moves
    // towards the already changed value: a is about 0.786, and b is 0.9 - 3/7 * 0.114, about
    // 0.851. Working from the old values would give about 0.814 for b.
    const double a = 0.7 + 3.0 / 7.0 * 0.2;
    const double b = 0.9 + 3.0 / 7.0 * (a - 0.9);
    QTest::newRow("neighbours pulled together")
        << 4 << QVector<double>{0.7, 0.9, 0.8, 0.8} << QVector<int>{} << QVector<int>{} << QVector<double>(4, 0.0)
        << QVector<double>(4, 0.0) << QVector<double>{a, b, 0.8, 0.8} << QVector<double>(4, 0.0);
    QTest::newRow("first without data") << 4 << QVector<double>{0.7, 0.9, 0.8, 0.8} << QVector<int>{1} << QVector<int>{}
                                        << QVector<double>(4, 0.0) << QVector<double>(4, 0.0)
                                        << QVector<double>{0.7, 0.9 - 3.0 / 7.0 * 0.2, 0.8, 0.8}
                                        << QVector<double>(4, 0.0);
    // Unlike with steel, the neighbour sees the masked point's new value: point 2 moves up towards
    // 1.0, not down towards 0.7. This follows from handling the first point before the second.
    QTest::newRow("first outside the mask")
        << 4 << QVector<double>{0.7, 0.9, 0.8, 0.8} << QVector<int>{} << QVector<int>{1} << QVector<double>(4, 0.0)
        << QVector<double>(4, 0.0) << QVector<double>{1.0, 0.9 + 3.0 / 7.0 * 0.1, 0.8, 0.8} << QVector<double>(4, 0.0);
    QTest::newRow("second outside the mask")
        << 4 << QVector<double>{0.7, 0.9, 0.8, 0.8} << QVector<int>{} << QVector<int>{2} << QVector<double>(4, 0.0)
        << QVector<double>(4, 0.0) << QVector<double>{a, 1.0, 0.8, 0.8} << QVector<double>(4, 0.0);
    const double c = 0.8 + 3.0 / 7.0 * (0.6 - 0.8);
    QTest::newRow("odd last point has no partner")
        << 5 << QVector<double>{0.7, 0.9, 0.8, 0.6, 0.5} << QVector<int>{} << QVector<int>{} << QVector<double>(5, 0.0)
        << QVector<double>(5, 0.0) << QVector<double>{a, b, c, 0.6 + 3.0 / 7.0 * (c - 0.6), 0.5}
        << QVector<double>(5, 0.0);
    // Points 1 and 2 form a group with their mirrors 11 and 12, and 3 and 4 with 9 and 10. The
    // group value averages (r0 + r1) / 2 over the points where both ratios are above 0. In the
    // second group these are point 3 with 0.2 and point 9 with 0.5, so all four get 0.35. Point 6
    // has just one ratio, so its group gets 0 and loses the 0.9.
    QTest::newRow("third-order groups of 12")
        << 12 << QVector<double>(12, 0.8) << QVector<int>{} << QVector<int>{}
        << QVector<double>{0.2, 0.0, 0.1, 0.7, 0.0, 0.9, 0.0, 0.0, 0.6, 0.0, 0.4, 0.1}
        << QVector<double>{0.4, 0.3, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.4, 0.0, 0.2, 0.0} << QVector<double>(12, 0.8)
        << QVector<double>{0.3, 0.3, 0.35, 0.35, 0.0, 0.0, 0.0, 0.0, 0.35, 0.35, 0.3, 0.3};
    // With 10 points, 5 and 6 mirror onto themselves and belong to no group of four, so they keep
    // their own ratios.
    QTest::newRow("third-order groups of 10 leave 5 and 6")
        << 10 << QVector<double>(10, 0.8) << QVector<int>{} << QVector<int>{}
        << QVector<double>{0.2, 0.0, 0.0, 0.0, 0.25, 0.15, 0.0, 0.0, 0.0, 0.0}
        << QVector<double>{0.4, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0} << QVector<double>(10, 0.8)
        << QVector<double>{0.3, 0.3, 0.0, 0.0, 0.25, 0.15, 0.0, 0.0, 0.3, 0.3};
}

void TestDiagCriteria::coilNeighbours()
{
    QFETCH(int, points);
    QFETCH(QVector<double>, coil);
    QFETCH(QVector<int>, noData);
    QFETCH(QVector<int>, outOfMask);
    QFETCH(QVector<double>, r0);
    QFETCH(QVector<double>, r1);
    QFETCH(QVector<double>, expectedCoil);
    QFETCH(QVector<double>, expectedR0);

    TDiagSrcOrvix src = NeutralDiagInput(points);
    for (int p : noData)
        src.PointRms[modeIdle][p - 1] = src.PointRms[modeLoad][p - 1] = 0.0;
    for (int p : outOfMask)
        src.CoilPairMask &= ~(1ULL << (p - 1));
    auto work = Loaded(src);
    TDiagResultOrvix res = ZeroResult();
    // The full length is needed because the call receives bare arrays with no size, and the group
    // step writes into the first one.
    double third0[OrvixMaxPoints] = {};
    double third1[OrvixMaxPoints] = {};
    for (int p = 1; p <= points; ++p) {
        res.PointCoeff[DiagCoefCoil][p - 1] = coil[p - 1];
        third0[p - 1] = r0[p - 1];
        third1[p - 1] = r1[p - 1];
    }
    work->LinkCoilNeighbours(&res, third0, third1);
    for (int p = 1; p <= points; ++p) {
        QNEAR(res.PointCoeff[DiagCoefCoil][p - 1], expectedCoil[p - 1], Tol);
        QNEAR(third0[p - 1], expectedR0[p - 1], Tol);
    }
    // Nothing spills past the points.
    for (int p = points + 1; p <= OrvixMaxPoints; ++p)
        QCOMPARE(res.PointCoeff[DiagCoefCoil][p - 1], 0.0);
}

// Softening leaves the coil 0.6 of its distance to 1: 0.5 becomes 0.7 and 0.1 becomes 0.46. The
// third-order step works on these results, so the two calls must stay in this order for the
// expected numbers to hold.
void TestDiagCriteria::softenAndThirdOrder()
{
    auto work = Loaded(NeutralDiagInput(2));
    TDiagResultOrvix res = ZeroResult();
    res.PointCoeff[DiagCoefCoil][0] = 0.5;
    res.PointCoeff[DiagCoefElem][0] = 0.4;
    res.PointCoeff[DiagCoefCoil][1] = 0.1;
    res.PointCoeff[DiagCoefSteel][0] = 0.3;
    work->Soften(&res);
    QNEAR(res.PointCoeff[DiagCoefCoil][0], 0.7, Tol);
    QNEAR(res.PointCoeff[DiagCoefElem][0], 0.6, Tol);
    QNEAR(res.PointCoeff[DiagCoefCoil][1], 0.46, Tol);
    QCOMPARE(res.PointCoeff[DiagCoefSteel][0], 0.3); // steel is not softened

    // No lower limit: a strong third order takes the coil below 0.
    const double r0[OrvixMaxPoints] = {0.5, 5.0};
    work->CorrectThirdOrder(&res, r0);
    // 0.13 times the ratio is taken off: 0.7 - 0.13 * 0.5 = 0.635, and for the second point 0.46 -
    // 0.13 * 5 = -0.19.
    QNEAR(res.PointCoeff[DiagCoefCoil][0], 0.635, Tol);
    QNEAR(res.PointCoeff[DiagCoefCoil][1], -0.19, Tol);
}

void TestDiagCriteria::totals()
{
    auto work = Loaded(NeutralDiagInput(2));
    TDiagResultOrvix res = ZeroResult();
    const double steel[2] = {0.6, 1.0}, coil[2] = {0.8, 0.8}, elem[2] = {1.0, 1.0};
    for (int p = 0; p < 2; ++p) {
        res.PointCoeff[DiagCoefSteel][p] = steel[p];
        res.PointCoeff[DiagCoefCoil][p] = coil[p];
        res.PointCoeff[DiagCoefElem][p] = elem[p];
    }
    work->SumUp(&res);
    // The full coefficient of a point is the mean of steel and coil; elem has no part in it.
    QNEAR(res.PointCoeff[DiagCoefFull][0], 0.7, Tol);
    QNEAR(res.PointCoeff[DiagCoefFull][1], 0.9, Tol);
    QCOMPARE(res.PointCoeff[DiagCoefFull][2], 0.0);
    // Before averaging, each value is lowered by 0.3 of its distance to the smallest one. The
    // minimum 0.6 stays, 1.0 becomes 1 - 0.3 * 0.4 = 0.88, and their mean is 0.74. One bad point
    // thus weighs more than in a plain mean.
    QNEAR(res.SteelCoeff, 0.74, Tol);
    QNEAR(res.CoilCoeff, 0.8, Tol);
    QNEAR(res.ElemCoeff, 1.0, Tol);
    // The same rule is applied once more to the three totals, with 0.74 as the smallest: 0.8
    // becomes 0.782 and 1.0 becomes 0.922.
    QNEAR(res.OverallCoeff, (0.74 + 0.782 + 0.922) / 3.0, Tol);
}

// Each whole order has a weight, from 1.0 at order 1 down to 0.65 at orders 7 and 8, and the coil
// coefficient is the mean of the weights by the share of each order. With one order alone the
// share is 1 and the row shows its weight directly.
void TestDiagCriteria::loadOnlyWeights_data()
{
    QTest::addColumn<QVector<double>>("orders"); // load amplitudes at the orders 1..8
    QTest::addColumn<double>("halfOrder");       // load amplitude at order 1.5
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("coil");
    auto alone = [](int order, double value) {
        QVector<double> v(8, 0.0);
        v[order - 1] = value;
        return v;
    };
    QTest::newRow("all at order 1") << alone(1, 3.0) << 0.0 << 5.0 << 1.0;
    QTest::newRow("all at order 2") << alone(2, 3.0) << 0.0 << 5.0 << 0.85;
    QTest::newRow("all at order 3") << alone(3, 3.0) << 0.0 << 5.0 << 0.73;
    QTest::newRow("all at order 4") << alone(4, 3.0) << 0.0 << 5.0 << 0.70;
    QTest::newRow("all at order 5") << alone(5, 3.0) << 0.0 << 5.0 << 0.68;
    QTest::newRow("all at order 6") << alone(6, 3.0) << 0.0 << 5.0 << 0.66;
    QTest::newRow("all at order 7") << alone(7, 3.0) << 0.0 << 5.0 << 0.65;
    QTest::newRow("all at order 8") << alone(8, 2.0) << 0.0 << 5.0 << 0.65;
    // Equal shares give (1.0 + 0.85) / 2.
    QTest::newRow("orders 1 and 2 alike") << QVector<double>{1, 1, 0, 0, 0, 0, 0, 0} << 0.0 << 5.0 << 0.925;
    QTest::newRow("half orders do not count") << alone(1, 3.0) << 10.0 << 5.0 << 1.0;
    // The negative amplitude enlarges the total but brings no weight of its own, so half of the
    // total counts as 0 and the result is 0.5.
    QTest::newRow("negative amplitude adds energy only")
        << QVector<double>{3, -3, 0, 0, 0, 0, 0, 0} << 0.0 << 5.0 << 0.5;
    QTest::newRow("no load level") << alone(8, 2.0) << 0.0 << 0.0 << 1.0;
    QTest::newRow("no energy") << QVector<double>(8, 0.0) << 0.0 << 5.0 << 1.0;
}

void TestDiagCriteria::loadOnlyWeights()
{
    QFETCH(QVector<double>, orders);
    QFETCH(double, halfOrder);
    QFETCH(double, level);
    QFETCH(double, coil);

    TDiagSrcOrvix src = NeutralDiagInput(1);
    // This flag makes RunDiagnosis take the load-only path, so the test goes through the same
    // entry point as a full diagnosis.
    src.LoadOnly = 1;
    src.PointLevel[modeLoad][0] = level;
    for (int k = 1; k <= 8; ++k)
        SetHarm(src, modeLoad, 1, k, orders[k - 1]);
    SetHarm(src, modeLoad, 1, 1.5, halfOrder);
    auto work = Loaded(src);
    TDiagResultOrvix res = ZeroResult();
    QVERIFY(work->RunDiagnosis(&res));
    QNEAR(res.PointCoeff[DiagCoefCoil][0], coil, Tol);
    // A single point is its own minimum: the total is the point.
    QNEAR(res.CoilCoeff, coil, Tol);
    QCOMPARE(res.OverallCoeff, res.CoilCoeff);
}

void TestDiagCriteria::loadOnlyResult()
{
    TDiagSrcOrvix src = MeasuredDiagInput(12);
    src.LoadOnly = 1;
    // The load-only diagnosis reads neither the norm nor the scales.
    src.Trans.VibrationNorm = src.Trans.IdleScale = src.Trans.LoadScale = 0.0;
    // Wipes the load data but leaves the no-load data of the measured fixture in place. If the
    // load-only path read any of it, the hand-computed total would no longer match.
    for (int p = 1; p <= 12; ++p) {
        src.PointLevel[modeLoad][p - 1] = 0.0;
        for (double& h : src.Harmonics[modeLoad][p - 1])
            h = 0.0;
    }
    src.PointLevel[modeLoad][0] = 5.0;
    SetHarm(src, modeLoad, 1, 8.0, 2.0); // 0.65
    src.PointLevel[modeLoad][1] = 5.0;
    SetHarm(src, modeLoad, 2, 1.0, 1.0); // 0.925
    SetHarm(src, modeLoad, 2, 2.0, 1.0);

    auto work = Loaded(src);
    TDiagResultOrvix res;
    // With every byte preset to a non-zero pattern, a field the diagnosis forgets to write fails
    // the comparisons below.
    std::memset(&res, 0xAB, sizeof(res));
    QVERIFY(work->RunDiagnosis(&res));
    QCOMPARE(res.RecordId, OrvixDiagRecordId);
    // The minimum 0.65 stays, 0.925 falls to 0.8425, and the ten silent points fall from 1 to
    // 0.895. The sum 10.4425 over 12 points is about 0.870.
    const double expected = (0.65 + (0.925 - 0.3 * 0.275) + 10 * (1.0 - 0.3 * 0.35)) / 12.0;
    QNEAR(res.CoilCoeff, expected, Tol);
    QCOMPARE(res.OverallCoeff, res.CoilCoeff);
    QCOMPARE(res.SteelCoeff, 1.0);
    QCOMPARE(res.ElemCoeff, 1.0);
    // Steel, elem and the full value are fixed at 1 in load-only mode, also for point 1, whose
    // coil is 0.65. The entries beyond the point count hold 1 too, whereas a full diagnosis leaves
    // 0 there.
    for (int p = 1; p <= OrvixMaxPoints; ++p) {
        QCOMPARE(res.PointCoeff[DiagCoefSteel][p - 1], 1.0);
        QCOMPARE(res.PointCoeff[DiagCoefElem][p - 1], 1.0);
        QCOMPARE(res.PointCoeff[DiagCoefFull][p - 1], 1.0);
        if (p > 2)
            QCOMPARE(res.PointCoeff[DiagCoefCoil][p - 1], 1.0); // beyond the points as well
    }
    for (std::uint64_t word : res.Reserved)
        QCOMPARE(word, std::uint64_t(0));
}

// The 5-point row has an odd count, so its last point has no coil neighbour.
void TestDiagCriteria::fullResult_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("12 points") << 12;
    QTest::newRow("4 points") << 4;
    QTest::newRow("20 points") << 20;
    QTest::newRow("5 points") << 5;
}

void TestDiagCriteria::fullResult()
{
    QFETCH(int, points);
    // In the 4-point row no point number is divisible by 5 and the extra 6.0 is missing. Point 4
    // still has a load level of 3 + 2.8 + 2 = 7.8, above the norm of 7.1, so the total can be
    // expected below 1 there as well.
    const TDiagSrcOrvix src = MeasuredDiagInput(points);
    auto work = Loaded(src);
    TDiagResultOrvix res;
    std::memset(&res, 0xAB, sizeof(res));
    QVERIFY(work->RunDiagnosis(&res));

    QCOMPARE(res.RecordId, OrvixDiagRecordId);
    for (std::uint64_t word : res.Reserved)
        QCOMPARE(word, std::uint64_t(0));
    for (double total : {res.OverallCoeff, res.SteelCoeff, res.CoilCoeff, res.ElemCoeff}) {
        // Needed beside the upper limit, because minus infinity would pass a plain comparison with
        // 1.
        QVERIFY(std::isfinite(total));
        QVERIFY(total <= 1.0);
    }
    // The fixture's loud points must show up as something short of sound.
    QVERIFY(res.OverallCoeff < 1.0);
    for (int p = 1; p <= OrvixMaxPoints; ++p) {
        // No lower limit is checked within the points, since the third-order correction may take a
        // coil value below 0. Beyond them the zeros must have been written, as the record started
        // from 0xAB.
        for (int c = 0; c < OrvixDiagCoeffs; ++c) {
            if (p > points)
                QCOMPARE(res.PointCoeff[c][p - 1], 0.0);
            else
                QVERIFY(res.PointCoeff[c][p - 1] <= 1.0);
        }
        // Holds for the final steel and coil values, so the full coefficient has to be formed
        // after the pairing, softening and third-order steps.
        if (p <= points)
            QCOMPARE(res.PointCoeff[DiagCoefFull][p - 1],
                (res.PointCoeff[DiagCoefSteel][p - 1] + res.PointCoeff[DiagCoefCoil][p - 1]) / 2.0);
    }

    // A point count of 0 stands for 12.
    if (points == 12) {
        TDiagSrcOrvix zero = src;
        zero.PointCount = 0;
        TDiagResultOrvix again;
        // A different fill from the first record, so a byte that neither run writes differs
        // between them and makes memcmp fail.
        std::memset(&again, 0xCD, sizeof(again));
        QVERIFY(Loaded(zero)->RunDiagnosis(&again));
        QCOMPARE(std::memcmp(&res, &again, sizeof(res)), 0);
    }
}

// Supplies a main with a core application and no GUI, so the test runs without a display. The moc
// output is included below because the Q_OBJECT class is defined in this source file and its
// generated code needs to see that definition.
QTEST_GUILESS_MAIN(TestDiagCriteria)
#include "test_diagcriteria.moc"
