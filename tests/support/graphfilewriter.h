#pragma once

#include <QByteArray>
#include <QVector>

// Writes waveform files of the unit for tests: channels of a 55-byte little-endian header and
// their samples, one after another.
class TGraphFileWriter
{
public:
    struct THeader {
        quint32 SampleCount = 0;
        quint8 SampleFormat = 0;
        quint8 UnitCode = 0;
        float Scale = 1;
        quint64 SampleRate = 1000;
        qint32 ChannelId = 0;
    };

    // An int16 channel; the sample count is that of the samples.
    TGraphFileWriter& Int16(
        qint32 id, const QVector<qint16>& samples, float scale = 1, quint8 unitCode = 0, quint64 rate = 1000);
    TGraphFileWriter& Float32(
        qint32 id, const QVector<float>& samples, float scale = 1, quint8 unitCode = 0, quint64 rate = 1000);
    // A bare header, for counts and formats that do not match the bytes behind it.
    TGraphFileWriter& Header(const THeader& header);
    TGraphFileWriter& Raw(const QByteArray& bytes);

    const QByteArray& Bytes() const { return Data; }

private:
    QByteArray Data;
};
