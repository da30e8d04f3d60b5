#include "hardwareinterface.h"

#include "appconfigstruct.h"
#include "devparamstruct.h"
#include "emptypostreply.h"
#include "oltcparamstruct.h"
#include "requestbody.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QUrl>

#include <climits>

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

bool THardwareInterface::RequestStop(TStopState::TKind kind)
{
    // A stop the pending one already covers changes nothing; asked again, it would only drop the
    // reads queued meanwhile.
    if (!Run.ChangesStop(kind))
        return false;
    // A stop discards everything waiting, and the reply of the request in flight; a stop already
    // on its way is left to finish, and one pending keeps its pace.
    const bool stopInFlight = CurrentRequest == Request_Stop && CurrentReply;
    // A switching ends with the stop: dropped before any of it went out, or cut on its way.
    if (Switching)
        Switching->StopAsked();
    Queue.clear();
    if (!stopInFlight) {
        AbandonReply();
        CurrentRequest = 0;
    }
    Queue[Request_Stop] = QJsonDocument();
    Run.StopAsked(Now(), kind);
    AnnounceStopState();
    EndSwitching();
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

bool THardwareInterface::SendLTCCommand(const TOLTCParamStruct* command, quint32* id)
{
    // No fault of the changer: the caller is told by the result alone.
    if (Run.StopPending()) {
        qDebug().noquote() << "THardwareInterface: tap-changer command refused, a stop is pending";
        return false;
    }
    // One switching at a time: the next one switches from where this one leaves the changer.
    if (Switching) {
        qDebug().noquote() << "THardwareInterface: tap-changer command refused, the last one is not settled";
        return false;
    }
    // Always with a body, so that the link can tell whether any of it went out.
    const TOLTCParamStruct asked = command ? *command : TOLTCParamStruct();
    const bool up = asked.Direction == TOLTCParamStruct::LTCDirection_Up;
    QJsonObject body;
    TOLTCParamStruct(asked).SaveToJSON(body);
    const TLTCSwitching switching(LastSwitchingId + 1, up, asked.SwitchTimeout, Now());
    if (!Enqueue(SwitchingKind(switching), &body))
        return false;
    Switching = switching;
    ++LastSwitchingId;
    if (id)
        *id = Switching->Id();
    return true;
}

int THardwareInterface::SwitchingKind(const TLTCSwitching& switching)
{
    return switching.Up() ? Request_LTCSwitchUp : Request_LTCSwitchDown;
}

bool THardwareInterface::IsLTCCommandUnwritten() const
{
    if (!Switching || Queue.count(SwitchingKind(*Switching)) == 0)
        return false;
    return !Switching->BodyHasGoneOut();
}

void THardwareInterface::GiveUpLateLTCCommand()
{
    if (!Switching || !Switching->GiveUpDue(Now()))
        return;
    // The unit was away for the whole switching time the operator allowed: sent now, the changer
    // would switch long after the operator's step.
    const int kind = SwitchingKind(*Switching);
    qDebug().noquote() << "THardwareInterface:" << RequestPath(kind) << "not sent in time - given up";
    Queue.erase(kind);
    Switching->GiveUp();
    EndSwitching();
}

void THardwareInterface::EndSwitching()
{
    if (!Switching || !Switching->IsEnded())
        return;
    // It leaves the link before it is announced: a receiver may ask the next one.
    const TLTCSwitching ended = *Switching;
    Switching.reset();
    qDebug().noquote() << "THardwareInterface: switching" << ended.Id() << "ended," << ended.State();
    emit onLTCCommandEnded(ended);
    if (ended.State() == TLTCSwitching::State_Taken)
        emit onSendLTCCommand();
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
    // Overdue comes with time alone.
    AnnounceStopState();
}

void THardwareInterface::AnnounceStopState()
{
    const TStopState state = StopState();
    if (state == AnnouncedStopState)
        return;
    AnnouncedStopState = state;
    emit onStopStateChanged();
}

void THardwareInterface::SendNextRequest()
{
    // At every tick, so that a command is given up at its time-out and not a dispatch step later.
    GiveUpLateLTCCommand();
    if (DispatchDivider > 0) {
        --DispatchDivider;
        return;
    }
    DispatchDivider = TicksPerDispatch - 1;
    if (Queue.empty())
        return;
    int kind = NextKind();

    if (CurrentRequest == kind && IsTapChangerRequest(kind)) {
        // A switching's answer is awaited as long as the switching is allowed; then what the link
        // knows settles it.
        if (Switching ? !Switching->AnswerOverdue(Now()) : Now() - SentAt < NoReplyLimitMs)
            return;
        qDebug().noquote() << "THardwareInterface: no answer to" << RequestPath(kind);
        SettleSwitchingInFlight(CurrentReply, QNetworkReply::NoError);
        if (Queue.empty())
            return;
        kind = NextKind();
        if (kind == CurrentRequest)
            return;
    } else if (CurrentRequest == kind) {
        if (Now() - SentAt < NoReplyLimitMs)
            return;
        // A stop is never resent here (it has no allowance): TUnitRun paces its attempts.
        if (RetriesLeft > 0) {
            --RetriesLeft;
            SendRequest(kind);
            return;
        }
        qDebug().noquote() << "THardwareInterface: no reply to" << RequestPath(kind) << "- given up";
        const bool written = RequestWritten;
        AbandonReply();
        CurrentRequest = 0;
        NoteFailure();
        // A stop stays until settled.
        if (kind == Request_Stop)
            Run.AttemptFailed(written ? TUnitRun::Failure_Written : TUnitRun::Failure_NotWritten);
        else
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
    if (kind == Request_Stop)
        Run.AttemptSent(Now());
    else
        Run.ReadSent();
    SendRequest(kind);
}

int THardwareInterface::NextKind()
{
    const int first = Queue.begin()->first;
    if (first == Request_Stop) {
        // Between two attempts of a stop the reads go out (TUnitRun says when the next attempt
        // is due): one may show that the unit has stopped, and the windows keep seeing the unit.
        // Commands wait until the stop is settled.
        if (CurrentRequest == Request_Stop || Run.StopDue(Now()))
            return Request_Stop;
        return ReadKind();
    }
    // A switching on its way is never abandoned for another request: its answer decides it.
    if (IsTapChangerRequest(CurrentRequest))
        return CurrentRequest;
    int next = first;
    // A start measures at the tap the changer has reached: it never overtakes a switching.
    if (first == Request_Start) {
        const auto switching = Queue.lower_bound(Request_LTCSwitchUp);
        if (switching != Queue.end() && IsTapChangerRequest(switching->first))
            next = switching->first;
    }
    if (!IsTapChangerRequest(next) || UnitHeard || AppConfig.EmulateHardware)
        return next;
    // A switching goes out only to a unit heard since its last failure, so that it is handed to
    // a connection that stands: one begun while the unit is away may complete seconds later, after
    // the link has stopped waiting for it. Meanwhile a read looks for the unit.
    return ReadKind();
}

int THardwareInterface::ReadKind()
{
    auto read = Queue.lower_bound(Request_Device);
    if (read == Queue.end())
        read = Queue.emplace(Request_Status, QJsonDocument()).first;
    return read->first;
}

void THardwareInterface::SendRequest(int kind)
{
    SentAt = Now();
    AbandonReply(); // a resend replaces the earlier attempt
    RequestWritten = false;
    const bool switching = IsTapChangerRequest(kind) && Switching;
    if (switching)
        Switching->HandedOver(Now());
    if (kind == Request_Start)
        StartHandedOver = true;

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
    // A switching's answer may come only once the changer has moved: the link's own deadline, from
    // the writing of its body (TLTCSwitching::AnswerOverdue), ends the wait. Qt's transfer timer
    // starts before the writing and restarts on progress, so it gets no say (0: none).
    request.setTransferTimeout(switching ? 0 : TransferTimeoutMs);

    QByteArray body;
    SentBody = QJsonDocument();
    if (kind >= Request_Start && kind <= Request_Command) {
        const auto entry = Queue.find(kind);
        if (entry != Queue.end())
            SentBody = entry->second;
        if (entry != Queue.end() && entry->second.isObject()) {
            body = entry->second.toJson(QJsonDocument::Indented);
        } else if (entry != Queue.end() && !entry->second.isNull()) {
            // A request without a body goes out empty; only a body that cannot be written is a fault.
            qDebug() << "Invalid new request_data";
        }
    }

    if (AppConfig.EmulateHardware) {
        EmulateReply();
        return;
    }

    // A switching goes on a connection of its own: on one kept from an earlier request to a unit
    // gone meanwhile its bytes would be written into nothing and leave it in doubt, where a new
    // connection that cannot be made leaves it held.
    if (switching)
        DropConnectionAttempts();
    QNetworkReply* reply = nullptr;
    if (post && body.isEmpty() && url.scheme() == QLatin1String("http")) {
        reply = new TEmptyPostReply(request, this);
    } else if (post) {
        // Nothing is sent twice by the network layer: the body is read once, never rewound.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new TRequestBody(body, this);
        reply = QNetworkAccessManager::post(request, device);
        device->setParent(reply);
        // The switching's answer is awaited from here, when the unit may have it.
        if (switching) {
            connect(device, &TRequestBody::WentOut, this, [this, reply] {
                if (reply == CurrentReply && Switching)
                    Switching->BodyWentOut(Now());
            });
        }
    } else {
        reply = QNetworkAccessManager::get(request);
    }
    CurrentReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, kind]() { ReplyFinished(reply, kind); });
    // From here on the unit may have the request, whatever becomes of its answer.
    connect(reply, &QNetworkReply::requestSent, this, [this, reply]() {
        if (reply == CurrentReply)
            RequestWritten = true;
    });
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
    const bool connecting = !RequestWritten && reply->isRunning();
    reply->abort();
    reply->deleteLater();
    if (connecting)
        DropConnectionAttempts();
}

void THardwareInterface::DropConnectionAttempts()
{
    // Aborting a reply leaves its connection attempt to Qt's pool, which makes later requests
    // wait for it instead of connecting anew: after an outage the system retries such an attempt
    // only seconds later. Emptying the pool closes it; the next request connects afresh.
    clearConnectionCache();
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
    UnitHeard = false;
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

bool THardwareInterface::IsAnswerTimeout() const
{
    return NoAnswerSince && Now() - *NoAnswerSince > AnswerTimeoutMs;
}

void THardwareInterface::ResetAnswerTimeout()
{
    NoAnswerSince.reset();
}
