#include "hardwareinterface.h"

#include "appconfigstruct.h"
#include "devparamstruct.h"
#include "oltcparamstruct.h"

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
    // A switching on its way may have reached the unit just before the stop: nobody can say now.
    const bool switchingDropped = IsTapChangerRequest(CurrentRequest) && CurrentReply;
    Queue.clear();
    if (!stopInFlight) {
        AbandonReply();
        CurrentRequest = 0;
    }
    Queue[Request_Stop] = QJsonDocument();
    Run.StopAsked(Now(), kind);
    AnnounceStopState();
    if (switchingDropped)
        emit onLTCCommandUncertain();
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
    // No fault of the changer: the caller is told by the result alone.
    if (Run.StopPending()) {
        qDebug().noquote() << "THardwareInterface: tap-changer command refused, a stop is pending";
        return false;
    }
    const TOLTCParamStruct defaults;
    const int timeoutMs = command ? command->SwitchTimeout : defaults.SwitchTimeout;
    const int kind = command && command->Direction == TOLTCParamStruct::LTCDirection_Up ? Request_LTCSwitchUp
                                                                                        : Request_LTCSwitchDown;
    QJsonObject body;
    if (command) {
        TOLTCParamStruct copy = *command;
        copy.SaveToJSON(body);
    }
    if (!Enqueue(kind, command ? &body : nullptr))
        return false;
    LTCCommandDeadlines[kind] = Now() + timeoutMs;
    return true;
}

bool THardwareInterface::IsLTCCommandUnwritten() const
{
    for (int kind : {Request_LTCSwitchUp, Request_LTCSwitchDown}) {
        if (Queue.count(kind) != 0 && !IsInFlightWritten(kind))
            return true;
    }
    return false;
}

void THardwareInterface::GiveUpLateLTCCommands()
{
    int givenUp = 0;
    for (auto deadline = LTCCommandDeadlines.begin(); deadline != LTCCommandDeadlines.end();) {
        const int kind = deadline->first;
        const bool queued = Queue.count(kind) != 0;
        // Once handed over the unit may have it, whatever the link has heard of its writing: it is
        // settled by its answer alone. Giving up and sending are decided here, before dispatch.
        if (queued && (CurrentRequest == kind || Now() <= deadline->second)) {
            ++deadline;
            continue;
        }
        deadline = LTCCommandDeadlines.erase(deadline);
        if (!queued)
            continue; // sent, or dropped by a stop
        // The unit was away for the whole switching time the operator allowed: sent now, the
        // changer would switch long after the operator's step.
        qDebug().noquote() << "THardwareInterface:" << RequestPath(kind) << "not sent in time - given up";
        Queue.erase(kind);
        ++givenUp;
    }
    // After the loop: a receiver may queue a command anew.
    for (int i = 0; i < givenUp; ++i)
        emit onLTCCommandGivenUp();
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
    GiveUpLateLTCCommands();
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
        // A stop stays until settled. A switching is never sent twice: written, it counts as
        // carried out; otherwise its writing may still be under way in the network thread.
        if (kind == Request_Stop)
            Run.AttemptFailed(written ? TUnitRun::Failure_Written : TUnitRun::Failure_NotWritten);
        else
            FinishRequest(kind);
        if (IsTapChangerRequest(kind))
            SettleFailedLTCCommand(false, written);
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
        } else if (entry != Queue.end() && !entry->second.isNull()) {
            // A request without a body goes out empty; only a body that cannot be written is a fault.
            qDebug() << "Invalid new request_data";
        }
    }

    if (AppConfig.EmulateHardware) {
        EmulateReply();
        return;
    }

    if (post)
        request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    // A POST without a body goes out as a custom request: the same bytes on the wire, but Qt
    // then reports its writing as it does for every other request, so that a request that met
    // no connection is told from one the unit may have.
    QNetworkReply* reply = !post ? QNetworkAccessManager::get(request)
        : body.isEmpty()         ? QNetworkAccessManager::sendCustomRequest(request, "POST")
                                 : QNetworkAccessManager::post(request, body);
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
