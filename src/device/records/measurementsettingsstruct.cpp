/*
 * Keeps the settings of a measurement in step with JSON, with other settings records and with the
 * tested object. Load and save handle the "SETTINGS" sections and pass the norms to the base;
 * SaveUnitBody builds on the save and takes two keys out. FitToObject is where the object's data
 * enters: it uses ChangerOnTestedWindings to see which tap changers matter, then sets the groups
 * and nominal voltages. These steps depend on TestMode, Windings and, for one-winding tests,
 * HVLVTest, so set those before calling it.
 */
#include "measurementsettingsstruct.h"

#include "objectparams.h"
#include "recordhelpers.h"
#include "testtypes.h"

#include <QJsonArray>

#include <algorithm>
#include <iterator>

namespace {
using T = TDevice;

// Test types that measure one winding, chosen by "Windings".
bool IsOneWindingTest(int testMode)
{
    // Demagnetization isn't in this set although TestedWindings gives it a single winding, so
    // SetGroupsFromObject treats it like a pair and fills both groups.
    return testMode == T::Test_WindingResistance || testMode == T::Test_LossesAndNoLoadCurrent
        || testMode == T::Test_DRM;
}

// Test types whose program may step through the positions of an off-circuit (NLTC) or an on-load
// (OLTC) changer on a tested winding; DRM steps the on-load changer only.
const std::initializer_list<int> NLTCSteppingTests = {T::Test_TurnsRatio, T::Test_WindingResistance,
    T::Test_ShortCircuitVoltage, T::Test_LossesAndNoLoadCurrent, T::Test_FRSL, T::Test_ShortCircuitVoltageHighSCC};
const std::initializer_list<int> OLTCSteppingTests
    = {T::Test_TurnsRatio, T::Test_WindingResistance, T::Test_ShortCircuitVoltage, T::Test_LossesAndNoLoadCurrent,
        T::Test_DRM, T::Test_FRSL, T::Test_ShortCircuitVoltageHighSCC};

// Turns "Windings" into a winding index that is 0, 1 or 2 whatever the record holds, so it can
// index VectorGroup directly: 2 stays 2, while 7 or -1 becomes 0. ChangerOnTestedWindings is
// stricter and matches no changer for such values.
int SelectedWinding(int windings)
{
    return windings == 1 ? 1 : windings == 2 ? 2 : 0;
}

bool In(int value, std::initializer_list<int> set)
{
    for (int v : set) {
        if (v == value)
            return true;
    }
    return false;
}
} // namespace

// The user modes count as pair tests over their whole range, both ends included. The answer
// decides how "Windings" is read: as a code for two windings here, as one winding index in a
// one-winding test.
bool IsPairTest(int testMode)
{
    return testMode == T::Test_TurnsRatio || testMode == T::Test_VectorGroup || testMode == T::Test_ShortCircuitVoltage
        || testMode == T::Test_FRSL || testMode == T::Test_ShortCircuitVoltageHighSCC
        || (testMode >= T::Test_UserFirstMode && testMode <= T::Test_UserLastMode);
}

