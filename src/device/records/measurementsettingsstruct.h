#pragma once

#include "normsstruct.h"
#include "savedjsonparameters.h"

class TObjectParams;

// The settings of one measurement with its norms: {"SETTINGS": {"DEVICE", "MEAS", "CONTROL"},
// "NORMS": {...}}. Sent with "start", stored in "settings.json" and in every measurement file.
// A plain value: copied with CopyTo, never shared.
// Test types measured on a pair of windings (turns ratio, vector group, short-circuit voltage,
// FRSL, user-defined source modes).
bool IsPairTest(int testMode);

class TMeasurementSettingsStruct : public TSavedJSONParameters, public TNormsStruct
{
public:
    static constexpr int FreqTableSize = 64;

    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;
    // The body of the unit's "start" and "settings" requests: the record without the fields only
    // this program keeps.
    void SaveUnitBody(QJsonObject& parent);
    virtual void SetGroupsFromObject(const TObjectParams* object);
    virtual void FitToObject(const TObjectParams* object);

    // Copies every own field and the norms; "DeviceVersion" and the file name of out stay, and of
    // the frequency table only the used entries are copied.
    void CopyTo(TMeasurementSettingsStruct* out) const;
    // Nominal voltages of the windings under test at the record's tap position.
    void GetNominalVoltages(const TObjectParams* object, double* first, double* second) const;
    // The first and second winding whose nominal voltages the test reads (-1 none): the pair of a
    // pair test, the chosen winding on the measured side for winding resistance and DRM, the
    // supplied winding of the no-load and demagnetization tests.
    void TestedWindings(int* first, int* second) const;

    // Used entries of the frequency table, within the table.
    int UsedFreqTableLen() const { return qBound(0, FRSL_FreqTableLen, FreqTableSize); }

    // The tap position the record is about: PBVPos when it steps the off-circuit changer, else LTCPos.
    int CurrentPosition() const { return LTCChange == 2 ? PBVPos : LTCPos; }
    void SetCurrentPosition(int position) { (LTCChange == 2 ? PBVPos : LTCPos) = position; }

    int DeviceNum = 11;
    int TestMode = 0;
    int Regime = 0;
    double Freq = 50.0;
    int RMode = 0;
    double Voltage = 0.0;
    double Current = 0.0;
    int Averages = 10;
    int TrType = 0;
    int Phase = 0;
    int HVGroup = 0;
    int LVGroup = 0;
    int HVLVTest = 0;
    int AutoTr = 0;
    int AutoC = 0;
    int LTCPos = 1;
    int LTCActive = 0;
    int LTCStart = 0;
    int LTCPulse = 2000;
    int LTCSwitch = 7000;
    int PBVPos = 0;
    int R_mode = 0;
    int RLimit = 50;
    int RTime = 5;
    unsigned int T0 = 235;
    unsigned int T1 = 20;
    unsigned int T2 = 20;
    int PowerOnMode = 0;
    double HVV = 0.0;
    int HVU = 1;
    double LVV = 0.0;
    int LVU = 1;
    double HVC = 0.0;
    int PowerConn = 1;
    QString Command;
    quint16 M_ID = 0;
    int Windings = 0;
    int LTCAdjust = 0;
    int LTCChange = 0;
    int OLTC0 = 1;
    int OLTC1 = 1;
    bool OLTCReverse = true;
    int Prev_OLTC_Pos = -1;
    int WindingResistance_SerialOrder = 0;
    int FRSL_Active = 0;
    double FRSL_StartFreq = 20.0;
    double FRSL_StopFreq = 600.0;
    double FRSL_StepFreq = 50.0;
    int FRSL_FreqTableLen = 0;
    double FRSL_FreqTable[FreqTableSize] = {};
    int TransformerConstruction = 1;
    int Vibration_Points = 12;
    int Vibration_L1 = 1;
    int Vibration_L2 = 4;
    double Cooling_BaseTemp = 20.0;
    double Cooling_R1b = 0.5;
    double Cooling_R2b = 0.5;
    double Cooling_R3b = 0.5;
    // Kept in the test's files only: the unit's parser knows none of them (see SaveUnitBody).
    static constexpr double DefaultCoolingInterval = 30.0;  // s
    static constexpr double DefaultCoolingTotalTime = 30.0; // min
    double Cooling_Interval = DefaultCoolingInterval;
    double Cooling_TotalTime = DefaultCoolingTotalTime;

    // Whether a tap changer on the given winding (-1 none) sits on the windings under test.
    bool ChangerOnTestedWindings(int changerWinding) const;
};
