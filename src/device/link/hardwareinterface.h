#pragma once

#include "appconfigstruct.h"
#include "devicestruct.h"
#include "gpio.h"
#include "ledstate.h"
#include "ltcswitching.h"
#include "measurementsettingsstruct.h"
#include "monotonicclock.h"
#include "unitrun.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

class QIODevice;
class TDevParamStruct;
class TMeasurementDataStruct;
class TMeasurementResultsStruct;
class TOLTCParamStruct;
class TRequestBody;
class TStatusStruct;
class TTemplateWin;

// The program's only link to the measuring unit, an HTTP/JSON service: a queue of requests by
// kind (lowest kind first, one request in flight, one dispatch step every eleventh tick), the
// replies read into records and handed on by signal; also the front-panel lamps and start
// button, the emulated unit and the operating-system commands.
class THardwareInterface : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using LED_STATE = ::LED_STATE;

    enum THardwareState {
        HardwareState_Idle = 0,
        HardwareState_WaitButton = 1, // the start button only confirms
        HardwareState_Armed = 2,      // the start button starts the unit
        HardwareState_Started = 3,    // start sent to the unit
    };

    enum TRequestType {
        Request_Stop = 1,
        Request_Start = 2,
        Request_LTCSwitchUp = 3,
        Request_LTCSwitchDown = 4,
        Request_WriteDevParam = 5,
        Request_WriteSettings = 6,
        Request_Command = 7,
        Request_Device = 8,
        Request_ReadDevParam = 9,
        Request_ReadSettings = 10,
        Request_Graph = 11,
        Request_Results = 12,
        Request_Data = 13,
        Request_Status = 14,
    };

    enum TLed { Led_Red = 0, Led_Green = 1, Led_Blue = 2, Led_Button = 3 };

    static constexpr int DefaultTickIntervalMs = 100;
    static constexpr int TicksPerDispatch = 11;
    static constexpr int TransferTimeoutMs = 700;
    static constexpr int NoReplyLimitMs = 2000;
    static constexpr int AnswerTimeoutMs = 20000;
    static_assert(AnswerTimeoutMs == TUnitRun::OverdueAfterMs, "one no-answer limit, for requests and for a stop");
    static constexpr int BlinkCycleTicks = 9;
    // The largest reply the unit sends is a waveform file (a few channels of up to some million
    // samples, tens of MB); anything longer is a fault and is cut off.
    static constexpr qint64 MaxReplySize = qint64(64) * 1024 * 1024;

    // gpio: the panel pins; null chooses by the configuration and the host (TGpio::Create).
    // tickIntervalMs: the period of the lamp, button and dispatch tick; 0 starts no timer, and
    // the owner calls Tick itself.
    // clock: measures the reply and answer time-outs; empty takes the host's steady clock.
    explicit THardwareInterface(QObject* parent = nullptr, std::unique_ptr<TGpio> gpio = nullptr,
        int tickIntervalMs = DefaultTickIntervalMs, TMonotonicClock clock = {});
    ~THardwareInterface() override;

    // The path of a request kind below the configured base URL; empty for an unknown kind.
    static QString RequestPath(int kind);
    // The HTTP method of a request kind: POST for kinds 1 to 7, GET for the others.
    static bool IsPostRequest(int kind);
    // The tap-changer commands, one switching each (TLTCSwitching): handed to the network once,
    // never a second time.
    static bool IsTapChangerRequest(int kind);
    // The request kind that carries a switching.
    static int SwitchingKind(const TLTCSwitching& switching);
    // The object a reply of this kind must carry ("STATUS", ...); empty for kinds without a reply body.
    static QString ReplyRecordKey(int kind);

    TDeviceStruct DeviceStruct;
    int ErrorMask = 0;
    bool StatusReceived = false;
    // Since when (on the link's clock) requests have failed; empty while the unit answers.
    std::optional<qint64> NoAnswerSince;
    // The fault word of the unit's last status or results, before any mask.
    int LastUnitErrors = 0;
    // The operating state ("Status") of the last status or results record that carried one.
    int LastReportedStatus() const { return LastStatus; }
    THardwareState HardwareState = HardwareState_Idle;
    TMeasurementSettingsStruct CurrentSettings;

    bool LedsDirty = true;
    LED_STATE LedState[4] = {LedState_Off, LedState_Off, LedState_Off, LedState_Off};
    bool LedOn[4] = {false, false, false, false};
    int BlinkPhase = 0;
    int ButtonState = 0;
    int ButtonTicks = 0;
    int Pins[4] = {0, 2, 7, 15};

    // Queued requests, at most one per kind; a null document is a request without body.
    std::map<int, QJsonDocument> Queue;
    int CurrentRequest = 0;
    int RetriesLeft = 0;
    bool NoRetries = false;
    // A read has been answered since the unit's last failure: the unit is there, and a held
    // switching may go out (the emulated unit is always there).
    bool UnitHeard = false;
    qint64 ReplySizeLimit = MaxReplySize;
    qint64 SentAt = 0;
    int DispatchDivider = 0;
    // The stop asked for the run and its attempts; see TUnitRun.
    const TUnitRun& UnitRun() const { return Run; }
    // The stop as every window reads it: held or not, of which kind, being stopped, overdue (a
    // full stop pending for longer than AnswerTimeoutMs since it was asked: the windows let the
    // operator go while it stays pending).
    TStopState StopState() const { return Run.State(Now()); }
    // True while onStopMeasurement announces the end of a run that a newer one (armed or started
    // while its stop was pending) follows: the newer run goes on.
    bool IsEndOfEarlierRun() const { return AnnouncingEarlierRun; }

    // HTTP Basic credentials of the unit; defaults "admin" and "8093".
    void SetHttpUser(const QString& user) { HttpUser = user; }
    void SetHttpPassword(const QString& password) { HttpPassword = password; }
    QString HttpUserName() const { return HttpUser; }

    // Queue operations; none sends anything by itself.
    bool Enqueue(int kind, const QJsonObject* body);
    bool RequestDevice();
    bool RequestDevParam();
    bool RequestSettings();
    bool RequestGraph();
    bool RequestResults();
    bool RequestStatus();
    // A stop between two steps keeps the run going once the unit reports 0; a full stop asked
    // while one between steps is pending turns it into a full one. False, and nothing done, for a
    // stop that would not change the pending one (TUnitRun::ChangesStop).
    bool RequestStop(TStopState::TKind kind = TStopState::Kind_Full);
    bool WriteDevParam(const TDevParamStruct* params);
    bool WriteSettings(const TMeasurementSettingsStruct* settings);
    // Asks a switching of the unit (TLTCSwitching); id, when given, gets its identity. Refused
    // (false, and no signal: no fault of the changer) while a stop is pending, since a changer must
    // not switch long after the operator's step, and while another switching is not settled yet.
    // Every switching asked ends in exactly one onLTCCommandEnded that names it.
    bool SendLTCCommand(const TOLTCParamStruct* command, quint32* id = nullptr);
    // The switching not settled yet, or null.
    const TLTCSwitching* LTCSwitching() const { return Switching ? &*Switching : nullptr; }
    // The link's clock, on which a switching's times (TLTCSwitching::WrittenAt) are told.
    qint64 ClockNow() const { return Now(); }
    // A switching waits for the unit: held, or on its way with none of it handed to the network
    // yet (its connection not made).
    bool IsLTCCommandUnwritten() const;
    bool SendTextCommand(const QString& text);

    // Measurement start and stop.
    bool StartMeasurement(TMeasurementSettingsStruct* settings);
    bool ArmStartButton();
    // Queues the start; refused (false, onStartRefused) while the unit's last status reported a
    // fault that stops a run, which the start mask would otherwise hide.
    bool StartMeasurementHardware(TMeasurementSettingsStruct* settings);
    // The start asked last has been handed to the network (or the emulated unit) on some attempt:
    // the unit may have it, whatever became of its answer.
    bool IsStartHandedOver() const { return StartHandedOver; }
    // The panel button: confirms, starts, or asks for the stop of a started run (the run stays
    // started until the unit reports it stopped).
    void HandleStartButton();
    void SetStartErrorMask();

    // True when requests have failed for more than AnswerTimeoutMs.
    bool IsAnswerTimeout() const;
    void ResetAnswerTimeout();

    // Lamps and start button.
    void SetLedState(int index, LED_STATE state);
    void EmitLedsChanged();
    // Shows the lamps of the latest link on the frame (once per frame); nothing without a link.
    static void ConnectFrameLamps(TTemplateWin* frame);
    void UpdateLeds(int status, int errors);
    int GpioRead(int pin);
    void GpioMode(int pin, int output);
    void GpioPull(int pin, int pull);
    void GpioWrite(int pin, int value);
    static bool IsGpioBoard();
    // The on-screen start button of the emulated panel; false where real pins are driven.
    bool PressVirtualStartButton(bool pressed);

    // Operating-system commands: a program with its arguments, no shell; secret arguments are
    // masked in the log. True when the command ran, ended in time and wrote no error output. With
    // the emulated unit nothing runs on the host: the command is logged and counts as done.
    static bool RunShellCommand(
        const QString& program, const QStringList& arguments, const QStringList& secretArguments = {});
    static bool SetSystemDateTime(const QDateTime& dateTime, const QString& timeZone);
    bool ConfigureHotspot(const QString& ssid, const QString& key);
    bool StopHotspot();

    // One tick of the timer: the dispatch step, then the button and the lamps.
    void Tick();
    void SendNextRequest();
    // Answers the request in flight locally, in place of the unit.
    void EmulateReply();

