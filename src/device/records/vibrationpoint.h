#pragma once

// One vibration measuring point.
struct TVibrationPoint {
    bool Readed = false; // the point has been measured
    double RMS = 0;
    int Averages = 0;
    double Spectrum[16] = {};
};
