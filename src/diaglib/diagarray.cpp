/*
 * Rates a transformer's vibration record point by point, writing a state, a ratio and a
 * coefficient for each criterion. Diagnose first runs two pre-passes that fit decay exponents and
 * leave them in the state cells of criteria 115 to 118, along with mean exponents and mean
 * fundamentals. The criteria then run in ascending order, each over the points of the loaded
 * source. Even criteria from 112 to 118 judge the load mode and then adjust their coefficient
 * together with that of the idle criterion just before, so LoadSource, the fits and the criteria
 * must keep this sequence.
 */
#include "diagarray.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double HalfOrders[7] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
constexpr double OddOrders[3] = {1.0, 3.0, 5.0};

// A fit that has not converged after this many evaluations has no root to find (for example
// negative amplitudes never cross the model); real series settle within a few dozen.
constexpr int MaxFitEvaluations = 10000;

} // namespace

int TDiagArray::Points() const
{
    // The comparison is made in 64 bits before narrowing, so a huge count becomes OrvixMaxPoints
    // instead of wrapping to a negative int.
    return Source.PointCount > static_cast<std::uint64_t>(OrvixMaxPoints) ? OrvixMaxPoints
                                                                          : static_cast<int>(Source.PointCount);
}

double TDiagArray::HarmValue(TOrvixMeasMode mode, int point, double order) const
{
    // Points and harmonic indexes count from 1. An order with no index, or a point out of range,
    // reads as 0, which callers cannot tell from a measured zero.
    const int index = HarmIndex(order);
    if (index < 1 || point < 1 || point > OrvixMaxPoints)
        return 0.0;
    return Source.Harmonics[mode][point - 1][index - 1];
}

bool TDiagArray::HasHarm(TOrvixMeasMode mode, int point, double order) const
{
    return HarmValue(mode, point, order) > 0;
}

// Finds the exponent at which the order-weighted misfit crosses zero, by stepping and halving the
// step at each sign change. A return of 0 means that no fit was possible, and the callers leave
// such points out of their means. The result can be negative when the values exceed what the model
// gives at exponent 0.
double TDiagArray::FitDecay(const double* orders, const double* values, int count, double a)
{
    bool allZero = true;
    for (int k = 0; k < count; ++k)
        if (values[k] != 0)
            allZero = false;
    if (allZero || a == 0)
        return 0.0;

    // Model of an amplitude: sqrt(2) a exp(-alpha order); g is the order-weighted misfit.
    const double amplitude = std::sqrt(2.0) * a;
    // For a positive a, g rises with alpha, because a larger exponent shrinks the model. A
    // positive misfit therefore means alpha is too large and must come down.
    auto g = [&](double alpha) {
        double sum = 0.0;
        for (int k = 0; k < count; ++k)
            sum += orders[k] * (values[k] - amplitude * std::exp(-alpha * orders[k]));
        return sum;
    };

    double alpha = 10.0;
    double step = 5.0;
    double value = g(alpha);
    alpha = value > 0 ? alpha - step : alpha + step;
    double previous = value;
    int evaluations = 1;
    // Nine halvings take the step from 5 to about 0.0098, below the 0.01 limit.
    while (step > 0.01 && std::fabs(value) > 0.0001) {
        if (++evaluations > MaxFitEvaluations)
            throw TDiagFailure("decay fit does not converge");
        value = g(alpha);
        // The move uses the old step, and the halving follows. With a root between 0 and 5, alpha
        // goes 10, 5, 0; the misfit turns negative there, so alpha returns to 5 and the step
        // becomes 2.5, which leads to 2.5 next.
        alpha = value > 0 ? alpha - step : alpha + step;
        if ((value > 0 && previous < 0) || (value < 0 && previous > 0))
            step /= 2.0;
        previous = value;
    }
    return alpha;
}

double TDiagArray::FitDecayHalf(const double (&values)[7], double a) const
{
    return FitDecay(HalfOrders, values, 7, a);
}

double TDiagArray::FitDecayOdd(const double (&values)[3], double a) const
{
    return FitDecay(OddOrders, values, 3, a);
}

void TDiagArray::LoadSource(const TDiagSrcOrvix* src)
{
    // Copies sizeof(Source) bytes, so src must be non-null and point to at least that many.
    std::memcpy(&Source, src, sizeof(Source));
}

