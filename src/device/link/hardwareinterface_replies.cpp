#include "hardwareinterface.h"

#include "deviceseams.h"
#include "devparamstruct.h"
#include "measurementdatastruct.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"

#include <QBuffer>
#include <QDebug>

#include <memory>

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
        }
        // The emulated unit's records pass the mask too: like the real unit it keeps the count
        // of its last measurement, which no window may show as that of a new one.
        ApplyErrorMask(results.get(), &results->Averages);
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
        if (fromUnit)
            LastUnitErrors = status.Errors;
        ApplyErrorMask(&status, nullptr);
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
