/*
 * Tests the Modbus TCP link by running it against a fake board on the loopback. Open starts a
 * fresh board and connects the link to it; a test may then give the board a reply or a fault,
 * calls the link, and checks both the result and the requests the board recorded. The UpdateAbort
 * flag, which ends waits and writes, is shared by the tests and reset before and after each one.
 * The checksum and the reply size rules are tested without a board.
 */
#include "fakemodbusboard.h"
#include "modbusclient.h"
#include "tcpmodbus.h"
#include "updaterstate.h"

#include <QElapsedTimer>
#include <QModbusResponse>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <QtTest>
#include <algorithm>

#include <memory>

using TFault = TFakeModbusBoard::TFault;

class TestTcpModbus : public QObject
{
    Q_OBJECT

private:
    // A board that answers may take its time on a busy machine: only its answer ends the wait.
    static TModbusTimings ShortTimings()
    {
        TModbusTimings timings;
        timings.ConnectAttempts = 3;
        timings.ConnectAttemptMs = 200;
        timings.ReplyTimeoutMs = 600000;
        return timings;
    }

    // For a silent board, whose late answer is a refusal: the link fails either way, and sooner.
    static TModbusTimings TimingsFor(TFakeModbusBoard::TFault fault)
    {
        TModbusTimings timings = ShortTimings();
        if (fault == TFakeModbusBoard::TFault::Silent)
            timings.ReplyTimeoutMs = 400;
        return timings;
    }

    std::unique_ptr<TFakeModbusBoard> Board;
    std::unique_ptr<TcpModbus> Link;

    // A connected link to a fresh board.
    void Open(const TModbusTimings& timings = ShortTimings())
    {
        Board = std::make_unique<TFakeModbusBoard>(5);
        QVERIFY(Board->Start());
        // A silent board answers late: 400 ms after the deadline, but after 1500 ms at most. With
        // a timeout of 400 ms that is 800 ms, so the link gives up first; with the 600000 ms of
        // ShortTimings the cap applies and the late answer comes first.
        Board->SetSilenceMs(std::min(timings.ReplyTimeoutMs + 400, 1500));
        Link = std::make_unique<TcpModbus>(nullptr, QStringLiteral("127.0.0.1"), Board->Port(), 5, timings);
        QVERIFY(Link->Connect());
    }

    // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256
    // is 1, so a block written 256 bytes off shows. The pattern does repeat after 65536 bytes.
    static QByteArray Image(int size)
    {
        QByteArray image(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            image[i] = char((i * 31 + i / 256) & 0xFF);
        return image;
    }

    static QList<int> Progress(const QSignalSpy& spy)
    {
        QList<int> values;
        for (const QList<QVariant>& arguments : spy)
            values << arguments.at(0).toInt();
        return values;
    }

private slots:
    // An abort left set by an earlier test would end the next one's waits.
    void init() { UpdateAbort = false; }

    void cleanup()
    {
        Link.reset();
        Board.reset();
        UpdateAbort = false;
    }

    void crcIsModbusCrc16_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("check value") << 0xFFFF << QByteArray("123456789") << 0x4B37;
        QTest::newRow("empty keeps initial") << 0xFFFF << QByteArray() << 0xFFFF;
        QTest::newRow("empty, other initial") << 0x1234 << QByteArray() << 0x1234;
        // From 0xFFFF the byte gives 0xFFFE by exclusive or; eight right shifts, with 0xA001 mixed
        // in whenever a 1 falls out, go through 0x7FFF and 0x9FFE and end at 0x807E.
        QTest::newRow("one byte") << 0xFFFF << QByteArray(1, '\x01') << 0x807E;
    }

    void crcIsModbusCrc16()
    {
        QFETCH(int, initial);
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(int(TcpModbus::Crc16(quint16(initial), data)), crc);
    }