// The three sections are optional one by one: a missing DEVICE, MEAS or CONTROL leaves its fields
// as they were. Without "SETTINGS" itself the method returns at once, and the norms aren't read
// either.
void TMeasurementSettingsStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue settingsValue = parent.value(QStringLiteral("SETTINGS"));
    if (!settingsValue.isObject())
        return;
    const QJsonObject settings = settingsValue.toObject();

    const QJsonValue deviceValue = settings.value(QStringLiteral("DEVICE"));
    if (deviceValue.isObject())
        DeviceNum = ReadJsonInt(deviceValue.toObject(), QStringLiteral("DeviceNum"));

    const QJsonValue measValue = settings.value(QStringLiteral("MEAS"));
    if (measValue.isObject()) {
        const QJsonObject m = measValue.toObject();
        TestMode = ReadJsonInt(m, QStringLiteral("TestMode"));
        Regime = ReadJsonInt(m, QStringLiteral("Regime"));
        Freq = ReadJsonDouble(m, QStringLiteral("Freq"));
        RMode = ReadJsonInt(m, QStringLiteral("RMode"));
        Voltage = ReadJsonDouble(m, QStringLiteral("Voltage"));
        Current = ReadJsonDouble(m, QStringLiteral("Current"));
        Averages = ReadJsonInt(m, QStringLiteral("Averages"));
        TrType = ReadJsonInt(m, QStringLiteral("TrType"));
        Phase = ReadJsonInt(m, QStringLiteral("Phase"));
        HVGroup = ReadJsonInt(m, QStringLiteral("HVGroup"));
        LVGroup = ReadJsonInt(m, QStringLiteral("LVGroup"));
        HVLVTest = ReadJsonInt(m, QStringLiteral("HVLVTest"));
        AutoTr = ReadJsonInt(m, QStringLiteral("AutoTr"));
        AutoC = ReadJsonInt(m, QStringLiteral("AutoC"));
        LTCPos = ReadJsonInt(m, QStringLiteral("LTCPos"));
        LTCActive = ReadJsonInt(m, QStringLiteral("LTCActive"));
        LTCStart = ReadJsonInt(m, QStringLiteral("LTCStart"));
        PBVPos = ReadJsonInt(m, QStringLiteral("PBVPos"));
        R_mode = ReadJsonInt(m, QStringLiteral("R_mode"));
        RLimit = ReadJsonInt(m, QStringLiteral("RLimit"));
        RTime = ReadJsonInt(m, QStringLiteral("RTime"));
        T0 = unsigned(ReadJsonInt(m, QStringLiteral("T0")));
        T1 = unsigned(ReadJsonInt(m, QStringLiteral("T1")));
        T2 = unsigned(ReadJsonInt(m, QStringLiteral("T2")));
        PowerOnMode = ReadJsonInt(m, QStringLiteral("PowerOnMode"));
        HVV = ReadJsonDouble(m, QStringLiteral("HVV"));
        HVU = ReadJsonInt(m, QStringLiteral("HVU"));
        LVV = ReadJsonDouble(m, QStringLiteral("LVV"));
        LVU = ReadJsonInt(m, QStringLiteral("LVU"));
        HVC = ReadJsonDouble(m, QStringLiteral("HVC"));
        PowerConn = ReadJsonInt(m, QStringLiteral("PowerConn"));
        M_ID = quint16(ReadJsonInt(m, QStringLiteral("M_ID")));
        Windings = ReadJsonInt(m, QStringLiteral("Windings"));
        OLTC0 = ReadJsonInt(m, QStringLiteral("OLTC0"));
        OLTC1 = ReadJsonInt(m, QStringLiteral("OLTC1"));
        // Older files lack these two; they keep what the record had.
        if (m.contains(QStringLiteral("LTCAdjust")))
            LTCAdjust = ReadJsonInt(m, QStringLiteral("LTCAdjust"));
        if (m.contains(QStringLiteral("LTCChange")))
            LTCChange = ReadJsonInt(m, QStringLiteral("LTCChange"));
        LTCSwitch = ReadJsonInt(m, QStringLiteral("LTCSwitch"));
        LTCPulse = ReadJsonInt(m, QStringLiteral("LTCPulse"));
        OLTCReverse = ReadJsonBool(m, QStringLiteral("OLTCReverse"));
        Prev_OLTC_Pos = ReadJsonInt(m, QStringLiteral("Prev_OLTC_Pos"));
        WindingResistance_SerialOrder = ReadJsonInt(m, QStringLiteral("WindingResistance_SerialOrder"));
        FRSL_Active = ReadJsonInt(m, QStringLiteral("FRSL_Active"));
        FRSL_StartFreq = ReadJsonDouble(m, QStringLiteral("FRSL_StartFreq"));
        FRSL_StopFreq = ReadJsonDouble(m, QStringLiteral("FRSL_StopFreq"));
        FRSL_StepFreq = ReadJsonDouble(m, QStringLiteral("FRSL_StepFreq"));
        // The length is bounded before it is used as the count for the next read, so a file can't
        // run past the table: a negative length becomes 0 and a larger one FreqTableSize.
        FRSL_FreqTableLen = qBound(0, ReadJsonInt(m, QStringLiteral("FRSL_FreqTableLen")), FreqTableSize);
        ReadJsonDoubleArray(m, QStringLiteral("FRSL_FreqTable"), FRSL_FreqTable, FRSL_FreqTableLen);
        TransformerConstruction = ReadJsonInt(m, QStringLiteral("TransformerConstruction"));
        Vibration_Points = ReadJsonInt(m, QStringLiteral("Vibration_Points"));
        Vibration_L1 = ReadJsonInt(m, QStringLiteral("Vibration_L1"));
        Vibration_L2 = ReadJsonInt(m, QStringLiteral("Vibration_L2"));
        Cooling_BaseTemp = ReadJsonDouble(m, QStringLiteral("Cooling_BaseTemp"));
        Cooling_R1b = ReadJsonDouble(m, QStringLiteral("Cooling_R1b"));
        Cooling_R2b = ReadJsonDouble(m, QStringLiteral("Cooling_R2b"));
        Cooling_R3b = ReadJsonDouble(m, QStringLiteral("Cooling_R3b"));
        // Older files lack the two times: they read the defaults, not 0.
        Cooling_Interval = m.value(QStringLiteral("Cooling_Interval")).toDouble(DefaultCoolingInterval);
        // The default also applies when the key holds something other than a number; a stored 0 is
        // kept as 0.
        Cooling_TotalTime = m.value(QStringLiteral("Cooling_TotalTime")).toDouble(DefaultCoolingTotalTime);
    }

    const QJsonValue controlValue = settings.value(QStringLiteral("CONTROL"));
    if (controlValue.isObject())
        Command = ReadJsonString(controlValue.toObject(), QStringLiteral("Command"));

    // The norms are looked up in the parent, beside "SETTINGS", not inside it.
    TNormsStruct::LoadFromJSON(parent);
}

void TMeasurementSettingsStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject device;
    device.insert(QStringLiteral("DeviceNum"), DeviceNum);

    QJsonObject m;
    m.insert(QStringLiteral("TestMode"), TestMode);
    m.insert(QStringLiteral("Regime"), Regime);
    m.insert(QStringLiteral("Freq"), Freq);
    m.insert(QStringLiteral("RMode"), RMode);
    m.insert(QStringLiteral("Voltage"), Voltage);
    m.insert(QStringLiteral("Current"), Current);
    m.insert(QStringLiteral("Averages"), Averages);
    m.insert(QStringLiteral("TrType"), TrType);
    m.insert(QStringLiteral("Phase"), Phase);
    m.insert(QStringLiteral("HVGroup"), HVGroup);
    m.insert(QStringLiteral("LVGroup"), LVGroup);
    m.insert(QStringLiteral("HVLVTest"), HVLVTest);
    m.insert(QStringLiteral("AutoTr"), AutoTr);
    m.insert(QStringLiteral("AutoC"), AutoC);
    m.insert(QStringLiteral("LTCPos"), LTCPos);
    m.insert(QStringLiteral("LTCActive"), LTCActive);
    m.insert(QStringLiteral("LTCStart"), LTCStart);
    m.insert(QStringLiteral("PBVPos"), PBVPos);
    m.insert(QStringLiteral("R_mode"), R_mode);
    m.insert(QStringLiteral("RLimit"), RLimit);
    m.insert(QStringLiteral("RTime"), RTime);
    // QJsonValue has no unsigned constructor; qint64 holds the full unsigned range, so 3000000000
    // is written as such and not as a negative int.
    m.insert(QStringLiteral("T0"), qint64(T0));
    m.insert(QStringLiteral("T1"), qint64(T1));
    m.insert(QStringLiteral("T2"), qint64(T2));
    m.insert(QStringLiteral("PowerOnMode"), PowerOnMode);
    m.insert(QStringLiteral("HVV"), HVV);
    m.insert(QStringLiteral("HVU"), HVU);
    m.insert(QStringLiteral("LVV"), LVV);
    m.insert(QStringLiteral("LVU"), LVU);
    m.insert(QStringLiteral("HVC"), HVC);
    m.insert(QStringLiteral("PowerConn"), PowerConn);
    m.insert(QStringLiteral("M_ID"), int(M_ID));
    m.insert(QStringLiteral("Windings"), Windings);
    m.insert(QStringLiteral("OLTC0"), OLTC0);
    m.insert(QStringLiteral("OLTC1"), OLTC1);
    m.insert(QStringLiteral("LTCAdjust"), LTCAdjust);
    m.insert(QStringLiteral("LTCChange"), LTCChange);
    m.insert(QStringLiteral("LTCSwitch"), LTCSwitch);
    m.insert(QStringLiteral("LTCPulse"), LTCPulse);
    m.insert(QStringLiteral("OLTCReverse"), OLTCReverse ? 1 : 0);
    m.insert(QStringLiteral("Prev_OLTC_Pos"), Prev_OLTC_Pos);
    m.insert(QStringLiteral("WindingResistance_SerialOrder"), WindingResistance_SerialOrder);
    m.insert(QStringLiteral("FRSL_Active"), FRSL_Active);
    m.insert(QStringLiteral("FRSL_StartFreq"), FRSL_StartFreq);
    m.insert(QStringLiteral("FRSL_StopFreq"), FRSL_StopFreq);
    m.insert(QStringLiteral("FRSL_StepFreq"), FRSL_StepFreq);
    // One number gives both the stored length and the size of the array, so the two agree in the
    // file.
    const int used = UsedFreqTableLen();
    m.insert(QStringLiteral("FRSL_FreqTableLen"), used);
    QJsonArray table;
    for (int i = 0; i < used; ++i)
        table.append(FRSL_FreqTable[i]);
    m.insert(QStringLiteral("FRSL_FreqTable"), table);
    m.insert(QStringLiteral("TransformerConstruction"), TransformerConstruction);
    m.insert(QStringLiteral("Vibration_Points"), Vibration_Points);
    m.insert(QStringLiteral("Vibration_L1"), Vibration_L1);
    m.insert(QStringLiteral("Vibration_L2"), Vibration_L2);
    m.insert(QStringLiteral("Cooling_BaseTemp"), Cooling_BaseTemp);
    m.insert(QStringLiteral("Cooling_R1b"), Cooling_R1b);
    m.insert(QStringLiteral("Cooling_R2b"), Cooling_R2b);
    m.insert(QStringLiteral("Cooling_R3b"), Cooling_R3b);
    m.insert(QStringLiteral("Cooling_Interval"), Cooling_Interval);
    m.insert(QStringLiteral("Cooling_TotalTime"), Cooling_TotalTime);

    QJsonObject control;
    control.insert(QStringLiteral("Command"), Command);

    QJsonObject settings;
    settings.insert(QStringLiteral("DEVICE"), device);
    settings.insert(QStringLiteral("MEAS"), m);
    settings.insert(QStringLiteral("CONTROL"), control);
    parent.insert(QStringLiteral("SETTINGS"), settings);

    TNormsStruct::SaveToJSON(parent);
}