signals:
    void onStartMeasurement();
    void onStartMeasurementHardware();
    void onStopMeasurement();
    // The stop's state (StopState) changed: asked, of another kind, being stopped, overdue, over.
    void onStopStateChanged();
    void onGetDeviceStruct(TDeviceStruct* aDeviceStruct);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* Data);
    void onGetGraphResult(QIODevice* aGraphFileData);
    void onGetMeasurementDataStruct(TMeasurementDataStruct* Data);
    // The unit took a switching (emitted after its onLTCCommandEnded).
    void onSendLTCCommand();
    // A switching has its outcome (its state, one of the ended ones); once per switching.
    void onLTCCommandEnded(const TLTCSwitching& switching);
    // A start was not sent: the unit reports these faults.
    void onStartRefused(int errors);
    void onSendTextCommand();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onError(QNetworkReply::NetworkError Error);
    void onWriteDevparam();
    void onGetDevParam(TDevParamStruct* aDevParamStruct);
    void onWriteSettings();
    void onGetSettings(TMeasurementSettingsStruct* aSettings);
    void onLedsChanged(const LED_STATE* LedState, bool* LedOn);
    void onStartButtonPressed(int aSeconds);

public slots:
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    static int RetryAllowance(int kind);
    // The kind to send next: the lowest queued, except that a start waits for tap-changer commands,
    // that a pending stop lets a read go between two of its attempts and that a switching waits
    // for a read to hear the unit.
    int NextKind();
    // The lowest read queued, or a status queued for want of one.
    int ReadKind();
    // A status or results record read from the unit (or the emulation): the lamps and the last
    // reported state follow it when it carries a Status, else it takes the last reported one;
    // settles a pending stop when it shows the unit stopped.
    void NoteUnitStatus(TStatusStruct& record);
    // The unit has stopped: the pending stop is settled, the run ends (idle, blue lamp off) and
    // onStopMeasurement is emitted, once per stop; a run begun meanwhile keeps its state. Only the
    // unit's records (and the emulated unit's answer) tell it.
    void MeasurementStopped();
    // Emits onStopStateChanged when the stop's state differs from the one announced last.
    void AnnounceStopState();
    // The link's run state changes; a change while a stop is pending begins a newer run.
    void SetRunState(THardwareState state, LED_STATE blueLamp);
    void SendRequest(int kind);
    void ReplyFinished(QNetworkReply* reply, int kind);
    // Whether the failed request in flight shows a sign of having reached the unit: an HTTP status,
    // or the report of its writing.
    bool MayHaveReachedUnit(QNetworkReply* reply) const;
    // Hands a reply on; `fill` fills its record from the unit's JSON or by the emulation.
    template <typename TFill> void DeliverReply(int kind, const TFill& fill, QIODevice* graph, bool fromUnit);
    void FailRequest(int kind, QNetworkReply::NetworkError error, bool keepQueued);
    void NoteFailure();
    void FinishRequest(int kind);
    // The switching on its way ended without an answer, or with the HTTP status of the reply:
    // settled (and announced), or held again when none of it went to the network.
    void SettleSwitchingInFlight(QNetworkReply* reply, QNetworkReply::NetworkError error);
    // A switching held past its time-out is given up. Giving up and sending are decided here, at
    // every tick before dispatch: one on its way is settled by its answer alone.
    void GiveUpLateLTCCommand();
    // The switching has its outcome: it leaves the link, and the outcome is announced.
    void EndSwitching();
    void AbandonReply();
    // Drops the connections Qt keeps for the unit, with a connection attempt still under way: one
    // begun while the unit was away would hold every later request until the system retries it.
    void DropConnectionAttempts();
    void ApplyErrorMask(TStatusStruct* status, int* averages) const;
    quint16 NewMeasurementId();
    void DebounceButton(bool pressed);
    void DriveLamps();

    qint64 Now() const { return Clock(); }

    std::unique_ptr<TGpio> Gpio;
    TMonotonicClock Clock;
    QPointer<QNetworkReply> CurrentReply;
    QJsonDocument SentBody;      // the body of the request in flight
    bool RequestWritten = false; // the request in flight has been written to the unit
    bool StartHandedOver = false;
    // The switching asked last, until its outcome; its request is queued while it is held or on
    // its way.
    std::optional<TLTCSwitching> Switching;
    quint32 LastSwitchingId = 0;
    TUnitRun Run;
    int LastStatus = 0;
    bool AnnouncingEarlierRun = false;
    TStopState AnnouncedStopState;
    int TimerId = 0;
    // From the configuration ("HttpUser", "HttpPassword"; "admin" and "8093" unless set).
    QString HttpUser = AppConfig.HttpUser;
    QString HttpPassword = AppConfig.HttpPassword;
};

// The process-wide link, created and destroyed by the main menu.
extern THardwareInterface* HardwareInterface;
