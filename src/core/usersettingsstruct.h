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
    // The stored selection follows a rename of a node on its path: the selected transformer, one
    // of its ancestors or the selected test. A name may hold the " » " of display paths, so only
    // the tree can tell whether the renamed node is on the path (a neighbour "Т" of the selected
    // "Т » 1" has the text of its path before the selected one's): the caller gives the
    // transformer's display path and the test's name as the tree reads them before the rename and
    // after it. The stored selection follows only when it was that selection, compared without
    // regard to case as the tree finds names; a stored test is kept when no test name is given.
    // True when the stored selection changed.
    bool FollowRename(
        const QString& objectBefore, const QString& testBefore, const QString& objectAfter, const QString& testAfter);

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
