#pragma once

// A result window that drives the unit itself, tested against the loopback unit: the program's
// link sends real requests to a TFakeUnitServer, a test timer moves the link's clock one tick at
// a time and polls the window every PollTicks ticks, and the unit measures from a start until a
// stop it acts on reaches it (its status and results say so).

#include "appconfigstruct.h"
#include "fakeunitserver.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"

#include <QJsonObject>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

// The unit's answers to the first stop that the stop tests run through (later stops are answered
// at once), and whether the unit is out of reach just as the stop is sent.
inline void AddStopAnswerRows()
{
    QTest::addColumn<TFakeUnitReply>("reply");
    QTest::addColumn<int>("actingStop"); // the first stop the unit acts on
    QTest::addColumn<int>("unreachableMs");
    const TFakeUnitReply ok = TFakeUnitReply::Ok();
    QTest::newRow("answered at once") << ok << 1 << 0;
    QTest::newRow("answered after 1000 ms") << TFakeUnitReply::Late(ok, 1000) << 1 << 0;
    QTest::newRow("answered after 2500 ms") << TFakeUnitReply::Late(ok, 2500) << 1 << 0;
    QTest::newRow("never answered, acted on") << TFakeUnitReply::NoReply() << 1 << 0;
    QTest::newRow("not acted on the first time") << TFakeUnitReply::NoReply() << 2 << 0;
    QTest::newRow("unreachable for 3 s as the stop is sent") << ok << 1 << 3000;
}

class TLoopbackUnit : public QObject
{
public:
    static constexpr int TickMs = 20;
    static constexpr int PollTicks = 12;

    TLoopbackUnit(THardwareInterface* link, TManualClock* clock, std::function<void()> poll)
        : Link(link)
        , Clock(clock)
        , Poll(std::move(poll))
    {
        Server.SetReply("POST", "start", TFakeUnitReply::Ok());
        Server.SetReply("POST", "stop", TFakeUnitReply::Ok());
        connect(&Server, &TFakeUnitServer::RequestReceived, this,
            [this](const TFakeUnitRequest& request) { Received(request); });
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

    TFakeUnitServer Server;
    bool Measuring = false;
    int MeasuringState = DeviceState_Measuring;
    int ActingStop = 1; // the first stop the unit acts on, counted from 1
    int Stops = 0;
    int StopsWhileMeasuring = 0;
    qint64 ActedAt = -1; // the link's clock when the unit acted on a stop
    // The readings every results record carries ("counter" 0: none).
    TMeasurementDataStruct Data;
    // The waveform file the unit answers with; empty: no answer.
    QByteArray Graph;

private:
    void Received(const TFakeUnitRequest& request)
    {
        // Each answer is made as the request arrives, from the unit's state at that moment.
        if (request.Name == QLatin1String("start")) {
            Measuring = true;
        } else if (request.Name == QLatin1String("stop")) {
            ++Stops;
            if (Measuring)
                ++StopsWhileMeasuring;
            if (Measuring && Stops >= ActingStop) {
                Measuring = false;
                ActedAt = Clock->Now();
            }
        } else if (request.Name == QLatin1String("status")) {
            QJsonObject status{{"Status", Measuring ? MeasuringState : int(DeviceState_Stopped)}, {"Errors", 0}};
            Server.SetReply("GET", "status", TFakeUnitReply::Json(QJsonObject{{"STATUS", status}}));
        } else if (request.Name == QLatin1String("results")) {
            TMeasurementResultsStruct results;
            static_cast<TMeasurementDataStruct&>(results) = Data;
            results.M_ID = Link->CurrentSettings.M_ID;
            results.Status = Measuring ? MeasuringState : int(DeviceState_Stopped);
            results.Averages = 1;
            results.Avrgs = 1;
            QJsonObject reply;
            results.SaveToJSON(reply);
            Server.SetReply("GET", "results", TFakeUnitReply::Json(reply));
        } else if (request.Name == QLatin1String("graph")) {
            Server.SetReply("GET", "graph", Graph.isEmpty() ? TFakeUnitReply::NoReply() : TFakeUnitReply::Raw(Graph));
        }
    }

    THardwareInterface* Link;
    TManualClock* Clock;
    std::function<void()> Poll;
    QTimer Ticker;
    int Ticks = 0;
};
