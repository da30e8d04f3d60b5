/*
 * Keeps measured and derived test results in arrays indexed by row, parameter id and channel, with
 * a Valid flag for each cell. StoreResults takes over a step's record, the link methods copy it to
 * rows with the same step number, and CalcDerivedRow then fills in ratios, deviations and averages
 * through Value. Value gives 0 where it has no result, so HasValue must be asked whether a 0 is
 * real. Derived cells are a stored snapshot: after new measured or nominal values they stay stale
 * until CalcDerivedRow or CalcAllRows runs again.
 */
#include "resultstable.h"

#include "constants.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

TResultsTable ResultsTable;

namespace {
// Orders (step number, row) pairs by step number alone.
struct TGroupOrder {
    // std::equal_range compares a pair with a number in both directions, hence the two overloads.
    bool operator()(const std::pair<int, int>& a, int b) const { return a.first < b; }
    bool operator()(int a, const std::pair<int, int>& b) const { return a < b.first; }
};
} // namespace

TResultsTable::TResultsTable()
{
    // Value returns nominal values without looking at Valid, so Values has to start zeroed as
    // well: a nominal value of 0 makes Deviation return 0.
    std::memset(ChannelPresent, 0, sizeof ChannelPresent);
    std::memset(RowHasData, 0, sizeof RowHasData);
    std::memset(RowTestMode, 0, sizeof RowTestMode);
    std::memset(RowGroup, 0, sizeof RowGroup);
    std::memset(Valid, 0, sizeof Valid);
    std::memset(Values, 0, sizeof Values);
    std::memset(ReportParams, 0, sizeof ReportParams);
}

// Drops the validity of the cells but leaves Values, RowHasData and the row labels' data alone.
// Nominal values therefore remain readable through Value, while ids 1 to 49 read as 0 until
// StoreResults marks them valid again.
void TResultsTable::ClearValues()
{
    std::memset(ChannelPresent, 0, sizeof ChannelPresent);
    // Only the rows in use are cleared. The bound keeps the byte count inside the array: a
    // negative RowCount clears nothing, one above MaxRows clears the whole array.
    std::memset(Valid, 0, sizeof Valid[0] * qBound(0, RowCount, MaxRows));
}

// Merges a record into the row: cells the record does not mention keep their value and flag. Only
// measured ids are written, so the row's derived values have to be calculated afterwards.
void TResultsTable::StoreResults(int row, const TMeasurementResultsStruct* results)
{
    if (!IsRow(row) || !results)
        return;
    for (int channel = 0; channel < ChannelCount; ++channel) {
        // The record keeps the entries of a channel missing from the latest reply: only the
        // channels the reply brought are this measurement's.
        if (!results->ChannelPresent[channel])
            continue;
        const int count = results->ValueCount(channel);
        bool stored = false;
        for (int i = 0; i < count; ++i) {
            const TMeasurementResultsStruct::TValue& entry = results->Values[channel][i];
            const int id = entry.TYPE;
            // The id indexes Params and Values directly, so this check also guards the arrays. Ids
            // above 49 are not taken from a record.
            if (id < 1 || id > 49 || id == 31)
                continue;
            Params[id].Id = id;
            Params[id].Units = entry.UNITS;
            Values[row][id][channel] = entry.VALUE;
            Valid[row][id][channel] = true;
            stored = true;
        }
        // A channel that is present but brought no accepted entry marks neither the row nor the
        // channel, which would otherwise give the charts an empty series.
        if (stored) {
            RowHasData[row] = true;
            ChannelPresent[channel] = true;
        }
    }
}

// Hands the row's step results to the rows linked with it. The derived values of those rows are
// not calculated here.
void TResultsTable::PropagateRow(int row)
{
    if (row < 0)
        return;
    CopyToLinkedRows(row);
}

// Decides whether a row may pass its results on, and returns its step if so. A measuring step
// needs data in its row first; a step that does not measure passes without. Step number 0 means
// unlinked, otherwise all unnumbered rows would share results.
const TTestStep* TResultsTable::LinkSource(int row) const
{
    if (!IsRow(row) || !Scheduler)
        return nullptr;
    const TTestStep* step = Scheduler->GetStep(row);
    if (!step || (step->IsMeasurement() && !RowHasData[row]) || step->StepNumber == 0)
        return nullptr;
    return step;
}

