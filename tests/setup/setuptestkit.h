#pragma once

#include "objectparams.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class TDBLevel;

// Shared by the set-up tests: finding widgets and database nodes, and transformers to test on.

template <typename T> T* Find(const QObject* parent, const QString& name)
{
    return parent ? parent->findChild<T*>(name) : nullptr;
}

// A node of the open database by its display path below the program node, e.g. {"P", "T"}.
TDBLevel* DbNode(const QStringList& names);

// Nameplate data: windings 2, 3 or 4; connections of HV, MV, LV; notation; phases (0 or 1);
// the winding carrying the OLTC (-1 none).
TObjectParams Nameplate(
    int windings = 2, int hv = 0, int mv = 0, int lv = 1, int notation = 0, int phases = 0, int oltc = -1);
// The "OBJECT" content of a transformer file for that nameplate.
QJsonObject NameplateJson(const TObjectParams& nameplate);
