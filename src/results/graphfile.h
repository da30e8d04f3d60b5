#pragma once

#include "deviceseams.h"

#include <QList>
#include <QtGlobal>

class QBuffer;
class QByteArray;
class QIODevice;
struct TDrmTimesBlock;

// Identifiers of the waveform channels the program looks for; others are carried and ignored.
enum TGraphChannelId : int {
    GraphChannel_PhaseA = 1011,
    GraphChannel_PhaseB = 1012,
    GraphChannel_PhaseC = 1013,
    GraphChannel_PhaseAAlt = 1019, // taken when there is no 1011 channel
    GraphChannel_PhaseBAlt = 1020,
    GraphChannel_PhaseCAlt = 1021,
    GraphChannel_DriveCurrent = 1023,
    GraphChannel_DriveVoltage = 1024,
    GraphChannel_Vibration = 1025,
    GraphChannel_DriveRevolutions = 1026,
};

// The header in front of every channel of a waveform file: 55 bytes, little-endian, packed.
struct TGraphChannelHeader {
    static constexpr int Size = 55;

    quint32 SampleCount = 0;
    quint8 SampleFormat = 0; // 0 int16, 1 float32, other values: no sample bytes
    quint8 Reserved = 0;
    quint8 UnitCode = 0; // 1, 3 and 5 are the milli-units of 0, 2 and 4
    float Scale = 1;     // applied to int16 samples only
    quint64 SampleRate = 0;
    qint32 ChannelId = 0;

    // Decodes exactly Size bytes.
    static TGraphChannelHeader FromBytes(const char* bytes);
};

struct TGraphChannel : TGraphChannelHeader {
    qint64 DataOffset = 0; // first sample byte in the file
    qint64 DataSize = 0;   // sample bytes
};

struct TGraphPhaseChannels {
    qint32 PhaseA = -1;
    qint32 PhaseB = -1;
    qint32 PhaseC = -1;
    qint32 Extra = -1;
};

class TGraphFile;
class TTestStep;
bool GraphFileBytes(const TGraphFile* file, QByteArray* bytes);
void ClearGraphFileBuffer(TGraphFile* file);
bool LoadGraphFileBytes(TGraphFile* file, const QByteArray& bytes);

// One waveform file of the unit, kept whole in memory and split into channels. One channel at
// a time is the program's current sample source, read through GraphSampleReader.
class TGraphFile : public TWaveform
{
public:
    TGraphFile() = default;
    TGraphFile(const TGraphFile&) = delete;
    TGraphFile& operator=(const TGraphFile&) = delete;
    ~TGraphFile() override;

    bool BufferBytes(QByteArray* bytes) const override { return GraphFileBytes(this, bytes); }
    void ClearBuffer() override { ClearGraphFileBuffer(this); }
    bool LoadBytes(const QByteArray& bytes) override { return LoadGraphFileBytes(this, bytes); }

    bool ParseChannels(QIODevice* device);
    bool LoadFromDevice(QIODevice* device);
    int FindChannel(int channelId) const;
    int FindPhaseChannels(TGraphPhaseChannels* out, int extraParam);
    bool SelectChannel(int index);
    bool ConvertMilliUnits(int index);
    // The start-time differences and resistance jumps of the block's marks (drmanalysis.cpp).
    void CalcDrmParams(TDrmTimesBlock* times);

    QBuffer* Buffer = nullptr; // owned; null until something is loaded
    QList<TGraphChannel> Channels;
    bool Parsed = false;
};

// Value of sample `index` of the current source; 0 without a source or outside its channel.
using TGraphSampleReaderFunc = float (*)(int index);
extern TGraphSampleReaderFunc GraphSampleReader;

// The database's ways into a waveform. Every refill or drop of a buffer goes through these (or
// the class), so that the current sample source never points into freed bytes.
// The bytes of the buffer; false without a buffer.
bool GraphFileBytes(const TGraphFile* file, QByteArray* bytes);
// Drops the buffer and the channel list.
void ClearGraphFileBuffer(TGraphFile* file);
// A new buffer holding `bytes`, parsed afresh; the result of ParseChannels.
bool LoadGraphFileBytes(TGraphFile* file, const QByteArray& bytes);

// The step's waveform when it is one of ours (a step's waveforms are made by the waveform store).
TGraphFile* StepGraphFile(const TTestStep* step);

// The emulated unit's "graph" reply: the demonstration file "./GraphVibration.bin" written into
// target; a missing file leaves target as it was.
void LoadDemoVibrationGraph(QIODevice* target);
