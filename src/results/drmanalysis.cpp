/*
 * Finds the switching marks of a waveform in its derivative and works out the figures that depend
 * on them. AutoDrmTimeMarks selects each phase's channel, has FindDrmTimeMarks search it through a
 * TDrmCurve, copies the marks into the block and then calls CalcDrmParams. Samples are read
 * through the shared GraphSampleReader, so SelectChannel must succeed for a channel before its
 * samples are read.
 */
#include "drmanalysis.h"

#include "drmtimesblock.h"
#include "graphfile.h"

#include <QtGlobal>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr qint64 NotFound = -1;

// The analysis of one channel over its derivative D: quiet and significant values, and the
// searches between the edges. Every search gives NotFound for index 0 as well.
class TDrmCurve
{
public:
    // D spans the whole channel so that its indexes equal sample numbers; outside [start, end) it
    // stays 0.
    TDrmCurve(qint64 count, qint64 start, qint64 end)
        : D(size_t(count), 0.0f)
        , S(start)
        , E(end)
    { }

    // Takes central differences, subtracts their mean and uses the mean absolute deviation as the
    // threshold. Differences 0, 0, 0, -8 have the mean -2 and become 2, 2, 2, -6; the threshold is
    // 12 / 4 = 3, so only the last is significant. S must be at least 1 and E at most count - 1,
    // as each step reads both neighbours.
    void Differentiate()
    {
        float sum = 0;
        for (qint64 k = S; k < E; ++k) {
            D[k] = GraphSampleReader(int(k + 1)) - GraphSampleReader(int(k - 1));
            sum += D[k];
        }
        const float n = float(E - S);
        const float mean = sum / n;
        float deviation = 0;
        for (qint64 k = S; k < E; ++k) {
            D[k] -= mean;
            deviation += std::fabs(D[k]);
        }
        Threshold = deviation / n;
    }

    bool Quiet(qint64 k) const { return std::fabs(D[k]) <= Threshold; }

    // The smallest and the largest positive significant value in [from, to); 0 when none.
    void Extremes(qint64 from, qint64 to, qint64* smallest, qint64* largest) const
    {
        *smallest = 0;
        *largest = 0;
        // Index 0 doubles as "none found". On equal values the earliest index stays.
        for (qint64 k = from; k < to; ++k) {
            if (Quiet(k))
                continue;
            if (*smallest == 0 || D[k] < D[*smallest])
                *smallest = k;
            if (D[k] > FLT_MIN && (*largest == 0 || D[k] > D[*largest]))
                *largest = k;
        }
    }

    // Walks down from the given index, with lowest included.
    qint64 QuietBackTo(qint64 from, qint64 lowest) const
    {
        for (qint64 k = from; k >= lowest && k > 0; --k) {
            if (Quiet(k))
                return k;
        }
        return NotFound;
    }

    // Walks up from the given index, with limit excluded.
    qint64 QuietForwardBelow(qint64 from, qint64 limit) const
    {
        for (qint64 k = from; k < limit; ++k) {
            if (Quiet(k))
                return k > 0 ? k : NotFound;
        }
        return NotFound;
    }

    std::vector<float> D;
    const qint64 S;
    const qint64 E;
    float Threshold = 0;
};

// The sample at the time t when its index lies inside the channel (1 to N - 1).
bool SampleAt(const TGraphChannel& channel, double t, float* value)
{
    // The test is written as a negation so that a NaN time fails too. On failure the value keeps
    // what the caller put there.
    const double index = std::round(t * double(channel.SampleRate));
    if (!(index >= 1 && index <= double(channel.SampleCount) - 1 && index <= std::numeric_limits<int>::max()))
        return false;
    *value = GraphSampleReader(int(index));
    return true;
}

} // namespace

int DrmPhaseChannel(const TGraphPhaseChannels& channels, int phase)
{
    switch (phase) {
    case 0:
        return channels.PhaseA;
    case 1:
        return channels.PhaseB;
    case 2:
        return channels.PhaseC;
    default:
        return -1;
    }
}

const char* DrmMarkName(int mark)
{
    static const char* const Names[DrmMarkCount] = {"T1", "Tm", "T2", "Ts"};
    return mark >= 0 && mark < DrmMarkCount ? Names[mark] : "";
}

