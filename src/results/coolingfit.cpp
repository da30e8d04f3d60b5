/*
 * Estimates a winding's temperature and resistance at the moment of switch-off from resistances
 * measured while it cools. Each reading becomes a temperature, and the series is fitted by an
 * exponential decay on top of a straight line, using a limited-memory BFGS search kept inside
 * fixed bounds. The fitted curve taken at time zero gives the switch-off values, which are written
 * back into the results table. CalcCooling runs this for each channel present, and the numeric
 * functions below it hold no state between calls.
 */
#include "coolingfit.h"

#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>
#include <deque>

namespace {
// The parameter order is shared by the model, gradient, bounds and scale: level of the line, its
// rate of fall, amplitude of the exponential, time constant.
constexpr int Dimension = 4;
constexpr int MaxIterations = 1000;
constexpr double Tolerance = 1e-8;
// Also the size of the alpha array in LbfgsDirection, so the list of pairs must not grow beyond
// it.
constexpr size_t Memory = 10;
constexpr double SufficientDecrease = 0.0001;
// The full step plus 19 halvings makes 20 trials, the last at 0.5^19, about 0.000002 of the
// direction.
constexpr int MaxHalvings = 19;
constexpr double CurvatureThreshold = 1e-12;
// Resistance is taken as proportional to temperature plus this constant, in degrees Celsius.
constexpr double CopperK = 235;
constexpr double AluminiumK = 225;
constexpr int AluminiumWinding = 2;
constexpr int CoolingTestMode = 11;

using TVector = TCoolingParams;

TVector Product(const TVector& a, const TVector& b)
{
    TVector r;
    for (int i = 0; i < Dimension; ++i)
        r[i] = a[i] * b[i];
    return r;
}

// There is no check for zero, so each element of the scale must be non-zero.
TVector Quotient(const TVector& a, const TVector& b)
{
    TVector r;
    for (int i = 0; i < Dimension; ++i)
        r[i] = a[i] / b[i];
    return r;
}

TVector Difference(const TVector& a, const TVector& b)
{
    TVector r;
    for (int i = 0; i < Dimension; ++i)
        r[i] = a[i] - b[i];
    return r;
}

// a + f b
TVector AddScaled(const TVector& a, double f, const TVector& b)
{
    TVector r;
    for (int i = 0; i < Dimension; ++i)
        r[i] = a[i] + f * b[i];
    return r;
}

double Dot(const TVector& a, const TVector& b)
{
    double s = 0;
    for (int i = 0; i < Dimension; ++i)
        s += a[i] * b[i];
    return s;
}

double Norm(const TVector& a)
{
    return std::sqrt(Dot(a, a));
}

// One remembered step: S is the change of the parameters, Y the change of the gradient, and Rho is
// 1 / (S · Y).
struct TCorrection {
    TVector S;
    TVector Y;
    double Rho;
};

// The residual and its gradient in the scaled parameters u = x / scale.
struct TScaledProblem {
    // The lists and the scale are held by reference and must outlive this object.
    const QList<double>& T;
    const QList<double>& Temps;
    int N;
    const TVector& Scale;

    double Residual(const TVector& u) const { return CoolingResidual(Product(u, Scale), T, Temps, N); }
    // By the chain rule, the derivative by u is the derivative by x times the scale, hence the
    // second product.
    TVector Gradient(const TVector& u) const { return Product(CoolingGradient(Product(u, Scale), T, Temps, N), Scale); }
};

// The two-loop recursion over the stored pairs, newest last in the list.
TVector LbfgsDirection(const TVector& g, const std::deque<TCorrection>& pairs)
{
    // Starting from the negative gradient makes the result a descent direction; without pairs it
    // is plain steepest descent.
    TVector q = AddScaled(TVector{}, -1, g);
    if (pairs.empty())
        return q;
    double alpha[Memory] = {};
    // Runs from the newest pair to the oldest; testing before the decrement lets the unsigned
    // index end at 0 without wrapping.
    for (size_t j = pairs.size(); j-- > 0;) {
        alpha[j] = pairs[j].Rho * Dot(pairs[j].S, q);
        q = AddScaled(q, -alpha[j], pairs[j].Y);
    }
    const TCorrection& newest = pairs.back();
    // Sizes the step by the latest curvature. The divisor is not zero, because a pair is stored
    // only when S · Y exceeds a positive threshold.
    const double gamma = Dot(newest.S, newest.Y) / Dot(newest.Y, newest.Y);
    for (double& v : q)
        v *= gamma;
    // The second pass goes from oldest to newest and reuses the alpha saved for the same index.
    for (size_t j = 0; j < pairs.size(); ++j) {
        const double beta = pairs[j].Rho * Dot(pairs[j].Y, q);
        q = AddScaled(q, alpha[j] - beta, pairs[j].S);
    }
    return q;
}

// The measurement entry of a table row, when there is one.
const TTestStep* RowStep(const TResultsTable& table, int row)
{
    const TTestStep* step = table.Scheduler ? table.Scheduler->GetStep(row) : nullptr;
    return step && step->IsMeasurement() ? step : nullptr;
}
} // namespace

