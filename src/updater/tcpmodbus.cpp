/*
 * Drives one board over Modbus TCP with synchronous calls built on Qt's asynchronous client. Text
 * and block commands are packed into raw requests, sent through the client and waited for in a
 * nested event loop, so timers and window events keep running meanwhile. Each wait watches the
 * shared UpdateAbort flag. A firmware image goes out as blocks in ascending offset order, then its
 * CRC, then the finish command; the first failing step ends the sequence. Connect has to succeed
 * before commands can be sent.
 */
#include "tcpmodbus.h"

#include "modbusclient.h"
#include "updaterstate.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QModbusReply>
#include <QModbusRequest>
#include <QTimer>
#include <QVariant>

#include <algorithm>

// How often a wait looks at the abort flag and its deadline.
static const int WaitTickMs = 20;

// Low byte first, unlike Modbus's own big-endian fields: 0xA001 goes out as 01 A0. Bits above 16
// are dropped.
static void AppendUInt16(QByteArray& data, int value)
{
    data.append(char(value & 0xFF));
    data.append(char((value >> 8) & 0xFF));
}

// Low half first, so 240 becomes F0 00 00 00.
static void AppendUInt32(QByteArray& data, quint32 value)
{
    AppendUInt16(data, int(value & 0xFFFF));
    AppendUInt16(data, int(value >> 16));
}