bool FindDrmTimeMarks(const TGraphChannel& channel, double marks[DrmMarkCount])
{
    const qint64 n = channel.SampleCount;
    const double rate = double(channel.SampleRate);
    // The sample reader takes int indexes, which bounds the length of the channel.
    if (!marks || channel.SampleRate == 0 || n > std::numeric_limits<int>::max())
        return false;
    // The first 100 ms are skipped.
    const qint64 s = qint64(channel.SampleRate / 10) + 1;
    // The last sample is left out because the central difference needs a right neighbour. At a
    // rate of 10000 the search starts at s = 1001.
    const qint64 e = n - 1;
    if (s >= e)
        return false;

    TDrmCurve curve(n, s, e);
    curve.Differentiate();

    qint64 kmin = 0;
    qint64 kmax = 0;
    curve.Extremes(s, e, &kmin, &kmax);
    // Covers both no significant value (0) and a fall at the very start, with no quiet sample
    // possible before it.
    if (kmin <= s)
        return false;
    const qint64 k1 = curve.QuietBackTo(kmin, s);
    if (k1 == NotFound)
        return false;
    // Marks gather here first, so that a later return leaves the caller's array untouched.
    double found[DrmMarkCount] = {};
    // k1 is the last quiet sample before the fall, so the mark is the first significant one: k1 =
    // 1499 at a rate of 1000 gives 1.5 s.
    found[DrmMark_T1] = double(k1 + 1) / rate;

    qint64 a = curve.QuietForwardBelow(kmin, e);
    if (a == NotFound)
        a = 0;
    // The steepest rise must not come before the fall has settled; a kmax of 0, no rise at all,
    // fails here as well.
    if (a > kmax)
        return false;
    const qint64 b = curve.QuietBackTo(kmax, a);
    if (b == NotFound)
        return false;
    found[DrmMark_Ts] = double(b + 1) / rate;
    if (a >= b)
        return false;

    // The second pass looks only between the settled fall and the start of the final rise, for the
    // inner rise (Tm) and the inner fall (T2).
    qint64 kmin2 = 0;
    qint64 kmax2 = 0;
    curve.Extremes(a, b, &kmin2, &kmax2);
    if (kmin2 <= a)
        return false;
    // Without an inner rise kmax2 is 0 and Tm stays 0, which means unset.
    if (kmax2 >= a) {
        const qint64 c = curve.QuietBackTo(kmax2, a);
        if (c != NotFound)
            found[DrmMark_Tm] = double(c + 1) / rate;
    }
    // d is the first quiet sample after the inner rise and the lower bound of the T2 search, which
    // keeps T2 from being placed inside that rise.
    qint64 d = 0;
    bool t2Search = true;
    if (kmax2 < b) {
        d = curve.QuietForwardBelow(kmax2, b);
        if (d != NotFound && kmin2 < d)
            t2Search = false; // the deepest fall lies before the rise: no T2
        if (d == NotFound)
            d = 0;
    }
    if (t2Search) {
        const qint64 t2 = curve.QuietBackTo(kmin2, d);
        if (t2 != NotFound)
            found[DrmMark_T2] = double(t2 + 1) / rate;
    }
    for (int m = 0; m < DrmMarkCount; ++m)
        marks[m] = found[m];
    return true;
}

void TGraphFile::CalcDrmParams(TDrmTimesBlock* times)
{
    if (!times)
        return;
    // Reads the block's layout of four marks per phase; phase 1 has its T1 at index 4.
    const auto t1 = [times](int phase) { return times->DRMTimes[phase * DrmMarkCount + DrmMark_T1]; };
    for (int p = 0; p < DrmPhaseCount; ++p) {
        // Keeps the signed difference of largest size to another phase with a T1. Starts at 1.50,
        // 1.52 and 1.47 s give 0.03, 0.05 and -0.05; a phase without T1 gets 0.
        double difference = 0;
        if (t1(p) > 0) {
            for (int q = 0; q < DrmPhaseCount; ++q) {
                const double candidate = t1(p) - t1(q);
                if (t1(q) > 0 && std::fabs(candidate) > std::fabs(difference))
                    difference = candidate;
            }
        }
        times->DifferenceSwitchingStartTime[p] = difference;
    }

    TGraphPhaseChannels channels;
    FindPhaseChannels(&channels, 0);
    for (int p = 0; p < DrmPhaseCount; ++p) {
        times->JumpResistance[p] = 0;
        const int index = DrmPhaseChannel(channels, p);
        // SelectChannel makes this channel the sample source for the SampleAt calls below.
        if (index < 0 || !SelectChannel(index) || !(t1(p) > 0))
            continue;
        const TGraphChannel& channel = Channels.at(index);
        const double* marks = times->DRMTimes + p * DrmMarkCount;
        float start = 0;
        SampleAt(channel, marks[DrmMark_T1], &start);
        // The lower of the levels at Tm and Ts against the level where switching starts.
        float low = 0;
        float level = 0;
        if (marks[DrmMark_Tm] > 0 && SampleAt(channel, marks[DrmMark_Tm], &level))
            low = level;
        if (marks[DrmMark_Ts] > 0 && SampleAt(channel, marks[DrmMark_Ts], &level) && level < low)
            low = level;
        // A start level of 20 and a low of 5 give 75 percent. The test on start also prevents a
        // division by zero when its sample could not be read.
        if (low > 0 && start != 0)
            times->JumpResistance[p] = (1 - double(low) / double(start)) * 100;
    }
}

void RecalcDrmParams(TGraphFile* file, TDrmTimesBlock* times)
{
    if (file && times && times->DRMTimesValid)
        file->CalcDrmParams(times);
}

bool AutoDrmTimeMarks(TGraphFile* file, TDrmTimesBlock* times)
{
    if (!file || !times)
        return false;
    TGraphPhaseChannels channels;
    file->FindPhaseChannels(&channels, 0);
    double marks[DrmPhaseCount * DrmMarkCount] = {};
    bool valid = false;
    for (int p = 0; p < DrmPhaseCount; ++p) {
        const int index = DrmPhaseChannel(channels, p);
        // The search stands before "|| valid" so that it runs for every phase with a channel, even
        // after one has succeeded.
        if (index >= 0 && file->SelectChannel(index))
            valid = FindDrmTimeMarks(file->Channels.at(index), marks + p * DrmMarkCount) || valid;
    }
    // Marks set by hand outlive a search that finds nothing.
    if (!valid)
        return true;
    times->DRMTimesValid = true;
    // Cleared first, then set again only if a mark really differs; the panel reads it to decide
    // whether to signal a change.
    times->DRMTimesChanged = false;
    // Once one phase has marks, all twelve values are replaced, so a phase without any is reset to
    // 0.
    for (int i = 0; i < DrmPhaseCount * DrmMarkCount; ++i) {
        if (times->DRMTimes[i] != marks[i])
            times->DRMTimesChanged = true;
        times->DRMTimes[i] = marks[i];
    }
    file->CalcDrmParams(times);
    return true;
}
