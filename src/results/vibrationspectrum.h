#pragma once

// Vibration of the transformer tank: one block of 1024 acceleration samples (m/s²) gives the RMS
// vibration velocity in the band 10 to 1000 Hz and the velocity amplitudes (mm/s) of the 16
// orders 0.5, 1.0, ... 8.0 of the vibration fundamental (twice the line frequency).
// The block and spectrum buffers are process-wide: GUI thread only, not re-entrant.

constexpr int VibrationBlockSize = 1024;
constexpr int VibrationHarmonicCount = 16;

// False, with nothing written, for a block that is not 1024 samples, a null buffer, a rate that
// is not a finite number above 0 or a line frequency that is not a finite number of 25 Hz or more.
bool AnalyseVibration(const float* samples, int count, double harmonics[VibrationHarmonicCount], double* rmsVelocity,
    double sampleRate, double lineFrequency);

// The analysis itself on 1024 samples; the arguments are taken as checked.
bool AnalyseVibrationSpectrum(const float* samples, double harmonics[VibrationHarmonicCount], double* rmsVelocity,
    double sampleRate, double lineFrequency);

// Quinn's tau function of the second frequency estimator.
float QuinnTau(float x);
