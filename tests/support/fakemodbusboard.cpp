/*
 * Serves two private Modbus function codes on loopback from a thread of its own: one carries text
 * queries, the other block commands that fill an image, check its CRC and finish. TFakeModbusBoard
 * is the test's side and TServer the network's. They share one TState, guarded by its Mutex, where
 * the test sets answers and faults and reads back what arrived. Start creates the server and moves
 * it to the thread, and Stop destroys it there. The state survives Stop, so settings, records and
 * the image carry over to the next Start.
 */
#include "fakemodbusboard.h"

#include <QModbusTcpServer>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <mutex>

static const int StrCommandCode = 0x47;
static const int BlockCommandCode = 0x48;
static const int WriteBlock = 0xA001;
static const int CheckCrc = 0xA002;
// BlockCommand takes 0xA003 to 0xA102 as finish commands and keeps the received one in
// FinishCommand.
static const int FirstFinish = 0xA003;
static const int MaxImageSize = 16 * 1024 * 1024;

// The upper fields are settings made by the test, the lower ones what the server received. In the
// fault rule, FaultCode 0 matches both function codes and a negative FaultSubCommand matches any
// request of the code.
struct TFakeModbusBoard::TState {
    mutable QMutex Mutex;
    QString DeviceType = QStringLiteral("QUELLON");
    QString Serial = QStringLiteral("0001");
    QString Versions = QStringLiteral("1.00");
    QString VersionsAfterFinish;
    bool RestartOnFinish = false;
    QMap<QString, QString> Replies;
    TFault Fault = TFault::None;
    int FaultCode = 0;
    int FaultSubCommand = -1;
    int FaultSkip = 0;
    int SilenceMs = 1000;
    bool Recording = true;

    QList<TRequest> Requests;
    QByteArray Image;
    bool CrcChecked = false;
    bool CrcMatched = false;
    int FinishCommand = 0;
    quint32 FinishSize = 0;
};

static quint16 UInt16At(const QByteArray& data, int at)
{
    // Low byte first: bytes 34 12 give 0x1234. The quint8 casts keep a byte above 0x7F from being
    // sign-extended. The caller makes sure that at + 1 is inside the data.
    return quint16(quint8(data.at(at)) | (quint8(data.at(at + 1)) << 8));
}

static void AppendUInt16(QByteArray& data, int value)
{
    data.append(char(value & 0xFF));
    data.append(char((value >> 8) & 0xFF));
}

// Size rule of both private requests: the 16-bit count in front plus its two bytes.
static int CountedRequestSize(const QModbusRequest& request)
{
    // Until both count bytes are there the size is unknown, hence -1. A count of 10 gives 12.
    const QByteArray data = request.data();
    return data.size() < 2 ? -1 : UInt16At(data, 0) + 2;
}

class TFakeModbusBoard::TServer : public QModbusTcpServer
{
public:
    explicit TServer(std::shared_ptr<TState> state)
        : State(std::move(state))
    { }

    void CloseConnections()
    {
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
    }

    // The server frees what it keeps per client when the client's socket is destroyed, but only
    // while the server itself still exists.
    void DeleteConnections()
    {
        CloseConnections();
        qDeleteAll(findChildren<QTcpSocket*>());
    }

protected:
    QModbusResponse processPrivateRequest(const QModbusPdu& request) override
    {
        const int code = int(request.functionCode());
        if (code != StrCommandCode && code != BlockCommandCode)
            return QModbusTcpServer::processPrivateRequest(request);
        const QByteArray data = request.data();
        TRequest record;
        record.FunctionCode = code;
        record.Data = data;
        // Layout of a block request: count in bytes 0-1, sub-command in 2-3, the two parameters in
        // 4-7, the block's length in 8-11 and its bytes from 12. Without a block, mid(12) is
        // empty.
        if (code == BlockCommandCode && data.size() >= 8) {
            record.SubCommand = UInt16At(data, 2);
            record.Param1 = UInt16At(data, 4);
            record.Param2 = UInt16At(data, 6);
            record.Block = data.mid(12);
        }

        TFault fault = TFault::None;
        int silenceMs = 0;
        {
            QMutexLocker lock(&State->Mutex);
            // Recorded before the fault is chosen, so requests that are then failed are listed
            // too.
            if (State->Recording)
                State->Requests.append(record);
            if (State->Fault != TFault::None && (State->FaultCode == 0 || State->FaultCode == code)
                && (State->FaultSubCommand < 0
                    || (code == BlockCommandCode && State->FaultSubCommand == record.SubCommand))) {
                // With a skip of 2, two matching requests are answered normally and the third gets
                // the fault. The fault then stays on until SetFault changes it.
                if (State->FaultSkip > 0)
                    --State->FaultSkip;
                else
                    fault = State->Fault;
            }
            silenceMs = State->SilenceMs;
        }

        switch (fault) {
        // The sleep is outside the lock, so the test can still use the setters meanwhile. It does
        // hold up the server's thread, and a Stop waits for it to end.
        case TFault::Silent:
            // The answer still goes out, but after the client has stopped waiting for it.
            QThread::msleep(silenceMs);
            return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::ServerDeviceBusy);
        case TFault::Disconnect:
            CloseConnections();
            return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::ServerDeviceFailure);
        case TFault::Exception:
            return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::ServerDeviceFailure);
        // One byte cannot hold the two-byte count that a normal answer starts with.
        case TFault::ShortReply:
            return QModbusResponse(request.functionCode(), QByteArray(1, '\x05'));
        case TFault::None:
            break;
        }
        return code == StrCommandCode ? TextCommand(request) : BlockCommand(request, record);
    }

