/*
 * Builds a waveform file in memory by appending to one byte array, so the order of chained calls
 * is the order in the file. Int16 and Float32 take the header's count from their samples, while
 * Header and Raw append what they are given.
 */
#include "graphfilewriter.h"

#include <QtEndian>

namespace {
template <typename T> void Append(QByteArray& data, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    data.append(bytes, sizeof bytes);
}

template <typename T> void AppendAll(QByteArray& data, const QVector<T>& samples)
{
    for (const T sample : samples)
        Append<T>(data, sample);
}
} // namespace

TGraphFileWriter& TGraphFileWriter::Header(const THeader& header)
{
    // The explicit types fix the field widths: 4+1+1+1+4+8+4 = 23 bytes, which the 32 zeros at the
    // end bring to 55.
    Append<quint32>(Data, header.SampleCount);
    Append<quint8>(Data, header.SampleFormat);
    Append<quint8>(Data, 0);
    Append<quint8>(Data, header.UnitCode);
    Append<float>(Data, header.Scale);
    Append<quint64>(Data, header.SampleRate);
    Append<qint32>(Data, header.ChannelId);
    Data.append(QByteArray(32, '\0'));
    return *this;
}

TGraphFileWriter& TGraphFileWriter::Int16(
    qint32 id, const QVector<qint16>& samples, float scale, quint8 unitCode, quint64 rate)
{
    Header({quint32(samples.size()), 0, unitCode, scale, rate, id});
    AppendAll(Data, samples);
    return *this;
}

TGraphFileWriter& TGraphFileWriter::Float32(
    qint32 id, const QVector<float>& samples, float scale, quint8 unitCode, quint64 rate)
{
    // Format 1 goes with float samples, 0 with 16-bit ones.
    Header({quint32(samples.size()), 1, unitCode, scale, rate, id});
    AppendAll(Data, samples);
    return *this;
}

TGraphFileWriter& TGraphFileWriter::Raw(const QByteArray& bytes)
{
    Data.append(bytes);
    return *this;
}
