/*
 * Turns an accepted input record into coefficients where 1 means sound and lower values mean
 * worse. Accepts must pass the raw record first, then LoadSource prepares the object's own input
 * and neutral verdicts, and RunDiagnosis chooses between the full and the load-only way. The full
 * way takes the verdicts of the base class, blends them per point and then rewrites the point
 * coefficients in place, step by step, before SumUp condenses them into totals. Since the steps
 * share the result record and the ratio array r0, their order is part of the result.
 */
#include "orvixdiagarray.h"

#include <cmath>
#include <cstring>

namespace {

// p counts from 1. The reference points into the record, so assigning to it changes what later
// steps read.
double& Coeff(TDiagResultOrvix* res, TDiagCoeff c, int p)
{
    return res->PointCoeff[c][p - 1];
}

// Beyond this many turns the overload loop would only spin; its sum has a closed form.
constexpr double MaxOverloadTurns = 1000.0;

} // namespace

bool TOrvixDiagArray::Accepts(const TDiagSrcOrvix& src)
{
    if (src.PointCount > static_cast<std::uint64_t>(OrvixMaxPoints))
        return false;
    const TTransData& t = src.Trans;
    // A NaN or an infinity would pass every comparison below and reach the coefficients.
    for (const double value :
        {t.VibrationNorm, t.WarningLevel, t.AlarmLevel, t.IdleScale, t.LoadScale, src.LoadPercent}) {
        if (!std::isfinite(value))
            return false;
    }
    // The finite test above holds for load-only records too; just the zero and sign tests are
    // skipped.
    if (src.LoadOnly != 0)
        return true; // the load-only diagnosis divides by none of them
    return t.VibrationNorm != 0 && t.IdleScale != 0 && t.LoadScale != 0 && !(src.LoadPercent < 0);
}

void TOrvixDiagArray::LoadSource(const TDiagSrcOrvix* src)
{
    TDiagArray::LoadSource(src);
    // The default goes into the object's own Source, so the caller's record keeps its 0. It has to
    // be set before Points() is asked.
    if (Source.PointCount == 0)
        Source.PointCount = OrvixDefaultPointCount;
    const double load = Source.LoadPercent / 100.0;
    // Fourth root of the load share, capped at full load: 50 % gives about 0.841, and 120 % gives
    // 1.
    LoadFactor = std::sqrt(std::sqrt(load < 1.0 ? load : 1.0));
    const int pc = Points();
    for (int p = 1; p <= pc; ++p) {
        for (int c = DiagCritFirst; c <= DiagCritLast; ++c) {
            // Neutral verdict: a criterion that leaves its cell alone counts as 1 and does not
            // lower the blend.
            Cell(p, c, VerdictState) = 1.0;
            Cell(p, c, VerdictRatio) = 0.0;
            Cell(p, c, VerdictCoeff) = 1.0;
        }
    }
}

bool TOrvixDiagArray::RunDiagnosis(TDiagResultOrvix* res)
{
    std::memset(res, 0, sizeof(*res));
    const bool done = Source.LoadOnly != 0 ? DiagnoseLoadOnly(res) : Diagnose(res);
    // Written last because the memset cleared it. A diagnosis that throws leaves 0 here.
    res->RecordId = Source.RecordId;
    return done;
}

bool TOrvixDiagArray::HasData(int p) const
{
    return Source.PointRms[modeIdle][p - 1] != 0 || Source.PointRms[modeLoad][p - 1] != 0;
}

double TOrvixDiagArray::OverloadDrop(double f, double n)
{
    // A negative norm passes Accepts. In the loop below, subtracting it would make f grow without
    // end.
    if (!(n > 0))
        return 0.0;
    // The loop adds up to the same value: f = 2.5 and n = 1 give 0.02 + 0.01 = 0.03, which is 0.02
    // x (2.5 - 1). With n tiny against f, f - n would round back to f and the loop would not end.
    if (f / n > MaxOverloadTurns)
        return 0.02 * (f / n - 1.0);
    double g = 0.0;
    while (f > n) {
        f -= n;
        const double share = f / n;
        g += 0.02 * (share < 1.0 ? share : 1.0);
    }
    return g;
}

