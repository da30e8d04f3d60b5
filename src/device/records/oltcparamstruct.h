#pragma once

#include "savedjsonparameters.h"

// The tap-changer switching command sent with "ltcswitchup" and "ltcswitchdn":
// {"SETTINGS": {"CONTROL": {"NMS": int, "FMS": int}}}.
class TOLTCParamStruct : public TSavedJSONParameters
{
public:
    enum TLTCDirection { LTCDirection_Down = -1, LTCDirection_Up = 1 };

    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;

    int NMS = 0;               // switching pulse, ms
    int FMS = 0;               // switching time, ms
    int SwitchTimeout = 15000; // time allowed for one switching, ms; not sent
    TLTCDirection Direction = LTCDirection_Up;
};
