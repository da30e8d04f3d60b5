/*
 * Moves two sensor factors between the record and the "DEVPARAM" object of a parent JSON; without
 * that object a load leaves both as they were, and emulation restores the values the fields start
 * with.
 */
#include "devparamstruct.h"

void TDevParamStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue value = parent.value(QStringLiteral("DEVPARAM"));
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    LTCI = ReadJsonDouble(o, QStringLiteral("LTCI"));
    LTCV = ReadJsonDouble(o, QStringLiteral("LTCV"));
}

void TDevParamStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject o;
    o.insert(QStringLiteral("LTCI"), LTCI);
    o.insert(QStringLiteral("LTCV"), LTCV);
    parent.insert(QStringLiteral("DEVPARAM"), o);
}

void TDevParamStruct::Emulate(bool)
{
    LTCI = 10.0;
    LTCV = 141.0;
}
