/*
 * Splits a waveform file held in memory into channels and makes one channel at a time readable
 * through the global GraphSampleReader. Bytes come in by LoadFromDevice or LoadGraphFileBytes,
 * ParseChannels records where the samples of each channel lie, and SelectChannel turns a channel
 * index into the shared Source. Source and the reader pointer exist once for all files, so
 * selecting a channel ends the selection made before, whichever file that came from.
 */
#include "graphfile.h"

#include "teststep.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {
const QString DemoGraphFileName = QStringLiteral("./GraphVibration.bin");

// The current sample source. It keeps a shallow copy of its file's bytes, so even a buffer
// changed behind our back cannot make a read touch freed memory; every refill or drop of a
// buffer through TGraphFile or the functions below clears the source first.
struct TSampleSource {
    // File and Channel are only compared, by ReleaseSource and ConvertMilliUnits; File is never
    // dereferenced.
    const TGraphFile* File = nullptr;
    int Channel = -1;
    QByteArray Bytes;
    // Points into Bytes, so the two must change together. Count is in samples, not bytes.
    const char* Samples = nullptr;
    qint64 Count = 0;
    float Scale = 1;
};
TSampleSource Source;

// Stands in while no channel is selected, so that GraphSampleReader can be called without a null
// check.
float ReadNothing(int)
{
    return 0;
}

float ReadInt16(int index)
{
    if (!Source.Samples || index < 0 || index >= Source.Count)
        return 0;
    // The index is widened before the multiplication, which could overflow an int. The 55-byte
    // headers can put samples at odd addresses, which qFromLittleEndian accepts. A raw 200 with
    // Scale 0.5 reads as 100.
    const qint16 sample = qFromLittleEndian<qint16>(Source.Samples + qint64(index) * 2);
    return float(sample) * Source.Scale;
}

float ReadFloat32(int index)
{
    if (!Source.Samples || index < 0 || index >= Source.Count)
        return 0;
    return qFromLittleEndian<float>(Source.Samples + qint64(index) * 4);
}

void ClearSource()
{
    Source = TSampleSource();
    GraphSampleReader = &ReadNothing;
}

// Before a file's buffer is refilled or deleted.
void ReleaseSource(const TGraphFile* file)
{
    if (Source.File == file)
        ClearSource();
}

// 1000 samples take 2000 bytes in format 0 and 4000 in format 1. With any other format the next
// header is expected right behind this one.
qint64 SampleBytes(const TGraphChannelHeader& header)
{
    switch (header.SampleFormat) {
    case 0:
        return qint64(header.SampleCount) * 2;
    case 1:
        return qint64(header.SampleCount) * 4;
    default:
        return 0;
    }
}
} // namespace

TGraphSampleReaderFunc GraphSampleReader = &ReadNothing;

// Fields are read one by one at their packed offsets, because the struct in memory may be padded.
// Bytes 23 to 54 are not decoded.
TGraphChannelHeader TGraphChannelHeader::FromBytes(const char* bytes)
{
    TGraphChannelHeader header;
    header.SampleCount = qFromLittleEndian<quint32>(bytes);
    header.SampleFormat = quint8(bytes[4]);
    header.Reserved = quint8(bytes[5]);
    header.UnitCode = quint8(bytes[6]);
    header.Scale = qFromLittleEndian<float>(bytes + 7);
    header.SampleRate = qFromLittleEndian<quint64>(bytes + 11);
    header.ChannelId = qFromLittleEndian<qint32>(bytes + 19);
    return header;
}

TGraphFile::~TGraphFile()
{
    ReleaseSource(this);
    delete Buffer;
    Buffer = nullptr;
    Channels.clear();
}

// Opens and closes the device itself, so it must come in closed. Once Parsed is set the device is
// not looked at, and new content needs the flag cleared first. Content too short for one header
// still counts as parsed, with no channels.
bool TGraphFile::ParseChannels(QIODevice* device)
{
    if (Parsed)
        return true;
    if (!device)
        return false;
    if (!Channels.isEmpty()) {
        ReleaseSource(this);
        Channels.clear();
    }
    if (!device->open(QIODevice::ReadOnly))
        return false;

    // Runs by the sizes the headers promise: 100 int16 samples in the first channel give
    // DataOffset 55, DataSize 200 and a next header at 255. A channel cut short at the end of the
    // file is still listed; SelectChannel refuses it.
    qint64 position = 0;
    char bytes[TGraphChannelHeader::Size];
    while (device->read(bytes, sizeof bytes) == qint64(sizeof bytes)) {
        position += TGraphChannelHeader::Size;
        TGraphChannel channel;
        static_cast<TGraphChannelHeader&>(channel) = TGraphChannelHeader::FromBytes(bytes);
        channel.DataOffset = position;
        channel.DataSize = SampleBytes(channel);
        Channels.append(channel);
        // A short skip leaves too few bytes for the next header, which ends the loop.
        device->skip(channel.DataSize);
        position += channel.DataSize;
    }
    device->close();
    Parsed = true;
    return true;
}

// A device that is already open is read from its current position and left open. If opening fails,
// the old content and its source stay in use.
bool TGraphFile::LoadFromDevice(QIODevice* device)
{
    if (!device)
        return false;
    const bool openedHere = !device->isOpen();
    if (openedHere && !device->open(QIODevice::ReadOnly))
        return false;
    ReleaseSource(this);
    if (!Buffer)
        Buffer = new QBuffer();
    if (!Buffer->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (openedHere)
            device->close();
        return false;
    }
    Buffer->write(device->readAll());
    Buffer->close();
    if (openedHere)
        device->close();
    // Otherwise ParseChannels would return at once and leave the old channel list over the new
    // bytes.
    Parsed = false;
    return ParseChannels(Buffer);
}