void TResultsTable::CopyToLinkedRows(int row)
{
    const TTestStep* step = LinkSource(row);
    if (!step)
        return;
    // The scheduler may hold more steps than the table has rows, so the scan stops at whichever
    // ends first.
    const int count = qMin(Scheduler->GetStepCount(), MaxRows);
    for (int i = 0; i < count; ++i) {
        const TTestStep* other = Scheduler->GetStep(i);
        // The copy comes from the step's own record, not from the table's cells, so values derived
        // in the source row are not carried over.
        if (i != row && other && other->StepNumber == step->StepNumber)
            StoreResults(i, step);
    }
}

// Stores Value's result for each parameter in use from the nominal turns ratio upwards. Value
// works from the inputs and recalculates the average it needs, so the order of ids does not
// matter.
void TResultsTable::CalcDerivedRow(int row)
{
    // A row without data (the program's final entry, an unmeasured entry of a type without
    // derived values) gets none: derived zeros would show as a point of the charts.
    if (!IsRow(row) || !RowHasData[row])
        return;
    for (int id = ResultParam_TurnsRatioNominal; id < ParamCount; ++id) {
        if (Params[id].Id <= 0)
            continue;
        for (int channel = 0; channel < ChannelCount; ++channel) {
            if (!ChannelPresent[channel])
                continue;
            // For nominal and cooling values Value returns the stored number itself, so this
            // leaves them unchanged.
            Values[row][id][channel] = Value(row, id, channel);
            // Set even when Value gave its placeholder 0; HasValue checks the inputs again to tell
            // the two apart.
            Valid[row][id][channel] = true;
            RowHasData[row] = true;
        }
    }
}

// Linking has to be finished for all rows before any row is derived, since a later row can still
// store measured values into an earlier one.
void TResultsTable::CalcAllRows()
{
    if (Scheduler && RowCount > 3) {
        // The rows grouped by step number once, so that linking every row is not quadratic;
        // each row then copies to its group in the order CopyToLinkedRows would.
        std::vector<std::pair<int, int>> numbered; // step number, row
        const int count = qMin(Scheduler->GetStepCount(), MaxRows);
        for (int i = 0; i < count; ++i) {
            const TTestStep* step = Scheduler->GetStep(i);
            if (step && step->StepNumber != 0)
                numbered.emplace_back(step->StepNumber, i);
        }
        // Pairs sort by step number, then by row, so each group is visited in ascending row order.
        std::sort(numbered.begin(), numbered.end());
        for (int row = 3; row < RowCount; ++row) {
            // Asked anew for each row, not once beforehand: a copy from an earlier row can set
            // RowHasData and so make this row a source.
            const TTestStep* step = LinkSource(row);
            if (!step)
                continue;
            const auto group = std::equal_range(numbered.cbegin(), numbered.cend(), step->StepNumber, TGroupOrder());
            for (auto it = group.first; it != group.second; ++it) {
                if (it->second != row)
                    StoreResults(it->second, step);
            }
        }
    }
    for (int row = 3; row < RowCount; ++row)
        CalcDerivedRow(row);
    if (Settings && Settings->TestMode == TDevice::Test_Cooling)
        CalcCooling();
}

