/*
 * Carries one record of the unit's state between the fields of TStatusStruct and the "STATUS"
 * object of a parent JSON object, or fills it with made-up readings. Loading and saving use the
 * same keys, so a saved record reads back field by field. Loading also decides HasStatus, on which
 * the header's Reports... methods depend before they look at Status.
 */
#include "statusstruct.h"

#include "emulatedunit.h"

void TStatusStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue value = parent.value(QStringLiteral("STATUS"));
    // Cleared before the early return: without a "STATUS" object the other fields keep their
    // former values, and only this flag shows that Status was not read.
    HasStatus = false;
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    // A whole number, that is: a fraction or a text tells nothing of the unit's state.
    const QJsonValue status = o.value(QStringLiteral("Status"));
    // toInt gives -1 for anything but a whole number in int range, so 3.0 passes (3 == 3.0), while
    // 2.5 fails (-1 against 2.5). isDouble turns away texts and a missing key.
    HasStatus = status.isDouble() && status.toInt(-1) == status.toDouble();
    Temper = ReadJsonDouble(o, QStringLiteral("Temper"));
    Avrgs = ReadJsonInt(o, QStringLiteral("Avrgs"));
    Metod = ReadJsonInt(o, QStringLiteral("Metod"));
    Errors = ReadJsonInt(o, QStringLiteral("Errors"));
    Fan1 = ReadJsonDouble(o, QStringLiteral("Fan1"));
    Fan2 = ReadJsonDouble(o, QStringLiteral("Fan2"));
    Fan3 = ReadJsonDouble(o, QStringLiteral("Fan3"));
    Status = ReadJsonInt(o, QStringLiteral("Status"));
    Src1I = ReadJsonDouble(o, QStringLiteral("Src1I"));
    Src1U = ReadJsonDouble(o, QStringLiteral("Src1U"));
    Src2I = ReadJsonDouble(o, QStringLiteral("Src2I"));
    Src2U = ReadJsonDouble(o, QStringLiteral("Src2U"));
    Src3I = ReadJsonDouble(o, QStringLiteral("Src3I"));
    Src3U = ReadJsonDouble(o, QStringLiteral("Src3U"));
    VerP = ReadJsonDouble(o, QStringLiteral("VerP"));
    VerA = ReadJsonInt(o, QStringLiteral("VerA"));
    TMain = ReadJsonDouble(o, QStringLiteral("TMain"));
    TSrc1 = ReadJsonDouble(o, QStringLiteral("TSrc1"));
    TSrc2 = ReadJsonDouble(o, QStringLiteral("TSrc2"));
    TSrc3 = ReadJsonDouble(o, QStringLiteral("TSrc3"));
    TRly = ReadJsonDouble(o, QStringLiteral("TRly"));
    TPS = ReadJsonDouble(o, QStringLiteral("TPS"));
    KU = ReadJsonString(o, QStringLiteral("KU"));
    // The cast keeps the low 16 bits: 65537 would become 1.
    Serial = quint16(ReadJsonInt(o, QStringLiteral("Serial")));
}

// HasStatus has no key of its own; loading works it out again from "Status".
void TStatusStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject o;
    o.insert(QStringLiteral("Temper"), Temper);
    o.insert(QStringLiteral("Avrgs"), Avrgs);
    o.insert(QStringLiteral("Metod"), Metod);
    o.insert(QStringLiteral("Errors"), Errors);
    o.insert(QStringLiteral("Fan1"), Fan1);
    o.insert(QStringLiteral("Fan2"), Fan2);
    o.insert(QStringLiteral("Fan3"), Fan3);
    o.insert(QStringLiteral("Status"), Status);
    o.insert(QStringLiteral("Src1I"), Src1I);
    o.insert(QStringLiteral("Src1U"), Src1U);
    o.insert(QStringLiteral("Src2I"), Src2I);
    o.insert(QStringLiteral("Src2U"), Src2U);
    o.insert(QStringLiteral("Src3I"), Src3I);
    o.insert(QStringLiteral("Src3U"), Src3U);
    o.insert(QStringLiteral("VerP"), VerP);
    o.insert(QStringLiteral("VerA"), VerA);
    o.insert(QStringLiteral("TMain"), TMain);
    o.insert(QStringLiteral("TSrc1"), TSrc1);
    o.insert(QStringLiteral("TSrc2"), TSrc2);
    o.insert(QStringLiteral("TSrc3"), TSrc3);
    o.insert(QStringLiteral("TRly"), TRly);
    o.insert(QStringLiteral("TPS"), TPS);
    o.insert(QStringLiteral("KU"), KU);
    o.insert(QStringLiteral("Serial"), int(Serial));
    // Comes last because insert stores a copy: keys added to o afterwards would not reach parent.
    // An earlier "STATUS" is replaced.
    parent.insert(QStringLiteral("STATUS"), o);
}

// Src1I to Src3U and Serial are not touched and keep what they held.
void TStatusStruct::Emulate(bool measuring)
{
    // Counts on only while measuring, so calls outside a measurement leave the average count
    // standing.
    if (measuring)
        ++EmulatedAverages;
    Avrgs = EmulatedAverages;
    Temper = 30 + 300 * EmulatedDraw();
    Metod = 0;
    Errors = 0;
    Fan1 = Fan2 = Fan3 = 0;
    Status = EmulatedDeviceState(measuring);
    // A record loaded earlier may have left this false, and the made-up Status would then be
    // ignored.
    HasStatus = true;
    VerP = 1.0;
    VerA = 1;
    TMain = TSrc1 = TSrc2 = TSrc3 = TRly = TPS = 20.0;
    KU.clear();
}
