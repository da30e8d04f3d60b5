#include "modbusclient.h"

#include <QList>

// Largest data part of a Modbus PDU.
static const int MaxPduDataSize = 252;

// The toolkit also asks this rule about exception replies of the two codes, whose function code
// it keeps sign-extended (not a valid enum value), so only the data is looked at here. A reply
// without its count (an exception's single byte among them) has no size and fails as invalid.
static int CountedDataSize(const QModbusResponse& response)
{
    const QByteArray data = response.data();
    if (data.size() < 2 || data.size() > MaxPduDataSize)
        return -1;
    return quint8(data.at(0)) + 256 * quint8(data.at(1)) + 2;
}

static bool FillRegisters(const QModbusResponse& response, int headerSize, QModbusDataUnit* data)
{
    const QByteArray bytes = response.data();
    if (bytes.size() < 2)
        return false;
    if (data) {
        QList<quint16> values;
        values.reserve(qMax(0, int(bytes.size()) - headerSize));
        for (int i = headerSize; i < bytes.size(); ++i)
            values.append(quint8(bytes.at(i)));
        data->setRegisterType(QModbusDataUnit::HoldingRegisters);
        data->setStartAddress(1);
        data->setValues(values);
    }
    return true;
}

ModbusClient::ModbusClient(QObject* parent)
    : QModbusTcpClient(parent)
{
    QModbusResponse::registerDataSizeCalculator(QModbusPdu::FunctionCode(StrCommandCode), &StrReplyDataSize);
    QModbusResponse::registerDataSizeCalculator(QModbusPdu::FunctionCode(BlockCommandCode), &BlockReplyDataSize);
}

int ModbusClient::StrReplyDataSize(const QModbusResponse& response)
{
    return CountedDataSize(response);
}

int ModbusClient::BlockReplyDataSize(const QModbusResponse& response)
{
    return CountedDataSize(response);
}

bool ModbusClient::ParseStrReply(const QModbusResponse& response, QModbusDataUnit* data)
{
    return FillRegisters(response, 2, data);
}

bool ModbusClient::ParseBlockReply(const QModbusResponse& response, QModbusDataUnit* data)
{
    return FillRegisters(response, 4, data);
}

bool ModbusClient::processPrivateResponse(const QModbusResponse& response, QModbusDataUnit* data)
{
    if (response.isValid()) {
        if (response.functionCode() == QModbusPdu::FunctionCode(StrCommandCode))
            return ParseStrReply(response, data);
        if (response.functionCode() == QModbusPdu::FunctionCode(BlockCommandCode))
            return ParseBlockReply(response, data);
    }
    return QModbusTcpClient::processPrivateResponse(response, data);
}
