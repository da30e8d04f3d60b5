#include "gpio.h"

#include "gpiocommandline.h"
#include "gpiomemory.h"
#include "gpiowiringpi.h"

const QString TGpio::BoardHostName = QStringLiteral("raspberrypi");

bool TGpio::SetInputLevel(int, int)
{
    return false;
}

bool TGpio::LibraryAvailable()
{
#ifdef QUELLON_HAVE_WIRINGPI
    return true;
#else
    return false;
#endif
}

std::unique_ptr<TGpio> TGpio::Create(bool emulated, const QString& hostName)
{
    if (emulated)
        return std::make_unique<TGpioMemory>();
#ifdef QUELLON_HAVE_WIRINGPI
    if (hostName == BoardHostName)
        return std::make_unique<TGpioWiringPi>();
#else
    Q_UNUSED(hostName)
#endif
    return std::make_unique<TGpioCommandLine>();
}
