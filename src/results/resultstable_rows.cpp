/*
 * Lays out the results of a bound test as a table of rows, parameters and channels, and names its
 * rows and channels. Fill drives the work: it clears the state, stores each measurement entry's
 * values, and lets the preparation that suits the entry's own test type add nominal values and
 * zeroed cells for derived ones. Labels and derived values follow once all rows are in place. The
 * preparations write through SetRowParam first and SetNormFor second, an order that matters
 * because SetRowParam clears the parameter's norm. Headers are shared by all rows, while values
 * and validity are kept per cell.
 */
#include "resultstable.h"

#include "constants.h"
#include "coolingfit.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QDateTime>

#include <cstring>

namespace {
// Fill's switch lists the same three codes for PrepareShortCircuitRow, so a new short-circuit type
// has to be added in both places.
bool IsShortCircuitMode(int mode)
{
    return mode == 4 || mode == 9 || mode == 12;
}

// Both ends are included, nine codes in all. Fill has no case for them: their rows get the stored
// values but no parameters from a preparation.
bool IsUserMode(int mode)
{
    return mode >= 256 && mode <= 264;
}

// Test types that measure a winding pair chosen by "Windings".
bool IsWindingPairMode(int mode)
{
    return mode == 1 || mode == 2 || IsShortCircuitMode(mode) || IsUserMode(mode);
}

// Two is the least width, not a limit: 5 gives "05" and 125 gives "125", so a cooling time beyond
// 99 minutes keeps all its digits.
QString TwoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

void TResultsTable::Fill(TObjectLevel* object, TTestsScheduler* scheduler, TMeasurementSettingsStruct* settings)
{
    Object = object;
    Scheduler = scheduler;
    Settings = settings;
    // Done before the scheduler is checked, so that a table bound without one reports no rows
    // whatever it held before.
    RowCount = 0;
    IsFrsl = false;
    for (TResultParamHeader& header : Params) {
        header.Id = 0;
        header.Norm = 0;
    }
    if (!Scheduler)
        return;
    if (Settings && IsShortCircuitMode(Settings->TestMode))
        IsFrsl = Settings->FRSL_Active != 0;

    // A program longer than the table keeps its first MaxRows entries.
    RowCount = qMin(Scheduler->GetStepCount(), MaxRows);
    // Only the rows in use are cleared; what lies beyond RowCount is left over from an earlier
    // test. Values is not cleared at all, so a number there means something only where Valid is
    // set.
    std::memset(ChannelPresent, 0, sizeof ChannelPresent);
    std::memset(Valid, 0, sizeof Valid[0] * RowCount);
    std::memset(RowHasData, 0, sizeof RowHasData[0] * RowCount);
    std::memset(RowTestMode, 0, sizeof RowTestMode[0] * RowCount);

    for (int row = 0; row < RowCount; ++row) {
        const TTestStep* step = Scheduler->GetStep(row);
        if (!step || !step->IsMeasurement())
            continue;
        RowTestMode[row] = step->TestMode;
        RowGroup[row] = step->StepNumber;
        StoreResults(row, step);
        // The entry's own type decides, not the one in Settings, so a program may mix types and
        // each row still gets its own parameters.
        switch (step->TestMode) {
        case 1:
            PrepareTurnsRatioRow(row, step);
            break;
        case 2:
            PrepareVectorGroupRow(row, step);
            break;
        case 3:
            PrepareWindingResistanceRow(row, step);
            break;
        case 4:
        case 9:
        case 12:
            PrepareShortCircuitRow(row, step);
            break;
        case 5:
            PrepareLossesRow(row, step);
            break;
        case 8:
            PrepareDrmRow(row, step);
            break;
        case 11:
            PrepareCoolingRow(row, step);
            break;
        default:
            break;
        }
    }
    // Both steps need the whole table: cooling labels count from the first measured row, and the
    // derived values start from the nominal values and zeros the preparations have just written.
    LabelRows();
    CalcAllRows();

    for (int channel = 0; channel < ChannelCount; ++channel) {
        // A single-phase object has no phases to tell apart, so all six channels carry its factory
        // number.
        if (Object && Object->Phases == 1)
            ChannelName[channel] = Object->FactoryNumber;
        else
            ChannelName[channel] = ResultChannelCaption(Settings, Object, channel);
    }
}

// Writes the same value to all six channels, present or not, and marks the row as having data. An
// identifier or row out of range is ignored.
void TResultsTable::SetRowParam(int row, int id, int units, double value)
{
    if (!IsRow(row) || id < 0 || id >= ParamCount)
        return;
    // The header is replaced whole, so a norm set for an earlier row is lost here. Each
    // preparation therefore sets its norms again after its last SetRowParam.
    Params[id] = {id, units, 0};
    for (int channel = 0; channel < ChannelCount; ++channel) {
        Values[row][id][channel] = value;
        Valid[row][id][channel] = true;
    }
    RowHasData[row] = true;
}

// A zero or negative norm counts as not set and leaves the header as SetRowParam made it.
void TResultsTable::SetNormFor(int id, int rowTestMode, double norm)
{
    if (norm > 0 && NormsJudge(rowTestMode))
        SetNorm(id, norm);
}

void TResultsTable::PrepareTurnsRatioRow(int row, const TTestStep* step)
{
    if (!Object || !step)
        return;
    const bool threePhase = Settings && Settings->Phase == 0;
    // A nominal ratio needs both voltages. Without it the deviation has no reference, so neither
    // parameter is added; differences between phases are added only when the settings select phase
    // 0.
    if (step->HVV > 0 && step->LVV > 0) {
        const double k = Object->CalcPhaseRatio(step->Windings, step->HVV, step->LVV);
        if (k > 0) {
            SetRowParam(row, ResultParam_TurnsRatioNominal, 0, k);
            SetRowParam(row, ResultParam_TurnsRatioDeviation, 5, 0);
            if (threePhase)
                SetRowParam(row, ResultParam_TurnsRatioPhaseDiff, 5, 0);
        }
    }
    // The voltages are not checked here; a line ratio that is not above zero keeps the line
    // parameters out.
    if (step->TrType == 0) {
        const double k = Object->CalcLineRatio(step->Windings, step->HVV, step->LVV);
        if (k > 0) {
            SetRowParam(row, ResultParam_TurnsRatioLineNominal, 0, k);
            SetRowParam(row, ResultParam_TurnsRatioLineDeviation, 5, 0);
            if (threePhase)
                SetRowParam(row, ResultParam_TurnsRatioLinePhaseDiff, 5, 0);
        }
    }
    if (Settings) {
        SetNormFor(ResultParam_TurnsRatioDeviation, 1, Settings->TurnsRatio_Calculated);
        SetNormFor(ResultParam_TurnsRatioLineDeviation, 1, Settings->TurnsRatio_Calculated);
        SetNormFor(ResultParam_TurnsRatioPhaseDiff, 1, Settings->TurnsRatio_Phases);
        SetNormFor(ResultParam_TurnsRatioLinePhaseDiff, 1, Settings->TurnsRatio_Phases);
    }
}

void TResultsTable::PrepareVectorGroupRow(int row, const TTestStep*)
{
    if (!Object || !Settings)
        return;
    // This is the type of the bound test, while the row itself is of type 2: a vector group entry
    // can stand in a program of another type, and the winding is then chosen by that test's rules.
    const int mode = Settings->TestMode;
    int winding = 0;
    if (IsWindingPairMode(mode) || mode == 5) {
        winding = Settings->Windings == 1 ? 1 : 2;
    } else if (mode == 3 || mode == 8) {
        if (Settings->HVLVTest != 1)
            return;
        winding = Settings->Windings == 1 || Settings->Windings == 2 ? Settings->Windings : 0;
    } else {
        return;
    }
    // One group number is 30 degrees, so group 11 gives a nominal angle of 330.
    SetRowParam(row, ResultParam_GroupPhase, 3, Object->GroupNumber[winding] * 30.0);
    SetRowParam(row, ResultParam_GroupPhaseDeviation, 3, 0);
    SetNormFor(ResultParam_GroupPhaseDeviation, 2, Settings->VectorGroupCheck_Phase);
}

void TResultsTable::PrepareWindingResistanceRow(int row, const TTestStep*)
{
    SetRowParam(row, ResultParam_ResistancePhaseDiff, 5, 0);
    if (Settings)
        SetNormFor(ResultParam_ResistancePhaseDiff, 3, Settings->WindingResistance_Phases);
}

void TResultsTable::PrepareShortCircuitRow(int row, const TTestStep* step)
{
    // Windings is used as an index just below, hence the check for 0 to 2.
    if (!Object || !step || step->Windings < 0 || step->Windings > 2)
        return;
    const double nominal = Object->ShortCircuitVoltage[step->Windings];
    if (nominal > 0) {
        SetRowParam(row, ResultParam_ShortCircuitVoltageNominal, 5, nominal);
        SetRowParam(row, ResultParam_ShortCircuitVoltageAvg, 5, 0);
        SetRowParam(row, ResultParam_ImpedanceDeviation, 5, 0);
        SetRowParam(row, ResultParam_ImpedanceAvgDeviation, 5, 0);
    }
    // Three test types share this method, so the row's own type is passed on instead of a
    // constant.
    if (Settings)
        SetNormFor(ResultParam_ImpedanceAvgDeviation, step->TestMode, Settings->ShortCircuitVoltage_Psp);
}

void TResultsTable::PrepareLossesRow(int row, const TTestStep*)
{
    SetRowParam(row, ResultParam_LossRatio, 0, 0);
    if (Settings)
        SetNormFor(ResultParam_LossRatio, 5, Settings->LossesAndNoLoadCurrent_Ratio);
}

void TResultsTable::PrepareDrmRow(int row, const TTestStep*)
{
    SetRowParam(row, ResultParam_DynamicResistanceJump, 5, 0);
    if (Settings)
        SetNormFor(ResultParam_DynamicResistanceJump, 8, Settings->DRM_DynamicResistanceJump);
}

void TResultsTable::PrepareCoolingRow(int row, const TTestStep*)
{
    // The zeros hold the cells until the cooling fit supplies results. No norm is set for these
    // parameters.
    SetRowParam(row, ResultParam_WindingTemperature, 3, 0);
    SetRowParam(row, ResultParam_ResistanceAtSwitchOff, 4, 0);
    SetRowParam(row, ResultParam_TemperatureAtSwitchOff, 3, 0);
    SetRowParam(row, ResultParam_TemperatureRiseAtSwitchOff, 3, 0);
}

void TResultsTable::LabelRows()
{
    // Starts invalid on each call and is then shared by the rows, which must be visited in program
    // order for the first measured one to fix the moment.
    QDateTime switchOff;
    for (int row = 0; Scheduler && row < RowCount; ++row) {
        const TTestStep* step = Scheduler->GetStep(row);
        if (step && step->IsMeasurement())
            RowLabel[row] = RowLabelOf(step, &switchOff);
    }
}

QString TResultsTable::RowLabelOf(const TTestStep* step, QDateTime* switchOff) const
{
    switch (step->TestMode) {
    case 8:
        // With a previous position of 3 and a position of 4 the label is "3►4"; without a previous
        // position it is "4".
        if (step->Prev_OLTC_Pos > 0)
            return QStringLiteral("%1►%2").arg(step->Prev_OLTC_Pos).arg(step->LTCPos);
        return QString::number(step->LTCPos);
    case 11: {
        // An entry a new run has not measured yet still holds the last run's time.
        if (step->Kind != TTestStep::StepKind_Measured || !step->Add_DateTime.isValid())
            return QString();
        // The switch-off moment comes from the first measured row.
        if (!switchOff->isValid())
            *switchOff = CoolingSwitchOff(step);
        // A row stamped before the switch-off shows 00:00 instead of a negative time; 125 seconds
        // give 02:05.
        const qint64 elapsed = qMax<qint64>(0, switchOff->secsTo(step->Add_DateTime));
        return TwoDigits(elapsed / 60) + QLatin1Char(':') + TwoDigits(elapsed % 60);
    }
    default:
        return QString::number(step->CurrentPosition());
    }
}

QString ResultChannelCaption(const TMeasurementSettingsStruct* settings, const TObjectParams* object, int channel)
{
    // Taken before the range check, so WindingChannelName also receives channels outside 0 to 5.
    const QString fallback = WindingChannelName(channel);
    if (!settings || !object || channel < 0 || channel >= TResultsTable::ChannelCount)
        return fallback;
    // Channels 0 to 2 are the HV phases and 3 to 5 the LV ones. Channel 4 gives phase 1 on the LV
    // side, with next 2 and prev 0.
    const int phase = channel % 3;
    const bool lv = channel >= 3;
    const int next = (phase + 1) % 3;
    const int prev = (phase + 2) % 3;
    const auto terminal = [object](int p, int w) { return object->TerminalNames[p][w]; };
    const auto label = [object](int p, int w) { return object->PhaseLabels[p][w]; };
    const int mode = settings->TestMode;
    const int windings = settings->Windings;

    // Here the channels stand for windings, not phases. With bit 8 of Regime set, channels 1 and 2
    // are windings 1 and 2; without it, channel 1 is winding 2 and channel 2 keeps the fallback.
    if (mode == 11) {
        const int kind = object->Windings;
        if (channel == 0)
            return WindingName(kind, 0);
        if (channel == 1)
            return WindingName(kind, (settings->Regime & 8) ? 1 : 2);
        if (channel == 2 && (settings->Regime & 8))
            return WindingName(kind, 2);
        return fallback;
    }
    if (mode == 3 || mode == 8) {
        if ((settings->HVLVTest == 0 && lv) || (settings->HVLVTest == 1 && !lv)
            || (settings->HVLVTest != 0 && settings->HVLVTest != 1))
            return fallback;
        const int w = windings == 1 || windings == 2 ? windings : 0;
        const int group = object->VectorGroup[w];
        // Such a test names two phases, but only for YN and ZN; other connections keep the single
        // phase label.
        const bool lineMeasured = mode == 3 && settings->Phase >= 5 && settings->Phase <= 8;
        if (lineMeasured && (group == WindingConnection_YN || group == WindingConnection_ZN))
            return label(phase, w) + QLatin1Char('-') + label(next, w);
        return label(phase, w);
    }
    if (mode == 10) {
        if (lv)
            return fallback;
        return label(phase, windings == 1 ? 1 : 0);
    }
    if (mode == 5) {
        if (!lv)
            return fallback;
        const int w = windings == 1 ? 1 : 2;
        const QString pair = terminal(phase, w) + QLatin1Char('-') + terminal(next, w);
        // For phase 0 the first line names terminals 0 and 1. The second names terminal 2 with n
        // for YN, or terminals 1 and 2 for D.
        switch (object->VectorGroup[w]) {
        case WindingConnection_YN:
            return pair + QStringLiteral("\n(") + terminal(prev, w) + QStringLiteral("-n зак.)");
        case WindingConnection_D:
            return pair + QStringLiteral("\n(") + terminal(next, w) + QLatin1Char('-') + terminal(prev, w)
                + QStringLiteral(" зак.)");
        default:
            return label(phase, w);
        }
    }
    if (IsWindingPairMode(mode)) {
        // Windings 0 pairs winding 0 with 2, 1 pairs 0 with 1, and 2 pairs 1 with 2; the HV
        // channels take the first of the pair.
        int w = lv ? 2 : 0;
        if (windings == 2)
            w = lv ? 2 : 1;
        else if (windings == 1)
            w = lv ? 1 : 0;
        return label(phase, w);
    }
    return fallback;
}
