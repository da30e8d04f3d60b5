#pragma once

// Pieces the DRM result window's source files share: tab and control-page indices and the two
// questions about an entry that both the stepping and the waveform view ask.

#include <QColor>

class TGraphFile;
class TMeasurementLevel;
class TTestStep;

namespace DrmWindow {
constexpr int TabGraph = 0;
constexpr int TabHist = 1;
constexpr int TabWave = 2;
constexpr int PageStart = 1;
constexpr int PageSteps = 2;
constexpr int PageMarks = 3;

bool IsDrmEntry(const TTestStep* entry);

// The entry's waveform, read from beside the measurement file when it has none yet; null when
// there is none that parses.
TGraphFile* ParsedWaveform(TTestStep* entry, const TMeasurementLevel* measurement);
} // namespace DrmWindow
