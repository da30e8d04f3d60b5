/*
 * Turns the "Devices" array of the configuration into fixed tables and answers lookups by index.
 * Loading sets the counts, and the accessors check each index against them, so slots beyond a
 * count are not reachable that way. The returned pointers refer to the tables themselves, and a
 * later load overwrites what they show.
 */
#include "updaterconfig.h"

#include <QJsonArray>

#include <algorithm>

const QString UpdaterConfigFileName = QStringLiteral("updater.json");
// Holds no devices until it is loaded; until then lookups return null and board counts are 0.
Updater::TAppConfigStruct UpdaterConfig;

namespace Updater {

static void ReadBoard(const QJsonObject& object, TBoardRecord& board)
{
    board.Name = ReadJsonString(object, QStringLiteral("Name"));
    board.Type = ReadJsonString(object, QStringLiteral("Type"));
    board.Main = ReadJsonBool(object, QStringLiteral("Main"));
    board.IdCPU = ReadJsonInt(object, QStringLiteral("IdCPU"));
    board.Ip = ReadJsonString(object, QStringLiteral("Ip"));
    board.Port = ReadJsonInt(object, QStringLiteral("Port"));
    board.MBAddr = ReadJsonInt(object, QStringLiteral("MBAddr"));
    board.Path = ReadJsonString(object, QStringLiteral("Path"));
    board.File = ReadJsonString(object, QStringLiteral("File"));
    board.Folder = ReadJsonString(object, QStringLiteral("Folder"));
}

void TAppConfigStruct::LoadFromJSON(const QJsonObject& object)
{
    const QJsonValue devicesValue = object.value(QStringLiteral("Devices"));
    // Without an array the previous tables and count stay as they were.
    if (!devicesValue.isArray())
        return;
    const QJsonArray devices = devicesValue.toArray();
    // The tables are fixed; entries beyond them are ignored.
    DeviceCount = std::min<int>(devices.size(), MaxDevices);
    for (int d = 0; d < DeviceCount; ++d) {
        const QJsonObject deviceObject = devices.at(d).toObject();
        TDeviceRecord& device = Devices[d];
        // Clears the slot first, so that boards from an earlier load do not survive and a device
        // without a "Boards" array ends with a count of 0.
        device = TDeviceRecord();
        device.Name = ReadJsonString(deviceObject, QStringLiteral("Name"));
        device.IdDev = ReadJsonInt(deviceObject, QStringLiteral("IdDev"));
        const QJsonValue boardsValue = deviceObject.value(QStringLiteral("Boards"));
        if (!boardsValue.isArray())
            continue;
        const QJsonArray boards = boardsValue.toArray();
        device.BoardCount = std::min<int>(boards.size(), TDeviceRecord::MaxBoards);
        for (int b = 0; b < device.BoardCount; ++b)
            ReadBoard(boards.at(b).toObject(), device.Boards[b]);
    }
}

// Leaves the object untouched, since this configuration is only read.
void TAppConfigStruct::SaveToJSON(QJsonObject&) { }

const TDeviceRecord* TAppConfigStruct::Device(int device) const
{
    return (device >= 0 && device < DeviceCount) ? &Devices[device] : nullptr;
}

const TBoardRecord* TAppConfigStruct::Board(int device, int board) const
{
    const TDeviceRecord* record = Device(device);
    // A bad device index gives a null record, which is tested before its board count is read.
    return (record && board >= 0 && board < record->BoardCount) ? &record->Boards[board] : nullptr;
}

int TAppConfigStruct::BoardCount(int device) const
{
    const TDeviceRecord* record = Device(device);
    // An unknown device counts as having no boards, so a loop over them simply does not run.
    return record ? record->BoardCount : 0;
}

} // namespace Updater
