/*
 * Converts the two switching times to and from the nested "SETTINGS" and "CONTROL" objects; the
 * timeout and direction stay in memory only. If either object is absent on loading, both times
 * keep their values.
 */
#include "oltcparamstruct.h"

void TOLTCParamStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue settings = parent.value(QStringLiteral("SETTINGS"));
    if (!settings.isObject())
        return;
    const QJsonValue control = settings.toObject().value(QStringLiteral("CONTROL"));
    if (!control.isObject())
        return;
    const QJsonObject o = control.toObject();
    NMS = ReadJsonInt(o, QStringLiteral("NMS"));
    FMS = ReadJsonInt(o, QStringLiteral("FMS"));
}

void TOLTCParamStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject control;
    control.insert(QStringLiteral("NMS"), NMS);
    control.insert(QStringLiteral("FMS"), FMS);
    QJsonObject settings;
    settings.insert(QStringLiteral("CONTROL"), control);
    // Replaces a "SETTINGS" object already in parent as a whole, so anything to be added there
    // must be inserted afterwards.
    parent.insert(QStringLiteral("SETTINGS"), settings);
}