// Fits the seven half orders in both modes and parks the exponents in the state cells of 115 and
// 116, where HalfRule picks them up. Negative exponents are kept and averaged here, unlike in
// FitOddOrders.
void TDiagArray::FitHalfOrders(double& meanIdle, double& meanLoad)
{
    const int pc = Points();
    MeanIdleFund = 0.0;
    double sumA = 0.0, sumB = 0.0;
    int countA = 0, countB = 0;
    for (int p = 1; p <= pc; ++p) {
        if (Level(modeIdle, p) > 0) {
            double values[7];
            for (int k = 0; k < 7; ++k)
                values[k] = HarmValue(modeIdle, p, HalfOrders[k]);
            const double x = FitDecayHalf(values, 0.25 * Level(modeIdle, p));
            Cell(p, 115, VerdictState) = x;
            if (x != 0) {
                sumA += x;
                ++countA;
            }
        }
        if (Level(modeLoad, p) > 0) {
            double values[7];
            for (int k = 0; k < 7; ++k)
                values[k] = HarmValue(modeLoad, p, HalfOrders[k]);
            const double y = FitDecayHalf(values, 0.25 * Level(modeLoad, p));
            Cell(p, 116, VerdictState) = y;
            if (y != 0) {
                sumB += y;
                // The no-load fundamental is averaged over the points whose load fit succeeded.
                MeanIdleFund += HarmValue(modeIdle, p, 1.0);
                ++countB;
            }
        }
    }
    meanIdle = countA > 0 ? sumA / countA : 0.0;
    meanLoad = countB > 0 ? sumB / countB : 0.0;
    MeanIdleFund = countB > 0 ? MeanIdleFund / countB : 0.0;
    // Cells holding exactly 0, such as those of a failed fit, take the mean. HalfRule reacts only
    // to exponents below the mean, so a filled point raises no defect there.
    for (int p = 1; p <= pc; ++p) {
        if (Cell(p, 115, VerdictState) == 0)
            Cell(p, 115, VerdictState) = meanIdle;
        if (Cell(p, 116, VerdictState) == 0)
            Cell(p, 116, VerdictState) = meanLoad;
    }
}

// Fits orders 1, 3 and 5 and parks the exponents in the state cells of 117 and 118, where they
// stay as the final content. Points without a level get the floor value but do not enter the
// means.
void TDiagArray::FitOddOrders(double& meanIdle, double& meanLoad)
{
    constexpr double Floor = 0.00001;
    const int pc = Points();
    const double n = Source.Trans.VibrationNorm;
    MeanLoadFund = 0.0;
    double sumC = 0.0, sumD = 0.0;
    int countC = 0, countD = 0;
    for (int p = 1; p <= pc; ++p) {
        if (Level(modeIdle, p) > 0) {
            const double h1 = HarmValue(modeIdle, p, 1.0);
            // The fundamental is capped at the norm for the fit only; MeanLoadFund sums the
            // uncapped value.
            const double values[3] = {h1 > n ? n : h1, HarmValue(modeIdle, p, 3.0), HarmValue(modeIdle, p, 5.0)};
            double z = FitDecayOdd(values, Level(modeIdle, p));
            Cell(p, 117, VerdictState) = z;
            if (z != 0) {
                // Raising negative exponents to the floor keeps them positive, so DecayRule can
                // divide by them and by their mean.
                if (z <= 0) {
                    z = Floor;
                    Cell(p, 117, VerdictState) = z;
                }
                sumC += z;
                ++countC;
            }
        } else {
            Cell(p, 117, VerdictState) = Floor;
        }
        if (Level(modeLoad, p) > 0) {
            const double h1 = HarmValue(modeLoad, p, 1.0);
            const double values[3] = {h1 > n ? n : h1, HarmValue(modeLoad, p, 3.0), HarmValue(modeLoad, p, 5.0)};
            double w = FitDecayOdd(values, Level(modeLoad, p));
            Cell(p, 118, VerdictState) = w;
            if (w != 0) {
                if (w <= 0) {
                    w = Floor;
                    Cell(p, 118, VerdictState) = w;
                }
                sumD += w;
                MeanLoadFund += h1;
                ++countD;
            }
        } else {
            Cell(p, 118, VerdictState) = Floor;
        }
    }
    meanIdle = countC > 0 ? sumC / countC : 0.0;
    meanLoad = countD > 0 ? sumD / countD : 0.0;
    MeanLoadFund = countD > 0 ? MeanLoadFund / countD : 0.0;
    for (int p = 1; p <= pc; ++p) {
        if (Cell(p, 117, VerdictState) == 0)
            Cell(p, 117, VerdictState) = meanIdle;
        if (Cell(p, 118, VerdictState) == 0)
            Cell(p, 118, VerdictState) = meanLoad;
    }
}