void TOrvixDiagArray::PointCoefficients(TDiagResultOrvix* res, int p, double& r0, double& r1) const
{
    // Each group is pulled a share of the way down towards its weakest criterion, then averaged.
    auto blend = [](const double(&c)[4], double share) {
        // Example with {1, 1, 0.6, 1} and share 0.2: each 1 drops by 0.2 x 0.4 to 0.92, so the
        // result is 3.36 / 4 = 0.84 where the plain mean is 0.9.
        double m = c[0];
        for (double v : c)
            if (v < m)
                m = v;
        double sum = 0.0;
        for (double v : c)
            sum += v - share * (v - m);
        return AtMost(sum / 4.0, 1.0);
    };
    auto coeff = [&](int crit) { return Cell(p, crit, VerdictCoeff); };

    double& steel = Coeff(res, DiagCoefSteel, p);
    double& coil = Coeff(res, DiagCoefCoil, p);
    double& elem = Coeff(res, DiagCoefElem, p);
    // Steel takes the no-load criteria and coil their load twins. The element group reuses both
    // decay criteria and 111, and adds 119.
    steel = blend({coeff(111), coeff(113), coeff(115), coeff(117)}, 0.2);
    coil = blend({coeff(112), coeff(114), coeff(116), coeff(118)}, 0.2);
    elem = blend({coeff(117), coeff(118), coeff(111), coeff(119)}, 0.1);

    // At these two points half of the steel shortfall is forgiven: 0.6 becomes 0.8.
    if (p == 4 || p == 10)
        steel = HalfWay(steel);

    const double n = Source.Trans.VibrationNorm;
    const double h0 = HarmValue(modeIdle, p, 1.0);
    const double h1 = HarmValue(modeLoad, p, 1.0);
    const double g = OverloadDrop((h0 + h1) / 2.0, n);
    steel -= g;
    // The coil shares the penalty, at half weight, when order 1 under load is at least as high as
    // at no load.
    if (h0 <= h1)
        coil -= g / 2.0;

    const double l0 = Level(modeIdle, p);
    const double l1 = Level(modeLoad, p);
    const double lm = (l0 + l1) / 2.0;
    if (lm < n) {
        // A quiet point says little about defects and is pulled towards sound.
        const double q = lm > 0 ? 0.04 * n / lm : lm;
        steel = steel + (1.0 - steel) * q;
        coil = coil + (1.0 - coil) * q;
        elem = elem + (1.0 - elem) * q;
    }
    // Below a level of 0.04 n, q exceeds 1 and the pull overshoots, so the caps are needed here.
    steel = AtMost(steel, 1.0);
    coil = AtMost(coil, 1.0);
    elem = AtMost(elem, 1.0);

    // A ratio of 0 also stands for a missing level; LinkCoilNeighbours leaves such points out of
    // its mean.
    r0 = l0 > 0 ? HarmValue(modeIdle, p, 3.0) / l0 : 0.0;
    r1 = l1 > 0 ? HarmValue(modeLoad, p, 3.0) / l1 : 0.0;
}

void TOrvixDiagArray::PairSteel(TDiagResultOrvix* res) const
{
    // Only a point's own value is guarded by its data and mask: a partner without data is left
    // as it is but still lends its value to the mean that its partner takes.
    const int pc = Points();
    auto settle = [&](int point, double value) {
        double& steel = Coeff(res, DiagCoefSteel, point);
        if (HasData(point))
            steel = PointInMask(Source.SteelPairMask, point) ? value : 1.0;
        steel = AtMost(steel, 1.0);
    };
    for (int j = 1; j <= pc / 2; ++j) {
        // With 12 points the pairs are 1-11, 2-12, 3-9, 4-10, 5-7 and 6-8.
        const int k = MirrorPoint(pc, j);
        const double sj = Coeff(res, DiagCoefSteel, j);
        const double sk = Coeff(res, DiagCoefSteel, k);
        const double avg = (sj + sk) / 2.0;
        // The higher of the two takes the mean, the lower moves half way up to it.
        if (sj >= sk) {
            // Example: 0.9 and 0.5 have the mean 0.7, so the higher becomes 0.7 and the lower 0.6.
            settle(j, avg);
            settle(k, (sk + avg) / 2.0);
        } else {
            settle(j, (sj + avg) / 2.0);
            settle(k, avg);
        }
    }
}

