#include "hardwareinterface.h"

#include "appconfigstruct.h"
#include "commandrunner.h"
#include "deviceseams.h"
#include "devparamstruct.h"
#include "emulatedunit.h"
#include "measurementdatastruct.h"
#include "measurementresultsstruct.h"
#include "oltcparamstruct.h"
#include "statusstruct.h"
#include "templatewin.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimerEvent>
#include <QUrl>

#include <climits>

THardwareInterface* HardwareInterface = nullptr;

namespace {
constexpr int CommandStartTimeoutMs = 30000;
constexpr int CommandFinishTimeoutMs = 3600000;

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

QString THardwareInterface::RequestPath(int kind)
{
    switch (kind) {
    case Request_Stop:
        return QStringLiteral("stop");
    case Request_Start:
        return QStringLiteral("start");
    case Request_LTCSwitchUp:
        return QStringLiteral("ltcswitchup");
    case Request_LTCSwitchDown:
        return QStringLiteral("ltcswitchdn");
    case Request_WriteDevParam:
    case Request_ReadDevParam:
        return QStringLiteral("devparam");
    case Request_WriteSettings:
    case Request_ReadSettings:
        return QStringLiteral("SETTINGS.json");
    case Request_Command:
        return QStringLiteral("command");
    case Request_Device:
        return QStringLiteral("device");
    case Request_Graph:
        return QStringLiteral("graph");
    case Request_Results:
        return QStringLiteral("results");
    case Request_Data:
        return QStringLiteral("data");
    case Request_Status:
        return QStringLiteral("status");
    default:
        return QString();
    }
}

bool THardwareInterface::IsPostRequest(int kind)
{
    return kind >= Request_Stop && kind <= Request_Command;
}

bool THardwareInterface::IsTapChangerRequest(int kind)
{
    return kind == Request_LTCSwitchUp || kind == Request_LTCSwitchDown;
}

QString THardwareInterface::ReplyRecordKey(int kind)
{
    switch (kind) {
    case Request_Device:
        return QStringLiteral("DEVICE");
    case Request_ReadDevParam:
        return QStringLiteral("DEVPARAM");
    case Request_ReadSettings:
        return QStringLiteral("SETTINGS");
    case Request_Results:
        return QStringLiteral("RESULTS");
    case Request_Data:
        return QStringLiteral("MEASDATA");
    case Request_Status:
        return QStringLiteral("STATUS");
    default:
        return QString();
    }
}

int THardwareInterface::RetryAllowance(int kind)
{
    switch (kind) {
    case Request_Stop:
    case Request_LTCSwitchUp:
    case Request_LTCSwitchDown:
    case Request_Device:
        return INT_MAX;
    case Request_Start:
    case Request_WriteDevParam:
    case Request_WriteSettings:
    case Request_ReadDevParam:
    case Request_ReadSettings:
    case Request_Graph:
    case Request_Results:
    case Request_Data:
        return 8;
    default:
        return 0;
    }
}

// ---- queue ----

bool THardwareInterface::Enqueue(int kind, const QJsonObject* body)
{
    if (kind == Request_Stop)
        return RequestStop();
    if (RequestPath(kind).isEmpty()) {
        qDebug() << "THardwareInterface::Enqueue: unknown request kind" << kind;
        return false;
    }
    Queue[kind] = body ? QJsonDocument(*body) : QJsonDocument();
    return true;
}

bool THardwareInterface::RequestDevice()
{
    return Enqueue(Request_Device, nullptr);
}

bool THardwareInterface::RequestDevParam()
{
    return Enqueue(Request_ReadDevParam, nullptr);
}

bool THardwareInterface::RequestSettings()
{
    return Enqueue(Request_ReadSettings, nullptr);
}

bool THardwareInterface::RequestGraph()
{
    return Enqueue(Request_Graph, nullptr);
}

bool THardwareInterface::RequestResults()
{
    return Enqueue(Request_Results, nullptr);
}

bool THardwareInterface::RequestStatus()
{
    return Enqueue(Request_Status, nullptr);
}

bool THardwareInterface::RequestStop()
{
    // A stop discards everything waiting, and the reply of the request in flight.
    Queue.clear();
    AbandonReply();
    CurrentRequest = 0;
    Queue[Request_Stop] = QJsonDocument();
    return true;
}

bool THardwareInterface::WriteDevParam(const TDevParamStruct* params)
{
    if (!params)
        return Enqueue(Request_WriteDevParam, nullptr);
    QJsonObject body;
    TDevParamStruct copy = *params;
    copy.SaveToJSON(body);
    return Enqueue(Request_WriteDevParam, &body);
}

bool THardwareInterface::WriteSettings(const TMeasurementSettingsStruct* settings)
{
    if (!settings)
        return Enqueue(Request_WriteSettings, nullptr);
    QJsonObject body;
    TMeasurementSettingsStruct copy = *settings;
    copy.SaveUnitBody(body);
    return Enqueue(Request_WriteSettings, &body);
}

bool THardwareInterface::SendLTCCommand(const TOLTCParamStruct* command)
{
    if (!command)
        return Enqueue(Request_LTCSwitchDown, nullptr);
    QJsonObject body;
    TOLTCParamStruct copy = *command;
    copy.SaveToJSON(body);
    const int kind
        = command->Direction == TOLTCParamStruct::LTCDirection_Up ? Request_LTCSwitchUp : Request_LTCSwitchDown;
    return Enqueue(kind, &body);
}

bool THardwareInterface::SendTextCommand(const QString& text)
{
    QJsonObject control;
    control.insert(QStringLiteral("Command"), text);
    QJsonObject settings;
    settings.insert(QStringLiteral("CONTROL"), control);
    QJsonObject body;
    body.insert(QStringLiteral("SETTINGS"), settings);
    return Enqueue(Request_Command, &body);
}

// ---- dispatch ----

void THardwareInterface::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == TimerId)
        Tick();
    else
        QNetworkAccessManager::timerEvent(event);
}

