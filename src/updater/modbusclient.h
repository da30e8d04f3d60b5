#pragma once

#include <QModbusTcpClient>

// The toolkit's Modbus TCP client, taught the replies of the boards' two private function codes.
class ModbusClient : public QModbusTcpClient
{
public:
    static constexpr int StrCommandCode = 0x47;   // text commands
    static constexpr int BlockCommandCode = 0x48; // firmware blocks

    explicit ModbusClient(QObject* parent = nullptr);

    // Reply-size rules: the 16-bit count at the start of the data plus its own two bytes.
    static int StrReplyDataSize(const QModbusResponse& response);
    static int BlockReplyDataSize(const QModbusResponse& response);

    // One holding register per reply byte after the header (2 bytes for text, 4 for blocks).
    static bool ParseStrReply(const QModbusResponse& response, QModbusDataUnit* data);
    static bool ParseBlockReply(const QModbusResponse& response, QModbusDataUnit* data);

protected:
    bool processPrivateResponse(const QModbusResponse& response, QModbusDataUnit* data) override;
};
