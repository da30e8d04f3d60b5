// End to end: the scheduler runs a whole turns-ratio program with tap changes through the real
// unit link, against a loopback HTTP unit that answers commands late or is away for a while, and
// against the emulated unit; a run against a unit that refuses a switching or a start records only
// what it measured; a late stop does not hold up the status polls.

#include "appconfigstruct.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "schedulertestkit.h"
#include "standingnotice.h"
#include "statusstruct.h"
#include "tapswitching.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"

#include <QApplication>
#include <QJsonDocument>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {
constexpr int LinkTickMs = 5;
// The tick of the real link: its transfer time-out (700 ms) then runs out within one dispatch step.
constexpr int RealLinkTickMs = THardwareInterface::DefaultTickIntervalMs;
constexpr int SchedulerTickMs = 20;
// A switching time of four page ticks, on the link's clock, which keeps the pace of the link's ticks.
constexpr int SwitchingMs = 4 * SchedulerTickMs;
constexpr int RunTimeoutMs = 60000;
} // namespace

// A measuring unit behind HTTP: a start makes it measure for a few answers; its results carry the
// start's id and, as their value, 100 + the position its tap changer is really at.
class TLoopbackUnit : public QObject
{
    Q_OBJECT
public:
    explicit TLoopbackUnit(int position)
        : Position(position)
    {
        connect(&Server, &TFakeUnitServer::RequestReceived, this, &TLoopbackUnit::Script);
        Server.SetReply("POST", QStringLiteral("stop"), TFakeUnitReply::Ok());
        Server.SetReply("POST", QStringLiteral("start"), TFakeUnitReply::Ok());
        Server.SetReply("POST", QStringLiteral("ltcswitchup"), TFakeUnitReply::Ok());
        Server.SetReply("POST", QStringLiteral("ltcswitchdn"), TFakeUnitReply::Ok());
    }

    TFakeUnitServer Server;
    int Position;
    QList<int> StartPositions; // where the changer was at each start
    QList<int> AskedPositions; // the LTCPos each start carried
    int LtcRefusedAfter = -1;  // the switching command after this many taken ones is refused
    int LtcTaken = 0;
    int Errors = 0;       // the fault word of every status and results
    int StopsIgnored = 0; // the next this many stops are answered but leave the sources on
    // The state after a measurement until a stop: stopped, or standby with the sources on.
    int IdleStatus = DeviceState_Stopped;

    // Measuring, or holding its sources on.
    bool IsOn() const { return Busy > 0 || SourcesOn; }

private:
    void Script(const TFakeUnitRequest& request)
    {
        const QString name = request.Name;
        if (name.startsWith(QLatin1String("ltcswitch"))) {
            const bool refused = LtcTaken == LtcRefusedAfter;
            Server.QueueReply("POST", name, refused ? TFakeUnitReply::HttpError(500) : TFakeUnitReply::Ok());
            if (refused) {
                LtcRefusedAfter = -1;
                return;
            }
            ++LtcTaken;
        }
        if (request.Method == "POST" && name == QLatin1String("start")) {
            const QJsonObject meas = request.Json().value("SETTINGS").toObject().value("MEAS").toObject();
            Id = quint16(meas.value("M_ID").toInt());
            AskedPositions << meas.value("LTCPos").toInt();
            StartPositions << Position;
            Busy = 3;
            Averages = 0;
            SourcesOn = true;
        } else if (request.Method == "POST" && name == QLatin1String("stop")) {
            if (StopsIgnored > 0) {
                --StopsIgnored;
                return;
            }
            Busy = 0;
            SourcesOn = false;
        } else if (name == QLatin1String("ltcswitchdn")) {
            --Position;
        } else if (name == QLatin1String("ltcswitchup")) {
            ++Position;
        } else if (name == QLatin1String("status") || name == QLatin1String("results")) {
            TMeasurementResultsStruct record;
            record.Status = Busy > 0 ? DeviceState_Measuring : SourcesOn ? IdleStatus : DeviceState_Stopped;
            if (Busy > 0) {
                --Busy;
                ++Averages;
            }
            record.M_ID = Id;
            record.Errors = Errors;
            record.Averages = Averages;
            record.HVCH = 1;
            record.HVVALUES = 1;
            record.ChannelPresent[0] = true;
            record.Values[0][0] = {1, 1, 100.0 + Position};
            QJsonObject body;
            if (name == QLatin1String("status"))
                static_cast<TStatusStruct&>(record).SaveToJSON(body);
            else
                record.SaveToJSON(body);
            Server.SetReply("GET", name, TFakeUnitReply::Json(body));
        }
    }

