#pragma once

// TLinkTestRig: the program's link against a loopback unit, for the link's test programs. The
// link runs no timer of its own: the rig ticks it and moves its clock one tick a time, so its
// time-outs count ticks whatever the machine's load. A test class derives from it and calls
// StartTicking() from initTestCase(), SetUp() from init() and TearDown() from cleanup().

#include "appconfigstruct.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "measuringunit.h"
#include "statusstruct.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTimer>
#include <QtTest>

#include <memory>

constexpr int TickMs = 10; // a dispatch step every 110 ms of the link's clock
constexpr int StepMs = TickMs * THardwareInterface::TicksPerDispatch;

inline QJsonObject StatusReply(int status, int errors = 0, int averages = 0)
{
    return QJsonObject{{"STATUS", QJsonObject{{"Status", status}, {"Errors", errors}, {"Avrgs", averages}}}};
}

inline QJsonObject ResultsReply(quint16 id, int averages, int status = DeviceState_Measuring)
{
    TMeasurementResultsStruct results;
    results.M_ID = id;
    results.Averages = averages;
    results.Avrgs = averages;
    results.Errors = 0x202;
    results.Status = status;
    QJsonObject reply;
    results.SaveToJSON(reply);
    return reply;
}

class TLinkTestRig : public QObject
{
protected:
    std::unique_ptr<TFakeUnitServer> Unit;
    std::unique_ptr<THardwareInterface> Link;
    TManualClock Clock;
    QTimer Ticker;
    int Ticks = 0;
    qint64 Jumped = 0;    // how far the test moved the link's clock on top of its ticks
    QList<qint64> SentAt; // the link's clock when it sent each request the unit received
    // Every request the link sent, reached the unit or not: its clock then, and the kind.
    QList<QPair<qint64, int>> Sends;

    void StartTicking()
    {
        qRegisterMetaType<TStatusStruct*>();
        qRegisterMetaType<TMeasurementResultsStruct*>();
        qRegisterMetaType<TDeviceStruct*>();
        qRegisterMetaType<QIODevice*>();
        connect(&Ticker, &QTimer::timeout, this, [this]() {
            if (!Link)
                return;
            Clock.Advance(TickMs);
            ++Ticks;
            const qint64 sentBefore = Link->SentAt;
            Link->Tick();
            if (Link->SentAt != sentBefore)
                Sends.append({Link->SentAt, Link->CurrentRequest});
        });
        Ticker.start(TickMs);
    }

    // A standing unit that answers every request, and a link without retries sending to it.
    void SetUp()
    {
        Unit = std::make_unique<TFakeUnitServer>();
        SentAt.clear();
        Sends.clear();
        Jumped = 0;
        connect(Unit.get(), &TFakeUnitServer::RequestReceived, this,
            [this](const TFakeUnitRequest&) { SentAt << (Link ? Link->SentAt : 0); });
        QVERIFY(Unit->Start());
        Unit->RequireBasicAuth("admin", "8093");
        Unit->SetReply("GET", "status", TFakeUnitReply::Json(StatusReply(0)));
        Unit->SetReply("GET", "device", TFakeUnitReply::Json(QJsonObject{{"DEVICE", QJsonObject{{"SERIAL", 77}}}}));
        Unit->SetReply("GET", "results", TFakeUnitReply::Json(ResultsReply(1, 1)));
        Unit->SetReply("GET", "graph", TFakeUnitReply::Raw("GRAPHDATA"));
        for (const char* post : {"stop", "start", "devparam", "ltcswitchup", "ltcswitchdn", "command"})
            Unit->SetReply("POST", post, TFakeUnitReply::Ok());
        AppConfig.EmulateHardware = 0;
        AppConfig.Url = Unit->BaseUrl();
        Create();
    }

    void TearDown()
    {
        Link.reset();
        Unit.reset();
    }

    void Create(bool noRetries = true)
    {
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        Link->NoRetries = noRetries;
    }

    // A read answered, so that the link knows the unit is there and hands it a switching at once;
    // the unit forgets the read.
    void HearTheUnit()
    {
        Link->RequestStatus();
        QTRY_VERIFY_WITH_TIMEOUT(Link->UnitHeard && Link->Queue.empty() && Link->CurrentRequest == 0, 10000);
        Unit->ClearRequests();
        SentAt.clear();
    }

    // Runs the event loop for this many ticks of the link.
    void WaitTicks(int count)
    {
        const int until = Ticks + count;
        QTRY_VERIFY_WITH_TIMEOUT(Ticks >= until, 60000);
    }

    // Runs the event loop until the unit has received count requests in all, or the link has
    // ticked this many times; false when the ticks ran out first. The link's clock bounds the wait
    // (a busy machine delivers ticks late), so a limit of the link can pass within it.
    bool WaitForRequestsWithinTicks(int count, int ticks)
    {
        const int until = Ticks + ticks;
        QDeadlineTimer stuck(60000); // only a link that no longer ticks runs into this
        while (Unit->Requests().size() < count && Ticks < until && !stuck.hasExpired())
            QTest::qWait(TickMs);
        return Unit->Requests().size() >= count;
    }

    // Serves the stop tests from a unit that measures until a stop it acts on, in place of the
    // standing unit; arrivals gets the link's clock at each request the unit receives, less the
    // time the test jumped over (below).
    void UseMeasuringUnit(TMeasuringUnit& unit, QList<qint64>* arrivals = nullptr)
    {
        unit.Measuring = true;
        QVERIFY(unit.Server.Start());
        AppConfig.Url = unit.Server.BaseUrl();
        if (arrivals) {
            connect(&unit.Server, &TFakeUnitServer::RequestReceived, this,
                [this, arrivals](const TFakeUnitRequest&) { *arrivals << Link->SentAt - Jumped; });
        }
    }

    // Where the link only waits out the repeat time of a stop the unit may have, the clock jumps
    // to its end at once.
    void JumpOverRepeatWaits()
    {
        connect(Link.get(), &THardwareInterface::onGetStatusStruct, this, [this] {
            const TUnitRun& run = Link->UnitRun();
            const bool waiting = run.LastAttempt() == TUnitRun::Attempt_MayHaveReached
                || run.LastAttempt() == TUnitRun::Attempt_Answered;
            if (run.StopPending() && waiting && !run.StopDue(Clock.Now())) {
                Clock.Advance(TUnitRun::RepeatAfterMs);
                Jumped += TUnitRun::RepeatAfterMs;
            }
        });
    }
};
