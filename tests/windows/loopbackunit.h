#pragma once

// A result window that drives the unit itself, tested against the loopback unit: the program's
// link sends real requests to a TFakeUnitServer, a test timer moves the link's clock one tick at
// a time and polls the window every PollTicks ticks, and the unit measures from a start until a
// stop it acts on reaches it (its status and results say so).

#include "appconfigstruct.h"
#include "hardwareinterface.h"
#include "measuringunit.h"

#include <QTimer>

#include <functional>

class TLoopbackUnit : public TMeasuringUnit
{
public:
    static constexpr int TickMs = 20;
    static constexpr int PollTicks = 12;

    TLoopbackUnit(THardwareInterface* link, TManualClock* clock, std::function<void()> poll)
        : TMeasuringUnit(clock)
        , Link(link)
        , Clock(clock)
        , Poll(std::move(poll))
    {
        // Results of the measurement the link started last, with the readings of Data.
        FillResults = [this](TMeasurementResultsStruct& results) {
            static_cast<TMeasurementDataStruct&>(results) = Data;
            results.M_ID = Link->CurrentSettings.M_ID;
            results.Averages = 1;
            results.Avrgs = 1;
        };
        connect(&Ticker, &QTimer::timeout, this, [this] {
            Clock->Advance(TickMs);
            Link->Tick();
            if (++Ticks % PollTicks == 0 && Poll)
                Poll();
        });
    }

    bool Start()
    {
        if (!Server.Start())
            return false;
        AppConfig.Url = Server.BaseUrl();
        Ticker.start(TickMs);
        return true;
    }

    // After the run ended: three more status polls bring no further stop.
    bool HearsNoMoreStops()
    {
        const int stops = Stops;
        const int polls = Server.Count("GET", "status");
        return QTest::qWaitFor([&] { return Server.Count("GET", "status") >= polls + 3; }, 10000) && Stops == stops;
    }

    // At most three stops reached the measuring unit, and the link learnt that it stopped within
    // four dispatch steps of the unit acting on one (stoppedAt on the link's clock).
    bool FewStopsAndPromptEnd(qint64 stoppedAt) const
    {
        return StopsWhileMeasuring <= 3 && stoppedAt - ActedAt <= 4 * TickMs * THardwareInterface::TicksPerDispatch;
    }

    // The readings every results record carries ("counter" 0: none).
    TMeasurementDataStruct Data;

private:
    THardwareInterface* Link;
    TManualClock* Clock;
    std::function<void()> Poll;
    QTimer Ticker;
    int Ticks = 0;
};