    int Busy = 0;
    int Averages = 0;
    quint16 Id = 0;
    bool SourcesOn = false;
};

class TestSchedulerRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<THardwareInterface> Link;
    TObjectParams Object = MakeTransformer();
    // The link's clock moves one tick a time, so that no reply is given up because the machine
    // is busy; the test moves it on by hand where a time-out is wanted.
    TManualClock Clock;
    QTimer LinkTicker;
    int LinkStepMs = LinkTickMs; // how far the link's clock moves per tick
    // A unit that refuses connections until the link's clock reaches RefuseUntil.
    TFakeUnitServer* RefusingUnit = nullptr;
    qint64 RefuseUntil = 0;

    void RefuseFor(TFakeUnitServer* unit, qint64 ms)
    {
        QVERIFY(unit->SetRefusing(true));
        RefusingUnit = unit;
        RefuseUntil = Clock.Now() + ms;
    }

    // Runs the link as the program does: one tick every 100 ms, 100 ms on its clock each.
    void TickAtRealPace()
    {
        LinkStepMs = RealLinkTickMs;
        LinkTicker.setInterval(RealLinkTickMs);
    }

    // Runs the turns-ratio program 3 → 2 → 1 to its end; the operator steps the changer down.
    void RunSweep(TTestsScheduler& scheduler, TMeasurementSettingsStruct& settings)
    {
        scheduler.BuildProgram(&settings);
        QCOMPARE(scheduler.GetStepCount(), 9);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QSignalSpy results(&scheduler, &TTestsScheduler::onGetResult);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(stopped.count(), 1);
        QVERIFY(results.count() >= 3);
        QCOMPARE(scheduler.CurrentStep, 8);
        const QList<int> answered = operatorAtWindow.Answered;
        QVERIFY(answered.contains(TTestStep::StepKind_StartConfirm));
        QVERIFY(answered.contains(TTestStep::StepKind_TapSwitchStart));
        QCOMPARE(answered.count(TTestStep::StepKind_TapSwitch), 2);
    }

    // The three measurements are measured at 3, 2 and 1, each with the results of its own start.
    void VerifyMeasuredSteps(TTestsScheduler& scheduler)
    {
        const int positions[] = {3, 2, 1};
        QCOMPARE(scheduler.GetResultStepCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const TTestStep* step = scheduler.GetStep(3 + 2 * i);
            QCOMPARE(step->Kind, int(TTestStep::StepKind_Measured));
            QCOMPARE(step->LTCPos, positions[i]);
            QCOMPARE(step->Add_LTC_Pos, positions[i]);
            QVERIFY(step->Settings().M_ID != 0);
            QCOMPARE(step->Results().M_ID, step->Settings().M_ID);
            QVERIFY(step->Results().Averages > 0);
            QVERIFY(step->Add_DateTime.isValid());
        }
        QCOMPARE(scheduler.OLTCPosition(), 1);
    }

    // The link against the loopback unit, without retries, and an automatic sweep over positions 3
    // to 1 with a switching time of a few page ticks.
    bool AutomaticSweepOn(TLoopbackUnit& unit, TMeasurementSettingsStruct* settings)
    {
        AppConfig.EmulateHardware = 0;
        if (!unit.Server.Start())
            return false;
        AppConfig.Url = unit.Server.BaseUrl();
        Link->NoRetries = true;
        *settings = TurnsRatioSweep(3, 1);
        settings->LTCActive = 1;
        settings->LTCSwitch = SwitchingMs;
        return true;
    }

