// Types and small operations shared by the criteria and the aggregation; private to the library.
#pragma once

#include "orvixdiag.h"

#include <cstdint>
#include <stdexcept>

constexpr int DiagCritFirst = 111;
constexpr int DiagCritLast = 119;
constexpr int DiagCritCount = DiagCritLast - DiagCritFirst + 1;

// Elements of one verdict triple.
enum TVerdictElem : int { VerdictState = 1, VerdictRatio = 2, VerdictCoeff = 3 };

// [point - 1][criterion - 111][element - 1]
using TOrvixDiagVer = double[OrvixMaxPoints][DiagCritCount][3];

// Raised when a diagnosis cannot be finished; the export turns it into the result 0.
class TDiagFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Harmonic index of an order (order x 2, ties to even); 0 when it lies outside 1..16.
int HarmIndex(double order);

// Bit n - 1 of the mask.
bool PointInMask(std::uint64_t mask, int n);

// Point on the opposite side of the tank from point j among count points (0 for j = 0).
int MirrorPoint(int count, int j);

// c moved half way towards 1.
inline double HalfWay(double c)
{
    return c + (1.0 - c) * 0.5;
}

// c moved a third of the way towards 1.
inline double ThirdWay(double c)
{
    return c + (1.0 - c) / 3.0;
}

// Values below lo become lo, above hi become hi.
inline double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
inline double AtLeast(double v, double lo)
{
    return v < lo ? lo : v;
}
inline double AtMost(double v, double hi)
{
    return v > hi ? hi : v;
}
