// Writes a 1 MiB firmware image to a loopback board and prints the throughput beside the bound of
// the connection: one 240-byte block per request round trip, the round trip measured with a bare
// request on a plain client.

#include "fakemodbusboard.h"
#include "modbusclient.h"
#include "tcpmodbus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QModbusReply>
#include <QModbusRequest>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

namespace {

const int ImageSize = 1024 * 1024;
const int BareRequests = 500;
const int BareBatches = 6;
const int BlockBytes = TcpModbus::DefaultBlockLimit - 4;

// Mean round trip of an empty write block sent on a client of its own, waited for on an event loop.
double BareRoundTripSeconds(quint16 port)
{
    ModbusClient client;
    client.setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("127.0.0.1"));
    client.setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    client.setNumberOfRetries(0);
    QEventLoop connecting;
    QObject::connect(&client, &QModbusDevice::stateChanged, &connecting, [&](QModbusDevice::State state) {
        if (state != QModbusDevice::ConnectingState)
            connecting.quit();
    });
    client.connectDevice();
    if (client.state() == QModbusDevice::ConnectingState)
        connecting.exec();
    if (client.state() != QModbusDevice::ConnectedState)
        return -1;

    // Count 10, write-block sub-command, offset 0, no data.
    const QModbusRequest bare(QModbusPdu::FunctionCode(ModbusClient::BlockCommandCode),
        QByteArray("\x0A\x00\x01\xA0\x00\x00\x00\x00\x00\x00\x00\x00", 12));
    // The fastest of several batches, so that the bound is not lowered by a slow moment.
    double best = -1;
    for (int batch = 0; batch < BareBatches; ++batch) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < BareRequests; ++i) {
            QModbusReply* reply = client.sendRawRequest(bare, 1);
            if (!reply)
                return -1;
            if (!reply->isFinished()) {
                QEventLoop loop;
                QObject::connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            const bool good = reply->error() == QModbusDevice::NoError;
            delete reply;
            if (!good)
                return -1;
        }
        const double mean = clock.nsecsElapsed() / 1e9 / BareRequests;
        if (batch > 0 && (best < 0 || mean < best)) // the first batch warms up
            best = mean;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    TFakeModbusBoard board(1);
    board.SetRecording(false);
    if (!board.Start()) {
        out << "cannot start the loopback board\n";
        return 1;
    }

    const double roundTrip = BareRoundTripSeconds(board.Port());
    if (roundTrip <= 0) {
        out << "bare requests failed\n";
        return 1;
    }
    const double bound = BlockBytes / roundTrip;

    QByteArray image(ImageSize, Qt::Uninitialized);
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char((i * 131 + i / 4096) & 0xFF);

    double best = 0;
    for (int run = 0; run < 3; ++run) {
        TcpModbus link(nullptr, QStringLiteral("127.0.0.1"), board.Port(), 1);
        if (!link.Connect()) {
            out << "cannot connect\n";
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        const bool written = link.WriteFirmware(image, 0, TcpModbus::DefaultBlockLimit);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!written || board.Image().left(ImageSize) != image || !board.CrcMatched()) {
            out << "write failed or image differs\n";
            return 1;
        }
        best = std::max(best, ImageSize / seconds);
    }

    const double share = best / bound;
    out << QStringLiteral("bare round trip:       %1 us\n").arg(roundTrip * 1e6, 0, 'f', 1);
    out << QStringLiteral("bound (%1 B per trip): %2 KiB/s\n").arg(BlockBytes).arg(bound / 1024, 0, 'f', 1);
    out << QStringLiteral("1 MiB image written:   %1 KiB/s (best of 3)\n").arg(best / 1024, 0, 'f', 1);
    out << QStringLiteral("share of the bound:    %1 % (target >= 60 %) %2\n")
               .arg(share * 100, 0, 'f', 1)
               .arg(share >= 0.6 ? QStringLiteral("OK") : QStringLiteral("BELOW TARGET"));
    return 0;
}