private slots:
    void initTestCase()
    {
        connect(&LinkTicker, &QTimer::timeout, this, [this]() {
            if (!Link)
                return;
            Clock.Advance(LinkStepMs);
            if (RefusingUnit && Clock.Now() >= RefuseUntil) {
                QVERIFY(RefusingUnit->SetRefusing(false));
                RefusingUnit = nullptr;
            }
            Link->Tick();
        });
        LinkTicker.start(LinkTickMs);
    }

    void init()
    {
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
    }

    void cleanup()
    {
        RefusingUnit = nullptr;
        LinkStepMs = LinkTickMs;
        LinkTicker.setInterval(LinkTickMs);
        CloseNotices();
        HardwareInterface = nullptr;
        Link.reset();
        AppConfig.EmulateHardware = 0;
        AppConfig.Url.clear();
    }

    // Each switching reaches the changer once, however late the unit answers, and a switching that
    // found the unit away goes out once it is back; every measurement is made where it was asked.
    void turnsRatioProgramAgainstTheLoopbackUnit_data()
    {
        QTest::addColumn<int>("answerDelayMs"); // of the switching commands and the stop
        QTest::addColumn<bool>("awayAtFirstSwitching");
        QTest::newRow("answered at once") << 0 << false;
        QTest::newRow("answered after 300 ms") << 300 << false;
        QTest::newRow("answered after 1000 ms") << 1000 << false;
        QTest::newRow("answered after 2500 ms") << 2500 << false;
        QTest::newRow("refuses connections for 3 s at the first switching") << 0 << true;
    }

    void turnsRatioProgramAgainstTheLoopbackUnit()
    {
        QFETCH(int, answerDelayMs);
        QFETCH(bool, awayAtFirstSwitching);
        AppConfig.EmulateHardware = 0;
        TLoopbackUnit unit(5);
        QVERIFY(unit.Server.Start());
        for (const char* name : {"ltcswitchup", "ltcswitchdn", "stop"})
            unit.Server.SetAnswerDelay("POST", QLatin1String(name), answerDelayMs);
        AppConfig.Url = unit.Server.BaseUrl();
        Link->NoRetries = true;

        // The changer starts at 5; the operator brings it to 3 at the start step.
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCPos = 5;
        s.LTCSwitch = SwitchingMs;
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        int refusedSwitchings = 0;
        if (awayAtFirstSwitching) {
            connect(&scheduler, &TTestsScheduler::onStepChanged, this, [&](int index) {
                const TTestStep* step = scheduler.GetStep(index);
                if (step && step->Kind == TTestStep::StepKind_TapSwitchStart && !RefusingUnit)
                    RefuseFor(&unit.Server, 3000);
            });
            connect(Link.get(), &THardwareInterface::onError, this, [&]() {
                if (RefusingUnit && Link->Queue.count(THardwareInterface::Request_LTCSwitchDown) != 0)
                    ++refusedSwitchings;
            });
        }
        int stopsAsked = 0;
        connect(&scheduler, &TTestsScheduler::onStateMachineStepChanged, this,
            [&stopsAsked](TTestsScheduler::TStateMachineStep state) {
                stopsAsked += state == TTestsScheduler::StopState_WaitStoped ? 1 : 0;
            });
        RunSweep(scheduler, s);
        VerifyMeasuredSteps(scheduler);
        QVERIFY(scheduler.LastFault().isEmpty());

        QCOMPARE(unit.Server.Count("POST", QStringLiteral("start")), 3);
        QCOMPARE(unit.AskedPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.StartPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), 4);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchup")), 0);
        if (awayAtFirstSwitching)
            QVERIFY(refusedSwitchings >= 1);
        const int stops = unit.Server.Count("POST", QStringLiteral("stop"));
        QVERIFY(stops >= 1);
        QVERIFY2(stops <= stopsAsked, qPrintable(QStringLiteral("%1 stops for %2").arg(stops).arg(stopsAsked)));
        // The results that landed in each step were measured at its position.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(scheduler.GetStep(3 + 2 * i)->Results().Values[0][0].VALUE, 100.0 + 3 - i);
        // The run ends with the unit stopped and the link idle.
        QCOMPARE(unit.Server.RequestNames().filter(QStringLiteral("POST")).last(), QStringLiteral("POST stop"));
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }

    // The stop at the end of a run, answered late, ignored once, or due while the unit is away:
    // the scheduler asks once, the link repeats it while the unit keeps its sources on (no sooner
    // than its repeat time), the run ends once, and the status polls go on between, during and
    // after (at least one every two dispatch steps, 2.2 s).
    void statusPollsGoOnAroundALateStop_data()
    {
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<int>("stopsIgnored");
        QTest::addColumn<bool>("awayAtTheStop");
        QTest::newRow("answered at once") << 0 << 0 << false;
        QTest::newRow("answered after 300 ms") << 300 << 0 << false;
        QTest::newRow("answered after 1000 ms") << 1000 << 0 << false;
        QTest::newRow("answered after 2500 ms") << 2500 << 0 << false;
        QTest::newRow("first stop ignored, answered after 1000 ms") << 1000 << 1 << false;
        QTest::newRow("refuses connections for 3 s when the stop is due") << 0 << 0 << true;
    }

    void statusPollsGoOnAroundALateStop()
    {
        QFETCH(int, answerDelayMs);
        QFETCH(int, stopsIgnored);
        QFETCH(bool, awayAtTheStop);
        AppConfig.EmulateHardware = 0;
        TLoopbackUnit unit(3);
        unit.IdleStatus = DeviceState_Standby; // the sources stay on until a stop
        unit.StopsIgnored = stopsIgnored;
        QVERIFY(unit.Server.Start());
        unit.Server.SetAnswerDelay("POST", QStringLiteral("stop"), answerDelayMs);
        AppConfig.Url = unit.Server.BaseUrl();
        Link->NoRetries = true;
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 3);
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);

        // The measurement runs fast; from the final stop on the link keeps its real pace.
        int stopsAsked = 0;
        connect(&scheduler, &TTestsScheduler::onStateMachineStepChanged, this,
            [&](TTestsScheduler::TStateMachineStep state) {
                if (state != TTestsScheduler::StopState_WaitStoped)
                    return;
                if (LinkStepMs != RealLinkTickMs)
                    TickAtRealPace(); // before the stop goes to the link
                if (awayAtTheStop && stopsAsked == 0)
                    RefuseFor(&unit.Server, 3000);
                ++stopsAsked;
            });
        struct TArrival {
            QString Name;
            qint64 SentAt;
        };
        QList<TArrival> arrivals;
        connect(&unit.Server, &TFakeUnitServer::RequestReceived, this, [&](const TFakeUnitRequest& request) {
            arrivals.append({request.Name, Link->SentAt});
        });
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QSignalSpy linkStopped(Link.get(), &THardwareInterface::onStopMeasurement);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(linkStopped.count(), 1);
        QVERIFY(scheduler.LastFault().isEmpty());
        QCOMPARE(scheduler.GetResultStepCount(), 1);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
        // Three more polls after the run.
        const int afterRun = arrivals.size();
        QTRY_VERIFY_WITH_TIMEOUT(arrivals.size() >= afterRun + 3, RunTimeoutMs);

        // The scheduler asks once; the link repeats a stop the unit did not act on, at its pace.
        const int stops = unit.Server.Count("POST", QStringLiteral("stop"));
        QCOMPARE(stops, stopsIgnored + 1);
        QCOMPARE(stopsAsked, 1);
        QCOMPARE(linkStopped.count(), 1);
        int first = -1;
        for (int i = 0; i < arrivals.size() && first < 0; ++i)
            first = arrivals.at(i).Name == QLatin1String("stop") ? i : -1;
        QVERIFY(first >= 0);
        qint64 lastPoll = arrivals.at(first).SentAt;
        qint64 lastStop = lastPoll;
        int pollsBetweenStops = 0;
        int stopsSeen = 1;
        for (int i = first + 1; i < arrivals.size(); ++i) {
            const TArrival& arrival = arrivals.at(i);
            if (arrival.Name == QLatin1String("stop")) {
                QVERIFY2(pollsBetweenStops > 0, "a status poll between two stops");
                QVERIFY2(arrival.SentAt - lastStop >= TUnitRun::RepeatAfterMs,
                    qPrintable(QStringLiteral("a stop %1 ms after the last one").arg(arrival.SentAt - lastStop)));
                lastStop = arrival.SentAt;
                pollsBetweenStops = 0;
                ++stopsSeen;
                continue;
            }
            QCOMPARE(arrival.Name, QStringLiteral("status"));
            QVERIFY2(arrival.SentAt - lastPoll <= 2 * THardwareInterface::TicksPerDispatch * RealLinkTickMs,
                qPrintable(QStringLiteral("poll %1 ms after the last one").arg(arrival.SentAt - lastPoll)));
            lastPoll = arrival.SentAt;
            ++pollsBetweenStops;
        }
        QCOMPARE(stopsSeen, stops);
    }

    void turnsRatioProgramOnTheEmulatedUnit()
    {
        AppConfig.EmulateHardware = 1;
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCSwitch = SwitchingMs;
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        QSignalSpy started(Link.get(), &THardwareInterface::onStartMeasurementHardware);
        QSignalSpy switched(Link.get(), &THardwareInterface::onSendLTCCommand);
        RunSweep(scheduler, s);
        VerifyMeasuredSteps(scheduler);
        QCOMPARE(started.count(), 3);
        QCOMPARE(switched.count(), 2);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }

    // Starts the sweep 3 → 1 from position 5 against the loopback unit.
    void StartSweep(TLoopbackUnit& unit, TTestsScheduler& scheduler, TMeasurementSettingsStruct& s)
    {
        AppConfig.EmulateHardware = 0;
        QVERIFY(unit.Server.Start());
        AppConfig.Url = unit.Server.BaseUrl();
        Link->NoRetries = true;
        s = TurnsRatioSweep(3, 1);
        s.LTCPos = 5;
        s.LTCSwitch = SwitchingMs;
        scheduler.BuildProgram(&s);
    }

    void refusedTapChangerCommandStopsTheRun()
    {
        TLoopbackUnit unit(5);
        unit.LtcRefusedAfter = 2; // the first switching between measurements is refused
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s;
        StartSweep(unit, scheduler, s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        QSignalSpy faults(&scheduler, &TTestsScheduler::onRunFault);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(faults.count(), 1);
        QVERIFY(scheduler.LastFault().contains(QStringLiteral("Переключатель")));
        QVERIFY(scheduler.WindowFrame()->isHidden());
        QWidget* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("messageBox_RunFault") && window->isVisible())
                box = window;
        QVERIFY(box);
        // Only the measurement at 3 was made, and that is the only one recorded.
        QCOMPARE(unit.StartPositions, (QList<int>{3}));
        QCOMPARE(scheduler.GetResultStepCount(), 1);
        QCOMPARE(scheduler.GetStep(3)->Add_LTC_Pos, 3);
        QCOMPARE(scheduler.OLTCPosition(), unit.Position);
        QVERIFY(unit.Server.Count("POST", QStringLiteral("stop")) >= 1);
    }

    // An automatic switching reached while the link holds a stop that the unit is slow to carry
    // out: the link refuses the command meanwhile, and the page makes the switching once the stop
    // has settled; every measurement is made, and filed, where the changer really is.
    void automaticSwitchingBehindAPendingStopIsMadeOnceItSettles()
    {
        TLoopbackUnit unit(3);
        unit.IdleStatus = DeviceState_Standby; // the sources stay on until a stop it acts on
        unit.StopsIgnored = 1;
        TMeasurementSettingsStruct s;
        QVERIFY(AutomaticSweepOn(unit, &s));
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        operatorAtWindow.On(TTestStep::StepKind_TapSwitch, [] {}); // the page switches by itself
        bool stopAsked = false;
        connect(&scheduler, &TTestsScheduler::onStepChanged, this, [&](int index) {
            if (index != 4 || stopAsked)
                return;
            stopAsked = true;
            Link->RequestStop();
        });
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QVERIFY(stopAsked);
        QVERIFY(scheduler.LastFault().isEmpty());
        QCOMPARE(unit.StartPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.AskedPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), 2);
        for (int i = 0; i < 3; ++i) {
            const TTestStep* step = scheduler.GetStep(3 + 2 * i);
            QCOMPARE(step->Add_LTC_Pos, 3 - i);
            QCOMPARE(step->Results().Values[0][0].VALUE, 100.0 + 3 - i);
        }
        QCOMPARE(scheduler.OLTCPosition(), 1);
    }

    // An automatic switching belongs to its run: once the unit refused it (an HTTP error), the
    // link gave it up at the switching time-out (the unit away), or the operator stopped the run
    // between two switchings, the run ends, and nothing of the switching reaches the unit after the
    // run's stop has settled; the program's count stays where the changer is.
    void automaticSwitchingEndsWithItsRun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("commands"); // switching commands the unit received
        QTest::addColumn<QString>("fault");
        QTest::newRow("refused by the unit")
            << "refused" << 1 << QStringLiteral("Переключатель отпаек не выполнил команду. Испытание остановлено.");
        QTest::newRow("given up, the unit away") << "given up" << 0 << QString();
        QTest::newRow("operator's Stop between two switchings") << "stopped" << 1 << QString();
    }

    void automaticSwitchingEndsWithItsRun()
    {
        QFETCH(QString, how);
        QFETCH(int, commands);
        QFETCH(QString, fault);
        TLoopbackUnit unit(3);
        if (how == QLatin1String("refused"))
            unit.LtcRefusedAfter = 0;
        TMeasurementSettingsStruct s;
        QVERIFY(AutomaticSweepOn(unit, &s));
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        // The page switches by itself; with the unit away, the switching time runs out meanwhile.
        bool timeRunOut = false;
        operatorAtWindow.On(TTestStep::StepKind_TapSwitch, [&] {
            if (how == QLatin1String("given up") && !timeRunOut && Link->IsLTCCommandUnwritten()) {
                timeRunOut = true;
                Clock.Advance(TTapSwitching::SwitchTimeoutMs);
            }
        });
        // The unit is back once the link has given the switching up.
        connect(Link.get(), &THardwareInterface::onLTCCommandEnded, &unit, [&unit](const TLTCSwitching& switching) {
            if (switching.State() == TLTCSwitching::State_GivenUp)
                QVERIFY(unit.Server.SetRefusing(false));
        });
        bool stopPressed = false;
        connect(&scheduler, &TTestsScheduler::onStepChanged, this, [&](int index) {
            if (index != 4)
                return;
            if (how == QLatin1String("given up")) {
                QVERIFY(unit.Server.SetRefusing(true));
            } else if (how == QLatin1String("stopped")) {
                // Two positions to go: the operator stops the run once the first switching is taken.
                unit.Position = 4;
                scheduler.PutOLTCPosition(4);
                connect(Link.get(), &THardwareInterface::onSendLTCCommand, &scheduler, [&] {
                    if (stopPressed)
                        return;
                    stopPressed = true;
                    scheduler.WindowFrame()->ui.toolButton_Stop->click();
                });
            }
        });
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(timeRunOut, how == QLatin1String("given up"));
        if (timeRunOut) {
            auto* box
                = StandingNotice(QStringLiteral("messageBox_TapCommandGivenUp"));
            QVERIFY(box);
            QVERIFY(box->text().endsWith(QStringLiteral("Испытание остановлено.")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Link->StopState().Holds(), RunTimeoutMs);
        QCOMPARE(scheduler.LastFault(), fault);
        QCOMPARE(stopPressed, how == QLatin1String("stopped"));
        // Three more polls after the stop settled: no switching went out.
        const int polls = unit.Server.Count("GET", QStringLiteral("status"));
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("GET", QStringLiteral("status")) >= polls + 3, RunTimeoutMs);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")) + unit.Server.Count("POST", "ltcswitchup"),
            commands);
        QCOMPARE(unit.StartPositions, (QList<int>{3}));
        QCOMPARE(unit.Position, 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
    }

    // An automatic switching counts on the unit's answer alone, and goes to the unit once: through
    // a short outage as it is due (connections refused, or unanswered as behind a pulled cable) it
    // waits for the unit and goes once it is back, and an answer seconds late is awaited; the run
    // completes, every measurement made where it is recorded. A command the unit took and whose
    // connection then broke is in doubt: nothing is counted, the operator is told, and the run ends.
    void automaticSwitchingCountsOnlyTheUnitsAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("measuredAt"); // where the changer was at each start
        QTest::addColumn<int>("commands");          // switching commands the unit received
        QTest::newRow("connections refused for 3.5 s") << "refused" << QList<int>{3, 2, 1} << 2;
        QTest::newRow("unreachable for 3.5 s") << "unreachable" << QList<int>{3, 2, 1} << 2;
        QTest::newRow("answered 3 s late") << "late" << QList<int>{3, 2, 1} << 2;
        QTest::newRow("taken, then the connection cut") << "cut" << QList<int>{3} << 1;
    }

    void automaticSwitchingCountsOnlyTheUnitsAnswer()
    {
        QFETCH(QString, how);
        QFETCH(QList<int>, measuredAt);
        QFETCH(int, commands);
        TLoopbackUnit unit(3);
        TMeasurementSettingsStruct s;
        QVERIFY(AutomaticSweepOn(unit, &s));
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        operatorAtWindow.On(TTestStep::StepKind_TapSwitch, [] {}); // the page switches by itself
        if (how == QLatin1String("late"))
            unit.Server.SetAnswerDelay("POST", QStringLiteral("ltcswitchdn"), 3000);
        else if (how == QLatin1String("cut"))
            unit.Server.QueueReply("POST", QStringLiteral("ltcswitchdn"), TFakeUnitReply::CutOff());
        bool away = false;
        connect(&scheduler, &TTestsScheduler::onStepChanged, this, [&](int index) {
            if (index != 4 || away)
                return;
            away = true;
            if (how == QLatin1String("refused"))
                RefuseFor(&unit.Server, 3500);
            else if (how == QLatin1String("unreachable"))
                QVERIFY(unit.Server.UnreachableFor(3500));
        });
        QSignalSpy ended(Link.get(), &THardwareInterface::onLTCCommandEnded);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Link->StopState().Holds(), RunTimeoutMs);
        QCOMPARE(unit.StartPositions, measuredAt);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), commands);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchup")), 0);
        QCOMPARE(int(ended.count()), commands);
        const bool cut = how == QLatin1String("cut");
        for (const QList<QVariant>& outcome : ended) {
            QCOMPARE(int(outcome.at(0).value<TLTCSwitching>().State()),
                int(cut ? TLTCSwitching::State_InDoubt : TLTCSwitching::State_Taken));
        }
        for (int i = 0; i < measuredAt.size(); ++i)
            QCOMPARE(scheduler.GetStep(3 + 2 * i)->Add_LTC_Pos, measuredAt[i]);
        QCOMPARE(scheduler.GetResultStepCount(), measuredAt.size());
        // The changer is where the unit put it; in doubt, the program's count stayed where the
        // program knew it, and the operator is asked to check.
        QCOMPARE(unit.Position, cut ? 2 : 1);
        QCOMPARE(scheduler.OLTCPosition(), cut ? 3 : 1);
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
        QCOMPARE(box != nullptr, cut);
        if (box)
            QVERIFY(box->text().endsWith(QStringLiteral("Испытание остановлено.")));
    }

    // A run stopped at a measurement and continued from it asks for the changer's position from
    // where the changer stands, not from the test's set-up position.
    void continuedRunAsksFromWhereTheChangerIs()
    {
        TLoopbackUnit unit(3);
        TMeasurementSettingsStruct s;
        QVERIFY(AutomaticSweepOn(unit, &s));
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        operatorAtWindow.On(TTestStep::StepKind_TapSwitch, [] {}); // the page switches by itself
        bool stopAsked = false;
        connect(&scheduler, &TTestsScheduler::onStepChanged, this, [&](int index) {
            if (index != 5 || stopAsked) // the measurement at 2
                return;
            stopAsked = true;
            QTimer::singleShot(0, &scheduler, [&scheduler] { scheduler.StopMeasurement(); });
        });
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(stopAsked && !scheduler.IsRunning(), RunTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Link->StopState().Holds(), RunTimeoutMs);
        QCOMPARE(unit.Position, 2);
        QCOMPARE(scheduler.OLTCPosition(), 2);

        int shown = 0;
        operatorAtWindow.On(TTestStep::StepKind_TapSwitchStart, [&] {
            shown = scheduler.Window()->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCTap"))->value();
            scheduler.WindowFrame()->ui.toolButton_Stop->click();
        });
        QVERIFY(scheduler.StartMeasurementDown(5));
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Link->StopState().Holds(), RunTimeoutMs);
        QCOMPARE(shown, 2);
        QCOMPARE(unit.Position, 2);
    }

    void startIsRefusedWhileTheUnitReportsAFault()
    {
        TLoopbackUnit unit(3);
        unit.Errors = DeviceError_Source1; // hidden by the start mask from the status the run sees
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 3);
        AppConfig.EmulateHardware = 0;
        QVERIFY(unit.Server.Start());
        AppConfig.Url = unit.Server.BaseUrl();
        scheduler.BuildProgram(&s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        QSignalSpy faults(&scheduler, &TTestsScheduler::onRunFault);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(faults.count(), 1);
        QVERIFY2(scheduler.LastFault().startsWith(QStringLiteral("Измерение не запущено.")),
            qPrintable(scheduler.LastFault()));
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("start")), 0);
        QCOMPARE(scheduler.GetResultStepCount(), 0);
    }

    // The operator's Stop while the unit is away is the link's at once: it is tried while the unit
    // is away (the windows then say the stop is not confirmed), reaches the unit at its return,
    // and the run ends once, with nothing started after it.
    void stopWhileTheUnitIsAwayIsTheLinksAtOnce()
    {
        TLoopbackUnit unit(5);
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s;
        StartSweep(unit, scheduler, s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("POST", QStringLiteral("start")) == 1, RunTimeoutMs);
        QVERIFY(unit.Server.SetRefusing(true));
        QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), RunTimeoutMs);

        scheduler.StopMeasurement();
        QVERIFY(Link->StopState().Holds());
        QTRY_VERIFY_WITH_TIMEOUT(Link->UnitRun().StopUnconfirmed(), RunTimeoutMs);
        QVERIFY(scheduler.IsRunning());
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("stop")), 0);
        QVERIFY(unit.Server.SetRefusing(false));
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!unit.IsOn());
        QVERIFY(!Link->StopState().Holds());
        // Three more polls after the run: nothing else went out.
        const int polls = unit.Server.Count("GET", QStringLiteral("status"));
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("GET", QStringLiteral("status")) >= polls + 3, RunTimeoutMs);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("start")), 1);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), 2);
        QCOMPARE(stopped.count(), 1);
    }

    // The panel button at a tap-switch page the operator works by hand stops the run; the page's
    // accept by the same press is void: no switching and no start follow, the run ends once and
    // the unit is off.
    void panelButtonAtATapSwitchPageEndsTheRun()
    {
        TLoopbackUnit unit(5);
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s;
        StartSweep(unit, scheduler, s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        int pressedAt = -1;
        operatorAtWindow.On(TTestStep::StepKind_TapSwitch, [&] {
            // A later page, should the run go on, ends it, so that the test does not wait on it.
            if (pressedAt >= 0) {
                scheduler.WindowFrame()->ui.toolButton_Stop->click();
                return;
            }
            pressedAt = scheduler.CurrentStep;
            Link->HandleStartButton();
        });
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QVERIFY(scheduler.StartMeasurement());
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(pressedAt, 4);
        const int polls = unit.Server.Count("GET", QStringLiteral("status"));
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("GET", QStringLiteral("status")) >= polls + 3, RunTimeoutMs);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(scheduler.CurrentStep, 4);
        QCOMPARE(unit.StartPositions, (QList<int>{3}));
        // Only the switchings from 5 to 3 at the start went out.
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), 2);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchup")), 0);
        QVERIFY(unit.Server.Count("POST", QStringLiteral("stop")) >= 1);
        QVERIFY(!unit.IsOn());
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }

    // A stop that reached no unit waits in the link until the unit is back; it then goes out once.
    void unitThatGoesAwayGetsItsStopWhenItIsBack()
    {
        TLoopbackUnit unit(5);
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s;
        StartSweep(unit, scheduler, s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QVERIFY(scheduler.StartMeasurement());
        // The unit measures, then drops off the network with its sources on.
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("POST", QStringLiteral("start")) == 1, RunTimeoutMs);
        QVERIFY(unit.Server.SetRefusing(true));
        QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), RunTimeoutMs);
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(stopped.count(), 1);
        QTRY_VERIFY(Link->Queue.count(THardwareInterface::Request_Stop) != 0);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("stop")), 0);
        QVERIFY(unit.Server.SetRefusing(false));
        QTRY_COMPARE_WITH_TIMEOUT(Link->HardwareState, THardwareInterface::HardwareState_Idle, RunTimeoutMs);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("stop")), 1);
    }
};

QTEST_MAIN(TestSchedulerRun)
#include "tst_schedulerrun.moc"
