#include "hardwareinterface.h"

#include "deviceseams.h"
#include "devparamstruct.h"
#include "measurementdatastruct.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"

#include <QBuffer>
#include <QDebug>

#include <memory>

bool THardwareInterface::MayHaveReachedUnit(QNetworkReply* reply) const
{
    // Every request is sent so that its writing is reported (see SendRequest). No report says
    // only that none has reached this thread yet, not that nothing was written.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || RequestWritten;
}

void THardwareInterface::ReplyFinished(QNetworkReply* reply, int kind)
{
    reply->deleteLater();
    if (reply != CurrentReply || kind != CurrentRequest)
        return;
    CurrentReply = nullptr;

    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a success (2xx) carries out a request: a redirect, never followed, is a refusal too.
    const bool refused = httpStatus.isValid() && (httpStatus.toInt() < 200 || httpStatus.toInt() >= 300);
    QNetworkReply::NetworkError error = reply->error();
    if (refused && error == QNetworkReply::NoError)
        error = QNetworkReply::UnknownContentError;
    if (error != QNetworkReply::NoError)
        qDebug().noquote() << "THardwareInterface:" << RequestPath(kind) << "failed, error" << int(error) << "status"
                           << httpStatus.toInt();
    if (IsTapChangerRequest(kind)) {
        SettleSwitchingInFlight(reply, error);
        return;
    }
    if (error != QNetworkReply::NoError) {
        const bool reached = MayHaveReachedUnit(reply);
        if (!reached)
            DropConnectionAttempts();
        if (kind == Request_Stop) {
            // A stop stays, whatever became of it (TUnitRun paces the next attempt).
            Run.AttemptFailed(refused ? TUnitRun::Failure_Refused
                    : reached         ? TUnitRun::Failure_Written
                                      : TUnitRun::Failure_NotWritten);
            FailRequest(kind, error, true);
            AnnounceStopState();
            return;
        }
        FailRequest(kind, error, false);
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
    if (!IsPostRequest(kind))
        UnitHeard = true;
    if (kind == Request_Stop) {
        // The unit has the stop; it stays pending until a record read now shows the unit stopped.
        CurrentRequest = 0;
        Run.AttemptAnswered();
        return;
    }
    // The entry goes before the signals, so that a receiver may queue the same kind again.
    FinishRequest(kind);
    DeliverReply(
        kind, [&object](auto& record) { record.LoadFromJSON(object); }, reply, true);
}

void THardwareInterface::SettleSwitchingInFlight(QNetworkReply* reply, QNetworkReply::NetworkError error)
{
    const int kind = CurrentRequest;
    // Only the unit's answer counts it. Without one, whether its body went to the network decides:
    // Qt's network thread asks for it only over a connection that stands, and only through this
    // thread, so a body not read was not written, whatever report is still on its way.
    const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (Switching && status.isValid())
        Switching->Answered(status.toInt());
    else if (Switching)
        Switching->NoAnswer();
    const bool taken = Switching && Switching->State() == TLTCSwitching::State_Taken;
    const bool held = Switching && Switching->IsHeld();
    // At the link's own limit the reply is still running; at its end it is no longer current.
    if (reply == CurrentReply)
        AbandonReply();
    if (held) {
        // Nothing reached the unit: it goes once the unit is heard again, or is given up.
        CurrentRequest = 0;
        DropConnectionAttempts();
    } else {
        FinishRequest(kind);
    }
    if (taken)
        NoAnswerSince.reset();
    else
        NoteFailure();
    if (error != QNetworkReply::NoError)
        emit onError(error);
    EndSwitching();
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
        // The emulated unit stops at once (the real unit's answer is taken in ReplyFinished).
        MeasurementStopped();
        break;
    case Request_Start:
        if (ErrorMask != 0)
            ErrorMask = -1;
        emit onStartMeasurementHardware();
        break;
    case Request_LTCSwitchUp:
    case Request_LTCSwitchDown:
        // The emulated unit takes every switching, the moment it has it.
        if (Switching) {
            Switching->HandedOver(Now());
            Switching->BodyWentOut(Now());
            Switching->Answered(200);
        }
        EndSwitching();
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
        }
        // The emulated unit's records pass the mask too: like the real unit it keeps the count
        // of its last measurement, which no window may show as that of a new one.
        ApplyErrorMask(results.get(), &results->Averages);
        // A stop's end is announced before the receivers act on the record (and start anew).
        NoteUnitStatus(*results);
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
        if (fromUnit)
            LastUnitErrors = status.Errors;
        ApplyErrorMask(&status, nullptr);
        NoteUnitStatus(status);
        emit onGetStatusStruct(&status);
        break;
    }
    default:
        break;
    }
}

void THardwareInterface::NoteUnitStatus(TStatusStruct& record)
{
    if (record.HasStatus) {
        LastStatus = record.Status;
        UpdateLeds(record.Status, record.Errors);
    } else {
        // Read as 0 the missing state would show a measuring unit as stopped.
        record.Status = LastStatus;
    }
    if (!Run.UnitReported(record)) {
        AnnounceStopState();
        return;
    }
    qDebug().noquote() << "THardwareInterface: the unit reports it stopped, the stop is settled";
    MeasurementStopped();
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
