/*
 * Loads, saves and emulates one set of channel readings under "MEASDATA". Load and save build the
 * channel keys the same way, from the winding side name plus UA, UP, IA or IP, so a change to a
 * key must be made in both. Without a "MEASDATA" object a load changes nothing, and counter keeps
 * its old value too.
 */
#include "measurementdatastruct.h"

#include "constants.h"
#include "emulatedunit.h"

#include <ctime>

void TMeasurementDataStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue value = parent.value(QStringLiteral("MEASDATA"));
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    for (int c = 0; c < ChannelCount; ++c) {
        const QString& name = WindingSideNames[c];
        Channels[c].UA = ReadJsonDouble(o, name + QStringLiteral("UA"));
        Channels[c].UP = ReadJsonDouble(o, name + QStringLiteral("UP"));
        Channels[c].IA = ReadJsonDouble(o, name + QStringLiteral("IA"));
        Channels[c].IP = ReadJsonDouble(o, name + QStringLiteral("IP"));
    }
    FREQ = ReadJsonDouble(o, QStringLiteral("FREQ"));
    counter = ReadJsonInt(o, QStringLiteral("counter"));
}

void TMeasurementDataStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject o;
    for (int c = 0; c < ChannelCount; ++c) {
        const QString& name = WindingSideNames[c];
        o.insert(name + QStringLiteral("UA"), Channels[c].UA);
        o.insert(name + QStringLiteral("UP"), Channels[c].UP);
        o.insert(name + QStringLiteral("IA"), Channels[c].IA);
        o.insert(name + QStringLiteral("IP"), Channels[c].IP);
    }
    o.insert(QStringLiteral("FREQ"), FREQ);
    o.insert(QStringLiteral("counter"), counter);
    parent.insert(QStringLiteral("MEASDATA"), o);
}

void TMeasurementDataStruct::Emulate(bool)
{
    for (TChannel& channel : Channels) {
        channel.UA = 300 * EmulatedDraw();
        channel.UP = 360 * EmulatedDraw();
        channel.IA = 30 * EmulatedDraw();
        channel.IP = 360 * EmulatedDraw();
    }
    FREQ = 100 * EmulatedDraw();
    // Processor time in microseconds; never 0, since 0 means "no readings".
    const qint64 micros = qint64(std::clock()) * 1000000 / CLOCKS_PER_SEC;
    // The mask keeps the low 31 bits, so the cast to int can't turn negative; the count starts
    // over after 2147483648 microseconds, about 36 minutes of processor time. A masked 0 becomes
    // 1.
    counter = qMax(1, int(micros & 0x7fffffff));
}