    void textCommandGoesOutWithItsLength()
    {
        Open();
        Board->SetVersions(QStringLiteral("1.25 1.07"));
        QString reply;
        QVERIFY(Link->SendStrCommand(QStringLiteral("VER ?;"), reply));
        QCOMPARE(reply, QString("VER 1.25 1.07;"));
        const auto requests = Board->Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).FunctionCode, 0x47);
        // The text's length goes first, low byte first: 06 00 for the six characters of "VER ?;",
        // eight bytes in the whole.
        QCOMPARE(requests.at(0).Data, QByteArray("\x06\x00VER ?;", 8));
    }

    void replyBytesBecomeCharacters()
    {
        Open();
        Board->SetReply(QStringLiteral("SERIAL ?;"), QString::fromLatin1("SN \xE9\xFF;"));
        QString reply;
        QVERIFY(Link->SendStrCommand(QStringLiteral("SERIAL ?;"), reply));
        // One character for one byte: read as UTF-8, 0xE9 and 0xFF would not come out as
        // themselves.
        QCOMPARE(reply.size(), 6);
        QCOMPARE(reply.at(3).unicode(), ushort(0xE9));
        QCOMPARE(reply.at(4).unicode(), ushort(0xFF));
    }

    void replySizeRule_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("size");
        // The literal is split because a hex escape takes in the hex digits after it: \x00
        // followed directly by A would be read as one escape. The count 5 plus its own two bytes
        // gives 7.
        QTest::newRow("text of five") << 0x47
                                      << QByteArray("\x05\x00"
                                                    "ABCDE",
                                             7)
                                      << 7;
        QTest::newRow("one data byte") << 0x47 << QByteArray(1, '\x05') << -1;
        QTest::newRow("block header") << 0x48 << QByteArray("\x02\x00\x01\xA0", 4) << 4;
        // With the function code, 253 data bytes make 254, one more than a Modbus PDU may have.
        QTest::newRow("too long to be valid") << 0x48 << QByteArray(253, '\x01') << -1;
    }

    void replySizeRule()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(int, size);
        const QModbusResponse response(QModbusPdu::FunctionCode(code), data);
        QCOMPARE(
            code == 0x47 ? ModbusClient::StrReplyDataSize(response) : ModbusClient::BlockReplyDataSize(response), size);
        QModbusDataUnit unit;
        // The rows with size -1 check the size rule alone; the parsers get complete replies. The
        // text reply has five values, the block header none beyond its sub-command.
        if (size > 0) {
            QVERIFY(code == 0x47 ? ModbusClient::ParseStrReply(response, &unit)
                                 : ModbusClient::ParseBlockReply(response, &unit));
            QCOMPARE(unit.startAddress(), 1);
            QCOMPARE(int(unit.valueCount()), code == 0x47 ? 5 : 0);
        }
    }

    void failedTextCommandLeavesReplyAlone_data()
    {
        QTest::addColumn<TFault>("fault");
        QTest::newRow("short reply") << TFault::ShortReply;
        QTest::newRow("exception") << TFault::Exception;
        QTest::newRow("silent") << TFault::Silent;
        QTest::newRow("disconnect") << TFault::Disconnect;
    }

    void failedTextCommandLeavesReplyAlone()
    {
        QFETCH(TFault, fault);
        Open(TimingsFor(fault));
        Board->SetFault(fault, 0x47);
        QString reply = QStringLiteral("before");
        QVERIFY(!Link->SendStrCommand(QStringLiteral("VER ?;"), reply));
        QCOMPARE(reply, QString("before"));
    }

    void imageIsWrittenInBlocksThenCheckedAndFinished()
    {
        Open();
        // One byte more than a full block, so the split into 240 and 1 shows.
        const QByteArray image = Image(241);
        QSignalSpy progress(Link.get(), &TcpModbus::onWriteBlock);
        QVERIFY(Link->WriteFirmware(image, 0, 244));

        const auto blocks = Board->BlockRequests(0xA001);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks.at(0).Param1, 0);
        QCOMPARE(blocks.at(0).Block.size(), 240);
        // FA 00 is 250: two bytes of sub-command, two for each of the two parameters, four of
        // block size (F0 00 00 00 is 240) and the 240 bytes themselves.
        QCOMPARE(blocks.at(0).Data.left(12), QByteArray("\xFA\x00\x01\xA0\x00\x00\x00\x00\xF0\x00\x00\x00", 12));
        QCOMPARE(blocks.at(1).Param1, 240);
        QCOMPARE(blocks.at(1).Block.size(), 1);
        QCOMPARE(Progress(progress), QList<int>({240, 241}));

        const auto checks = Board->BlockRequests(0xA002);
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks.at(0).Param1, int(TFakeModbusBoard::Crc16(image)));
        // The two checksum bytes are taken from the request itself, as Param1 was compared just
        // above; the count 6 covers the sub-command, the checksum and a second parameter of zero.
        QCOMPARE(checks.at(0).Data, QByteArray("\x06\x00\x02\xA0", 4) + checks.at(0).Data.mid(4, 2) + QByteArray(2, 0));
        QVERIFY(Board->CrcMatched());
        QCOMPARE(Board->FinishCommand(), 0xA003);
        QCOMPARE(Board->FinishSize(), 241u);
        QCOMPARE(Board->Image(), image);
        QCOMPARE(Board->Requests().last().SubCommand, 0xA003);
    }

    void largeImageSplitsOffsetAndSize()
    {
        Open();
        const QByteArray image = Image(70000);
        QVERIFY(Link->WriteFirmware(image, 0, 244));
        const auto blocks = Board->BlockRequests(0xA001);
        // Rounded up: 291 full blocks and one of 160 bytes make 292.
        QCOMPARE(blocks.size(), (70000 + 239) / 240);
        for (const auto& block : blocks) {
            // Param1 holds the low 16 bits and Param2 the high ones. The block at 65520 still has
            // Param2 0, although it reaches past 65536; the next, at 65760, has 224 and 1.
            const int offset = block.Param1 | (block.Param2 << 16);
            QCOMPARE(block.Param2, offset > 65535 ? 1 : 0);
        }
        const auto finish = Board->BlockRequests(0xA003).value(0);
        QCOMPARE(finish.Param1, 70000 & 0xFFFF);
        QCOMPARE(finish.Param2, 1);
        QCOMPARE(Board->Image(), image);
    }

    void emptyImageGoesStraightToCheckAndFinish()
    {
        Open();
        QSignalSpy progress(Link.get(), &TcpModbus::onWriteBlock);
        QVERIFY(Link->WriteFirmware(QByteArray(), 0, 244));
        QVERIFY(Board->BlockRequests(0xA001).isEmpty());
        QCOMPARE(Board->BlockRequests(0xA002).value(0).Param1, 0xFFFF);
        QCOMPARE(Board->FinishSize(), 0u);
        QVERIFY(progress.isEmpty());
    }

    // Only the main processor's finish may go unanswered: it restarts at once.
    void unansweredFinish_data()
    {
        QTest::addColumn<int>("idCpu");
        QTest::addColumn<TFault>("fault");
        QTest::addColumn<bool>("written");
        QTest::newRow("main cpu, silent") << 0 << TFault::Silent << true;
        QTest::newRow("main cpu, disconnect") << 0 << TFault::Disconnect << true;
        QTest::newRow("main cpu, exception") << 0 << TFault::Exception << true;
        QTest::newRow("second cpu, silent") << 1 << TFault::Silent << false;
        QTest::newRow("second cpu, exception") << 1 << TFault::Exception << false;
    }

    void unansweredFinish()
    {
        QFETCH(int, idCpu);
        QFETCH(TFault, fault);
        QFETCH(bool, written);
        Open(TimingsFor(fault));
        // The finish has its own sub-command for each processor: 0xA003 for 0 and 0xA004 for 1.
        Board->SetFault(fault, 0x48, 0xA003 + idCpu);
        QCOMPARE(Link->WriteFirmware(Image(500), idCpu, 244), written);
        // Both checks hold even where the write counts as failed: the checksum had matched, and
        // the finish was the last request sent.
        QVERIFY(Board->CrcMatched());
        QCOMPARE(Board->Requests().last().SubCommand, 0xA003 + idCpu);
    }

    void failedBlockStopsTheWrite_data()
    {
        QTest::addColumn<TFault>("fault");
        QTest::addColumn<int>("subCommand");
        QTest::newRow("second block refused") << TFault::Exception << 0xA001;
        QTest::newRow("second block unanswered") << TFault::Silent << 0xA001;
        QTest::newRow("connection lost") << TFault::Disconnect << 0xA001;
        QTest::newRow("crc refused") << TFault::Exception << 0xA002;
    }

    void failedBlockStopsTheWrite()
    {
        QFETCH(TFault, fault);
        QFETCH(int, subCommand);
        Open(TimingsFor(fault));
        // The last argument lets that many matching requests through first: 1 makes the second
        // block fail, 0 the first checksum request.
        Board->SetFault(fault, 0x48, subCommand, subCommand == 0xA001 ? 1 : 0);
        QVERIFY(!Link->WriteFirmware(Image(1000), 0, 244));
        QCOMPARE(Board->FinishCommand(), 0);
        if (subCommand == 0xA001) {
            QCOMPARE(Board->BlockRequests(0xA001).size(), 2);
            QVERIFY(!Board->CrcChecked());
        }
    }

    void abortStopsAfterTheCurrentBlock()
    {
        Open();
        QSignalSpy progress(Link.get(), &TcpModbus::onWriteBlock);
        // The handler runs directly inside the signal, so the flag is set before WriteFirmware
        // goes on from the first block.
        connect(Link.get(), &TcpModbus::onWriteBlock, this, [](int) { UpdateAbort = true; });
        QVERIFY(!Link->WriteFirmware(Image(1000), 0, 244));
        QCOMPARE(Progress(progress), QList<int>({240}));
        QVERIFY(Board->BlockRequests(0xA001).size() <= 2);
        QVERIFY(!Board->CrcChecked());
        QCOMPARE(Board->FinishCommand(), 0);
    }

    void abortEndsAPendingWait()
    {
        TModbusTimings timings = ShortTimings();
        timings.ReplyTimeoutMs = 60000;
        Open(timings);
        Board->SetSilenceMs(1500);
        Board->SetFault(TFault::Silent, 0x47);
        // The timer can fire only because the link runs the event loop while it waits for the
        // reply.
        QTimer::singleShot(100, this, []() { UpdateAbort = true; });
        QElapsedTimer clock;
        clock.start();
        QString reply;
        QVERIFY(!Link->SendStrCommand(QStringLiteral("VER ?;"), reply));
        // Given up on the operator's request, long before the reply deadline.
        QVERIFY(clock.elapsed() < 30000);
    }

    void connectingTwiceKeepsTheConnection()
    {
        Open();
        QVERIFY(Link->IsConnected());
        QVERIFY(Link->Connect());
        QString reply;
        QVERIFY(Link->SendStrCommand(QStringLiteral("DEVICETYPE ?;"), reply));
        QCOMPARE(reply, QString("DEVICETYPE QUELLON;"));
    }

    void nobodyListeningGivesUp()
    {
        // Listening and closing again finds a port that was free a moment ago, so that very likely
        // nobody answers there.
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost));
        const quint16 port = placeholder.serverPort();
        placeholder.close();
        TcpModbus link(nullptr, QStringLiteral("127.0.0.1"), port, 1, ShortTimings());
        QVERIFY(!link.Connect());
        QString reply = QStringLiteral("before");
        QVERIFY(!link.SendStrCommand(QStringLiteral("VER ?;"), reply));
        QCOMPARE(reply, QString("before"));
    }

    void oversizedRequestIsNotSent()
    {
        Open();
        // A block of 240 bytes, with 12 bytes before it and the function code, fills the 253 bytes
        // of a PDU exactly, so 241 no longer fit. Passing 245 to WriteFirmware, one above the 244
        // used elsewhere, is refused too.
        QVERIFY(!Link->SendBlockCommand(0xA001, 0, 0, QByteArray(241, 'x')));
        QVERIFY(!Link->WriteFirmware(QByteArray(300, 'x'), 0, 245));
        QString reply;
        QVERIFY(!Link->SendStrCommand(QString(300, QLatin1Char('V')), reply));
        QVERIFY(Board->Requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTcpModbus)
#include "tst_tcpmodbus.moc"
