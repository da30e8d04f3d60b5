#pragma once

#include "measurementdatastruct.h"
#include "statusstruct.h"

// Results of one measurement: JSON object "RESULTS", with "STATUS" and "MEASDATA" beside it.
class TMeasurementResultsStruct : public TStatusStruct, public TMeasurementDataStruct
{
public:
    struct TValue {
        int TYPE = 0; // TResultParam
        int UNITS = 0;
        double VALUE = 0;
    };
    static constexpr int MaxValues = 70;
    static constexpr int ResultChannels = 6; // HV CH1..CH3, then LV CH1..CH3

    void LoadFromJSON(const QJsonObject& parent) override;
    void SaveToJSON(QJsonObject& parent) override;
    void Emulate(bool measuring) override;

    // The value entries of one side's channel count: HVVALUES for channels 0-2, LVVALUES for 3-5,
    // at most MaxValues.
    int ValueCount(int channel) const;

    int METHODID = 0;
    int HVCH = 0;
    int LVCH = 0;
    int HVVALUES = 0;
    int LVVALUES = 0;
    int Averages = 0;
    TValue Values[ResultChannels][MaxValues];
    bool ChannelPresent[ResultChannels] = {};
    quint16 M_ID = 0;
    // A bare "graph_*.bin" name or empty: the name is joined to the measurement's directory.
    QString GraphFileName;
};