// Returns true once all criteria have run; a fit that does not converge leaves by exception
// instead. The result argument is not used.
bool TDiagArray::Diagnose(TDiagResultOrvix* /*res*/)
{
    double meanA = 0.0, meanB = 0.0, meanC = 0.0, meanD = 0.0;
    // Both fits must come before the loop, since the criteria read the parked exponents and the
    // mean fundamentals.
    FitHalfOrders(meanA, meanB);
    FitOddOrders(meanC, meanD);

    const int pc = Points();
    for (int c = DiagCritFirst; c <= DiagCritLast; ++c) {
        for (int p = 1; p <= pc; ++p) {
            switch (c) {
            case 111:
                CheckIdleLevel(p);
                break;
            case 112:
                CheckLoadLevel(p);
                // The pair rule needs both coefficients of the point. The idle one is ready
                // because its criterion has already run over all points.
                PairRule(p, 111);
                break;
            case 113:
                CheckIdleEvenHarm(p, MeanIdleFund);
                break;
            case 114:
                CheckLoadEvenHarm(p, MeanLoadFund);
                PairRule(p, 113);
                break;
            case 115:
                CheckIdleHalfHarm(p, meanA);
                break;
            case 116:
                CheckLoadHalfHarm(p, meanB);
                PairRule(p, 115);
                break;
            case 117:
                CheckIdleDecay(p, meanC);
                break;
            case 118:
                CheckLoadDecay(p, meanD);
                PairRule(p, 117);
                break;
            default:
                CheckFundRatio(p);
                break;
            }
        }
    }
    return true;
}

// Below a tenth of the norm the point counts as too quiet: ratio and coefficient are 1 and the
// state is not touched. With norm 10, factor 1 and scale 1, a level of 8 exceeds 6.31, so the
// state is 2, the ratio 0.8 and the coefficient 1.1 - 0.16 = 0.94.
void TDiagArray::LevelRule(int p, int crit, TOrvixMeasMode mode, double factor, double scale)
{
    const double n = Source.Trans.VibrationNorm;
    const double level = Level(mode, p);
    Cell(p, crit, VerdictRatio) = 1.0;
    if (level < 0.1 * n) {
        Cell(p, crit, VerdictCoeff) = 1.0;
        return;
    }
    if (level > n)
        Cell(p, crit, VerdictState) = 3;
    else if (level > n / 1.5849)
        Cell(p, crit, VerdictState) = 2;
    const double ratio = level / n;
    Cell(p, crit, VerdictRatio) = ratio;
    Cell(p, crit, VerdictCoeff) = Clamp(1.1 - 0.2 * ratio * factor / scale, 0.5, 1.0);
}

void TDiagArray::EvenRule(int p, int crit, TOrvixMeasMode mode, double mean, double weight, double factor, double scale)
{
    const double n = Source.Trans.VibrationNorm;
    const double h1 = HarmValue(mode, p, 1.0);
    const double h2 = HarmValue(mode, p, 2.0);
    const double h4 = HarmValue(mode, p, 4.0);
    Cell(p, crit, VerdictState) = 1;
    // Both even harmonics must stand out against the mean fundamental. Otherwise the state is 1
    // and the ratio and coefficient cells keep what they held.
    if (Level(mode, p) < 0.1 * n || h2 <= 0.08 * mean || h4 <= 0.04 * mean)
        return;
    const double ratio = h1 > 0 ? (h2 + h4) / h1 : (h2 + h4) / mean;
    Cell(p, crit, VerdictRatio) = ratio;
    if (ratio > 0.6 && ratio < 1)
        Cell(p, crit, VerdictState) = 2;
    else if (ratio >= 1)
        Cell(p, crit, VerdictState) = 3;
    // The coefficient drops even while the state stays 1. With weight 0.15, factor 1 and scale 1,
    // a ratio of 0.4 gives 0.94 in state 1, and 0.7 gives 0.895 in state 2.
    Cell(p, crit, VerdictCoeff) = AtLeast(1.0 - weight * ratio * factor / scale, 0.6);
}

// The parked exponent must be read before the state is overwritten. A defect needs both a
// noticeable half-order sum and an exponent below the mean, that is, a slower decay than average;
// state 2 is the highest given here.
void TDiagArray::HalfRule(
    int p, int crit, TOrvixMeasMode mode, double mean, double weight, double factor, double scale, double floor)
{
    const double n = Source.Trans.VibrationNorm;
    const double a = Cell(p, crit, VerdictState); // the exponent parked by the pre-pass
    Cell(p, crit, VerdictState) = 1;
    double sum = 0.0;
    for (double order : HalfOrders)
        sum += HarmValue(mode, p, order);
    if (sum <= 0.02 * n || a >= mean)
        return;
    Cell(p, crit, VerdictState) = 2;
    const double h1 = HarmValue(mode, p, 1.0);
    // A sum of 0.5 against a fundamental of 10 gives ratio 0.5; with weight 0.2, factor 1 and
    // scale 1 the coefficient is 0.9.
    const double ratio = h1 > 0 ? 10.0 * sum / h1 : 10.0 * sum;
    Cell(p, crit, VerdictRatio) = ratio;
    Cell(p, crit, VerdictCoeff) = AtLeast(1.0 - weight * ratio * factor / scale, floor);
}

