#pragma once

#include "savedjsonparameters.h"

#include <QString>

// Operating state of the unit, its "Status".
enum TDeviceState : int {
    DeviceState_Stopped = 0,
    DeviceState_SourcesOn = 1,
    DeviceState_Measuring = 2,
    DeviceState_SourcesOff = 3,
    DeviceState_Standby = 4,
    DeviceState_Calibration = 5,
    DeviceState_Start = 6,
    DeviceState_Stopping = 7,
    DeviceState_Vibration = 8,
};

// Fault bits of the unit's "Errors" word, as masks.
enum TDeviceErrorFlags : int {
    DeviceError_MeasuringBoard = 1 << 0,
    DeviceError_Source1 = 1 << 1,
    DeviceError_Source2 = 1 << 2,
    DeviceError_Source3 = 1 << 3,
    DeviceError_RelayBoard = 1 << 4,
    DeviceError_Settings = 1 << 5,
    DeviceError_PLMMatrix = 1 << 6,
    DeviceError_ADC = 1 << 7,
    DeviceError_TestParams = 1 << 8,
    DeviceError_EmergencyButton = 1 << 9,
    DeviceError_Scheme = 1 << 10,
    DeviceError_ZeroParams = 1 << 11,
    DeviceError_Overheat = 1 << 12,
    DeviceError_CircuitOpen = 1 << 13,
    DeviceError_PFCInput = 1 << 14,
    DeviceError_PFCRestart = 1 << 15,
    DeviceError_PFCOutput = 1 << 16,
    DeviceError_PWM = 1 << 17,
    DeviceError_HVPresent = 1 << 18,
    DeviceError_Grounding = 1 << 19,
    DeviceError_Source1Limit = 1 << 20,
    DeviceError_Source2Limit = 1 << 21,
    DeviceError_Source3Limit = 1 << 22,
    DeviceError_HVCable = 1 << 23,
    DeviceError_LVCable = 1 << 24,
};

// Fault masks of the link, the lamps and the scheduler.
constexpr int ErrorMask_Sources = 0xe;
constexpr int ErrorMask_Start = 0x81200;
constexpr int ErrorMask_Idle = 0x812F1;
constexpr int ErrorMask_Stop = 0x4372e;

// The unit's operating state, faults, temperatures, fans and sources: JSON object "STATUS".
class TStatusStruct : public TSavedJSONParameters
{
public:
    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;
    void Emulate(bool measuring) override;

    // The unit reports that it does not run: Status 0, read from the record itself.
    bool ReportsStopped() const { return HasStatus && Status == DeviceState_Stopped; }
    // ... that it is carrying a stop out, switching its sources off (Status 3 or 7) ...
    bool ReportsStopping() const
    {
        return HasStatus && (Status == DeviceState_SourcesOff || Status == DeviceState_Stopping);
    }
    // ... or that its sources are off or on in standby (nothing but bit 4 set).
    bool ReportsIdle() const { return HasStatus && (Status & ~int(DeviceState_Standby)) == 0; }

    double Temper = 0;
    int Avrgs = 0;
    int Metod = 0;
    int Errors = 0;
    double Fan1 = 0;
    double Fan2 = 0;
    double Fan3 = 0;
    int Status = 0;
    // The record read carried a numeric "Status" (always so for records made here). Without it the
    // record says nothing of the unit's state: the link hands it on with the Status the unit
    // reported last, for the status lines, and nothing judges a run by it.
    bool HasStatus = true;
    double Src1I = 0;
    double Src1U = 0;
    double Src2I = 0;
    double Src2U = 0;
    double Src3I = 0;
    double Src3U = 0;
    double VerP = 0;
    int VerA = 0;
    double TMain = 0;
    double TSrc1 = 0;
    double TSrc2 = 0;
    double TSrc3 = 0;
    double TRly = 0;
    double TPS = 0;
    QString KU;
    quint16 Serial = 0;
};
