#include "hardwareinterface.h"

#include "appconfigstruct.h"
#include "emulatedunit.h"
#include "statusstruct.h"
#include "templatewin.h"

#include <QDebug>
#include <QSysInfo>

THardwareInterface* HardwareInterface = nullptr;

namespace {
// The link whose lamps the frames show; the last one created.
THardwareInterface* LampSource = nullptr;
} // namespace

THardwareInterface::THardwareInterface(
    QObject* parent, std::unique_ptr<TGpio> gpio, int tickIntervalMs, TMonotonicClock clock)
    : QNetworkAccessManager(parent)
    , Gpio(gpio ? std::move(gpio) : TGpio::Create(AppConfig.EmulateHardware != 0, QSysInfo::machineHostName()))
    , Clock(clock ? std::move(clock) : SteadyClock())
{
    UnitRandom.seed(quint32(QDateTime::currentMSecsSinceEpoch()));
    // The unit's answer is the word on a request; a redirect followed would send a command (as a
    // GET, or again) where it was not asked, and count that answer instead.
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    for (int lamp = Led_Red; lamp <= Led_Blue; ++lamp) {
        GpioMode(Pins[lamp], 1);
        GpioWrite(Pins[lamp], 0);
    }
    GpioMode(Pins[Led_Button], 0);
    GpioPull(Pins[Led_Button], TGpio::Pull_Off);

    // Every frame shows the lamps of this link from now on.
    LampSource = this;

    if (tickIntervalMs > 0)
        TimerId = startTimer(tickIntervalMs);
}

THardwareInterface::~THardwareInterface()
{
    if (LampSource == this)
        LampSource = nullptr;
    Queue.clear();
    AbandonReply();
    if (TimerId != 0)
        killTimer(TimerId);
    for (int lamp = Led_Red; lamp <= Led_Blue; ++lamp)
        GpioWrite(Pins[lamp], 0);
}

void THardwareInterface::ConnectFrameLamps(TTemplateWin* frame)
{
    THardwareInterface* link = LampSource;
    if (!frame || !link)
        return;
    connect(link, &THardwareInterface::onLedsChanged, frame, &TTemplateWin::LedsChanged, Qt::UniqueConnection);
    link->EmitLedsChanged();
}

// ---- start and stop ----

quint16 THardwareInterface::NewMeasurementId()
{
    return quint16(UnitRandom.bounded(65535) + 1);
}

bool THardwareInterface::StartMeasurement(TMeasurementSettingsStruct* settings)
{
    if (settings) {
        if (settings->M_ID == 0)
            settings->M_ID = NewMeasurementId();
        settings->CopyTo(&CurrentSettings);
    } else {
        CurrentSettings.TestMode = 0;
    }
    SetRunState(HardwareState_Armed, LedState_On);
    ButtonState = 0;
    ButtonTicks = 0;
    emit onStartMeasurement();
    return true;
}

bool THardwareInterface::ArmStartButton()
{
    SetRunState(HardwareState_WaitButton, LedState_On);
    ButtonState = 0;
    ButtonTicks = 0;
    return true;
}

bool THardwareInterface::StartMeasurementHardware(TMeasurementSettingsStruct* settings)
{
    StartHandedOver = false;
    if (settings) {
        if (settings->M_ID == 0)
            settings->M_ID = NewMeasurementId();
        settings->CopyTo(&CurrentSettings);
    }
    if (CurrentSettings.TestMode == 0)
        return false;
    if (LastUnitErrors & ErrorMask_Stop) {
        qDebug().noquote() << "StartMeasurementHardware refused: unit faults" << Qt::hex << LastUnitErrors;
        HardwareState = HardwareState_Idle;
        SetLedState(Led_Blue, LedState_Off);
        emit onStartRefused(LastUnitErrors);
        return false;
    }
    EmulatedAverages = 0;
    if (CurrentSettings.M_ID == 0)
        CurrentSettings.M_ID = NewMeasurementId();
    EmulatedMeasurementId = CurrentSettings.M_ID;
    EmulatedTestMode = CurrentSettings.TestMode;
    qDebug().noquote() << QStringLiteral("StartMeasurementHardware    M_ID = %1").arg(CurrentSettings.M_ID);
    // While a stop is pending the start waits behind it in the queue.
    SetRunState(HardwareState_Started, LedState_Blink);
    QJsonObject body;
    CurrentSettings.SaveUnitBody(body);
    Enqueue(Request_Start, &body);
    return true;
}

void THardwareInterface::SetRunState(THardwareState state, LED_STATE blueLamp)
{
    HardwareState = state;
    SetLedState(Led_Blue, blueLamp);
    if (state != HardwareState_Idle)
        Run.NewerRunBegun();
}

void THardwareInterface::MeasurementStopped()
{
    const bool newerRun = Run.HasNewerRun();
    const THardwareState newerState = HardwareState;
    const LED_STATE newerLamp = LedState[Led_Blue];
    if (Run.StopPending()) {
        Queue.erase(Request_Stop);
        if (CurrentRequest == Request_Stop) {
            AbandonReply();
            CurrentRequest = 0;
        }
    }
    Run.Settled();
    HardwareState = HardwareState_Idle;
    SetLedState(Led_Blue, LedState_Off);
    AnnouncingEarlierRun = newerRun;
    emit onStopMeasurement();
    AnnouncingEarlierRun = false;
    // The run begun while the stop was pending goes on (its start, if any, waits in the queue),
    // unless a receiver has changed the state meanwhile.
    if (newerRun && HardwareState == HardwareState_Idle && !Run.StopPending()) {
        HardwareState = newerState;
        SetLedState(Led_Blue, newerLamp);
    }
    AnnounceStopState();
}

void THardwareInterface::SetStartErrorMask()
{
    ErrorMask = ErrorMask_Start;
}
