#pragma once

#include "savedjsonparameters.h"

#include <QString>

// The updater keeps its own configuration class under the main program's class name; the
// namespace keeps the two apart inside quellon_core, which both programs link.
namespace Updater {

// One board of a device, or a software module when Path is not empty.
struct TBoardRecord {
    QString Name;
    QString Type;
    QString Ip;
    bool Main = false;
    int IdCPU = 0;
    int Port = 0;
    int MBAddr = 0;
    QString Path;
    QString Folder;
    QString File;

    bool IsModule() const { return !Path.isEmpty(); }
};

struct TDeviceRecord {
    static constexpr int MaxBoards = 10;

    QString Name;
    int IdDev = 0;
    TBoardRecord Boards[MaxBoards];
    int BoardCount = 0;
};

// Devices and boards of "updater.json"; read once, never written.
class TAppConfigStruct : public TSavedJSONParameters
{
public:
    static constexpr int MaxDevices = 10;

    void LoadFromJSON(const QJsonObject& object) override;
    void SaveToJSON(QJsonObject& object) override;

    // Null when the index lies outside the configured devices or boards.
    const TDeviceRecord* Device(int device) const;
    const TBoardRecord* Board(int device, int board) const;
    int BoardCount(int device) const;

    TDeviceRecord Devices[MaxDevices];
    int DeviceCount = 0;
};

} // namespace Updater

extern const QString UpdaterConfigFileName;
extern Updater::TAppConfigStruct UpdaterConfig;