void THardwareInterface::Tick()
{
    SendNextRequest();
    const int level = GpioRead(Pins[Led_Button]);
    LedOn[Led_Button] = level == 1;
    DebounceButton(level != 0);
    BlinkPhase = BlinkPhase >= BlinkCycleTicks - 1 ? 0 : BlinkPhase + 1;
    DriveLamps();
    if (LedsDirty) {
        LedsDirty = false;
        emit onLedsChanged(LedState, LedOn);
    }
}

void THardwareInterface::SendNextRequest()
{
    if (DispatchDivider > 0) {
        --DispatchDivider;
        return;
    }
    DispatchDivider = TicksPerDispatch - 1;
    if (Queue.empty())
        return;
    int kind = NextKind();

    if (CurrentRequest == kind) {
        if (Now() - SentAt < NoReplyLimitMs)
            return;
        if (RetriesLeft > 0) {
            --RetriesLeft;
            SendRequest(kind);
            return;
        }
        qDebug().noquote() << "THardwareInterface: no reply to" << RequestPath(kind) << "- given up";
        AbandonReply();
        CurrentRequest = 0;
        NoteFailure();
        // The sources must not stay on unnoticed: a stop stays queued until the unit answers it;
        // so does a tap-changer command, which the run's positions count on.
        if (kind != Request_Stop && !IsTapChangerRequest(kind))
            FinishRequest(kind);
        if (Queue.empty())
            return;
        kind = NextKind();
        if (kind == CurrentRequest)
            return;
    }

    if (CurrentRequest != 0 && CurrentRequest != kind) {
        // A lower kind arrived after this one went out: it stays queued and goes out again later.
        AbandonReply();
    }
    CurrentRequest = kind;
    RetriesLeft = NoRetries ? 0 : RetryAllowance(kind);
    SendRequest(kind);
}

