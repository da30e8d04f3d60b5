#pragma once

// TManualClock: a monotonic clock that moves only when the test says so, for the link and the
// scheduler, whose time-outs then count the test's ticks instead of the machine's speed.

#include <QtGlobal>

#include <functional>

class TManualClock
{
public:
    // The clock to hand to the object under test; it reads this object, which must outlive it.
    std::function<qint64()> Function()
    {
        return [this]() { return NowMs; };
    }
    qint64 Now() const { return NowMs; }
    void Advance(qint64 ms) { NowMs += ms; }

private:
    qint64 NowMs = 1000;
};