// Writes the same body as SaveToJSON, norms included, but without the two cooling times.
void TMeasurementSettingsStruct::SaveUnitBody(QJsonObject& parent)
{
    SaveToJSON(parent);
    // toObject returns a copy, so removing keys from m doesn't touch the parent. The changed m has
    // to go back into settings and settings back into the parent, in that order, or the two keys
    // would still be sent.
    QJsonObject settings = parent.value(QStringLiteral("SETTINGS")).toObject();
    QJsonObject m = settings.value(QStringLiteral("MEAS")).toObject();
    m.remove(QStringLiteral("Cooling_Interval"));
    m.remove(QStringLiteral("Cooling_TotalTime"));
    settings.insert(QStringLiteral("MEAS"), m);
    parent.insert(QStringLiteral("SETTINGS"), settings);
}

// Copies the settings into another record but leaves two things of the target in place: its
// TSavedJSONParameters part and the frequency table entries beyond the length in use. A null
// target or the record itself is ignored.
void TMeasurementSettingsStruct::CopyTo(TMeasurementSettingsStruct* out) const
{
    if (!out || out == this)
        return;
    // The assignment below overwrites the target completely, so what must survive is set aside
    // first and put back afterwards.
    const TSavedJSONParameters keepBase = *out;
    double keepTable[FreqTableSize];
    std::copy(std::begin(out->FRSL_FreqTable), std::end(out->FRSL_FreqTable), keepTable);
    *out = *this;
    static_cast<TSavedJSONParameters&>(*out) = keepBase;
    // The length comes from this record, and the loop puts the target's own entries back from
    // there on. With 3 entries in use, 0 to 2 are the copied ones and 3 onwards are the target's
    // old ones.
    out->FRSL_FreqTableLen = UsedFreqTableLen();
    for (int i = out->FRSL_FreqTableLen; i < FreqTableSize; ++i)
        out->FRSL_FreqTable[i] = keepTable[i];
}

