#pragma once

// What the updater tests share: options for boards on the loopback, whose waits are ticks of the
// test rather than time, and a firmware image that no two offsets confuse.

#include "updateroptions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <functional>

// The run's waits, in order; each is handled at once, after the events that were due.
struct TCountedWaits {
    QList<int> Waits;
    std::function<void(int ms)> OnWait;

    void Reset()
    {
        Waits.clear();
        OnWait = nullptr;
    }
};

inline TUpdaterOptions LoopbackOptions(const QString& appDir, TCountedWaits& waits)
{
    TUpdaterOptions options;
    options.ApplicationDir = appDir;
    options.Link.ConnectAttempts = 3;
    options.Link.ConnectAttemptMs = 150;
    // Boards here answer, hang up or refuse: only an answer or an abort may end a reply wait,
    // however busy the machine.
    options.Link.ReplyTimeoutMs = 600000;
    options.BoardWaitAttempts = 5;
    options.Wait = [&waits](int ms) {
        waits.Waits << ms;
        QCoreApplication::processEvents();
        if (waits.OnWait)
            waits.OnWait(ms);
    };
    options.SearchDelayMs = -1;
    return options;
}

inline QByteArray TestImage(int size)
{
    QByteArray image(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 13 + i / 253) & 0xFF);
    return image;
}
