#pragma once

#include "savedjsonparameters.h"

// The unit's sensor factors, exchanged with "devparam": {"DEVPARAM": {"LTCI": n, "LTCV": n}}.
class TDevParamStruct : public TSavedJSONParameters
{
public:
    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;
    void Emulate(bool measuring) override;

    double LTCI = 10.0;  // current clamps, mV/A
    double LTCV = 141.0; // vibration sensor, mV/g peak
};