// Tells whether a changer on the given winding takes part in the current test. FitToObject relies
// on it both to offer stepping and to drop a stepping choice that no longer fits.
bool TMeasurementSettingsStruct::ChangerOnTestedWindings(int changerWinding) const
{
    // A negative winding matches nothing, not even a side that has no winding.
    if (changerWinding < 0)
        return false;
    if (IsPairTest(TestMode)) {
        int a = 0;
        int b = 0;
        // A "Windings" code that names no pair gives false here, while TestedWindings falls back
        // to 0 and 2 for it.
        return WindingPairWindings(Windings, &a, &b) && (changerWinding == a || changerWinding == b);
    }
    if (IsOneWindingTest(TestMode))
        return Windings >= 0 && Windings <= 2 && changerWinding == Windings;
    return false;
}

// Takes the vector groups of the tested windings from the object. Both are zeroed first, so
// without an object, or on the unused side of a one-winding test, the group is 0 and not a
// leftover.
void TMeasurementSettingsStruct::SetGroupsFromObject(const TObjectParams* object)
{
    HVGroup = 0;
    LVGroup = 0;
    if (!object)
        return;
    if (IsOneWindingTest(TestMode)) {
        // One winding fills one side only: with Windings 2 and HVLVTest 1, LVGroup gets
        // VectorGroup[2] and HVGroup stays 0. A value of HVLVTest other than 1 goes to the HV
        // side.
        const int group = object->VectorGroup[SelectedWinding(Windings)];
        if (HVLVTest == 1)
            LVGroup = group;
        else
            HVGroup = group;
        return;
    }
    // Windings 0 or an unknown code means the pair 0 and 2, code 1 means 0 and 1, and code 2 means
    // 1 and 2. Tests that aren't one-winding tests all come this way.
    int a = 0;
    int b = 2;
    if (Windings == 1) {
        a = 0;
        b = 1;
    } else if (Windings == 2) {
        a = 1;
        b = 2;
    }
    HVGroup = object->VectorGroup[a];
    LVGroup = object->VectorGroup[b];
}

// Gives the winding index on the first (HV) and second (LV) side of the test, with -1 for a side
// that has none. Both pointers are written without a check and must not be null. A test mode that
// no branch handles leaves both at -1.
void TMeasurementSettingsStruct::TestedWindings(int* first, int* second) const
{
    *first = -1;
    *second = -1;
    if (IsPairTest(TestMode)) {
        if (!WindingPairWindings(Windings, first, second)) {
            *first = 0;
            *second = 2;
        }
    } else if (TestMode == T::Test_WindingResistance || TestMode == T::Test_DRM) {
        const int w = SelectedWinding(Windings);
        // HVLVTest picks the side the one winding is reported on: Windings 1 with HVLVTest 1 gives
        // -1 and 1. Values other than 0 and 1 leave both sides at -1.
        if (HVLVTest == 0)
            *first = w;
        else if (HVLVTest == 1)
            *second = w;
    } else if (TestMode == T::Test_LossesAndNoLoadCurrent) {
        *second = Windings == 1 ? 1 : 2;
    } else if (TestMode == T::Test_Demagnetization) {
        *first = Windings == 1 ? 1 : 0;
    }
}

