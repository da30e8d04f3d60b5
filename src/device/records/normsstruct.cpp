/*
 * Maps a test type to the limits that judge it and moves those limits between memory and the
 * "NORMS" object. LimitKeys is the single source: loading, saving and NormsBelongTo all start from
 * its list, and Limit turns each key into the address of its field. A new limit therefore needs
 * its key in LimitKeys and a matching branch in Limit.
 */
#include "normsstruct.h"

#include "savedjsonparameters.h"
#include "testtypes.h"

QStringList TNormsStruct::LimitKeys(int testMode)
{
    switch (testMode) {
    case TDevice::Test_TurnsRatio:
        return {QStringLiteral("TurnsRatio_Calculated"), QStringLiteral("TurnsRatio_Phases")};
    case TDevice::Test_VectorGroup:
        return {QStringLiteral("VectorGroupCheck_Phase")};
    case TDevice::Test_WindingResistance:
        return {QStringLiteral("WindingResistance_Phases")};
    // These three types return the same list, which is what makes NormsBelongTo accept norms
    // chosen for one of them when another is measured.
    case TDevice::Test_ShortCircuitVoltage:
    case TDevice::Test_FRSL:
    case TDevice::Test_ShortCircuitVoltageHighSCC:
        return {QStringLiteral("ShortCircuitVoltage_Psp")};
    case TDevice::Test_LossesAndNoLoadCurrent:
        return {QStringLiteral("LossesAndNoLoadCurrent_Base"), QStringLiteral("LossesAndNoLoadCurrent_Ratio")};
    case TDevice::Test_Vibration:
        return {QStringLiteral("Vibration_Alarm"), QStringLiteral("Vibration_Warning")};
    case TDevice::Test_DRM:
        return {QStringLiteral("DRM_DifferentSwitchingTime"), QStringLiteral("DRM_TotalSwitchingTime"),
            QStringLiteral("DRM_DynamicResistanceJump")};
    default:
        return {};
    }
}

bool TNormsStruct::NormsBelongTo(int testMode) const
{
    // The emptiness check matters: two types without limits both give an empty list, and the
    // comparison alone would call them a match.
    const QStringList keys = LimitKeys(TestMode);
    return !keys.isEmpty() && keys == LimitKeys(testMode);
}

double* TNormsStruct::Limit(const QString& key)
{
    if (key == QLatin1String("TurnsRatio_Phases"))
        return &TurnsRatio_Phases;
    if (key == QLatin1String("TurnsRatio_Calculated"))
        return &TurnsRatio_Calculated;
    if (key == QLatin1String("VectorGroupCheck_Phase"))
        return &VectorGroupCheck_Phase;
    if (key == QLatin1String("WindingResistance_Phases"))
        return &WindingResistance_Phases;
    if (key == QLatin1String("ShortCircuitVoltage_Psp"))
        return &ShortCircuitVoltage_Psp;
    if (key == QLatin1String("LossesAndNoLoadCurrent_Base"))
        return &LossesAndNoLoadCurrent_Base;
    if (key == QLatin1String("LossesAndNoLoadCurrent_Ratio"))
        return &LossesAndNoLoadCurrent_Ratio;
    if (key == QLatin1String("DRM_DifferentSwitchingTime"))
        return &DRM_DifferentSwitchingTime;
    if (key == QLatin1String("DRM_TotalSwitchingTime"))
        return &DRM_TotalSwitchingTime;
    if (key == QLatin1String("DRM_DynamicResistanceJump"))
        return &DRM_DynamicResistanceJump;
    if (key == QLatin1String("Vibration_Warning"))
        return &Vibration_Warning;
    if (key == QLatin1String("Vibration_Alarm"))
        return &Vibration_Alarm;
    // LoadFromJSON and SaveToJSON dereference the result without a check, which holds because each
    // key listed by LimitKeys has a branch above.
    return nullptr;
}

void TNormsStruct::LoadFromJSON(const QJsonObject& parent)
{
    // Without a "NORMS" object the record keeps its present name, type and limits.
    const QJsonValue value = parent.value(QStringLiteral("NORMS"));
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    Name = ReadJsonString(o, QStringLiteral("Name"));
    // TestMode has to be read before the loop, since it selects which keys are looked up.
    TestMode = ReadJsonInt(o, QStringLiteral("TestMode"));
    for (const QString& key : LimitKeys(TestMode))
        *Limit(key) = ReadJsonDouble(o, key);
}

void TNormsStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject o;
    o.insert(QStringLiteral("Name"), Name);
    o.insert(QStringLiteral("TestMode"), TestMode);
    for (const QString& key : LimitKeys(TestMode))
        o.insert(key, *Limit(key));
    parent.insert(QStringLiteral("NORMS"), o);
}
