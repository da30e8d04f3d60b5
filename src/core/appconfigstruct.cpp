/*
 * Turns the configuration into JSON and back, fills the gaps of an incomplete file, and holds the
 * process-wide AppConfig and AppLocale. Loading goes through LoadFromJSON, where an empty string
 * or a zero in certain fields gives way to a built-in value. Save puts the file in ProgramDir(),
 * so SetProgramDir must come before it to have an effect. GetDatabaseDir picks the data directory
 * from the values it is given.
 */
#include "appconfigstruct.h"

#include "constants.h"

#include <QCoreApplication>

const QString TAppConfigStruct::DefaultUrl = QStringLiteral("http://192.168.10.2/api/v1/");
const QString TAppConfigStruct::DefaultDBPath = QStringLiteral("\\\\192.168.10.1\\samba");

TAppConfigStruct AppConfig;
QLocale AppLocale = [] {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}();

void ResetAppLocale()
{
    // A QLocale copies the default locale when it is constructed, so a later QLocale::setDefault
    // reaches AppLocale only through this call.
    AppLocale = QLocale();
    // The flag is added with OR to keep the other number options the default locale carries.
    AppLocale.setNumberOptions(AppLocale.numberOptions() | QLocale::OmitGroupSeparator);
}

namespace {
QString ProgramDirOverride;
}

QString ProgramDir()
{
    if (!ProgramDirOverride.isEmpty())
        return ProgramDirOverride;
    // applicationDirPath needs the application object; before that exists the current directory
    // stands in.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void SetProgramDir(const QString& dir)
{
    ProgramDirOverride = dir;
}

void TAppConfigStruct::LoadFromJSON(const QJsonObject& object)
{
    EmulateHardware = ReadJsonInt(object, QStringLiteral("EmulateHardware"));
    ShowJSONTraffic = ReadJsonInt(object, QStringLiteral("ShowJSONTraffic"));
    Url = ReadJsonString(object, QStringLiteral("Url"));
    if (Url.isEmpty())
        Url = DefaultUrl;
    DBPath = ReadJsonString(object, QStringLiteral("DBPath"));
    if (DBPath.isEmpty())
        DBPath = DefaultDBPath;
    IsRemoteDB = ReadJsonBool(object, QStringLiteral("IsRemoteDB"));
    Serial = ReadJsonInt(object, QStringLiteral("Serial"));
    // Zero counts as not set: a Serial of 0 in the file comes back as 11.
    if (Serial == 0)
        Serial = 11;
    PCount = ReadJsonInt(object, QStringLiteral("PCount"));
    if (PCount == 0)
        PCount = 4;
    // Older files have no credentials: the unit's factory ones apply.
    const QString user = ReadJsonString(object, QStringLiteral("HttpUser"));
    HttpUser = user.isEmpty() ? QStringLiteral("admin") : user;
    const QString password = ReadJsonString(object, QStringLiteral("HttpPassword"));
    HttpPassword = password.isEmpty() ? QStringLiteral("8093") : password;
}

void TAppConfigStruct::SaveToJSON(QJsonObject& object)
{
    object.insert(QStringLiteral("EmulateHardware"), EmulateHardware);
    object.insert(QStringLiteral("Url"), Url);
    object.insert(QStringLiteral("ShowJSONTraffic"), ShowJSONTraffic);
    object.insert(QStringLiteral("DBPath"), DBPath);
    object.insert(QStringLiteral("IsRemoteDB"), IsRemoteDB);
    object.insert(QStringLiteral("PCount"), PCount);
    object.insert(QStringLiteral("Serial"), Serial);
    object.insert(QStringLiteral("HttpUser"), HttpUser);
    object.insert(QStringLiteral("HttpPassword"), HttpPassword);
}

void TAppConfigStruct::LoadDefaults()
{
    // A file without "PCount" reads as 4; without any file the instrument's own value holds.
    LoadFromJSON(QJsonObject());
    // Has to follow LoadFromJSON, which would put 4 here again.
    PCount = DefaultPCount;
}

bool TAppConfigStruct::LoadFromFile(const QString&)
{
    return false;
}

bool TAppConfigStruct::SaveToFile(const QString&)
{
    return false;
}

bool TAppConfigStruct::Save()
{
    // The qualified name is needed: this class's own SaveToFile returns false without writing.
    return TSavedJSONParameters::SaveToFile(QDir(ProgramDir()).filePath(ConfigFileName));
}

// A share path in backslash form (or any relative path) means nothing on this system.
static bool IsLocalAbsolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

QDir GetDatabaseDir(const TAppConfigStruct& config)
{
    // IsRemoteDB alone is not enough: DefaultDBPath starts with a backslash, so it too ends in the
    // folder under the home directory.
    if (config.IsRemoteDB && IsLocalAbsolutePath(config.DBPath))
        return QDir(config.DBPath);
    return QDir(QDir::home().filePath(ProductName));
}
