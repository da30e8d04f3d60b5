#pragma once

#include "gpio.h"

#ifdef QUELLON_HAVE_WIRINGPI

// Pins through the board's GPIO library; set up once when created.
class TGpioWiringPi : public TGpio
{
public:
    TGpioWiringPi();

    int Read(int pin) override;
    void Mode(int pin, bool output) override;
    void Pull(int pin, int pull) override;
    void Write(int pin, int value) override;
};

#endif
