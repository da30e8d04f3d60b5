#pragma once

#include <QVector>

// Curves of a tap-changer switching for the DRM analysis, built from straight ramps so that
// every mark and level is known by construction.

// An edge: from sample Start the level moves by Step counts over DrmRampSamples samples.
struct TDrmEdge {
    int Start;
    int Step;
};

constexpr int DrmBaseLevel = 10000; // counts before switching
constexpr int DrmRampSamples = 8;

// int16 samples at DrmBaseLevel with the edges added.
QVector<qint16> DrmRampCurve(const QVector<TDrmEdge>& edges, int length);

// The four edges of a switching that begins at `start`: the steepest fall, a rise `spacing` × 250
// samples later, a smaller fall at × 400 and the steepest rise back to the start level at × 650.
QVector<TDrmEdge> DrmSwitching(int start, int fall, int rise, int fall2, int spacing = 1);

// 1000 float samples: 1.0, then 0.8 from sample 250, 0.7 from 450 and 1.0 again from 600.
QVector<float> DrmLevelSteps();