double TemperatureFromResistance(double r, double rb, double tb, double k)
{
    if (rb == 0)
        return 0;
    // With rb = 1, tb = 20 and k = 235, a resistance of 1.2 gives 1.2 * 255 - 235 = 71 degrees.
    return r / rb * (k + tb) - k;
}

double ResistanceFromTemperature(double t, double rb, double tb, double k)
{
    // The inverse of the conversion above: 71 degrees gives 306 / 255 * 1 = 1.2 again.
    return (t + k) / (k + tb) * rb;
}

double CoolingModel(const TCoolingParams& x, double t)
{
    // At t = 0 this is x[0] + x[2]. With 60, 0.15, 10 and 5 it starts at 70 and reaches about
    // 62.93 at t = 5.
    return x[2] * std::exp(-t / x[3]) + (x[0] - x[1] * t);
}

double CoolingResidual(const TCoolingParams& x, const QList<double>& t, const QList<double>& temps, int n)
{
    double sum = 0;
    // n must not exceed the length of either list, because at() requires an index in range.
    for (int i = 0; i < n; ++i) {
        const double r = temps.at(i) - CoolingModel(x, t.at(i));
        sum += r * r;
    }
    return sum;
}

TCoolingParams CoolingGradient(const TCoolingParams& x, const QList<double>& t, const QList<double>& temps, int n)
{
    TCoolingParams g{};
    for (int i = 0; i < n; ++i) {
        const double ti = t.at(i);
        const double m = std::exp(-ti / x[3]);
        // The model is written out here to reuse the exponential, so a change to CoolingModel must
        // be repeated here and in the derivatives.
        const double r = temps.at(i) - (x[2] * m + (x[0] - x[1] * ti));
        g[0] += -2 * r;
        // The sign differs from the others because the model falls as x[1] grows.
        g[1] += 2 * r * ti;
        g[2] += -2 * r * m;
        g[3] += -2 * r * x[2] * ti * m / (x[3] * x[3]);
    }
    return g;
}

TCoolingParams ClampToBox(const TCoolingParams& v, const TCoolingParams& lower, const TCoolingParams& upper)
{
    TCoolingParams r;
    // The lower bound is applied last, so it wins if the two bounds ever cross.
    for (int i = 0; i < Dimension; ++i)
        r[i] = std::max(std::min(v[i], upper[i]), lower[i]);
    return r;
}

