#pragma once

#include "savedjsonparameters.h"

// Live channel readings of the unit: JSON object "MEASDATA". Channels are HV1..HV3, LV1..LV3.
class TMeasurementDataStruct : public TSavedJSONParameters
{
public:
    struct TChannel {
        double UA = 0; // voltage amplitude
        double UP = 0; // voltage phase angle, degrees
        double IA = 0; // current amplitude
        double IP = 0; // current phase angle, degrees
    };
    static constexpr int ChannelCount = 6;

    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;
    void Emulate(bool measuring) override;

    TChannel Channels[ChannelCount];
    double FREQ = 0;
    int counter = 0; // 0: the record carries no readings
};
