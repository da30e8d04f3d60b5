/*
 * Copies the unit's identity between the members and the "DEVICE" object of a JSON document, and
 * can fill in part of it without a unit. Reading and writing use the same keys, so a saved object
 * can be loaded again.
 */
#include "devicestruct.h"

#include "constants.h"

TDeviceStruct DeviceInfo;

void TDeviceStruct::LoadFromJSON(const QJsonObject& object)
{
    // A missing key gives an undefined value, which is no object either: in both cases the members
    // keep what they held.
    const QJsonValue value = object.value(QStringLiteral("DEVICE"));
    if (!value.isObject())
        return;
    const QJsonObject device = value.toObject();
    DEVICETYPE = ReadJsonString(device, QStringLiteral("DEVICETYPE"));
    VER = ReadJsonString(device, QStringLiteral("VER"));
    SERIAL = ReadJsonInt(device, QStringLiteral("SERIAL"));
    VerP = ReadJsonDouble(device, QStringLiteral("VerP"));
    // Written as "VerA"; older units were read under "Vera", so accept that spelling too.
    VerA = ReadJsonDouble(device, device.contains(QStringLiteral("VerA")) ? QStringLiteral("VerA") : QStringLiteral("Vera"));
    HwrTypeM = ReadJsonInt(device, QStringLiteral("HwrTypeM"));
    HwrTypeS1 = ReadJsonInt(device, QStringLiteral("HwrTypeS1"));
    HwrTypeS2 = ReadJsonInt(device, QStringLiteral("HwrTypeS2"));
    HwrTypeS3 = ReadJsonInt(device, QStringLiteral("HwrTypeS3"));
    HwrTypeR = ReadJsonInt(device, QStringLiteral("HwrTypeR"));
}

// Replaces an earlier "DEVICE" entry and leaves the other keys of the object alone. A value read
// under "Vera" is written back as "VerA".
void TDeviceStruct::SaveToJSON(QJsonObject& object)
{
    QJsonObject device;
    device.insert(QStringLiteral("DEVICETYPE"), DEVICETYPE);
    device.insert(QStringLiteral("VER"), VER);
    device.insert(QStringLiteral("SERIAL"), SERIAL);
    device.insert(QStringLiteral("VerP"), VerP);
    device.insert(QStringLiteral("VerA"), VerA);
    device.insert(QStringLiteral("HwrTypeM"), HwrTypeM);
    device.insert(QStringLiteral("HwrTypeS1"), HwrTypeS1);
    device.insert(QStringLiteral("HwrTypeS2"), HwrTypeS2);
    device.insert(QStringLiteral("HwrTypeS3"), HwrTypeS3);
    device.insert(QStringLiteral("HwrTypeR"), HwrTypeR);
    object.insert(QStringLiteral("DEVICE"), device);
}

// Sets only the three members below; the version numbers and hardware types stay as they were.
void TDeviceStruct::Emulate(bool)
{
    DEVICETYPE = ProductName;
    VER = QStringLiteral("0.98 7 2.48 2.48 2.48 42.00");
    SERIAL = 11;
}
