#pragma once

#include "savedjsonparameters.h"

#include <QByteArray>

// Sorts the stored calculated-parameter choice: present entries first by their low 12 bits,
// adjacent repeats dropped, freed slots zeroed.
void NormalizeCalcParams(int codes[20]);

// The operator's settings, "user_settings.json" in the database directory.
class TUserSettingsStruct : public TSavedJSONParameters
{
public:
    TUserSettingsStruct();

    void LoadFromJSON(const QJsonObject& object) override;
    void SaveToJSON(QJsonObject& object) override;
    // Read only through the base class's LoadFromFile and written only through Save.
    bool LoadFromFile(const QString& fileName) override;
    bool SaveToFile(const QString& fileName) override;
    bool Save() override;
    // The stored selection follows a node of the tree that was renamed: the selected
    // transformer, one of its ancestors or the selected test. The paths are display paths
    // (" » "-separated names, compared without regard to case, as the tree finds them). True
    // when the selection changed.
    bool FollowRename(const QString& oldDisplayPath, const QString& newDisplayPath);

    int CALCUSERDATA[20];
    QString SelectedObjectPath;
    QString SelectedTestPath;
    int SortColumnDB = 1;
    int SortOrderDB = 1;
    int Format = 0;
    bool ShowTgPercent = false;
    bool ReportFull = false;
    QByteArray WindowGeometry;
    // The demonstration transformer has been written into this database: from then on it is the
    // operator's, and one he renamed, moved or deleted is not written again.
    bool ReportDemoWritten = false;
};

extern TUserSettingsStruct UserSettings;
