#pragma once

#include "tcpmodbus.h"

#include <QString>

#include <functional>

// Where the updater lives and how long it waits; tests shorten the waits and move the directories.
struct TUpdaterOptions {
    // Empty: the directory of the running program (shared with the main program).
    QString ApplicationDir;

    TcpModbus::TTimings Link;
    // Pause after a firmware write before the board is asked again; slow boards restart longer.
    int LongRebootWaitMs = 7000;
    int ShortRebootWaitMs = 2000;
    int BoardWaitAttempts = 10;
    int BoardWaitPauseMs = 1000;
    // How the update run waits out a board's restart and the pauses between its wait attempts.
    // Empty: an event loop for that long, so that the window keeps answering; tests take each
    // wait as one tick of their own.
    std::function<void(int ms)> Wait;
    // Delay of the first device search after the window is built; negative: no automatic search.
    int SearchDelayMs = 500;

    // Removable media: boards with this host name mount them under RpiMediaDir, others under OtherMediaDir.
    QString RpiHostName = QStringLiteral("raspberrypi");
    QString RpiMediaDir = QStringLiteral("/media/rpi");
    QString OtherMediaDir = QStringLiteral("/media/orangepi");
};