void TOrvixDiagArray::Soften(TDiagResultOrvix* res) const
{
    const int pc = Points();
    for (int p = 1; p <= pc; ++p) {
        double& coil = Coeff(res, DiagCoefCoil, p);
        double& elem = Coeff(res, DiagCoefElem, p);
        // Moves values towards 1 and leaves 1 unchanged: 0.5 becomes 0.7 for the coil and about
        // 0.667 for the element. Steel is not softened.
        coil = (1.0 + 1.5 * coil) / 2.5;
        elem = (1.0 + 2.0 * elem) / 3.0;
    }
}

void TOrvixDiagArray::LinkCoilNeighbours(TDiagResultOrvix* res, double* r0, const double* r1) const
{
    const int pc = Points();
    // Adjacent points pull their coil values together; an odd last point has no partner. As with
    // the steel pairs, a neighbour without data still pulls the other, and so does the first of a
    // pair after it was set to 1 for lying outside the mask.
    for (int i = 1; i + 1 <= pc; i += 2) {
        // With 12 points the groups are {1, 2, 11, 12}, {3, 4, 9, 10} and {5, 6, 7, 8}. Since i is
        // odd, k + 1 is pc - i + 1 and stays within the points.
        if (i < pc / 2) {
            const int k = MirrorPoint(pc, i);
            const int group[4] = {i, i + 1, k, k + 1};
            double sum = 0.0;
            int count = 0;
            for (int q : group) {
                if (r0[q - 1] > 0 && r1[q - 1] > 0) {
                    sum += (r0[q - 1] + r1[q - 1]) / 2.0;
                    ++count;
                }
            }
            const double g = count > 0 ? sum / count : 0.0;
            // All four points take the group mean, even those left out of it. CorrectThirdOrder
            // then works on this mean, so it must run afterwards.
            for (int q : group)
                r0[q - 1] = g;
        }
        double& first = Coeff(res, DiagCoefCoil, i);
        double& second = Coeff(res, DiagCoefCoil, i + 1);
        // The second point sees the first one's new value. From 0.3 and 1, the first becomes 0.6
        // and the second 1 - 3/7 x 0.4, about 0.829.
        if (HasData(i))
            first = PointInMask(Source.CoilPairMask, i) ? first + 3.0 / 7.0 * (second - first) : 1.0;
        if (HasData(i + 1))
            second = PointInMask(Source.CoilPairMask, i + 1) ? second + 3.0 / 7.0 * (first - second) : 1.0;
    }
}

void TOrvixDiagArray::CorrectThirdOrder(TDiagResultOrvix* res, const double* r0) const
{
    const int pc = Points();
    for (int p = 1; p <= pc; ++p) {
        double& coil = Coeff(res, DiagCoefCoil, p);
        coil = AtMost(coil - 0.13 * r0[p - 1], 1.0);
    }
}