int THardwareInterface::NextKind() const
{
    const int first = Queue.begin()->first;
    if (first != Request_Start)
        return first;
    // A start measures at the tap the changer has reached: it never overtakes a switching.
    if (IsTapChangerRequest(CurrentRequest))
        return CurrentRequest;
    for (int kind : {Request_LTCSwitchUp, Request_LTCSwitchDown}) {
        if (Queue.count(kind) != 0)
            return kind;
    }
    return first;
}

void THardwareInterface::SendRequest(int kind)
{
    SentAt = Now();
    AbandonReply(); // a resend replaces the earlier attempt

    const QUrl url(AppConfig.Url + RequestPath(kind));
    QNetworkRequest request(url);
    const bool post = IsPostRequest(kind);
    if (post) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Content-Type", "application/json");
    } else {
        request.setRawHeader("Accept", "application/*");
    }
    request.setRawHeader(
        "Authorization", "Basic " + (HttpUser + QLatin1Char(':') + HttpPassword).toLocal8Bit().toBase64());
    request.setTransferTimeout(TransferTimeoutMs);

    QByteArray body;
    SentBody = QJsonDocument();
    if (kind >= Request_Start && kind <= Request_Command) {
        const auto entry = Queue.find(kind);
        if (entry != Queue.end())
            SentBody = entry->second;
        if (entry != Queue.end() && entry->second.isObject()) {
            body = entry->second.toJson(QJsonDocument::Indented);
            request.setRawHeader("Content-Length", QByteArray::number(body.size()));
        } else {
            qDebug() << "Invalid new request_data";
        }
    }

    if (AppConfig.EmulateHardware) {
        EmulateReply();
        return;
    }

    QNetworkReply* reply = post ? QNetworkAccessManager::post(request, body) : QNetworkAccessManager::get(request);
    CurrentReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, kind]() { ReplyFinished(reply, kind); });
    // Aborting ends the reply as failed, through ReplyFinished.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (received > ReplySizeLimit || total > ReplySizeLimit) {
            qDebug().noquote() << "THardwareInterface: reply above" << ReplySizeLimit << "bytes, aborted";
            reply->abort();
        }
    });
    if (kind == Request_Graph)
        connect(reply, &QNetworkReply::downloadProgress, this, &THardwareInterface::onDownloadProgress,
            Qt::UniqueConnection);
}

void THardwareInterface::AbandonReply()
{
    if (!CurrentReply)
        return;
    QNetworkReply* reply = CurrentReply;
    CurrentReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void THardwareInterface::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // A long download is not given up while data keeps coming.
    SentAt = Now();
    qDebug().noquote() << QStringLiteral("%1/%2").arg(bytesReceived).arg(bytesTotal);
    emit downloadProgress(bytesReceived, bytesTotal);
}

void THardwareInterface::NoteFailure()
{
    if (!NoAnswerSince)
        NoAnswerSince = Now();
}

void THardwareInterface::FinishRequest(int kind)
{
    // A body queued while the older one was on its way has not been sent yet: it stays queued.
    const auto entry = Queue.find(kind);
    if (entry != Queue.end() && entry->second == SentBody)
        Queue.erase(entry);
    CurrentRequest = 0;
}

void THardwareInterface::FailRequest(int kind, QNetworkReply::NetworkError error, bool keepQueued)
{
    NoteFailure();
    if (keepQueued)
        CurrentRequest = 0;
    else
        FinishRequest(kind);
    emit onError(error);
}

