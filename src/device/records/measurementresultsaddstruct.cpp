/*
 * Carries the values added to a result to and from "RESULTSADD", with the DRM arrays filled only
 * while DRMTimesValid is set. That flag is read before the arrays and decides whether they are
 * read or reset, so loading a record without marks also clears those of an earlier load.
 */
#include "measurementresultsaddstruct.h"

#include "recordhelpers.h"

#include <QJsonArray>

void TMeasurementResultsAddStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue value = parent.value(QStringLiteral("RESULTSADD"));
    // This return comes before anything is touched, so DRMTimesChanged stays as it was too.
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    Add_DateTime = ReadJsonDateTime(o, QStringLiteral("Add_DateTime"));
    Add_TempAir = ReadJsonDouble(o, QStringLiteral("Add_TempAir"));
    Add_TempRef = ReadJsonDouble(o, QStringLiteral("Add_TempRef"));
    Add_TempObj = ReadJsonDouble(o, QStringLiteral("Add_TempObj"));
    Add_LTC_Pos = ReadJsonInt(o, QStringLiteral("Add_LTC_Pos"));
    Add_Prev_OLTC_Pos = ReadJsonInt(o, QStringLiteral("Add_Prev_OLTC_Pos"));
    DRMTimesValid = ReadJsonBool(o, QStringLiteral("DRMTimesValid"));
    if (DRMTimesValid) {
        ReadJsonDoubleArray(o, QStringLiteral("DRMTimes"), DRMTimes, 12);
        ReadJsonDoubleArray(o, QStringLiteral("DifferenceSwitchingStartTime"), DifferenceSwitchingStartTime, 3);
        ReadJsonDoubleArray(o, QStringLiteral("JumpResistance"), JumpResistance, 3);
    } else {
        // Assigning through the base resets the whole DRM block at once and leaves the Add_ fields
        // alone; a field added to TDrmTimesBlock later is covered as well.
        static_cast<TDrmTimesBlock&>(*this) = TDrmTimesBlock();
    }
    DRMTimesChanged = false;
    Add_CoolingStartPeriod = ReadJsonInt(o, QStringLiteral("Add_CoolingStartPeriod"));
    Add_CoolingTempLiquid = ReadJsonDouble(o, QStringLiteral("Add_CoolingTempLiquid"));
}

void TMeasurementResultsAddStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject o;
    // ISODate carries no milliseconds, so a saved time comes back in whole seconds.
    o.insert(QStringLiteral("Add_DateTime"), Add_DateTime.toString(Qt::ISODate));
    o.insert(QStringLiteral("Add_TempAir"), Add_TempAir);
    o.insert(QStringLiteral("Add_TempObj"), Add_TempObj);
    o.insert(QStringLiteral("Add_TempRef"), Add_TempRef);
    o.insert(QStringLiteral("Add_LTC_Pos"), Add_LTC_Pos);
    o.insert(QStringLiteral("Add_Prev_OLTC_Pos"), Add_Prev_OLTC_Pos);
    o.insert(QStringLiteral("DRMTimesValid"), DRMTimesValid ? 1 : 0);
    if (DRMTimesValid) {
        WriteJsonDoubleArray(o, QStringLiteral("DRMTimes"), DRMTimes, 12);
        WriteJsonDoubleArray(o, QStringLiteral("DifferenceSwitchingStartTime"), DifferenceSwitchingStartTime, 3);
        WriteJsonDoubleArray(o, QStringLiteral("JumpResistance"), JumpResistance, 3);
    } else {
        // Just an empty mark array is written here; the two derived arrays are left out, and
        // LoadFromJSON doesn't look for them while DRMTimesValid is false.
        o.insert(QStringLiteral("DRMTimes"), QJsonArray());
    }
    DRMTimesChanged = false;
    o.insert(QStringLiteral("Add_CoolingStartPeriod"), Add_CoolingStartPeriod);
    o.insert(QStringLiteral("Add_CoolingTempLiquid"), Add_CoolingTempLiquid);
    parent.insert(QStringLiteral("RESULTSADD"), o);
}
