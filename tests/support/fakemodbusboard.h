#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

// A board of the measuring unit on 127.0.0.1: Qt's own Modbus TCP server, extended with the
// boards' private function codes 0x47 (text commands) and 0x48 (firmware blocks). It runs in a
// thread of its own, so that a board that holds back its answer does not hold up the client.
class TFakeModbusBoard
{
public:
    enum class TFault {
        None,
        Silent,     // the answer comes only after SilenceMs, when the client has given up
        Disconnect, // the connection is closed instead of an answer
        Exception,  // a Modbus exception answer
        ShortReply, // an answer of one data byte, which no size rule accepts
    };

    struct TRequest {
        int FunctionCode = 0;
        QByteArray Data;
        int SubCommand = 0; // 0x48 only
        int Param1 = 0;
        int Param2 = 0;
        QByteArray Block; // data of a write block
    };

    explicit TFakeModbusBoard(int unitId = 1);
    ~TFakeModbusBoard();
    TFakeModbusBoard(const TFakeModbusBoard&) = delete;
    TFakeModbusBoard& operator=(const TFakeModbusBoard&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port).
    bool Start(quint16 port = 0);
    void Stop();
    quint16 Port() const;

    // Answers "DEVICETYPE <type>;", "SERIAL <serial>;" and "VER <versions>;".
    void SetDeviceType(const QString& type);
    void SetSerial(const QString& serial);
    void SetVersions(const QString& versions);
    // The versions the board reports once it has taken a finish command (empty: unchanged).
    void SetVersionsAfterFinish(const QString& versions);
    // Closes its connections after answering a finish command, as a restarting board does.
    void SetRestartOnFinish(bool restart);
    // A text reply of its own for a command.
    void SetReply(const QString& command, const QString& reply);
    // The fault hits requests of this function code (0: any) and block sub-command (-1: any),
    // after `skip` matching requests have been answered normally.
    void SetFault(TFault fault, int functionCode = 0, int subCommand = -1, int skip = 0);
    void SetSilenceMs(int ms);
    void SetRecording(bool on);

    QList<TRequest> Requests() const;
    QList<TRequest> BlockRequests(int subCommand) const;
    QByteArray Image() const;
    bool CrcChecked() const;
    bool CrcMatched() const;
    int FinishCommand() const; // 0 until a finish command came
    quint32 FinishSize() const;

    // CRC-16/MODBUS, computed here independently of the updater.
    static quint16 Crc16(const QByteArray& data);

    struct TState;

private:
    class TServer;

    std::shared_ptr<TState> State;
    QThread Thread;
    TServer* Server = nullptr;
    quint16 ListenPort = 0;
    int UnitId;
};
