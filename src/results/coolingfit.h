#pragma once

#include <QList>

class QDateTime;
class TTestStep;

#include <array>

// The cooling curve of a winding after switch-off, t in minutes from the switch-off moment:
// T(t) = A0 - k t + B exp(-t / Tw), parameters in the order A0, k, B, Tw.
using TCoolingParams = std::array<double, 4>;

// Winding temperature from its resistance against a base resistance Rb at the base temperature
// Tb (K: 235 copper, 225 aluminium); 0 when Rb is 0.
double TemperatureFromResistance(double r, double rb, double tb, double k);
double ResistanceFromTemperature(double t, double rb, double tb, double k);

double CoolingModel(const TCoolingParams& x, double t);
// The sum of squared deviations of the first n pairs, and its gradient.
double CoolingResidual(const TCoolingParams& x, const QList<double>& t, const QList<double>& temps, int n);
TCoolingParams CoolingGradient(const TCoolingParams& x, const QList<double>& t, const QList<double>& temps, int n);
TCoolingParams ClampToBox(const TCoolingParams& v, const TCoolingParams& lower, const TCoolingParams& upper);

// Limited-memory BFGS inside the box [lower, upper] on the parameters divided by scale; a line
// search that fails with stored pairs is tried again along the negative gradient before it
// stops. The last iterate, whether or not a convergence test was met.
TCoolingParams MinimizeBoxLbfgs(const QList<double>& t, const QList<double>& temps, int n, const TCoolingParams& start,
    const TCoolingParams& lower, const TCoolingParams& upper, const TCoolingParams& scale, int maxIterations,
    double tolerance);

// Fits the curve to the first n pairs from the given start values; false, with nothing changed,
// for fewer than 4 pairs (or fewer in the lists than n).
bool FitCoolingCurve(
    const QList<double>& t, const QList<double>& temps, int n, double& a0, double& k, double& b, double& tw);

// The switch-off moment of a cooling test: its measurement's time less the operator's period
// from switch-off to the first measurement.
QDateTime CoolingSwitchOff(const TTestStep* step);