void THardwareInterface::ReplyFinished(QNetworkReply* reply, int kind)
{
    reply->deleteLater();
    if (reply != CurrentReply || kind != CurrentRequest)
        return;
    CurrentReply = nullptr;

    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        qDebug().noquote() << "THardwareInterface:" << RequestPath(kind) << "failed, error" << int(error);
        // A stop or a tap-changer command that reached no unit is sent again; one the unit
        // answered, even with an error, is not: a refused switching leaves the changer where it was.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const bool resend = kind == Request_Stop || IsTapChangerRequest(kind);
        FailRequest(kind, error, resend && !answered);
        if (answered && IsTapChangerRequest(kind))
            emit onLTCCommandFailed();
        return;
    }

    QJsonObject object;
    const QString recordKey = ReplyRecordKey(kind);
    if (!recordKey.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
        // A reply without its record ({"error":"busy"}, say) tells nothing: read as zeros, a
        // status would end a step while the unit still measures.
        if (!document.isObject() || !document.object().value(recordKey).isObject()) {
            qDebug().noquote() << "THardwareInterface:" << RequestPath(kind) << "reply holds no" << recordKey;
            FailRequest(kind, QNetworkReply::ProtocolFailure, false);
            return;
        }
        object = document.object();
    }

    NoAnswerSince.reset();
    // The entry goes before the signals, so that a receiver may queue the same kind again.
    FinishRequest(kind);
    DeliverReply(
        kind, [&object](auto& record) { record.LoadFromJSON(object); }, reply, true);
}

void THardwareInterface::ApplyErrorMask(TStatusStruct* status, int* averages) const
{
    if (ErrorMask == 0)
        return;
    status->Errors &= ErrorMask;
    if (ErrorMask == ErrorMask_Start || ErrorMask == ErrorMask_Idle) {
        status->Avrgs = 0;
        if (averages)
            *averages = 0;
    }
}

template <typename TFill>
void THardwareInterface::DeliverReply(int kind, const TFill& fill, QIODevice* graph, bool fromUnit)
{
    switch (kind) {
    case Request_Stop:
        MeasurementStopped();
        break;
    case Request_Start:
        if (ErrorMask != 0)
            ErrorMask = -1;
        emit onStartMeasurementHardware();
        break;
    case Request_LTCSwitchUp:
    case Request_LTCSwitchDown:
        emit onSendLTCCommand();
        break;
    case Request_WriteDevParam:
        emit onWriteDevparam();
        break;
    case Request_WriteSettings:
        emit onWriteSettings();
        break;
    case Request_Command:
        emit onSendTextCommand();
        break;
    case Request_Device:
        fill(DeviceStruct);
        emit onGetDeviceStruct(&DeviceStruct);
        break;
    case Request_ReadDevParam: {
        TDevParamStruct params;
        fill(params);
        emit onGetDevParam(&params);
        break;
    }
    case Request_ReadSettings: {
        // The emulation has no settings of its own: it answers with the defaults.
        TMeasurementSettingsStruct settings;
        if (fromUnit)
            fill(settings);
        emit onGetSettings(&settings);
        break;
    }
    case Request_Graph:
        emit onGetGraphResult(graph);
        break;
    case Request_Results: {
        auto results = std::make_unique<TMeasurementResultsStruct>();
        fill(*results);
        if (fromUnit) {
            LastUnitErrors = results->Errors;
            // Results of the measurement started last show that the start arrived, even when its
            // own answer was lost on the way.
            if (ErrorMask != 0 && HardwareState == HardwareState_Started && results->M_ID != 0
                && results->M_ID == CurrentSettings.M_ID)
                ErrorMask = -1;
            ApplyErrorMask(results.get(), &results->Averages);
        }
        UpdateLeds(results->Status, results->Errors);
        emit onGetMeasurementResultsStruct(results.get());
        break;
    }
    case Request_Data: {
        TMeasurementDataStruct data;
        fill(data);
        emit onGetMeasurementDataStruct(&data);
        break;
    }
    case Request_Status: {
        StatusReceived = true;
        TStatusStruct status;
        fill(status);
        if (fromUnit) {
            LastUnitErrors = status.Errors;
            ApplyErrorMask(&status, nullptr);
        }
        UpdateLeds(status.Status, status.Errors);
        emit onGetStatusStruct(&status);
        break;
    }
    default:
        break;
    }
}

// ---- emulated unit ----

