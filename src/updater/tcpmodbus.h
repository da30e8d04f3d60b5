#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ModbusClient;
class QModbusReply;
class QModbusRequest;

// Sub-commands of the block function code 0x48.
enum TModbusBlockCommand : int {
    BlockCommand_WriteBlock = 0xA001, // parameters: offset low and high 16 bits; data: the block
    BlockCommand_CheckCrc = 0xA002,   // parameter 1: CRC-16/MODBUS of the whole image
    BlockCommand_Finish = 0xA003,     // + IdCPU; parameters: image size low and high 16 bits
};

// Waits of a link: connection attempts of ConnectAttemptMs each, then each reply.
struct TModbusTimings {
    int ConnectAttempts = 10;
    int ConnectAttemptMs = 1000;
    int ReplyTimeoutMs = 10000;
};

// One Modbus TCP link to one board. Every operation blocks the caller but keeps processing
// events, and gives up early once UpdateAbort is set.
class TcpModbus : public QObject
{
    Q_OBJECT

public:
    using TTimings = TModbusTimings;

    TcpModbus(
        QObject* parent, const QString& address, int port, int serverAddress, const TTimings& timings = TTimings());
    ~TcpModbus() override;

    bool Connect();
    bool IsConnected() const;
    // The reply's bytes become the characters 0 to 255 of `reply`, which is untouched on failure.
    bool SendStrCommand(const QString& command, QString& reply);
    bool SendBlockCommand(int command, int param1, int param2, const QByteArray& data = QByteArray());
    bool WriteFirmware(const QByteArray& image, int idCpu, int blockLimit);

    static quint16 Crc16(quint16 initial, const QByteArray& data);

    // Block limit of the update run: 240 image bytes per block fill a request exactly.
    static constexpr int DefaultBlockLimit = 244;

signals:
    // Image bytes written so far.
    void onWriteBlock(int index);

private:
    QModbusReply* SendRequest(const QModbusRequest& request);
    // False when the wait was given up (operator abort or the application quitting); the reply
    // is deleted then. True otherwise, finished or not.
    bool WaitForReply(QModbusReply* reply);

    ModbusClient* Client;
    int ServerAddress;
    TTimings Timings;
};
