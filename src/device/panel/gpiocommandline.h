#pragma once

#include "gpio.h"

// Pins driven through the "gpio" command-line tool, on hosts without the GPIO library.
// Every call starts a process and waits for it.
class TGpioCommandLine : public TGpio
{
public:
    static const QString Program;

    int Read(int pin) override;
    void Mode(int pin, bool output) override;
    void Pull(int pin, int pull) override;
    void Write(int pin, int value) override;
};
