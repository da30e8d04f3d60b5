// Per-point criteria: fits a decay exponent to every point's harmonics and judges each point by
// the criteria 111 to 119, leaving a (state, ratio, coefficient) triple per point and criterion.
#pragma once

#include "orvixdiagdefs.h"

class TDiagArray
{
public:
    virtual ~TDiagArray() = default;

    virtual void CheckIdleLevel(int p);                 // 111
    virtual void CheckLoadLevel(int p);                 // 112
    virtual void CheckIdleEvenHarm(int p, double mean); // 113
    virtual void CheckLoadEvenHarm(int p, double mean); // 114
    virtual void CheckIdleHalfHarm(int p, double mean); // 115
    virtual void CheckLoadHalfHarm(int p, double mean); // 116
    virtual void CheckIdleDecay(int p, double mean);    // 117
    virtual void CheckLoadDecay(int p, double mean);    // 118
    virtual void CheckFundRatio(int p);                 // 119
    virtual void LoadSource(const TDiagSrcOrvix* src);
    virtual bool Diagnose(TDiagResultOrvix* res);

    double HarmValue(TOrvixMeasMode mode, int point, double order) const;
    bool HasHarm(TOrvixMeasMode mode, int point, double order) const;
    // Decay exponent of the values at the orders 0.5, 1.5, ..., 6.5 against reference a.
    double FitDecayHalf(const double (&values)[7], double a) const;
    // Decay exponent of the values at the orders 1, 3, 5 against reference a.
    double FitDecayOdd(const double (&values)[3], double a) const;

    // The two pre-passes of Diagnose; each returns its two mean exponents.
    void FitHalfOrders(double& meanIdle, double& meanLoad);
    void FitOddOrders(double& meanIdle, double& meanLoad);
    // Relieves the higher coefficient when the no-load criterion idleCrit and its load twin agree.
    void PairRule(int p, int idleCrit);

    // Element e of the verdict of point p (1..20) and criterion c (111..119).
    double& Cell(int p, int c, int e) { return Verdict[p - 1][c - DiagCritFirst][e - 1]; }
    double Cell(int p, int c, int e) const { return Verdict[p - 1][c - DiagCritFirst][e - 1]; }
    // Number of points judged: PointCount, never more than the records hold.
    int Points() const;
    double Level(TOrvixMeasMode mode, int p) const { return Source.PointLevel[mode][p - 1]; }

    TDiagSrcOrvix Source{};
    double LoadFactor = 0.0;
    double MeanIdleFund = 0.0;
    double MeanLoadFund = 0.0;
    TOrvixDiagVer Verdict{};

private:
    static double FitDecay(const double* orders, const double* values, int count, double a);
    void LevelRule(int p, int crit, TOrvixMeasMode mode, double factor, double scale);
    void EvenRule(int p, int crit, TOrvixMeasMode mode, double mean, double weight, double factor, double scale);
    void HalfRule(
        int p, int crit, TOrvixMeasMode mode, double mean, double weight, double factor, double scale, double floor);
    void DecayRule(int p, int crit, double mean);
};
