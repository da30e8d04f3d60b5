#include "setuptestkit.h"

#include "constants.h"
#include "databaselevel.h"

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
}

TDBLevel* DbNode(const QStringList& names)
{
    if (!DatabaseRoot)
        return nullptr;
    QString path = Sep + ProductName;
    for (const QString& name : names)
        path += Sep + name;
    return DatabaseRoot->FindByDisplayPath(path);
}

TObjectParams Nameplate(int windings, int hv, int mv, int lv, int notation, int phases, int oltc)
{
    TObjectParams p;
    p.Windings = windings;
    p.VectorGroup[0] = hv;
    p.VectorGroup[1] = mv;
    p.VectorGroup[2] = lv;
    p.PhasesMark = notation;
    p.Phases = phases;
    p.OLTC = oltc;
    p.UpdateTerminalNames();
    return p;
}

QJsonObject NameplateJson(const TObjectParams& nameplate)
{
    TObjectParams copy = nameplate;
    QJsonObject json;
    copy.SaveToJSON(json);
    return json.value(QStringLiteral("OBJECT")).toObject();
}
