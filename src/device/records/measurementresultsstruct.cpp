/*
 * Maps one measurement's results to nested JSON and back: side, channel, then numbered entries,
 * with ChannelPresent recording which channels exist. HVCH and LVCH only switch a side on or off
 * here; which of its three channels are there is decided by the objects found on load and by
 * ChannelPresent on save. ValueCount bounds the walks through the entries. Status and live
 * readings go through the two bases on the same parent, and on load they are reached only if
 * "RESULTS" is an object.
 */
#include "measurementresultsstruct.h"

#include "constants.h"
#include "emulatedunit.h"
#include "recordhelpers.h"

namespace {
// Value keys are side-based: HV CH2 entry 0 is "100", LV CH3 entry 1 is "1201".
QString ValueKey(int channel, int index)
{
    // Channels 0-2 give side 0 and 3-5 give side 1. An index stays below MaxValues, 70, so the
    // step of 100 between channels keeps their keys apart: HV CH1 ends at "69" at most and HV CH2
    // starts at "100".
    const int side = channel / 3;
    return QString::number(side * 1000 + 100 * (channel % 3) + index);
}
} // namespace

int TMeasurementResultsStruct::ValueCount(int channel) const
{
    // HVVALUES and LVVALUES keep the number found in the file, so the limit is applied here at the
    // time of use: 500 gives 70 and -3 gives 0. A loop over loaded entries must take its bound
    // from this method to stay inside Values.
    const int count = channel < 3 ? HVVALUES : LVVALUES;
    return qBound(0, count, MaxValues);
}

void TMeasurementResultsStruct::LoadFromJSON(const QJsonObject& parent)
{
    const QJsonValue value = parent.value(QStringLiteral("RESULTS"));
    if (!value.isObject())
        return;
    const QJsonObject results = value.toObject();
    METHODID = ReadJsonInt(results, QStringLiteral("METHODID"));
    HVCH = ReadJsonInt(results, QStringLiteral("HVCH"));
    HVVALUES = ReadJsonInt(results, QStringLiteral("HVVALUES"));
    LVCH = ReadJsonInt(results, QStringLiteral("LVCH"));
    LVVALUES = ReadJsonInt(results, QStringLiteral("LVVALUES"));
    Averages = ReadJsonInt(results, QStringLiteral("Averages"));
    // Only the low 16 bits are kept: 65537 becomes 1.
    M_ID = quint16(ReadJsonInt(results, QStringLiteral("M_ID")));
    // Presence is rebuilt from this record alone, so a channel of an earlier load doesn't stay
    // marked.
    for (bool& present : ChannelPresent)
        present = false;

    for (int side = 0; side < 2; ++side) {
        if ((side == 0 ? HVCH : LVCH) == 0)
            continue;
        const QJsonValue sideValue = results.value(SideNames[side]);
        if (!sideValue.isObject())
            continue;
        const QJsonObject sideObject = sideValue.toObject();
        for (int ch = 0; ch < 3; ++ch) {
            const QJsonValue channelValue = sideObject.value(ChannelNames[ch]);
            if (!channelValue.isObject())
                continue;
            const int channel = side * 3 + ch;
            ChannelPresent[channel] = true;
            const QJsonObject channelObject = channelValue.toObject();
            const int count = ValueCount(channel);
            for (int i = 0; i < count; ++i) {
                const QJsonValue entryValue = channelObject.value(ValueKey(channel, i));
                if (!entryValue.isObject())
                    continue;
                const QJsonObject entry = entryValue.toObject();
                Values[channel][i].TYPE = ReadJsonInt(entry, QStringLiteral("TYPE"));
                Values[channel][i].UNITS = ReadJsonInt(entry, QStringLiteral("UNITS"));
                Values[channel][i].VALUE = ReadJsonDouble(entry, QStringLiteral("VALUE"));
            }
        }
    }

    // The name is later joined to a directory: anything but a bare waveform name is dropped.
    const QString graphName = ReadJsonString(results, QStringLiteral("GraphFileName"));
    GraphFileName = IsGraphFileName(graphName) ? graphName : QString();

    TStatusStruct::LoadFromJSON(parent);
    TMeasurementDataStruct::LoadFromJSON(parent);
}

void TMeasurementResultsStruct::SaveToJSON(QJsonObject& parent)
{
    QJsonObject results;
    results.insert(QStringLiteral("METHODID"), METHODID);
    results.insert(QStringLiteral("HVCH"), HVCH);
    results.insert(QStringLiteral("HVVALUES"), HVVALUES);
    results.insert(QStringLiteral("LVCH"), LVCH);
    results.insert(QStringLiteral("LVVALUES"), LVVALUES);
    results.insert(QStringLiteral("Averages"), Averages);
    results.insert(QStringLiteral("M_ID"), int(M_ID));
    for (int side = 0; side < 2; ++side) {
        if ((side == 0 ? HVCH : LVCH) == 0)
            continue;
        QJsonObject sideObject;
        for (int ch = 0; ch < 3; ++ch) {
            const int channel = side * 3 + ch;
            // An absent channel is left out rather than written empty, since an empty object would
            // load as present.
            if (!ChannelPresent[channel])
                continue;
            QJsonObject channelObject;
            const int count = ValueCount(channel);
            for (int i = 0; i < count; ++i) {
                QJsonObject entry;
                entry.insert(QStringLiteral("TYPE"), Values[channel][i].TYPE);
                entry.insert(QStringLiteral("UNITS"), Values[channel][i].UNITS);
                entry.insert(QStringLiteral("VALUE"), Values[channel][i].VALUE);
                channelObject.insert(ValueKey(channel, i), entry);
            }
            sideObject.insert(ChannelNames[ch], channelObject);
        }
        // A side with a nonzero count is written even when none of its channels is present.
        results.insert(SideNames[side], sideObject);
    }
    if (!GraphFileName.isEmpty())
        results.insert(QStringLiteral("GraphFileName"), GraphFileName);
    parent.insert(QStringLiteral("RESULTS"), results);

    TStatusStruct::SaveToJSON(parent);
    TMeasurementDataStruct::SaveToJSON(parent);
}

void TMeasurementResultsStruct::Emulate(bool measuring)
{
    METHODID = 0;
    HVCH = 3;
    LVCH = 3;
    HVVALUES = 3;
    LVVALUES = 3;
    // The qualified names run each base's own version; a plain Emulate call would come back to
    // this override.
    TMeasurementDataStruct::Emulate(measuring);
    TStatusStruct::Emulate(measuring);
    Averages = EmulatedAverages;
    M_ID = EmulatedMeasurementId;
    // 3 + 3 covers the six rows of Values, and the entries 0 to 2 filled below match the three
    // values per side set above.
    const int channels = HVCH + LVCH;
    for (int channel = 0; channel < channels; ++channel) {
        ChannelPresent[channel] = true;
        Values[channel][0] = {1, 1, 30 + 300 * EmulatedDraw()};
        Values[channel][1] = {2, 2, 30 + 300 * EmulatedDraw()};
        Values[channel][2] = {12, 2, 20.9};
    }
}
