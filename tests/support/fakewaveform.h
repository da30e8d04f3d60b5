#pragma once

#include "deviceseams.h"
#include "teststep.h"

#include <QByteArray>
#include <QIODevice>

// A waveform held as plain bytes; counts its deletions where a test asks for it.
class TFakeWaveform : public TWaveform
{
public:
    explicit TFakeWaveform(int* deletions = nullptr)
        : Deletions(deletions)
    { }
    explicit TFakeWaveform(const QByteArray& bytes)
        : Bytes(bytes)
        , HasBuffer(true)
    { }
    ~TFakeWaveform() override
    {
        if (Deletions)
            ++*Deletions;
    }

    bool BufferBytes(QByteArray* bytes) const override
    {
        if (!HasBuffer)
            return false;
        *bytes = Bytes;
        return true;
    }
    void ClearBuffer() override
    {
        Bytes.clear();
        HasBuffer = false;
        Parsed = false;
    }
    bool LoadBytes(const QByteArray& bytes) override
    {
        Bytes = bytes;
        HasBuffer = true;
        Parsed = true;
        return true;
    }

    QByteArray Bytes;
    bool HasBuffer = false;
    bool Parsed = false;
    int* Deletions = nullptr;
};

// Makes fake waveforms; a "graph" reply is read whole into the step's waveform.
class TFakeWaveformStore : public TWaveformStore
{
public:
    TWaveform* CreateGraphFile() override { return new TFakeWaveform(); }
    void LoadStepGraph(TTestStep* step, QIODevice* data) override
    {
        ++Loads;
        if (!step->GraphFile)
            step->GraphFile = new TFakeWaveform();
        step->GraphFile->LoadBytes(data ? data->readAll() : QByteArray());
    }
    // The emulated unit's waveform: DemoBytes.
    void LoadDemoGraph(QIODevice* target) override
    {
        if (target && target->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            target->write(DemoBytes);
            target->close();
        }
    }
    int Loads = 0;
    QByteArray DemoBytes;
};