void THardwareInterface::EmulateReply()
{
    if (CurrentRequest == 0)
        return;
    const int kind = CurrentRequest;
    NoAnswerSince.reset();
    FinishRequest(kind);
    const bool measuring = HardwareState == HardwareState_Started;
    QBuffer graph;
    // The emulated unit's waveform is the demonstration file of the waveform store.
    if (kind == Request_Graph) {
        if (auto store = TDeviceSeams::Waveforms.RequireQuietly())
            store->LoadDemoGraph(&graph);
    }
    DeliverReply(
        kind, [measuring](auto& record) { record.Emulate(measuring); }, &graph, false);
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
    HardwareState = HardwareState_Armed;
    ButtonState = 0;
    ButtonTicks = 0;
    SetLedState(Led_Blue, LedState_On);
    emit onStartMeasurement();
    return true;
}

bool THardwareInterface::ArmStartButton()
{
    HardwareState = HardwareState_WaitButton;
    ButtonState = 0;
    ButtonTicks = 0;
    SetLedState(Led_Blue, LedState_On);
    return true;
}

bool THardwareInterface::StartMeasurementHardware(TMeasurementSettingsStruct* settings)
{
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
    HardwareState = HardwareState_Started;
    SetLedState(Led_Blue, LedState_Blink);
    QJsonObject body;
    CurrentSettings.SaveUnitBody(body);
    Enqueue(Request_Start, &body);
    return true;
}

void THardwareInterface::HandleStartButton()
{
    switch (HardwareState) {
    case HardwareState_WaitButton:
        HardwareState = HardwareState_Idle;
        SetLedState(Led_Blue, LedState_Blink);
        emit onStartButtonPressed(ButtonTicks);
        break;
    case HardwareState_Armed:
        HardwareState = HardwareState_Started;
        SetLedState(Led_Blue, LedState_Blink);
        emit onStartButtonPressed(ButtonTicks);
        StartMeasurementHardware(nullptr);
        break;
    case HardwareState_Started:
        HardwareState = HardwareState_Idle;
        emit onStartButtonPressed(0);
        RequestStop();
        break;
    default:
        break;
    }
}

void THardwareInterface::MeasurementStopped()
{
    HardwareState = HardwareState_Idle;
    SetLedState(Led_Blue, LedState_Off);
    emit onStopMeasurement();
}

void THardwareInterface::SetStartErrorMask()
{
    ErrorMask = ErrorMask_Start;
}

bool THardwareInterface::IsAnswerTimeout() const
{
    return NoAnswerSince && Now() - *NoAnswerSince > AnswerTimeoutMs;
}

void THardwareInterface::ResetAnswerTimeout()
{
    NoAnswerSince.reset();
}

// ---- lamps and start button ----

void THardwareInterface::SetLedState(int index, LED_STATE state)
{
    if (index < Led_Red || index > Led_Button)
        return;
    if (LedState[index] != state) {
        LedState[index] = state;
        LedsDirty = true;
    }
}

void THardwareInterface::ConnectFrameLamps(TTemplateWin* frame)
{
    THardwareInterface* link = LampSource;
    if (!frame || !link)
        return;
    connect(link, &THardwareInterface::onLedsChanged, frame, &TTemplateWin::LedsChanged, Qt::UniqueConnection);
    link->EmitLedsChanged();
}

void THardwareInterface::EmitLedsChanged()
{
    emit onLedsChanged(LedState, LedOn);
}

void THardwareInterface::UpdateLeds(int status, int errors)
{
    if (errors & ErrorMask_Sources) {
        SetLedState(Led_Red, LedState_Blink);
        SetLedState(Led_Green, LedState_Blink);
        return;
    }
    const bool sourcesMayBeOn = status != DeviceState_Stopped && status != DeviceState_Vibration;
    SetLedState(Led_Red, sourcesMayBeOn ? LedState_On : LedState_Off);
    SetLedState(Led_Green, errors == 0 ? LedState_On : LedState_Blink);
}

