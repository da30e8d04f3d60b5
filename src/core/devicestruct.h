#pragma once

#include "savedjsonparameters.h"

// Identity of the measuring unit, the object "DEVICE" of its "device" reply.
class TDeviceStruct : public TSavedJSONParameters
{
public:
    void LoadFromJSON(const QJsonObject& object) override;
    void SaveToJSON(QJsonObject& object) override;
    void Emulate(bool measuring) override;

    QString DEVICETYPE;
    QString VER;
    int SERIAL = 0;
    double VerP = 0;
    double VerA = 0;
    int HwrTypeM = 0;
    int HwrTypeS1 = 0;
    int HwrTypeS2 = 0;
    int HwrTypeS3 = 0;
    int HwrTypeR = 1;
};

extern TDeviceStruct DeviceInfo;
