#pragma once

#include "drmtimesblock.h"
#include "savedjsonparameters.h"

#include <QDateTime>

// What the program adds to a result: date, temperatures, tap positions, DRM marks, cooling data.
// JSON object "RESULTSADD".
class TMeasurementResultsAddStruct : public TSavedJSONParameters, public TDrmTimesBlock
{
public:
    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;

    QDateTime Add_DateTime;
    double Add_TempAir = 0;
    double Add_TempRef = 0;
    double Add_TempObj = 0;
    int Add_LTC_Pos = 0;
    int Add_Prev_OLTC_Pos = 0;
    int Add_CoolingStartPeriod = 0;
    double Add_CoolingTempLiquid = 0;
};
