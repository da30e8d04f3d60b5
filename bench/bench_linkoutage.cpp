// How soon a stop asked while the unit is away reaches it once it is back: the program's link on
// its own timer and clock polls a loopback unit as a result window does; the unit goes away, the
// stop is asked 300 ms after the first failed read, and the unit comes back after each outage
// given in seconds as arguments (default 6 and 40). Prints the time from the unit's return to the
// stop's arrival. Then a reachable unit that refuses the first stop with HTTP 500, takes the
// second and reports switching off (Status 3) for one poll: prints the time from the stop to the
// link's end of the run (the goal: within 4 s) for stops pressed at four points of a dispatch step.

#include "appconfigstruct.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "statusstruct.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <memory>

// The program's link to the unit, its run started and polled as a window polls it (a read asked
// again after each record or failure); null when the unit does not answer its first reads.
static std::unique_ptr<THardwareInterface> PollingLink(TFakeUnitServer& unit)
{
    AppConfig.EmulateHardware = 0;
    AppConfig.Url = unit.BaseUrl();
    auto link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>());
    THardwareInterface* polled = link.get();
    polled->NoRetries = true;
    polled->HardwareState = THardwareInterface::HardwareState_Started;
    QObject::connect(polled, &THardwareInterface::onGetStatusStruct, polled, [polled] { polled->RequestStatus(); });
    QObject::connect(polled, &THardwareInterface::onError, polled, [polled] { polled->RequestStatus(); });
    polled->RequestStatus();
    return unit.WaitForRequests(2, 10000) ? std::move(link) : nullptr;
}

// The stop refused once by a reachable unit, pressed this long after a dispatch step: milliseconds
// from the stop to the run's end, or -1.
static qint64 StopRefusedOnce(int pressedAfterMs)
{
    TFakeUnitServer unit;
    if (!unit.Start())
        return -1;
    int status = 2;
    int switchingOffPolls = 1;
    const auto reply = [&status] {
        return TFakeUnitReply::Json(QJsonObject{{"STATUS", QJsonObject{{"Status", status}}}});
    };
    unit.SetReply("GET", "status", reply());
    unit.SetReply("POST", "stop", TFakeUnitReply::Ok());
    unit.QueueReply("POST", "stop", TFakeUnitReply::HttpError(500));
    QObject::connect(&unit, &TFakeUnitServer::RequestReceived, &unit, [&](const TFakeUnitRequest& request) {
        if (request.Name == QLatin1String("stop") && unit.Count("POST", "stop") == 2)
            status = 3;
        else if (request.Name == QLatin1String("status") && status == 3 && switchingOffPolls-- == 0)
            status = 0;
        unit.SetReply("GET", "status", reply());
    });
    const std::unique_ptr<THardwareInterface> link = PollingLink(unit);
    if (!link)
        return -1;
    QTest::qWait(pressedAfterMs);
    bool stopped = false;
    QObject::connect(link.get(), &THardwareInterface::onStopMeasurement, link.get(), [&stopped] { stopped = true; });
    QElapsedTimer sinceStop;
    sinceStop.start();
    link->RequestStop();
    return QTest::qWaitFor([&] { return stopped; }, 30000) ? sinceStop.elapsed() : -1;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> outages;
    for (int i = 1; i < argc; ++i)
        outages << std::max(1, QByteArray(argv[i]).toInt());
    if (outages.isEmpty())
        outages = {6, 40};
    QTextStream out(stdout);
    for (int seconds : outages) {
        TFakeUnitServer unit;
        if (!unit.Start())
            return 1;
        unit.SetReply("GET", "status", TFakeUnitReply::Json(QJsonObject{{"STATUS", QJsonObject{{"Status", 2}}}}));
        unit.SetReply("POST", "stop", TFakeUnitReply::Ok());
        const std::unique_ptr<THardwareInterface> link = PollingLink(unit);
        if (!link)
            return 1;

        unit.SetUnreachable(true);
        bool failed = false;
        QObject::connect(link.get(), &THardwareInterface::onError, link.get(), [&failed] { failed = true; });
        if (!QTest::qWaitFor([&] { return failed; }, 10000))
            return 1;
        QTest::qWait(300);
        link->RequestStop();
        QTest::qWait(seconds * 1000);
        unit.SetUnreachable(false);
        QElapsedTimer back;
        back.start();
        const bool reached = QTest::qWaitFor([&] { return unit.Count("POST", "stop") > 0; }, 60000);
        out << "outage " << seconds << " s: stop " << (reached ? "reached the unit" : "did not reach the unit") << " "
            << back.elapsed() << " ms after its return" << Qt::endl;
    }
    const int step = THardwareInterface::DefaultTickIntervalMs * THardwareInterface::TicksPerDispatch;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int after = quarter * step / 4;
        out << "stop refused once with HTTP 500, pressed " << after << " ms after a dispatch step: the run ended "
            << StopRefusedOnce(after) << " ms after the stop" << Qt::endl;
    }
    return 0;
}