// Looks up the voltages of the windings that TestedWindings reports. Either output may be null if
// the caller doesn't need it; without an object the outputs are 0.
void TMeasurementSettingsStruct::GetNominalVoltages(const TObjectParams* object, double* first, double* second) const
{
    int a = -1;
    int b = -1;
    TestedWindings(&a, &b);
    // The same tap position is used for both sides.
    const int tap = CurrentPosition();
    if (first)
        *first = object ? object->GetTapVoltage(a, tap) : 0.0;
    if (second)
        *second = object ? object->GetTapVoltage(b, tap) : 0.0;
}

// Adjusts the record to the object under test, overwriting what the object dictates and keeping
// the operator's choices where they still fit. Without an object the record is left untouched.
void TMeasurementSettingsStruct::FitToObject(const TObjectParams* object)
{
    if (!object)
        return;
    // In these two tests a single-phase object forces TrType to 1, but for other objects the type
    // already chosen stays. The remaining tests take the phase count as it is.
    if (TestMode == T::Test_TurnsRatio || TestMode == T::Test_VectorGroup) {
        if (object->Phases == 1)
            TrType = 1;
    } else {
        TrType = object->Phases;
    }
    AutoTr = object->IsAutotransformer;
    // Built up again from 0 as a bit mask: 2 for the off-circuit changer, 1 for the on-load one. A
    // turns ratio test with both on tested windings gives 3; DRM with both on the tested winding
    // gives 1.
    LTCAdjust = 0;

    const bool nltcOnTested = ChangerOnTestedWindings(object->NLTC);
    const bool oltcOnTested = ChangerOnTestedWindings(object->OLTC);
    if (nltcOnTested && In(TestMode, NLTCSteppingTests))
        LTCAdjust |= 2;
    if (oltcOnTested && In(TestMode, OLTCSteppingTests))
        LTCAdjust |= 1;

    // Falls back to no stepping: the end position is drawn to the start position, and the unit
    // isn't to switch the changer.
    const auto reset = [this] {
        LTCChange = 0;
        OLTC1 = OLTC0;
        LTCActive = 0;
    };
    // Checks the stepping choice carried over from before against the new object and test: 1 steps
    // the on-load changer, 2 the off-circuit one. A choice that doesn't fit is reset so that the
    // positions can't refer to a changer that isn't tested.
    switch (LTCChange) {
    case 0:
        OLTC1 = OLTC0;
        LTCActive = 0;
        break;
    case 1:
        // When the choice fits, LTCActive and the position range stay as set; this is the one case
        // that can leave LTCActive nonzero.
        if (!(In(TestMode, OLTCSteppingTests) && oltcOnTested))
            reset();
        break;
    case 2:
        if (In(TestMode, NLTCSteppingTests) && nltcOnTested)
            LTCActive = 0; // an off-circuit changer is never switched by the unit
        else
            reset();
        break;
    // Other codes keep their value and positions and lose only LTCActive.
    default:
        LTCActive = 0;
        break;
    }

    SetGroupsFromObject(object);

    // Values typed on the short-circuit page stay when all three are given.
    const bool typed = (TestMode == T::Test_ShortCircuitVoltage || TestMode == T::Test_ShortCircuitVoltageHighSCC)
        && HVV != 0 && LVV != 0 && HVC != 0;
    // One missing value is enough to replace all three: with HVV and LVV typed but HVC 0, the
    // voltages are taken from the object too. Outside the two short-circuit tests this replacement
    // is made each time.
    if (!typed) {
        HVV = 0;
        LVV = 0;
        GetNominalVoltages(object, &HVV, &LVV);
        // The current is the first PhaseCurrent entry, whichever windings are tested.
        HVC = object->PhaseCurrent[0];
    }

    // DRM overrides these two settings whatever the record held.
    if (TestMode == T::Test_DRM) {
        Averages = 1;
        PowerOnMode = 1;
    }
    // Construction 0 gives 4 points, 1 and 2 give 12; with another code the number already set
    // stays.
    if (TestMode == T::Test_Vibration) {
        if (TransformerConstruction == 0)
            Vibration_Points = 4;
        else if (TransformerConstruction == 1 || TransformerConstruction == 2)
            Vibration_Points = 12;
    }
}
