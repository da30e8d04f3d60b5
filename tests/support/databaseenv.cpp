/*
 * Points the global configuration at a fixture's directory for one object's lifetime and opens the
 * tree there.
 */
#include "databaseenv.h"

#include "appconfigstruct.h"
#include "databaselevel.h"
#include "usersettingsstruct.h"

#include <QWidget>

TDatabaseEnv::TDatabaseEnv()
    : DialogParent(new QWidget)
    , SavedRemote(AppConfig.IsRemoteDB)
    , SavedPath(AppConfig.DBPath)
{
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = DatabaseDir();
    UserSettings.SelectedObjectPath.clear();
    UserSettings.SelectedTestPath.clear();
}

TDatabaseEnv::~TDatabaseEnv()
{
    // Runs while DBPath still names the fixture and the dialog parent given to OpenDatabase still
    // exists.
    CloseDatabase();
    delete DialogParent;
    AppConfig.IsRemoteDB = SavedRemote;
    AppConfig.DBPath = SavedPath;
}

bool TDatabaseEnv::Open()
{
    return OpenDatabase(GetDatabaseDir(AppConfig), DialogParent);
}
