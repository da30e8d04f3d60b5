#pragma once

#include "normsstruct.h"
#include "savedjsonparameters.h"

// A norm template file: {"DeviceVersion": 100, "NORMS": {...}}.
class TNormsStructFile : public TSavedJSONParameters, public TNormsStruct
{
public:
    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;
};
