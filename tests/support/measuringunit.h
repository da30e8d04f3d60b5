#pragma once

// TMeasuringUnit: the measuring unit as the stop tests see it, behind a TFakeUnitServer: it
// measures from a start until a stop it acts on reaches it (the first ActingStop - 1 stops leave
// it measuring), and its status and results records say which (unless told to leave their Status
// out). It counts the stops and notes on the link's clock when it acted. AddStopAnswerRows()
// gives the answers to the first stop that the stop tests of the link and of the windows run
// through.
// Header only: it is used by test programs that link the device library.

#include "fakeunitserver.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"

#include <QJsonObject>
#include <QObject>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(TFakeUnitReply)

// The unit's answer to the first stop (later stops are answered at once), the first stop the unit
// acts on, and how long it is out of reach just as the stop is sent.
inline void AddStopAnswerRows()
{
    QTest::addColumn<TFakeUnitReply>("reply");
    QTest::addColumn<int>("actingStop");
    QTest::addColumn<int>("unreachableMs");
    const TFakeUnitReply ok = TFakeUnitReply::Ok();
    QTest::newRow("answered at once") << ok << 1 << 0;
    QTest::newRow("answered at once, not acted on the first time") << ok << 2 << 0;
    // The link takes both for time-outs of a written stop: the unit may have it.
    QTest::newRow("answer later than the transfer time-out") << TFakeUnitReply::Late(ok, 1000) << 1 << 0;
    QTest::newRow("answer later than the no-reply limit") << TFakeUnitReply::Late(ok, 2500) << 1 << 0;
    QTest::newRow("never answered, acted on") << TFakeUnitReply::NoReply() << 1 << 0;
    QTest::newRow("not acted on the first time") << TFakeUnitReply::NoReply() << 2 << 0;
    QTest::newRow("answered with an HTTP error, the next one acted on") << TFakeUnitReply::HttpError(500) << 2 << 0;
    QTest::newRow("unreachable for 3 s as the stop is sent") << ok << 1 << 3000;
}

class TMeasuringUnit : public QObject
{
public:
    explicit TMeasuringUnit(TManualClock* clock)
        : Clock(clock)
    {
        Server.SetReply("POST", "start", TFakeUnitReply::Ok());
        Server.SetReply("POST", "stop", TFakeUnitReply::Ok());
        connect(&Server, &TFakeUnitServer::RequestReceived, this,
            [this](const TFakeUnitRequest& request) { Received(request); });
    }

    int Status() const { return Measuring ? MeasuringState : int(DeviceState_Stopped); }
    // The unit's status and results records as it answers them now, with their Status unless
    // RecordsSayNoStatus.
    QJsonObject StatusRecord() const
    {
        QJsonObject status{{"Status", Status()}, {"Errors", 0}};
        if (RecordsSayNoStatus)
            status.remove("Status");
        return QJsonObject{{"STATUS", status}};
    }

    TFakeUnitServer Server;
    bool Measuring = false;
    int MeasuringState = DeviceState_Measuring;
    int ActingStop = 1;              // the first stop the unit acts on, counted from 1
    bool RecordsSayNoStatus = false; // its records leave "Status" out
    int Stops = 0;
    int StopsWhileMeasuring = 0;
    qint64 ActedAt = -1; // the link's clock when the unit acted on a stop
    // Fills a results record beyond its Status (the measurement's id, readings); none: no results.
    std::function<void(TMeasurementResultsStruct&)> FillResults;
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
            Server.SetReply("GET", "status", TFakeUnitReply::Json(StatusRecord()));
        } else if (request.Name == QLatin1String("results") && FillResults) {
            TMeasurementResultsStruct results;
            FillResults(results);
            results.Status = Status();
            QJsonObject reply;
            results.SaveToJSON(reply);
            if (RecordsSayNoStatus) {
                QJsonObject status = reply.value("STATUS").toObject();
                status.remove("Status");
                reply.insert("STATUS", status);
            }
            Server.SetReply("GET", "results", TFakeUnitReply::Json(reply));
        } else if (request.Name == QLatin1String("graph")) {
            Server.SetReply("GET", "graph", Graph.isEmpty() ? TFakeUnitReply::NoReply() : TFakeUnitReply::Raw(Graph));
        }
    }

    TManualClock* Clock;
};
