/*
 * Passes both calls to TNormsStruct, so only the "NORMS" object is handled here.
 */
#include "normsstructfile.h"

void TNormsStructFile::LoadFromJSON(const QJsonObject& parent)
{
    TNormsStruct::LoadFromJSON(parent);
}

void TNormsStructFile::SaveToJSON(QJsonObject& parent)
{
    TNormsStruct::SaveToJSON(parent);
}
