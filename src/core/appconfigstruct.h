#pragma once

#include "savedjsonparameters.h"

#include <QDir>
#include <QLocale>

// The instrument's configuration, "config.json" in the program directory.
class TAppConfigStruct : public TSavedJSONParameters
{
public:
    void LoadFromJSON(const QJsonObject& object) override;
    void SaveToJSON(QJsonObject& object) override;
    // Read only through the base class's LoadFromFile and written only through Save.
    bool LoadFromFile(const QString& fileName) override;
    bool SaveToFile(const QString& fileName) override;
    bool Save() override;
    // The instrument's own settings, for a start without a readable file.
    void LoadDefaults();

    // Built-in endpoints on the instrument's internal network.
    static const QString DefaultUrl;
    static const QString DefaultDBPath;

    int EmulateHardware = 0;
    QString Url;
    int ShowJSONTraffic = 0;
    QString DBPath;
    bool IsRemoteDB = false;
    static const int DefaultPCount = 8;
    int PCount = DefaultPCount;
    int Serial = 11;
    // Basic authorization of the unit's HTTP interface.
    QString HttpUser = QStringLiteral("admin");
    QString HttpPassword = QStringLiteral("8093");
};

extern TAppConfigStruct AppConfig;
extern QLocale AppLocale;

// The default locale, showing numbers without group separators ("230500.000").
void ResetAppLocale();

// The directory of the program itself (where config.json, the manual and the translations live).
QString ProgramDir();
// Points ProgramDir somewhere else (tests use a directory of their own); empty restores it.
void SetProgramDir(const QString& dir);

// "DBPath" when the database is remote and the path is a local absolute one, else ~/Quellon.
QDir GetDatabaseDir(const TAppConfigStruct& config);