void THardwareInterface::DebounceButton(bool pressed)
{
    switch (ButtonState) {
    case 0:
        if (pressed) {
            ButtonState = 1;
            ButtonTicks = 1;
        }
        break;
    case 1:
        if (pressed) {
            ButtonState = 2;
            SetLedState(Led_Button, LedState_On);
            ++ButtonTicks;
            HandleStartButton();
        } else {
            ButtonState = 0; // a one-tick pulse is ignored
        }
        break;
    case 2:
        if (pressed)
            ++ButtonTicks;
        else
            ButtonState = 3;
        break;
    case 3:
        if (pressed) {
            ButtonState = 2; // a bounce inside a press: no second start
        } else {
            ButtonState = 0;
            SetLedState(Led_Button, LedState_Off);
        }
        break;
    default:
        ButtonState = 0;
        break;
    }
}

void THardwareInterface::DriveLamps()
{
    const bool blinkLit = BlinkPhase >= 4;
    for (int lamp = Led_Red; lamp <= Led_Blue; ++lamp) {
        bool wanted = LedOn[lamp];
        switch (LedState[lamp]) {
        case LedState_On:
            wanted = true;
            break;
        case LedState_Off:
            wanted = false;
            break;
        case LedState_Blink:
            wanted = blinkLit;
            break;
        }
        if (wanted != LedOn[lamp]) {
            GpioWrite(Pins[lamp], wanted ? 1 : 0);
            LedOn[lamp] = wanted;
            LedsDirty = true;
        }
    }
}

int THardwareInterface::GpioRead(int pin)
{
    return Gpio->Read(pin);
}

void THardwareInterface::GpioMode(int pin, int output)
{
    Gpio->Mode(pin, output != 0);
}

void THardwareInterface::GpioPull(int pin, int pull)
{
    Gpio->Pull(pin, pull);
}

void THardwareInterface::GpioWrite(int pin, int value)
{
    Gpio->Write(pin, value);
}

bool THardwareInterface::IsGpioBoard()
{
    return QSysInfo::machineHostName() == TGpio::BoardHostName;
}

bool THardwareInterface::PressVirtualStartButton(bool pressed)
{
    return Gpio->SetInputLevel(Pins[Led_Button], pressed ? 1 : 0);
}

// ---- operating-system commands ----

bool THardwareInterface::RunShellCommand(
    const QString& program, const QStringList& arguments, const QStringList& secretArguments)
{
    return TCommandRunner::Instance()
        .Run(program, arguments, CommandStartTimeoutMs, CommandFinishTimeoutMs, secretArguments)
        .Succeeded();
}

bool THardwareInterface::SetSystemDateTime(const QDateTime& dateTime, const QString& timeZone)
{
    if (!timeZone.isEmpty()
        && !RunShellCommand(QStringLiteral("timedatectl"), {QStringLiteral("set-timezone"), timeZone}))
        return false;
    if (!RunShellCommand(QStringLiteral("sudo"), {QStringLiteral("date"), QStringLiteral("-s"), dateTime.toString()}))
        return false;
    const bool rtc0 = RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("hwclock"), QStringLiteral("-f"), QStringLiteral("/dev/rtc0"), QStringLiteral("-w")});
    const bool rtc1 = RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("hwclock"), QStringLiteral("-f"), QStringLiteral("/dev/rtc1"), QStringLiteral("-w")});
    return rtc0 || rtc1;
}

bool THardwareInterface::ConfigureHotspot(const QString& ssid, const QString& key)
{
    SetLedState(Led_Red, LedState_Off);
    SetLedState(Led_Green, LedState_Off);
    SetLedState(Led_Blue, LedState_Off);
    RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("Hotspot")});
    RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("connection"), QStringLiteral("modify"), QStringLiteral("Hotspot"),
            QStringLiteral("wifi.ssid"), ssid, QStringLiteral("wifi-sec.psk"), key},
        {key});
    return RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("con"), QStringLiteral("up"), QStringLiteral("Hotspot")});
}

bool THardwareInterface::StopHotspot()
{
    RequestStatus();
    return RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("con"), QStringLiteral("down"), QStringLiteral("Hotspot")});
}
