#pragma once

// The DRM part of a result's added values: the switching time marks of phases A, B and C
// (T1, Tm, T2, Ts each) and what is derived from them.
struct TDrmTimesBlock {
    bool DRMTimesValid = false;
    // Set by the automatic mark search and by editing; cleared when the record is read or written.
    bool DRMTimesChanged = false;
    double DRMTimes[12] = {};
    double DifferenceSwitchingStartTime[3] = {};
    double JumpResistance[3] = {};
};