private:
    QModbusResponse TextCommand(const QModbusPdu& request)
    {
        const QByteArray data = request.data();
        // The count must equal the text length exactly: "VER ?;" has 6 characters, so its data is
        // 8 bytes.
        if (data.size() < 2 || UInt16At(data, 0) != data.size() - 2)
            return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalDataValue);
        const QString command = QString::fromLatin1(data.mid(2));
        QString reply;
        {
            QMutexLocker lock(&State->Mutex);
            // Replies set by the test come first and so override the built-in answers. An empty
            // one is refused below, as an unknown command is.
            if (State->Replies.contains(command))
                reply = State->Replies.value(command);
            else if (command == QStringLiteral("DEVICETYPE ?;"))
                reply = QStringLiteral("DEVICETYPE %1;").arg(State->DeviceType);
            else if (command == QStringLiteral("SERIAL ?;"))
                reply = QStringLiteral("SERIAL %1;").arg(State->Serial);
            else if (command == QStringLiteral("VER ?;"))
                reply = QStringLiteral("VER %1;").arg(State->Versions);
        }
        if (reply.isEmpty())
            return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalDataValue);
        const QByteArray text = reply.toLatin1();
        QByteArray answer;
        AppendUInt16(answer, int(text.size()));
        answer.append(text);
        return QModbusResponse(request.functionCode(), answer);
    }

    QModbusResponse BlockCommand(const QModbusPdu& request, const TRequest& record)
    {
        const QByteArray data = request.data();
        const auto refuse = [&request]() {
            return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalDataValue);
        };
        if (data.size() < 8 || UInt16At(data, 0) != data.size() - 2)
            return refuse();
        // Param1 is the low half and Param2 the high half: 0 and 1 give 65536. A write uses it as
        // the offset in the image, a finish as the size.
        const quint32 value = quint32(record.Param1) | (quint32(record.Param2) << 16);
        bool restart = false;
        {
            QMutexLocker lock(&State->Mutex);
            if (record.SubCommand == WriteBlock) {
                if (data.size() < 12)
                    return refuse();
                const quint32 length = quint32(UInt16At(data, 8)) | (quint32(UInt16At(data, 10)) << 16);
                if (length != quint32(record.Block.size()) || value + length > quint32(MaxImageSize))
                    return refuse();
                // The image grows to the end of the furthest block and gaps are zero-filled: a
                // first block of 128 bytes at 256 makes it 384 long. Sending a block again
                // overwrites it in place.
                if (State->Image.size() < qsizetype(value + length))
                    State->Image.resize(value + length, '\0');
                State->Image.replace(value, length, record.Block);
            } else if (record.SubCommand == CheckCrc) {
                State->CrcChecked = true;
                // The CRC covers the whole image, gaps included. The result is stored before a
                // mismatch is refused, so the test can read it either way.
                State->CrcMatched = Crc16(State->Image) == record.Param1;
                if (!State->CrcMatched)
                    return refuse();
            } else if (record.SubCommand >= FirstFinish && record.SubCommand <= FirstFinish + 0xFF) {
                State->FinishCommand = record.SubCommand;
                State->FinishSize = value;
                if (!State->VersionsAfterFinish.isEmpty())
                    State->Versions = State->VersionsAfterFinish;
                restart = State->RestartOnFinish;
            } else {
                return refuse();
            }
        }
        // Deferred to the event loop so that this answer is handed back before the connections are
        // aborted.
        if (restart)
            QTimer::singleShot(0, this, [this]() { CloseConnections(); });
        // The answer is a count of 2 and the sub-command echoed; for WriteBlock the bytes are 02
        // 00 01 A0.
        QByteArray answer;
        AppendUInt16(answer, 2);
        AppendUInt16(answer, record.SubCommand);
        return QModbusResponse(request.functionCode(), answer);
    }

    std::shared_ptr<TState> State;
};

TFakeModbusBoard::TFakeModbusBoard(int unitId)
    : State(std::make_shared<TState>())
    , UnitId(unitId)
{
    // Process-wide rules; set once, before any server thread reads them.
    static std::once_flag registered;
    std::call_once(registered, []() {
        QModbusRequest::registerDataSizeCalculator(QModbusPdu::FunctionCode(StrCommandCode), &CountedRequestSize);
        QModbusRequest::registerDataSizeCalculator(QModbusPdu::FunctionCode(BlockCommandCode), &CountedRequestSize);
    });
}

