/*
 * Drives the pins through libgpiod lines, with each pin's wished settings and its handle kept in
 * Lines. Mode, and Pull on an input, store the wish and call Request, which gives up the old line
 * and asks for a new one. Read requests a line only when none is held, and Write reaches the pin
 * only through a held output line.
 */
#include "gpiochip.h"

#ifdef QUELLON_HAVE_LIBGPIOD

#include <QDebug>

#include <gpiod.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {
// wiringPi's pin numbers in order, as the line offsets (BCM numbers) of the board's chip.
constexpr int LineOfPin[] = {17, 18, 27, 22, 23, 24, 25, 4, 2, 3, 8, 7, 10, 9, 11, 14, 15, 28, 29, 30, 31, 5, 6, 13, 19,
    26, 12, 16, 20, 21, 0, 1};

const char* const Consumer = "quellon";

// The line offset of a wiringPi pin number; -1 for a number the header lacks.
int LineOffset(int pin)
{
    return pin >= 0 && pin < int(std::size(LineOfPin)) ? LineOfPin[pin] : -1;
}

int BiasFlags(int pull)
{
    switch (pull) {
    case TGpio::Pull_Down:
        return GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN;
    case TGpio::Pull_Up:
        return GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP;
    default:
        return GPIOD_LINE_REQUEST_FLAG_BIAS_DISABLE;
    }
}
} // namespace

std::unique_ptr<TGpioChip> TGpioChip::Open(const QString& chip)
{
    gpiod_chip* handle = gpiod_chip_open_lookup(chip.toLocal8Bit().constData());
    if (!handle)
        return nullptr;
    return std::unique_ptr<TGpioChip>(new TGpioChip(handle, chip));
}

TGpioChip::TGpioChip(gpiod_chip* chip, const QString& name)
    : Chip(chip)
    , Name(name)
{ }

TGpioChip::~TGpioChip()
{
    // Closing the chip releases its lines; an output keeps its last level.
    gpiod_chip_close(Chip);
}

bool TGpioChip::Request(int pin, TLine& line)
{
    // libgpiod refuses a request for a line already held, so the old one goes first.
    if (line.Handle) {
        gpiod_line_release(line.Handle);
        line.Handle = nullptr;
    }
    // Set ahead of the checks so that every early return leaves it standing; only success clears
    // it.
    line.Failed = true;
    const int offset = LineOffset(pin);
    gpiod_line* handle = offset >= 0 ? gpiod_chip_get_line(Chip, unsigned(offset)) : nullptr;
    if (!handle) {
        qWarning().noquote() << QStringLiteral("GPIO: pin %1 has no line on %2").arg(pin).arg(Name);
        return false;
    }
    int result = 0;
    if (line.Output) {
        // Starts at the stored level, so a Write made before Mode takes effect here.
        result = gpiod_line_request_output(handle, Consumer, line.Value);
    } else {
        result = gpiod_line_request_input_flags(handle, Consumer, BiasFlags(line.Pull));
        // A kernel that cannot set the bias still reads the line.
        if (result < 0 && (errno == EOPNOTSUPP || errno == EINVAL))
            result = gpiod_line_request_input(handle, Consumer);
    }
    if (result < 0) {
        qWarning().noquote()
            << QStringLiteral("GPIO: line %1 of %2: %3").arg(offset).arg(Name, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    line.Handle = handle;
    line.Failed = false;
    return true;
}

int TGpioChip::Read(int pin)
{
    TLine& line = Lines[pin];
    // After a failure this gives 0 without asking again, so a polled pin does not log a warning at
    // every read.
    if (!line.Handle && (line.Failed || !Request(pin, line)))
        return 0;
    const int value = gpiod_line_get_value(line.Handle);
    return value < 0 ? 0 : value;
}

void TGpioChip::Mode(int pin, bool output)
{
    TLine& line = Lines[pin];
    line.Output = output;
    Request(pin, line);
}

void TGpioChip::Pull(int pin, int pull)
{
    TLine& line = Lines[pin];
    line.Pull = pull;
    // An output only remembers the pull; it is applied once Mode makes the pin an input.
    if (!line.Output)
        Request(pin, line);
}

void TGpioChip::Write(int pin, int value)
{
    TLine& line = Lines[pin];
    line.Value = value;
    if (line.Handle && line.Output)
        gpiod_line_set_value(line.Handle, value);
}

#endif
