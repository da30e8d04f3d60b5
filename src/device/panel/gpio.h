#pragma once

#include <QString>

#include <memory>

// The board's GPIO pins in wiringPi numbering, as the front panel uses them.
class TGpio
{
public:
    enum TPull { Pull_Off = 0, Pull_Down = 1, Pull_Up = 2 };

    virtual ~TGpio() = default;
    // Never waits for the board: a backend that cannot answer at once gives the last level known.
    virtual int Read(int pin) = 0;
    virtual void Mode(int pin, bool output) = 0;
    virtual void Pull(int pin, int pull) = 0;
    virtual void Write(int pin, int value) = 0;
    // Sets the level an input pin reads; only a backend without real pins can.
    virtual bool SetInputLevel(int pin, int level);

    // The host name of the board's own operating system.
    static const QString BoardHostName;
    // The kernel's GPIO device of the board's pin header.
    static const QString BoardChip;
    // Whether the GPIO library was found when the program was built.
    static bool LibraryAvailable();
    // The kernel's GPIO device by name or path; null where it cannot be opened or the program
    // was built without libgpiod.
    static std::unique_ptr<TGpio> OpenChip(const QString& chip);
    // In-memory pins for an emulated unit; on the board, the GPIO library when the program was
    // built with it, else the kernel's GPIO device when it opens; the "gpio" tool otherwise.
    static std::unique_ptr<TGpio> Create(bool emulated, const QString& hostName, const QString& chip = BoardChip);
};