void TDiagArray::DecayRule(int p, int crit, double mean)
{
    // PairRule takes a nonzero ratio as the sign of a decay defect, so it must be cleared before
    // the early return.
    Cell(p, crit, VerdictRatio) = 0.0;
    const double a = Cell(p, crit, VerdictState); // the state element keeps the exponent
    if (a >= mean || a == 0)
        return;
    Cell(p, crit, VerdictRatio) = mean / a;
    // With mean 0.5, an exponent of 0.4 gives ratio 1.25 and coefficient 0.8; an exponent of 0.2
    // gives ratio 2.5 and is held at 0.5.
    Cell(p, crit, VerdictCoeff) = AtLeast(a / mean, 0.5);
}

void TDiagArray::CheckIdleLevel(int p)
{
    LevelRule(p, 111, modeIdle, 1.0, Source.Trans.IdleScale);
}

void TDiagArray::CheckLoadLevel(int p)
{
    LevelRule(p, 112, modeLoad, LoadFactor, Source.Trans.LoadScale);
}

void TDiagArray::CheckIdleEvenHarm(int p, double mean)
{
    EvenRule(p, 113, modeIdle, mean, 0.15, 1.0, Source.Trans.IdleScale);
}

void TDiagArray::CheckLoadEvenHarm(int p, double mean)
{
    EvenRule(p, 114, modeLoad, mean, 0.3, LoadFactor, Source.Trans.LoadScale);
}

void TDiagArray::CheckIdleHalfHarm(int p, double mean)
{
    HalfRule(p, 115, modeIdle, mean, 0.2, 1.0, Source.Trans.IdleScale, 0.78);
}

void TDiagArray::CheckLoadHalfHarm(int p, double mean)
{
    HalfRule(p, 116, modeLoad, mean, 0.3, LoadFactor, Source.Trans.LoadScale, 0.55);
}

void TDiagArray::CheckIdleDecay(int p, double mean)
{
    DecayRule(p, 117, mean);
}

void TDiagArray::CheckLoadDecay(int p, double mean)
{
    DecayRule(p, 118, mean);
}

void TDiagArray::CheckFundRatio(int p)
{
    Cell(p, 119, VerdictRatio) = 1.0;
    const double h0 = HarmValue(modeIdle, p, 1.0);
    const double r = h0 != 0 ? HarmValue(modeLoad, p, 1.0) / h0 : 1.0;
    // Equals (1 + r) / 2 before clamping: a load fundamental at 0.4 of the idle one gives 0.7, and
    // r of 1 or more gives 1. A zero idle fundamental counts as r = 1.
    Cell(p, 119, VerdictCoeff) = Clamp(r + (1.0 - r) * 0.5, 0.5, 1.0);
}

// When both modes show a defect, the larger coefficient is adjusted in place through the
// references, and a tie goes to the idle one. Criterion 113 differs: a tie changes nothing.
void TDiagArray::PairRule(int p, int idleCrit)
{
    const int loadCrit = idleCrit + 1;
    double& c0 = Cell(p, idleCrit, VerdictCoeff);
    double& c1 = Cell(p, loadCrit, VerdictCoeff);
    // Meaningful only for 111, 113 and 115; for 117 the state cells hold exponents, so that case
    // tests the ratios.
    const bool bothDefect = Cell(p, idleCrit, VerdictState) > 1 && Cell(p, loadCrit, VerdictState) > 1;
    switch (idleCrit) {
    case 111:
        if (bothDefect) {
            if (c0 < c1)
                c1 = HalfWay(c1);
            else
                c0 = ThirdWay(c0);
        }
        break;
    case 113:
        if (bothDefect) {
            // The load coefficient is relieved only when the two lie within a tenth of each other.
            if (c0 < c1 && c0 + 0.1 * c1 > c1)
                c1 = HalfWay(c1);
            else if (c0 > c1)
                c0 = ThirdWay(c0);
        }
        break;
    case 115:
        if (bothDefect) {
            if (c1 > c0)
                c1 = HalfWay(c1);
            else
                c0 = ThirdWay(c0);
        }
        break;
    case 117:
        // The decay criteria keep their exponents in the state element; a defect shows as a ratio.
        if (Cell(p, idleCrit, VerdictRatio) != 0 && Cell(p, loadCrit, VerdictRatio) != 0) {
            if (c1 > c0)
                c1 = HalfWay(c1);
            else
                c0 = ThirdWay(c0);
        }
        break;
    default:
        break;
    }
}