// Runs the event loop until `done` holds, the time is up, or the operator aborts. Returns false
// when the operator aborted or the application is quitting.
template <typename Done>
static bool ProcessEventsUntil(
    Done done, int timeoutMs, QObject* wakeSource = nullptr, const char* wakeSignal = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(WaitTickMs);
    // The tick only wakes the loop; the while below decides. Without it a silent link would leave
    // exec() sleeping past the deadline or an abort.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
        if (UpdateAbort || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    if (wakeSource && wakeSignal)
        QObject::connect(wakeSource, wakeSignal, &loop, SLOT(quit()));
    tick.start();
    // The condition is tested before the abort flag, so a result that is already there still
    // counts.
    while (!done()) {
        if (UpdateAbort)
            return false;
        // Running out of time also returns true, so callers must test their condition again
        // afterwards.
        if (clock.elapsed() >= timeoutMs)
            return true;
        // A quitting application makes every event loop return at once; stop waiting then.
        if (loop.exec() != 0)
            return false;
    }
    return true;
}

// The client gets no parent; the destructor deletes it.
TcpModbus::TcpModbus(QObject* parent, const QString& address, int port, int serverAddress, const TTimings& timings)
    : QObject(parent)
    , Client(new ModbusClient())
    , ServerAddress(serverAddress)
    , Timings(timings)
{
    Client->setConnectionParameter(QModbusDevice::NetworkAddressParameter, address);
    Client->setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    Client->setTimeout(Timings.ReplyTimeoutMs);
    // TCP already delivers reliably; a repeated block or finish command would only confuse a board.
    Client->setNumberOfRetries(0);
}

TcpModbus::~TcpModbus()
{
    if (Client->state() == QModbusDevice::ConnectedState) {
        Client->disconnectDevice();
        qDebug() << "Disconnected";
    }
    // Links are never deleted from inside the client's own signals, so it can go at once.
    delete Client;
}

bool TcpModbus::IsConnected() const
{
    return Client->state() == QModbusDevice::ConnectedState;
}

bool TcpModbus::Connect()
{
    if (IsConnected()) {
        qDebug() << "Allready connected!";
        return true;
    }
    // Qt refuses connectDevice() while an earlier attempt is still pending, so a further round
    // then just goes on waiting. With the default timings the rounds add up to about 10 s.
    for (int attempt = 1; attempt <= Timings.ConnectAttempts; ++attempt) {
        Client->connectDevice();
        const bool waited = ProcessEventsUntil([this]() { return IsConnected(); }, Timings.ConnectAttemptMs, Client,
            SIGNAL(stateChanged(QModbusDevice::State)));
        if (IsConnected()) {
            qDebug() << "Connected!";
            return true;
        }
        qDebug() << "Try to reconnect " << attempt;
        if (UpdateAbort || !waited)
            return false;
    }
    qDebug() << Client->state();
    return IsConnected();
}

bool TcpModbus::WaitForReply(QModbusReply* reply)
{
    // The client's own timeout has the same length, so either may fire first; after true the reply
    // can still be unfinished.
    const bool waited = ProcessEventsUntil(
        [reply]() { return reply->isFinished(); }, Timings.ReplyTimeoutMs, reply, SIGNAL(finished()));
    if (!waited && !reply->isFinished()) {
        // After false the caller's pointer is dangling and must not be used; on the other path the
        // caller deletes the reply.
        delete reply;
        return false;
    }
    return true;
}

QModbusReply* TcpModbus::SendRequest(const QModbusRequest& request)
{
    return Client->sendRawRequest(request, ServerAddress);
}

bool TcpModbus::SendStrCommand(const QString& command, QString& reply)
{
    const QByteArray text = command.toUtf8();
    QByteArray data;
    // The commands are ASCII, so characters and bytes count alike; the board reads bytes.
    AppendUInt16(data, int(text.size()));
    data.append(text);
    const QModbusRequest request(QModbusPdu::FunctionCode(ModbusClient::StrCommandCode), data);
    if (!request.isValid()) {
        qDebug() << "Invalid Modbus request.";
        return false;
    }
    qDebug() << "StrCommand: " << command;
    QModbusReply* pending = SendRequest(request);
    if (!pending)
        return false;
    if (!WaitForReply(pending))
        return false;
    if (pending->isFinished())
        qDebug() << "isFinished";
    if (pending->isFinished() && pending->error() == QModbusDevice::NoError) {
        QString text;
        // Each register holds one reply byte, as ModbusClient unpacked it, hence one character per
        // value.
        const QList<quint16> values = pending->result().values();
        text.reserve(values.size());
        for (quint16 value : values)
            text.append(QChar(value));
        qDebug() << "Reply: " << text;
        reply = text;
        delete pending;
        return true;
    }
    qInfo() << pending->errorString();
    delete pending;
    return false;
}

bool TcpModbus::SendBlockCommand(int command, int param1, int param2, const QByteArray& data)
{
    const bool isWrite = command == BlockCommand_WriteBlock;
    // The count covers three 16-bit fields (6 bytes) and, for a write, the 32-bit length and the
    // block. A 240-byte block gives 250, and with the count's own 2 bytes 252, the largest data
    // part of a PDU.
    const int count = isWrite ? 6 + 4 + int(data.size()) : 6;
    QByteArray request;
    request.reserve(2 + count);
    AppendUInt16(request, count);
    AppendUInt16(request, command);
    AppendUInt16(request, param1);
    AppendUInt16(request, param2);
    if (isWrite) {
        AppendUInt32(request, quint32(data.size()));
        request.append(data);
    }
    const QModbusRequest pdu(QModbusPdu::FunctionCode(ModbusClient::BlockCommandCode), request);
    if (!pdu.isValid()) {
        qDebug() << "Invalid Modbus request.";
        return false;
    }
    QModbusReply* pending = SendRequest(pdu);
    if (!pending)
        return false;
    if (!WaitForReply(pending))
        return false;
    if (pending->isFinished() && pending->error() == QModbusDevice::NoError) {
        delete pending;
        return true;
    }
    // The main processor restarts on its finish command, often before it can answer.
    if (command == BlockCommand_Finish) {
        // An error or a missing reply therefore counts as success here. This holds only for IdCPU
        // 0, since another id changes the command number; an abort has already returned false
        // above.
        delete pending;
        return true;
    }
    qInfo() << (pending->isFinished() ? pending->errorString() : QStringLiteral("Request timeout."));
    delete pending;
    return false;
}

// Bitwise reflected CRC with no final inversion, so a result can be passed as `initial` to
// continue over the next piece of data.
quint16 TcpModbus::Crc16(quint16 initial, const QByteArray& data)
{
    quint16 crc = initial;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

bool TcpModbus::WriteFirmware(const QByteArray& image, int idCpu, int blockLimit)
{
    // The limit includes the 4-byte length field: 244 leaves 240 image bytes. A limit of 4 or less
    // is refused, as the loop could not advance.
    const int blockSize = blockLimit - 4;
    if (blockSize <= 0)
        return false;
    const qint64 size = image.size();
    const quint16 crc = Crc16(0xFFFF, image);
    qint64 offset = 0;
    while (offset < size) {
        // The last block may be shorter: 500 bytes go out as 240, 240 and 20 at offsets 0, 240 and
        // 480. An empty image skips the loop.
        const int length = int(std::min<qint64>(size - offset, blockSize));
        if (!SendBlockCommand(
                BlockCommand_WriteBlock, int(offset & 0xFFFF), int((offset >> 16) & 0xFFFF), image.mid(offset, length)))
            return false;
        offset += length;
        // An abort here leaves the blocks already sent on the board, without the CRC check or the
        // finish command.
        if (UpdateAbort)
            return false;
        emit onWriteBlock(int(offset));
    }
    if (!SendBlockCommand(BlockCommand_CheckCrc, crc, 0))
        return false;
    // The CPU id is added to the command number, so id 2 sends 0xA005. The size is split like the
    // offsets: 70000 (0x11170) becomes 0x1170 and 1.
    return SendBlockCommand((BlockCommand_Finish + idCpu) & 0xFFFF, int(size & 0xFFFF), int((size >> 16) & 0xFFFF));
}
