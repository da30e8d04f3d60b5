// The stop's own transport against a loopback peer that writes exactly the bytes of each case:
// interim answers before the final one, a header without end, a peer that never answers. The
// request goes out once and its writing is reported before the end, whatever the answer.

#include "emptypostreply.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// A peer that takes one request per connection and answers it with the given bytes, then closes
// the connection or leaves it open.
class TScriptedPeer : public QObject
{
public:
    QByteArray Answer;
    bool CloseAfter = true;
    int Requests = 0;

    bool Start()
    {
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
        return Server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/stop").arg(Server.serverPort())); }

private:
    void Read(QTcpSocket* socket)
    {
        QByteArray& buffer = Buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        buffer.clear();
        ++Requests;
        socket->write(Answer);
        if (CloseAfter)
            socket->disconnectFromHost();
    }

    QTcpServer Server;
    QMap<QTcpSocket*, QByteArray> Buffers;
};

QByteArray Head(int status, const QByteArray& reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}
} // namespace

class TestEmptyPostReply : public QObject
{
    Q_OBJECT

private slots:
    void answer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<int>("error");  // QNetworkReply::NetworkError
        QTest::addColumn<int>("status"); // 0: none
        const QByteArray end = "Content-Length: 0\r\n\r\n";
        const QByteArray ok = Head(200, "OK") + end;
        const QByteArray failed = Head(500, "Internal Server Error") + end;
        const QByteArray interim = Head(100, "Continue") + "\r\n";
        using R = QNetworkReply;
        QTest::newRow("200") << ok << true << int(R::NoError) << 200;
        QTest::newRow("500") << failed << true << int(R::InternalServerError) << 500;
        QTest::newRow("500 after 100 Continue") << interim + failed << true << int(R::InternalServerError) << 500;
        QTest::newRow("200 after two interim answers")
            << interim + Head(102, "Processing") + "X-Note: busy\r\n\r\n" + ok << true << int(R::NoError) << 200;
        QTest::newRow("an interim answer, then the connection closed")
            << interim << true << int(R::RemoteHostClosedError) << 0;
        QTest::newRow("an interim answer, then nothing") << interim << false << int(R::OperationCanceledError) << 0;
        // A header beyond any sane size ends the exchange, whether or not it ever ends.
        QTest::newRow("a header of 70 KiB")
            << Head(200, "OK") + "X-Filler: " + QByteArray(70 * 1024, 'a') + "\r\n" + end << false
            << int(R::ProtocolFailure) << 0;
        QTest::newRow("a header of 70 KiB without end")
            << Head(200, "OK") + "X-Filler: " + QByteArray(70 * 1024, 'a') << false << int(R::ProtocolFailure) << 0;
        // A change of protocol is no interim answer: what follows is no longer HTTP, and a 200
        // behind it must not pass for the unit's answer.
        QTest::newRow("101 Switching Protocols, then 200")
            << Head(101, "Switching Protocols") + "Upgrade: h2c\r\nConnection: Upgrade\r\n\r\n" + ok << true
            << int(R::ProtocolFailure) << 0;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << true << int(R::ProtocolFailure) << 0;
    }

    // The final answer decides; the exchange always ends, once, with the writing reported first.
    void answer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closeAfter);
        TScriptedPeer peer;
        peer.Answer = answer;
        peer.CloseAfter = closeAfter;
        QVERIFY(peer.Start());
        QNetworkRequest request(peer.Url());
        // No time-out of its own: the transport's default (short here) bounds the exchange.
        TEmptyPostReply reply(request, nullptr, 1000);
        QStringList events;
        connect(&reply, &QNetworkReply::requestSent, this, [&] { events << "sent"; });
        connect(&reply, &QNetworkReply::finished, this, [&] { events << "finished"; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 10000);
        QCOMPARE(events, (QStringList{"sent", "finished"}));
        QTEST(int(reply.error()), "error");
        QTEST(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), "status");
        QCOMPARE(peer.Requests, 1);
    }

    // A time-out the request carries wins over the default.
    void requestsOwnTimeOut()
    {
        TScriptedPeer peer;
        peer.CloseAfter = false;
        QVERIFY(peer.Start());
        QNetworkRequest request(peer.Url());
        request.setTransferTimeout(200);
        TEmptyPostReply reply(request, nullptr, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 10000);
        QCOMPARE(reply.error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(peer.Requests, 1);
    }
};

QTEST_GUILESS_MAIN(TestEmptyPostReply)
#include "tst_emptypostreply.moc"
