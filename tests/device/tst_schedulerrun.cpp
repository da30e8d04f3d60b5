// End to end: the scheduler runs a whole turns-ratio program with tap changes through the real
// unit link, once against a loopback HTTP unit and once against the emulated unit; and a run
// against a unit that refuses, loses or never answers commands records only what it measured.

#include "appconfigstruct.h"
#include "fakeunitserver.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsscheduler.h"

#include <QApplication>
#include <QJsonDocument>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
constexpr int LinkTickMs = 5;
constexpr int SchedulerTickMs = 20;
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
    int LtcLost = 0;           // the next this many switching commands never arrive...
    int LtcRefusedAfter = -1;  // ...the command after this many taken ones is refused
    int LtcTaken = 0;
    int Errors = 0;      // the fault word of every status and results
    bool Silent = false; // answers nothing at all

    // Answers nothing from now on, or again as before.
    void SetSilent(bool silent)
    {
        Silent = silent;
        const TFakeUnitReply post = silent ? TFakeUnitReply::NoReply() : TFakeUnitReply::Ok();
        for (const char* name : {"stop", "start", "ltcswitchup", "ltcswitchdn"})
            Server.SetReply("POST", QLatin1String(name), post);
        for (const char* name : {"status", "results"})
            Server.SetReply("GET", QLatin1String(name), TFakeUnitReply::NoReply());
    }

private:
    void Script(const TFakeUnitRequest& request)
    {
        const QString name = request.Name;
        if (Silent)
            return;
        if (name.startsWith(QLatin1String("ltcswitch"))) {
            const bool lost = LtcLost > 0;
            const bool refused = !lost && LtcTaken == LtcRefusedAfter;
            Server.QueueReply("POST", name,
                lost          ? TFakeUnitReply::NoReply()
                    : refused ? TFakeUnitReply::HttpError(500)
                              : TFakeUnitReply::Ok());
            if (lost) {
                --LtcLost;
                return;
            }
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
        } else if (request.Method == "POST" && name == QLatin1String("stop")) {
            Busy = 0;
        } else if (name == QLatin1String("ltcswitchdn")) {
            --Position;
        } else if (name == QLatin1String("ltcswitchup")) {
            ++Position;
        } else if (name == QLatin1String("status") || name == QLatin1String("results")) {
            TMeasurementResultsStruct record;
            record.Status = Busy > 0 ? DeviceState_Measuring : DeviceState_Stopped;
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
        QCOMPARE(scheduler.OLTCPosition, 1);
    }

private slots:
    void initTestCase()
    {
        connect(&LinkTicker, &QTimer::timeout, this, [this]() {
            if (!Link)
                return;
            Clock.Advance(LinkTickMs);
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
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("messageBox_RunFault"))
                window->close();
        }
        HardwareInterface = nullptr;
        Link.reset();
        AppConfig.EmulateHardware = 0;
        AppConfig.Url.clear();
    }

    void turnsRatioProgramAgainstTheLoopbackUnit()
    {
        AppConfig.EmulateHardware = 0;
        TLoopbackUnit unit(5);
        QVERIFY(unit.Server.Start());
        AppConfig.Url = unit.Server.BaseUrl();
        Link->NoRetries = true;

        // The changer starts at 5; the operator brings it to 3 at the start step.
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCPos = 5;
        s.LTCSwitch = 4000; // four scheduler ticks of switching time
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        RunSweep(scheduler, s);
        VerifyMeasuredSteps(scheduler);

        QCOMPARE(unit.Server.Count("POST", QStringLiteral("start")), 3);
        QCOMPARE(unit.AskedPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.StartPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), 4);
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchup")), 0);
        QVERIFY(unit.Server.Count("POST", QStringLiteral("stop")) >= 1);
        // The results that landed in each step were measured at its position.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(scheduler.GetStep(3 + 2 * i)->Results().Values[0][0].VALUE, 100.0 + 3 - i);
        // The run ends with the unit stopped and the link idle.
        QCOMPARE(unit.Server.RequestNames().filter(QStringLiteral("POST")).last(), QStringLiteral("POST stop"));
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }

    void turnsRatioProgramOnTheEmulatedUnit()
    {
        AppConfig.EmulateHardware = 1;
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.LTCSwitch = 4000;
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
        s.LTCSwitch = 4000;
        scheduler.BuildProgram(&s);
    }

    void lostTapChangerCommandIsSentAgain()
    {
        TLoopbackUnit unit(5);
        unit.LtcLost = 1; // the operator's first press never reaches the unit
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s;
        StartSweep(unit, scheduler, s);
        RunSweep(scheduler, s);
        VerifyMeasuredSteps(scheduler);
        QCOMPARE(unit.StartPositions, (QList<int>{3, 2, 1}));
        QCOMPARE(unit.Server.Count("POST", QStringLiteral("ltcswitchdn")), 5);
        QVERIFY(scheduler.LastFault().isEmpty());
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
        QCOMPARE(scheduler.OLTCPosition, unit.Position);
        QVERIFY(unit.Server.Count("POST", QStringLiteral("stop")) >= 1);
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

    void unitThatStopsAnsweringGetsItsStopWhenItAnswersAgain()
    {
        TLoopbackUnit unit(5);
        TTestsScheduler scheduler(nullptr, &Object, SchedulerTickMs);
        TMeasurementSettingsStruct s;
        StartSweep(unit, scheduler, s);
        TSchedulerOperator operatorAtWindow(&scheduler, true);
        QSignalSpy stopped(&scheduler, &TTestsScheduler::onStopScheduler);
        QVERIFY(scheduler.StartMeasurement());
        // The unit measures, then falls silent with its sources on.
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("POST", QStringLiteral("start")) == 1, RunTimeoutMs);
        unit.SetSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), RunTimeoutMs);
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!scheduler.IsRunning(), RunTimeoutMs);
        QCOMPARE(stopped.count(), 1);
        const int stopsWhileSilent = unit.Server.Count("POST", QStringLiteral("stop"));
        unit.SetSilent(false);
        QTRY_VERIFY_WITH_TIMEOUT(unit.Server.Count("POST", QStringLiteral("stop")) > stopsWhileSilent, RunTimeoutMs);
        QTRY_COMPARE(Link->HardwareState, THardwareInterface::HardwareState_Idle);
    }
};

QTEST_MAIN(TestSchedulerRun)
#include "tst_schedulerrun.moc"
