#pragma once

#include "gpio.h"

#ifdef QUELLON_HAVE_LIBGPIOD

#include <QMap>

#include <memory>

struct gpiod_chip;
struct gpiod_line;

// Pins through the kernel's GPIO character device (libgpiod): a read or a write is one call to
// the kernel, no process. The panel's pins are in wiringPi numbering and are mapped to the line
// offsets of the board's 40-pin header.
class TGpioChip : public TGpio
{
public:
    // The chip by name ("gpiochip0") or path; null where it cannot be opened (no such device on
    // this board, or no right to it).
    static std::unique_ptr<TGpioChip> Open(const QString& chip);

    ~TGpioChip() override;
    TGpioChip(const TGpioChip&) = delete;
    TGpioChip& operator=(const TGpioChip&) = delete;

    int Read(int pin) override;
    void Mode(int pin, bool output) override;
    void Pull(int pin, int pull) override;
    void Write(int pin, int value) override;

private:
    struct TLine {
        gpiod_line* Handle = nullptr; // requested, in the direction of Output
        bool Output = false;
        int Pull = Pull_Off;
        int Value = 0;
        bool Failed = false; // not asked again until its mode or pull changes
    };

    TGpioChip(gpiod_chip* chip, const QString& name);
    bool Request(int pin, TLine& line);

    gpiod_chip* Chip;
    const QString Name;
    QMap<int, TLine> Lines;
};

#endif
