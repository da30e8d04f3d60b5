// The working object of one diagnosis: prepares the input and turns the per-point verdicts into
// the steel, coil, construction-element and combined coefficients of the result record.
#pragma once

#include "diagarray.h"

class TOrvixDiagArray : public TDiagArray
{
public:
    // Whether an input can be diagnosed without reading or writing past the records or dividing
    // by zero; the export refuses the others with 0.
    static bool Accepts(const TDiagSrcOrvix& src);

    void LoadSource(const TDiagSrcOrvix* src) override;
    bool Diagnose(TDiagResultOrvix* res) override;
    bool DiagnoseLoadOnly(TDiagResultOrvix* res);
    bool RunDiagnosis(TDiagResultOrvix* res);

    // Steps of Diagnose, in their order; r0 and r1 are the third-order ratios per point - 1.
    void PointCoefficients(TDiagResultOrvix* res, int p, double& r0, double& r1) const;
    void PairSteel(TDiagResultOrvix* res) const;
    void Soften(TDiagResultOrvix* res) const;
    void LinkCoilNeighbours(TDiagResultOrvix* res, double* r0, const double* r1) const;
    void CorrectThirdOrder(TDiagResultOrvix* res, const double* r0) const;
    void SumUp(TDiagResultOrvix* res) const;

    // Steel penalty of a mean order-1 amplitude f above the norm n.
    static double OverloadDrop(double f, double n);
    // A point has data unless both its RMS values are 0.
    bool HasData(int p) const;
};
