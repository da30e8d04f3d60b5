#pragma once

#include "gpio.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <memory>

// Pins kept in memory: the emulated run and the tests. The pin state may be shared with the
// test that created the backend, so that it stays readable after the owner is gone.
class TGpioMemory : public TGpio
{
public:
    struct TPins {
        QMap<int, int> Levels;         // what each pin reads or was last written
        QMap<int, bool> Outputs;       // pin mode
        QMap<int, int> Pulls;          // pull-up/down setting
        QList<QPair<int, int>> Writes; // every write, in order
        int Reads = 0;
    };

    explicit TGpioMemory(std::shared_ptr<TPins> pins = std::make_shared<TPins>());

    int Read(int pin) override;
    void Mode(int pin, bool output) override;
    void Pull(int pin, int pull) override;
    void Write(int pin, int value) override;
    bool SetInputLevel(int pin, int level) override;

    const std::shared_ptr<TPins> Pins;
};
