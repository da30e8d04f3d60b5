// Diagnosis inputs for the tests: a neutral record and a plausible measured one.
#pragma once

#include "orvixdiag.h"

#include <cmath>
#include <cstring>

// Every point has data and takes part in both pair rules; levels, harmonics and verdicts are left
// to the test.
inline TDiagSrcOrvix NeutralDiagInput(int points = 12)
{
    TDiagSrcOrvix src;
    std::memset(&src, 0, sizeof(src));
    src.RecordId = OrvixDiagRecordId;
    src.Trans.VibrationNorm = 10.0;
    src.Trans.WarningLevel = 0.8;
    src.Trans.AlarmLevel = 0.6;
    src.Trans.IdleScale = 1.0;
    src.Trans.LoadScale = 1.0;
    src.RatedFrequency = 50.0;
    src.LoadPercent = 100.0;
    src.PointCount = static_cast<std::uint64_t>(points);
    src.SteelPairMask = 0xFFFFF;
    src.CoilPairMask = 0xFFFFF;
    for (int m = 0; m < OrvixMeasModes; ++m)
        for (int p = 0; p < OrvixMaxPoints; ++p)
            src.PointRms[m][p] = 1.0;
    for (int k = 0; k < OrvixHarmCount; ++k)
        src.HarmOrders[k] = 0.5 * (k + 1);
    return src;
}

// Harmonics that decay with the order as a tank's vibration does, varied from point to point, with
// a few points loud enough to be judged defective.
inline TDiagSrcOrvix MeasuredDiagInput(int points = 12)
{
    TDiagSrcOrvix src = NeutralDiagInput(points);
    src.LoadPercent = 80.0;
    src.Trans.IdleScale = 0.90745;
    src.Trans.LoadScale = 0.93245;
    src.Trans.VibrationNorm = 7.1;
    for (int m = 0; m < OrvixMeasModes; ++m) {
        for (int p = 1; p <= points; ++p) {
            const double level = 3.0 + 0.7 * p + 2.0 * m + (p % 5 == 0 ? 6.0 : 0.0);
            const double alpha = 0.6 + 0.05 * ((p * 7 + m * 3) % 9);
            src.PointLevel[m][p - 1] = level;
            src.PointRms[m][p - 1] = level / std::sqrt(2.0);
            for (int k = 1; k <= OrvixHarmCount; ++k) {
                const double order = 0.5 * k;
                const double shape = 1.0 + 0.15 * std::sin(p * 1.3 + k * 0.7 + m);
                const double halfDamp = (k % 2 != 0) ? 0.1 : 1.0;
                src.Harmonics[m][p - 1][k - 1] = std::sqrt(2.0) * level * std::exp(-alpha * order) * shape * halfDamp;
            }
        }
    }
    return src;
}
