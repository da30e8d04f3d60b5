/*
 * Stands in for real pins by keeping levels, modes, pulls and a write log in one shared state;
 * SetInputLevel changes a level without logging it as a write.
 */
#include "gpiomemory.h"

TGpioMemory::TGpioMemory(std::shared_ptr<TPins> pins)
    : Pins(std::move(pins))
{ }

int TGpioMemory::Read(int pin)
{
    ++Pins->Reads;
    // A pin that was never set reads 0.
    return Pins->Levels.value(pin, 0);
}

void TGpioMemory::Mode(int pin, bool output)
{
    Pins->Outputs[pin] = output;
}

void TGpioMemory::Pull(int pin, int pull)
{
    Pins->Pulls[pin] = pull;
}

void TGpioMemory::Write(int pin, int value)
{
    Pins->Levels[pin] = value;
    Pins->Writes.append({pin, value});
}

bool TGpioMemory::SetInputLevel(int pin, int level)
{
    Pins->Levels[pin] = level;
    return true;
}
