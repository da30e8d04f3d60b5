#pragma once

#include "objectparams.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class TDBLevel;
class TTemplateWin;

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

// Shows the frame and presses its OK. With refusalExpected answers each message box it raises and
// gives them as "title|text", followed by "closed" should the frame not stay open; otherwise
// gives "accepted" when the frame closed accepted and "not accepted" when it did not.
QStringList OkOutcome(TTemplateWin* frame, bool refusalExpected);