// Calculates derived values afresh from the row's measured and nominal cells; it does not read
// their stored copies. Out-of-range arguments, missing inputs and unknown ids all give 0. A change
// to a condition here needs the same change in HasValue.
double TResultsTable::Value(int row, int id, int channel) const
{
    if (!IsRow(row) || id < 0 || id >= ParamCount || channel < 0 || channel >= ChannelCount)
        return 0;
    const int next = NextPhaseChannel(channel);
    const auto& values = Values[row];
    const auto& valid = Valid[row];
    const auto v = [&](int p) { return values[p][channel]; };
    const auto vNext = [&](int p) { return values[p][next]; };
    const auto both = [&](int p) { return valid[p][channel] && valid[p][next]; };

    if (id >= 1 && id <= 49)
        return valid[id][channel] ? v(id) : 0;
    switch (id) {
    case ResultParam_TurnsRatioDeviation:
        return valid[ResultParam_TurnsRatioPhase][channel]
            ? Deviation(v(ResultParam_TurnsRatioPhase), v(ResultParam_TurnsRatioNominal))
            : 0;
    case ResultParam_TurnsRatioPhaseDiff:
    case ResultParam_TurnsRatioLinePhaseDiff: {
        const int p = id == ResultParam_TurnsRatioPhaseDiff ? ResultParam_TurnsRatioPhase : ResultParam_TurnsRatioLine;
        // The channel is compared with the next phase as reference: 10.2 against 10.0 gives 2 %,
        // and the last phase of a group is compared with the first.
        return both(p) && v(p) != 0 && vNext(p) != 0 ? Deviation(v(p), vNext(p)) : 0;
    }
    case ResultParam_ImpedanceDeviation:
        return valid[ResultParam_ShortCircuitVoltage][channel]
            ? Deviation(Value(row, ResultParam_ShortCircuitVoltage, channel), v(ResultParam_ShortCircuitVoltageNominal))
            : 0;
    case ResultParam_ImpedanceAvgDeviation:
        return Deviation(
            Value(row, ResultParam_ShortCircuitVoltageAvg, channel), v(ResultParam_ShortCircuitVoltageNominal));
    case ResultParam_LossRatio:
        return both(ResultParam_Power) && v(ResultParam_Power) != 0 && vNext(ResultParam_Power) != 0
            ? v(ResultParam_Power) / vNext(ResultParam_Power)
            : 0;
    case ResultParam_ResistancePhaseDiff:
        // The first corrected resistance with both phases valid decides; the second is only a
        // fallback. With one phase open, say 1 against 2000, the deviation is -99.95 %, whose
        // magnitude is also beyond 90.
        for (const int p : {int(ResultParam_ResistanceCorrected), int(ResultParam_ResistanceCorrected2)}) {
            if (!both(p))
                continue;
            const double limit = InfinityLimit(p);
            if (v(p) > limit && vNext(p) > limit)
                return 10000; // both open: beyond the limit of 90, shown as infinite
            if (v(p) == 0 || vNext(p) == 0)
                return 0;
            return Deviation(v(p), vNext(p));
        }
        return 0;
    case ResultParam_TurnsRatioLineDeviation:
        return valid[ResultParam_TurnsRatioLine][channel]
            ? Deviation(v(ResultParam_TurnsRatioLine), v(ResultParam_TurnsRatioLineNominal))
            : 0;
    case ResultParam_GroupPhaseDeviation:
        // The difference is wrapped so that angles on either side of zero stay close: 5 against
        // 355 is -350, which becomes 10.
        return valid[ResultParam_Phase][channel]
            ? NormalizeAngle(Value(row, ResultParam_Phase, channel) - v(ResultParam_GroupPhase))
            : 0;
    // One mean over all present channels with a valid value, so each channel of the row gets the
    // same number: 10.0, 10.2 and 10.4 give 10.2.
    case ResultParam_ShortCircuitVoltageAvg: {
        double sum = 0;
        int count = 0;
        for (int c = 0; c < ChannelCount; ++c) {
            if (ChannelPresent[c] && valid[ResultParam_ShortCircuitVoltage][c]) {
                sum += Value(row, ResultParam_ShortCircuitVoltage, c);
                ++count;
            }
        }
        return count > 0 ? sum / count : 0;
    }
    case ResultParam_DynamicResistanceJump:
        // The drop of the current during switching as a percentage of the current: from 10 down to
        // 8 is 20 %.
        return valid[ResultParam_Current][channel] && valid[ResultParam_SwitchingCurrentMin][channel]
                && v(ResultParam_Current) != 0
            ? (v(ResultParam_Current) - v(ResultParam_SwitchingCurrentMin)) / v(ResultParam_Current) * 100
            : 0;
    case ResultParam_TurnsRatioNominal:
    case ResultParam_ShortCircuitVoltageNominal:
    case ResultParam_TurnsRatioLineNominal:
    case ResultParam_GroupPhase:
    case ResultParam_WindingTemperature:
    case ResultParam_ResistanceAtSwitchOff:
    case ResultParam_TemperatureAtSwitchOff:
    case ResultParam_TemperatureRiseAtSwitchOff:
    case 69:
        return v(id);
    default:
        return 0;
    }
}

