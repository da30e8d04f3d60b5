#pragma once

#include "savedjsonparameters.h"

#include <QString>

// Connection of one winding.
enum TWindingConnection : int {
    WindingConnection_YN = 0, // star with neutral
    WindingConnection_D = 1,  // delta
    WindingConnection_Y = 2,  // star without neutral
    WindingConnection_ZN = 3, // zigzag with neutral
};

// Nameplate data of one transformer: JSON object "OBJECT" in "object.json".
// Indexes: winding 0 HV, 1 MV (LV1 when split), 2 LV (LV2); phase 0 A, 1 B, 2 C;
// winding pair 0 HV-LV, 1 HV-MV, 2 MV-LV; tap positions count from 1.
// The two windings of a winding pair (0 HV-LV, 1 HV-MV, 2 MV-LV); false for another pair.
bool WindingPairWindings(int pair, int* first, int* second);
// Short name of a winding (0 HV, 1 MV or LV1, 2 LV or LV2) for the nameplate's "Windings" code:
// 4 (split LV) "ВН", "НН1", "НН2"; 2 "ВН", none, "НН"; otherwise "ВН", "СН", "НН".
QString WindingName(int windings, int winding);

class TObjectParams : public TSavedJSONParameters
{
public:
    // Factory no-load data, stored beside the other keys of "OBJECT".
    class TNoLoadParamsStruct : public TSavedJSONParameters
    {
    public:
        void LoadFromJSON(const QJsonObject& object) override;
        void SaveToJSON(QJsonObject& object) override;

        double NoLoad_Loses[3] = {}; // W, phase pairs a-b, b-c, c-a
        double NoLoad_Ratio[3] = {}; // a-b / b-c, b-c / a-c, a-c / a-b
    };

    static constexpr int MaxTaps = 99;

    TObjectParams();

    void LoadFromJSON(const QJsonObject& json) override;
    void SaveToJSON(QJsonObject& json) override;

    // Copies every stored field; version, file name and derived labels of other stay.
    void CopyTo(TObjectParams* other) const;
    // Volts of a winding at a tap position: the entered tap voltage of a tap-changer winding,
    // else the rated voltage; 0 for a winding outside 0 to 2.
    double GetTapVoltage(int winding, int tap) const;
    double CalcLineRatio(int pair, double uHigh, double uLow) const;
    double CalcPhaseRatio(int pair, double uHigh, double uLow) const;
    void UpdateTerminalNames();

    QString Brand;
    QString Manufacturer;
    QString ProductionYear;
    QString FactoryNumber;
    int Phases = 0;
    double Power = 10000;
    int IsAutotransformer = 0;
    int Windings = 2;
    double Frequency = 50;
    QString InputBrands[3][3];
    int InputIsol[3][3] = {};
    double BaseTg[3][3];
    double BaseCap[3][3];
    double PhasePower[3] = {10000, 10000, 10000};
    double PhaseVoltage[3] = {6.0, 0.4, 0.4};
    double PhaseCurrent[3] = {15, 15, 15};
    int VectorGroup[3] = {0, 0, 0};
    int GroupNumber[3] = {0, 0, 0};
    double ShortCircuitVoltage[3] = {10, 10, 10};
    int OLTC = -1;
    int NLTC = -1;
    int CountTaps[3] = {19, 0, 5};
    int NominalTap[3] = {10, 0, 3};
    double TapVoltages[3][MaxTaps] = {};
    int WindingMaterial = 0;
    int WindingIsol = 0;
    int PhasesMark = 0;
    TNoLoadParamsStruct NoLoadParams;

    // Derived, never stored. The marking block of the terminal table that applies:
    // [phase][winding].
    const QString (*TerminalTable)[3] = nullptr;
    // The terminal label of each phase and winding: [phase][winding].
    QString TerminalNames[3][3];
    // Phase labels: the line pair ("A-B") for a D or Y winding, else the terminal itself.
    QString PhaseLabels[3][3];

private:
    bool CarriesTapChanger(int winding) const { return OLTC == winding || NLTC == winding; }
};