TFakeModbusBoard::~TFakeModbusBoard()
{
    // A QThread must not be destroyed while it is still running.
    Stop();
}

bool TFakeModbusBoard::Start(quint16 port)
{
    Stop();
    // Created without a parent, because Qt cannot move an object that has one to another thread.
    Server = new TServer(State);
    Server->setServerAddress(UnitId);
    Server->setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("127.0.0.1"));
    Server->setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    Server->moveToThread(&Thread);
    Thread.start();
    bool listening = false;
    quint16 actualPort = 0;
    // The sockets must be created in the server's thread. The blocking call keeps the captured
    // locals alive until the lambda is done; it would deadlock if made from that thread itself.
    QMetaObject::invokeMethod(
        Server,
        [this, &listening, &actualPort]() {
            listening = Server->connectDevice();
            // When port 0 was asked for, the system picks one, and the listening socket knows its
            // number.
            if (auto tcp = Server->findChild<QTcpServer*>())
                actualPort = tcp->serverPort();
        },
        Qt::BlockingQueuedConnection);
    ListenPort = actualPort;
    if (!listening || ListenPort == 0) {
        Stop();
        return false;
    }
    return true;
}

void TFakeModbusBoard::Stop()
{
    if (!Server)
        return;
    TServer* server = Server;
    // The server and its sockets are deleted in the thread they live in. This must come before
    // quit, since the queued call needs a running event loop.
    QMetaObject::invokeMethod(
        server,
        [server]() {
            server->DeleteConnections();
            server->disconnectDevice();
            delete server;
        },
        Qt::BlockingQueuedConnection);
    Server = nullptr;
    Thread.quit();
    Thread.wait();
}

quint16 TFakeModbusBoard::Port() const
{
    return ListenPort;
}

void TFakeModbusBoard::SetDeviceType(const QString& type)
{
    QMutexLocker lock(&State->Mutex);
    State->DeviceType = type;
}

void TFakeModbusBoard::SetSerial(const QString& serial)
{
    QMutexLocker lock(&State->Mutex);
    State->Serial = serial;
}

void TFakeModbusBoard::SetVersions(const QString& versions)
{
    QMutexLocker lock(&State->Mutex);
    State->Versions = versions;
}

void TFakeModbusBoard::SetVersionsAfterFinish(const QString& versions)
{
    QMutexLocker lock(&State->Mutex);
    State->VersionsAfterFinish = versions;
}

void TFakeModbusBoard::SetRestartOnFinish(bool restart)
{
    QMutexLocker lock(&State->Mutex);
    State->RestartOnFinish = restart;
}

void TFakeModbusBoard::SetReply(const QString& command, const QString& reply)
{
    QMutexLocker lock(&State->Mutex);
    State->Replies.insert(command, reply);
}

void TFakeModbusBoard::SetFault(TFault fault, int functionCode, int subCommand, int skip)
{
    // All four parts change under one lock, so the server cannot match a request against half of a
    // new rule.
    QMutexLocker lock(&State->Mutex);
    State->Fault = fault;
    State->FaultCode = functionCode;
    State->FaultSubCommand = subCommand;
    State->FaultSkip = skip;
}

void TFakeModbusBoard::SetSilenceMs(int ms)
{
    QMutexLocker lock(&State->Mutex);
    State->SilenceMs = ms;
}

void TFakeModbusBoard::SetRecording(bool on)
{
    QMutexLocker lock(&State->Mutex);
    State->Recording = on;
}

QList<TFakeModbusBoard::TRequest> TFakeModbusBoard::Requests() const
{
    QMutexLocker lock(&State->Mutex);
    return State->Requests;
}

QList<TFakeModbusBoard::TRequest> TFakeModbusBoard::BlockRequests(int subCommand) const
{
    QList<TRequest> result;
    // Requests() locks and returns a copy. Taking the lock here as well would deadlock, as QMutex
    // is not recursive.
    for (const TRequest& request : Requests()) {
        if (request.FunctionCode == BlockCommandCode && request.SubCommand == subCommand)
            result.append(request);
    }
    return result;
}

QByteArray TFakeModbusBoard::Image() const
{
    QMutexLocker lock(&State->Mutex);
    return State->Image;
}

bool TFakeModbusBoard::CrcChecked() const
{
    QMutexLocker lock(&State->Mutex);
    return State->CrcChecked;
}

bool TFakeModbusBoard::CrcMatched() const
{
    QMutexLocker lock(&State->Mutex);
    return State->CrcMatched;
}

int TFakeModbusBoard::FinishCommand() const
{
    QMutexLocker lock(&State->Mutex);
    return State->FinishCommand;
}

quint32 TFakeModbusBoard::FinishSize() const
{
    QMutexLocker lock(&State->Mutex);
    return State->FinishSize;
}

quint16 TFakeModbusBoard::Crc16(const QByteArray& data)
{
    // The Modbus CRC-16, lowest bit first; 0xA001 below is its polynomial and unrelated to
    // WriteBlock. Empty data gives 0xFFFF.
    quint16 crc = 0xFFFF;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}