// Tells a real result from a placeholder. The Valid flag is needed first, so a derived id has no
// value before CalcDerivedRow has run for the row; after that the inputs decide.
bool TResultsTable::HasValue(int row, int id, int channel) const
{
    if (!IsRow(row) || id < 0 || id >= ParamCount || channel < 0 || channel >= ChannelCount || !Valid[row][id][channel])
        return false;
    const int next = NextPhaseChannel(channel);
    const auto& values = Values[row];
    const auto& valid = Valid[row];
    const auto both = [&](int p) { return valid[p][channel] && valid[p][next]; };
    // The conditions under which Value() gives more than its placeholder 0.
    const auto nonZeroPair = [&](int p) { return both(p) && values[p][channel] != 0 && values[p][next] != 0; };
    switch (id) {
    case ResultParam_TurnsRatioDeviation:
        return valid[ResultParam_TurnsRatioPhase][channel];
    case ResultParam_TurnsRatioPhaseDiff:
        return nonZeroPair(ResultParam_TurnsRatioPhase);
    case ResultParam_TurnsRatioLinePhaseDiff:
        return nonZeroPair(ResultParam_TurnsRatioLine);
    case ResultParam_TurnsRatioLineDeviation:
        return valid[ResultParam_TurnsRatioLine][channel];
    case ResultParam_ImpedanceDeviation:
        return valid[ResultParam_ShortCircuitVoltage][channel];
    case ResultParam_ImpedanceAvgDeviation:
    case ResultParam_ShortCircuitVoltageAvg:
        for (int c = 0; c < ChannelCount; ++c)
            if (ChannelPresent[c] && valid[ResultParam_ShortCircuitVoltage][c])
                return true;
        return false;
    case ResultParam_LossRatio:
        return nonZeroPair(ResultParam_Power);
    case ResultParam_ResistancePhaseDiff:
        for (const int p : {int(ResultParam_ResistanceCorrected), int(ResultParam_ResistanceCorrected2)}) {
            if (!both(p))
                continue;
            // Mirrors Value: the first valid pair settles the answer, even if it is unusable
            // because of a zero, and the second pair is then not tried.
            const double limit = InfinityLimit(p);
            return (values[p][channel] > limit && values[p][next] > limit) || nonZeroPair(p);
        }
        return false;
    case ResultParam_GroupPhaseDeviation:
        return valid[ResultParam_Phase][channel];
    case ResultParam_DynamicResistanceJump:
        return valid[ResultParam_Current][channel] && valid[ResultParam_SwitchingCurrentMin][channel]
            && values[ResultParam_Current][channel] != 0;
    default:
        // Measured values, the nominal values of the nameplate, and the cooling fit's values,
        // which are valid only where the fit made them.
        return true;
    }
}

// The magnitude above which a value counts as an open circuit; 0 means the parameter has no such
// limit, so callers test for a limit above 0 first.
double TResultsTable::InfinityLimit(int id)
{
    switch (id) {
    case ResultParam_Resistance:
    case ResultParam_ResistanceCorrected:
    case ResultParam_Resistance2:
    case ResultParam_ResistanceCorrected2:
        return 1000;
    case ResultParam_ResistancePhaseDiff:
        return 90;
    default:
        return 0;
    }
}

// Compares a loss ratio with the object's factory ratio in percent: 1.05 against 1.00 gives 5.
// Channels 3 to 5 use the factory ratios of 0 to 2. Without an object or a factory ratio it
// returns false and leaves *deviation untouched.
bool TResultsTable::LossRatioDeviation(int phase, double ratio, double* deviation) const
{
    const double factory = Object && phase >= 0 ? Object->NoLoadParams.NoLoad_Ratio[phase % 3] : 0;
    if (factory == 0)
        return false;
    *deviation = Deviation(ratio, factory);
    return true;
}

// Gives the number to hold against the norm: the stored value itself, or for the loss ratio its
// deviation from the factory ratio. On false, *judged is not written.
bool TResultsTable::NormedValue(int row, int id, int channel, double* judged) const
{
    if (!HasValue(row, id, channel))
        return false;
    const double value = Values[row][id][channel];
    if (id == ResultParam_LossRatio)
        return LossRatioDeviation(channel, value, judged);
    *judged = value;
    return true;
}

// The loss ratio's norm limits a deviation, not the ratio, so DrawTapChart must not draw it as
// lines on the ratio's axis.
bool TResultsTable::NormBoundsValue(int id)
{
    return id != ResultParam_LossRatio;
}

void TResultsTable::SetNorm(int id, double norm)
{
    if (id >= 0 && id < ParamCount)
        Params[id].Norm = norm;
}

// Signed percentage relative to the reference. A zero reference yields 0, which looks the same as
// an exact match.
double TResultsTable::Deviation(double value, double reference)
{
    return reference == 0 ? 0 : (value - reference) / reference * 100;
}

// Cycles within a group of three: 0, 1, 2 lead to 1, 2, 0 and 3, 4, 5 to 4, 5, 3.
int TResultsTable::NextPhaseChannel(int channel)
{
    return channel / 3 * 3 + (channel % 3 + 1) % 3;
}

double TResultsTable::NormalizeAngle(double degrees)
{
    // The remainder is taken to the nearest multiple of 360, so the result lies between -180 and
    // 180: 350 becomes -10.
    return std::remainder(degrees, 360.0);
}
