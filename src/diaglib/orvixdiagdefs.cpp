#include "orvixdiagdefs.h"

#include <cmath>

int HarmIndex(double order)
{
    // nearbyint rounds ties to even in the default rounding mode.
    const double index = std::nearbyint(order * 2.0);
    if (!(index >= 1.0 && index <= OrvixHarmCount))
        return 0;
    return static_cast<int>(index);
}

bool PointInMask(std::uint64_t mask, int n)
{
    if (n < 1 || n > 64)
        return false;
    return ((mask >> (n - 1)) & 1U) != 0;
}

int MirrorPoint(int count, int j)
{
    if (j == 0)
        return 0;
    return (j % 2 != 0) ? count - j : count - j + 2;
}