int TGraphFile::FindChannel(int channelId) const
{
    for (int i = 0; i < Channels.size(); ++i) {
        if (Channels.at(i).ChannelId == channelId)
            return i;
    }
    return -1;
}

// Returns the number of all channels in the file, not of those found. out may be null; it is reset
// to -1 before parsing, so a failure leaves no old indexes in it.
int TGraphFile::FindPhaseChannels(TGraphPhaseChannels* out, int extraParam)
{
    TGraphPhaseChannels found;
    if (out)
        *out = found;
    if (!Parsed && !ParseChannels(Buffer))
        return 0;
    // Each phase falls back on its own: a file with 1011 and 1020 gives phase A from the first and
    // phase B from the alternative.
    const auto firstOf = [this](int id, int alternative) {
        const int index = FindChannel(id);
        return index >= 0 ? index : FindChannel(alternative);
    };
    found.PhaseA = firstOf(GraphChannel_PhaseA, GraphChannel_PhaseAAlt);
    found.PhaseB = firstOf(GraphChannel_PhaseB, GraphChannel_PhaseBAlt);
    found.PhaseC = firstOf(GraphChannel_PhaseC, GraphChannel_PhaseCAlt);
    switch (extraParam) {
    case 26: // drive revolutions
        found.Extra = FindChannel(GraphChannel_DriveRevolutions);
        break;
    case 27: // drive current
    case 28: // crest factor of the drive current
        found.Extra = FindChannel(GraphChannel_DriveCurrent);
        break;
    case 32: // drive voltage
        found.Extra = FindChannel(GraphChannel_DriveVoltage);
        break;
    case 33: // vibration peak
        found.Extra = FindChannel(GraphChannel_Vibration);
        break;
    default:
        break;
    }
    if (out)
        *out = found;
    return int(Channels.size());
}

// The old source goes first, so a refusal leaves GraphSampleReader returning 0 and not the samples
// of the previous channel.
bool TGraphFile::SelectChannel(int index)
{
    ClearSource();
    if (!Buffer || index < 0 || index >= Channels.size())
        return false;
    const TGraphChannel& channel = Channels.at(index);
    const QByteArray& bytes = Buffer->data();
    const quint64 size = quint64(bytes.size());
    // The whole channel must lie inside the buffer, since the readers check an index only against
    // Count. Offset 55 with 200 bytes needs a file of at least 255.
    if (quint64(channel.DataOffset) >= size || quint64(channel.DataOffset) + quint64(channel.DataSize) > size)
        return false;
    TGraphSampleReaderFunc reader = nullptr;
    switch (channel.SampleFormat) {
    case 0:
        reader = &ReadInt16;
        break;
    case 1:
        reader = &ReadFloat32;
        break;
    default:
        return false;
    }
    Source.File = this;
    Source.Channel = index;
    Source.Bytes = bytes;
    // Taken from the source's own copy, not from Buffer, so Bytes has to be set before this.
    Source.Samples = Source.Bytes.constData() + channel.DataOffset;
    Source.Count = channel.SampleCount;
    Source.Scale = channel.Scale;
    GraphSampleReader = reader;
    return true;
}

// Turns a milli-unit into its base unit: code 3 becomes 2, and a raw 2500 at scale 1 then reads as
// 2.5. A second call finds an even code and returns false. Float channels are refused because
// their reader ignores Scale.
bool TGraphFile::ConvertMilliUnits(int index)
{
    if (index < 0 || index >= Channels.size())
        return false;
    TGraphChannel& channel = Channels[index];
    if (channel.SampleFormat != 0 || (channel.UnitCode != 1 && channel.UnitCode != 3 && channel.UnitCode != 5))
        return false;
    channel.UnitCode -= 1;
    channel.Scale /= 1000;
    // Only the source of this very channel reads in the new unit; another file's stays as it is.
    if (Source.File == this && Source.Channel == index)
        Source.Scale /= 1000;
    return true;
}

bool GraphFileBytes(const TGraphFile* file, QByteArray* bytes)
{
    if (!file || !file->Buffer || !bytes)
        return false;
    *bytes = file->Buffer->data();
    return true;
}

void ClearGraphFileBuffer(TGraphFile* file)
{
    if (!file)
        return;
    ReleaseSource(file);
    delete file->Buffer;
    file->Buffer = nullptr;
    file->Channels.clear();
    // If this stayed true, the next ParseChannels would report success with an empty channel list.
    file->Parsed = false;
}

bool LoadGraphFileBytes(TGraphFile* file, const QByteArray& bytes)
{
    if (!file)
        return false;
    ClearGraphFileBuffer(file);
    file->Buffer = new QBuffer();
    file->Buffer->setData(bytes);
    return file->ParseChannels(file->Buffer);
}

void LoadDemoVibrationGraph(QIODevice* target)
{
    if (!target)
        return;
    // Opened before target, because opening target truncates it.
    QFile file(DemoGraphFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (target->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        target->write(file.readAll());
        target->close();
    }
}

// Null for a null step, a step without a waveform, and a waveform of another class.
TGraphFile* StepGraphFile(const TTestStep* step)
{
    return step ? dynamic_cast<TGraphFile*>(step->GraphFile) : nullptr;
}
