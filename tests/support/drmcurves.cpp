/*
 * Builds sample curves by formula, so a test can work out each expected mark and level by hand.
 */
#include "drmcurves.h"

#include <algorithm>
#include <cmath>

QVector<qint16> DrmRampCurve(const QVector<TDrmEdge>& edges, int length)
{
    QVector<qint16> samples(length);
    for (int j = 0; j < length; ++j) {
        double level = DrmBaseLevel;
        // Edges add up; halfway through a ramp, at Start + 4, half of Step counts.
        for (const TDrmEdge& edge : edges)
            level += edge.Step * std::clamp(double(j - edge.Start) / DrmRampSamples, 0.0, 1.0);
        samples[j] = qint16(std::lround(level));
    }
    return samples;
}

QVector<TDrmEdge> DrmSwitching(int start, int fall, int rise, int fall2, int spacing)
{
    // The four steps sum to zero, which restores DrmBaseLevel.
    return {{start, -fall}, {start + 250 * spacing, rise}, {start + 400 * spacing, -fall2},
        {start + 650 * spacing, fall - rise + fall2}};
}

QVector<float> DrmLevelSteps()
{
    QVector<float> levels(1000, 1.0f);
    std::fill(levels.begin() + 250, levels.begin() + 450, 0.8f);
    std::fill(levels.begin() + 450, levels.begin() + 600, 0.7f);
    return levels;
}