TCoolingParams MinimizeBoxLbfgs(const QList<double>& t, const QList<double>& temps, int n, const TCoolingParams& start,
    const TCoolingParams& lower, const TCoolingParams& upper, const TCoolingParams& scale, int maxIterations,
    double tolerance)
{
    const TScaledProblem problem{t, temps, n, scale};
    // The bounds are divided by the same scale as the parameters; the scale must be positive, or
    // lower and upper would swap.
    const TVector lo = Quotient(lower, scale);
    const TVector hi = Quotient(upper, scale);
    TVector u = ClampToBox(Quotient(start, scale), lo, hi);
    double f = problem.Residual(u);
    TVector g = problem.Gradient(u);
    std::deque<TCorrection> pairs;
    qDebug() << "Начало оптимизации. fval =" << f;

    for (int i = 0; i < maxIterations; ++i) {
        // Measures how far a gradient step can move once clamped. A parameter held at a bound by
        // its gradient adds nothing, so a minimum on the edge of the box also counts as converged.
        if (tolerance > Norm(Difference(ClampToBox(Difference(u, g), lo, hi), u))) {
            qDebug() << "Сходимость по градиенту достигнута за" << i << "итераций.";
            break;
        }
        const TVector d = LbfgsDirection(g, pairs);
        const double slope = Dot(g, d);
        double a = 1;
        TVector trial;
        double trialF = 0;
        bool accepted = false;
        for (int halvings = 0; halvings <= MaxHalvings; ++halvings, a *= 0.5) {
            trial = ClampToBox(AddScaled(u, a, d), lo, hi);
            trialF = problem.Residual(trial);
            // Demands a small share of the predicted decrease: with f = 10, a = 0.5 and slope = -4
            // the trial must not exceed 9.9998. A NaN residual fails the comparison and leads to a
            // shorter step.
            if (trialF <= f + SufficientDecrease * a * slope) {
                accepted = true;
                break;
            }
        }
        if (!accepted) {
            // Once a bound has become active the stored pairs may point outside the box, where
            // every clamped step fails; the plain gradient still makes progress from here.
            if (!pairs.empty()) {
                qDebug() << "Линейный поиск не сработал, поиск по антиградиенту, итерация" << i;
                // With no pairs the next pass uses the plain gradient, and a second failure there
                // ends the search, so this cannot repeat endlessly.
                pairs.clear();
                continue;
            }
            qDebug() << "Шаг слишком мал или линейный поиск не сработал, итерация" << i;
            break;
        }
        const double step = Norm(Difference(trial, u));
        // This exit and the next drop the trial, so the result is the last point taken over into
        // u.
        if (tolerance > step) {
            qDebug() << "Изменение параметров слишком мало (" << step << "), итерация" << i;
            break;
        }
        if (tolerance > f - trialF) {
            qDebug() << "Улучшение функции слишком мало (" << f - trialF << "), итерация" << i;
            break;
        }
        const TVector trialG = problem.Gradient(trial);
        const TVector s = Difference(trial, u);
        const TVector y = Difference(trialG, g);
        const double sy = Dot(s, y);
        // Pairs with almost no or negative curvature are not stored: they would make Rho huge or
        // negative and spoil the descent direction. The step itself is still taken.
        if (sy > CurvatureThreshold) {
            // The oldest pair makes room, which keeps the list within the alpha array.
            if (pairs.size() == Memory)
                pairs.pop_front();
            pairs.push_back({s, y, 1 / sy});
        }
        u = trial;
        f = trialF;
        g = trialG;
    }
    qDebug() << "Завершено. fval =" << f << ", |grad| =" << Norm(g);
    // Every u was clamped, so the result stays within the bounds up to rounding.
    return Product(u, scale);
}

bool FitCoolingCurve(
    const QList<double>& t, const QList<double>& temps, int n, double& a0, double& k, double& b, double& tw)
{
    // Four unknowns need at least four points. On refusal the four arguments keep the values
    // passed in.
    if (n <= 3 || n > t.size() || n > temps.size())
        return false;
    // The last lower bound keeps the time constant above zero, which the model and gradient divide
    // by.
    static const TCoolingParams Lower{0.01, 0.0001, 0.01, 0.01};
    static const TCoolingParams Upper{235, 10, 100, 10};
    // Brings parameters of different size to steps of similar weight: a change of 1 in scaled
    // units moves the rate by 0.003, and a start of 0.15 becomes 50.
    static const TCoolingParams Scale{1, 0.003, 0.2, 0.1};
    // The arguments serve as the starting point first and receive the result afterwards.
    const TCoolingParams x
        = MinimizeBoxLbfgs(t, temps, n, {a0, k, b, tw}, Lower, Upper, Scale, MaxIterations, Tolerance);
    a0 = x[0];
    k = x[1];
    b = x[2];
    tw = x[3];
    return true;
}

// Counts the cooling period back in seconds from the time of the step; the step must not be null.
QDateTime CoolingSwitchOff(const TTestStep* step)
{
    return step->Add_DateTime.addSecs(-step->Add_CoolingStartPeriod);
}

