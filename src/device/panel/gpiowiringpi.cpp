#include "gpiowiringpi.h"

#ifdef QUELLON_HAVE_WIRINGPI

#include <QDebug>

// The few entry points of the library that the panel needs, declared here rather than taken
// from its header.
extern "C" {
int wiringPiSetup(void);
void pinMode(int pin, int mode);
void pullUpDnControl(int pin, int pud);
int digitalRead(int pin);
void digitalWrite(int pin, int value);
}

namespace {
constexpr int ModeInput = 0;
constexpr int ModeOutput = 1;
} // namespace

TGpioWiringPi::TGpioWiringPi()
{
    if (wiringPiSetup() < 0)
        qWarning() << "wiringPiSetup failed";
}

int TGpioWiringPi::Read(int pin)
{
    return digitalRead(pin);
}

void TGpioWiringPi::Mode(int pin, bool output)
{
    pinMode(pin, output ? ModeOutput : ModeInput);
}

void TGpioWiringPi::Pull(int pin, int pull)
{
    // The library's pull codes are those of TGpio::TPull.
    pullUpDnControl(pin, pull == Pull_Down || pull == Pull_Up ? pull : Pull_Off);
}

void TGpioWiringPi::Write(int pin, int value)
{
    digitalWrite(pin, value);
}

#endif
