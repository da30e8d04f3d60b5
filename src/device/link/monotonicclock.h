#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>
#include <memory>

// Milliseconds on a clock that only runs forward: time-outs must not jump when the program sets
// the system clock, and tests drive it by hand.
using TMonotonicClock = std::function<qint64()>;

// The steady clock of the host, counted from the call.
inline TMonotonicClock SteadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer]() { return timer->elapsed(); };
}
