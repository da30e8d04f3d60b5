/*
 * Picks the pins' backend, at run time by the emulation flag and the host name, at build time by
 * the libraries found.
 */
#include "gpio.h"

#include "gpiochip.h"
#include "gpiocommandline.h"
#include "gpiomemory.h"
#include "gpiowiringpi.h"

const QString TGpio::BoardHostName = QStringLiteral("raspberrypi");
const QString TGpio::BoardChip = QStringLiteral("gpiochip0");

// The answer of a backend that does not override this: no level was set.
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

std::unique_ptr<TGpio> TGpio::OpenChip(const QString& chip)
{
#ifdef QUELLON_HAVE_LIBGPIOD
    return TGpioChip::Open(chip);
#else
    Q_UNUSED(chip)
    return nullptr;
#endif
}

std::unique_ptr<TGpio> TGpio::Create(bool emulated, const QString& hostName, const QString& chip)
{
    // Comes before the host check, so emulation on the board itself still gets in-memory pins.
    if (emulated)
        return std::make_unique<TGpioMemory>();
    // The pins are wiringPi's numbers of the board's header: another host's chip is not that.
    if (hostName == BoardHostName) {
#ifdef QUELLON_HAVE_WIRINGPI
        Q_UNUSED(chip)
        return std::make_unique<TGpioWiringPi>();
#else
        // Null, from a failed open or a build without libgpiod, falls through to the command-line
        // tool.
        if (std::unique_ptr<TGpio> device = OpenChip(chip))
            return device;
#endif
    }
    return std::make_unique<TGpioCommandLine>();
}
