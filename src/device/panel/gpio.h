#pragma once

#include <QString>

#include <memory>

// The board's GPIO pins in wiringPi numbering, as the front panel uses them.
class TGpio
{
public:
    enum TPull { Pull_Off = 0, Pull_Down = 1, Pull_Up = 2 };

    virtual ~TGpio() = default;
    virtual int Read(int pin) = 0;
    virtual void Mode(int pin, bool output) = 0;
    virtual void Pull(int pin, int pull) = 0;
    virtual void Write(int pin, int value) = 0;
    // Sets the level an input pin reads; only a backend without real pins can.
    virtual bool SetInputLevel(int pin, int level);

    // The host name of the board's own operating system.
    static const QString BoardHostName;
    // Whether the GPIO library was found when the program was built.
    static bool LibraryAvailable();
    // In-memory pins for an emulated unit; the library on the board when it was built with it;
    // the "gpio" tool otherwise.
    static std::unique_ptr<TGpio> Create(bool emulated, const QString& hostName);
};