void TOrvixDiagArray::SumUp(TDiagResultOrvix* res) const
{
    const int pc = Points();
    if (pc < 1)
        return;
    // Each total leans 30 % towards its weakest member.
    auto total = [&](TDiagCoeff c) {
        // Example: 1 and 0.5 give (0.85 + 0.5) / 2 = 0.675, below their plain mean of 0.75.
        double m = Coeff(res, c, 1);
        for (int p = 2; p <= pc; ++p)
            if (Coeff(res, c, p) < m)
                m = Coeff(res, c, p);
        double sum = 0.0;
        for (int p = 1; p <= pc; ++p)
            sum += Coeff(res, c, p) - 0.3 * (Coeff(res, c, p) - m);
        return AtMost(sum / pc, 1.0);
    };
    for (int p = 1; p <= pc; ++p)
        Coeff(res, DiagCoefFull, p) = (Coeff(res, DiagCoefSteel, p) + Coeff(res, DiagCoefCoil, p)) / 2.0;
    res->SteelCoeff = total(DiagCoefSteel);
    res->CoilCoeff = total(DiagCoefCoil);
    res->ElemCoeff = total(DiagCoefElem);

    const double totals[3] = {res->SteelCoeff, res->CoilCoeff, res->ElemCoeff};
    double m = totals[0];
    for (double t : totals)
        if (t < m)
            m = t;
    double sum = 0.0;
    for (double t : totals)
        sum += t - 0.3 * (t - m);
    res->OverallCoeff = AtMost(sum / 3.0, 1.0);
}

bool TOrvixDiagArray::Diagnose(TDiagResultOrvix* res)
{
    // Has to come first: PointCoefficients reads the criteria's coefficients from Verdict.
    TDiagArray::Diagnose(res);
    const int pc = Points();
    double r0[OrvixMaxPoints] = {};
    double r1[OrvixMaxPoints] = {};
    for (int p = 1; p <= pc; ++p)
        PointCoefficients(res, p, r0[p - 1], r1[p - 1]);
    PairSteel(res);
    Soften(res);
    LinkCoilNeighbours(res, r0, r1);
    CorrectThirdOrder(res, r0);
    SumUp(res);
    return true;
}

bool TOrvixDiagArray::DiagnoseLoadOnly(TDiagResultOrvix* res)
{
    // Share of a point's energy at the orders 1..8 that counts as sound.
    static constexpr double Weights[8] = {1.0, 0.85, 0.73, 0.70, 0.68, 0.66, 0.65, 0.65};

    res->OverallCoeff = res->SteelCoeff = res->CoilCoeff = res->ElemCoeff = 1.0;
    for (auto& row : res->PointCoeff)
        for (double& v : row)
            v = 1.0;

    const int pc = Points();
    for (int p = 1; p <= pc; ++p) {
        // A point without a positive load level keeps the coefficient 1 set above, and still
        // counts in the total.
        if (!(Level(modeLoad, p) > 0))
            continue;
        double energy = 0.0;
        for (int k = 1; k <= 8; ++k) {
            const double h = HarmValue(modeLoad, p, k);
            energy += h * h;
        }
        double coil = 1.0;
        if (energy > 0) {
            coil = 0.0;
            // Energy at order 1 alone gives 1; equal energy at orders 1 and 2 gives 0.5 + 0.425 =
            // 0.925.
            for (int k = 1; k <= 8; ++k) {
                const double h = HarmValue(modeLoad, p, k);
                if (h > 0)
                    coil += Weights[k - 1] * (h * h) / energy;
            }
        }
        Coeff(res, DiagCoefCoil, p) = coil;
    }

    if (pc >= 1) {
        double m = Coeff(res, DiagCoefCoil, 1);
        for (int p = 2; p <= pc; ++p)
            if (Coeff(res, DiagCoefCoil, p) < m)
                m = Coeff(res, DiagCoefCoil, p);
        double sum = 0.0;
        for (int p = 1; p <= pc; ++p)
            sum += Coeff(res, DiagCoefCoil, p) - 0.3 * (Coeff(res, DiagCoefCoil, p) - m);
        res->CoilCoeff = sum / pc;
        // Steel and element stay at 1 here, so the overall value is the coil total and not a blend
        // of three.
        res->OverallCoeff = res->CoilCoeff;
    }
    res->OverallCoeff = AtMost(res->OverallCoeff, 1.0);
    res->SteelCoeff = AtMost(res->SteelCoeff, 1.0);
    res->CoilCoeff = AtMost(res->CoilCoeff, 1.0);
    res->ElemCoeff = AtMost(res->ElemCoeff, 1.0);
    return true;
}
