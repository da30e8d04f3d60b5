#pragma once

struct TDrmTimesBlock;
struct TGraphChannel;
struct TGraphPhaseChannels;
class TGraphFile;

// Switching time marks of an on-load tap changer in the DRM waveforms: per phase "T1" before
// the steepest fall, "Tm" before the largest rise after it, "T2" before the deepest fall
// between them and "Ts" before the steepest rise, in seconds from the start of the recording.
// They use the process-wide current sample source: GUI thread only.

enum TDrmMark : int { DrmMark_T1 = 0, DrmMark_Tm = 1, DrmMark_T2 = 2, DrmMark_Ts = 3 };
constexpr int DrmMarkCount = 4;
constexpr int DrmPhaseCount = 3;

// "T1", "Tm", "T2", "Ts"; empty for any other number.
const char* DrmMarkName(int mark);

// The channel of phase 0 (A), 1 (B) or 2 (C); -1 when it has none.
int DrmPhaseChannel(const TGraphPhaseChannels& channels, int phase);

// The four marks of the channel, which must be the current sample source; an unset mark is 0.
// False, with nothing written, when the curve gives no marks.
bool FindDrmTimeMarks(const TGraphChannel& channel, double marks[DrmMarkCount]);

// The derived figures of a valid block; nothing without a file or block or with invalid marks.
void RecalcDrmParams(TGraphFile* file, TDrmTimesBlock* times);

// The automatic marks of all three phases. A search that finds marks for no phase leaves the
// block as it was. False only when a pointer is null.
bool AutoDrmTimeMarks(TGraphFile* file, TDrmTimesBlock* times);