bool TResultsTable::CalcCoolingChannel(int channel)
{
    if (!Scheduler || channel < 0 || channel >= ChannelCount)
        return false;
    // The rows lay these out as placeholders of 0: a value is valid only where this fit makes it.
    for (int row = 0; row < RowCount; ++row) {
        for (const int id : {ResultParam_WindingTemperature, ResultParam_ResistanceAtSwitchOff,
                 ResultParam_TemperatureAtSwitchOff, ResultParam_TemperatureRiseAtSwitchOff})
            Valid[row][id][channel] = false;
    }
    // Each phase converts with the base resistance the operator gave for it; the low-voltage
    // channels have none.
    const double rb = !Settings ? 0
        : channel == 0          ? Settings->Cooling_R1b
        : channel == 1          ? Settings->Cooling_R2b
        : channel == 2          ? Settings->Cooling_R3b
                                : 0;
    // Written as a negated comparison so that a NaN base resistance is rejected as well as zero
    // and negative ones.
    if (!(rb > 0) || !Settings || !std::isfinite(Settings->Cooling_BaseTemp))
        return false;
    const double tb = Settings->Cooling_BaseTemp;
    // Any material other than aluminium, or no object at all, is treated as copper.
    const double kMaterial = Object && Object->WindingMaterial == AluminiumWinding ? AluminiumK : CopperK;

    // Times count in minutes from the switch-off moment of the row labels.
    QDateTime switchOff;
    // The first cooling step with a valid time sets time zero. The search ignores the channel, so
    // all channels share the same origin.
    for (int row = 0; row < RowCount && !switchOff.isValid(); ++row) {
        const TTestStep* step = RowStep(*this, row);
        if (step && step->TestMode == CoolingTestMode && step->Add_DateTime.isValid())
            switchOff = CoolingSwitchOff(step);
    }

    QList<double> times;
    QList<double> temps;
    for (int row = 0; row < RowCount; ++row) {
        const TTestStep* step = RowStep(*this, row);
        if (!step || !step->Results().ChannelPresent[channel] || RowTestMode[row] != CoolingTestMode || !RowHasData[row]
            || !Valid[row][ResultParam_ResistanceRk][channel] || !step->Add_DateTime.isValid())
            continue;
        const double temperature
            = TemperatureFromResistance(Values[row][ResultParam_ResistanceRk][channel], rb, tb, kMaterial);
        Params[ResultParam_WindingTemperature].Id = ResultParam_WindingTemperature;
        Params[ResultParam_WindingTemperature].Units = 10;
        Values[row][ResultParam_WindingTemperature][channel] = temperature;
        Valid[row][ResultParam_WindingTemperature][channel] = true;
        // The cast precedes the division to keep fractions: 90 seconds become 1.5 minutes.
        times.append(double(switchOff.secsTo(step->Add_DateTime)) / 60);
        temps.append(temperature);
    }
    // The same minimum as in FitCoolingCurve, whose return value therefore needs no check below.
    // Temperatures already written stay valid in the table.
    if (times.size() < 4)
        return false;

    // Starting guesses only; the fit overwrites them.
    double a0 = 60;
    double k = 0.15;
    double b = 10;
    double tw = 5;
    FitCoolingCurve(times, temps, int(times.size()), a0, k, b, tw);
    // At time zero the exponential is 1 and the line has not fallen yet, leaving the sum of level
    // and amplitude.
    const double t0 = a0 + b;
    const double r0 = ResistanceFromTemperature(t0, rb, tb, kMaterial);
    // The rise is the amplitude b alone, the excess over the straight line: with a0 = 60 and b =
    // 10 the temperature is 70 and the rise 10.
    const struct {
        int Id;
        int Units;
        double Value;
    } atSwitchOff[] = {{ResultParam_ResistanceAtSwitchOff, 4, r0}, {ResultParam_TemperatureAtSwitchOff, 10, t0},
        {ResultParam_TemperatureRiseAtSwitchOff, 10, b}};
    for (const auto& p : atSwitchOff) {
        Params[p.Id].Id = p.Id;
        Params[p.Id].Units = p.Units;
        // The channel's single result is repeated in each cooling row with data, including rows
        // whose own reading was not used in the fit.
        for (int row = 0; row < RowCount; ++row) {
            if (RowTestMode[row] != CoolingTestMode || !RowHasData[row])
                continue;
            Values[row][p.Id][channel] = p.Value;
            Valid[row][p.Id][channel] = true;
        }
    }
    return true;
}

void TResultsTable::CalcCooling()
{
    // A channel that cannot be fitted does not stop the others; its switch-off values simply
    // remain invalid.
    for (int channel = 0; channel < ChannelCount; ++channel) {
        if (ChannelPresent[channel])
            CalcCoolingChannel(channel);
    }
}
