#pragma once

#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

class QNetworkRequest;

// A POST without a body (the stop), sent over a connection of its own in this thread. Qt's own
// transport (6.4) sends such a request again when its connection closes before the answer; given an
// empty body it cannot rewind, it sends it once but never reports its writing (an empty body is
// never read, and requestSent comes only without a body device); here the request is written
// once, when the connection stands, and its writing is reported (requestSent) before any failure.
// The final answer's status line and headers end it (interim 1xx answers are passed over): no empty
// POST has an answer body to read. A header past MaxHeaderSize is a failure, and the exchange is
// always timed out: by the request's transfer time-out, else by a default.
class TEmptyPostReply : public QNetworkReply
{
    Q_OBJECT
public:
    static constexpr int MaxHeaderSize = 64 * 1024;
    static constexpr int DefaultTimeoutMs = 30000;

    // defaultTimeoutMs: the limit of the whole exchange when the request carries no time-out.
    TEmptyPostReply(const QNetworkRequest& request, QObject* parent, int defaultTimeoutMs = DefaultTimeoutMs);

    void abort() override;

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    void Connected();
    void ReadAnswer();
    void SocketFailed();
    void Fail(NetworkError error, const QString& text);
    void Finish();

    QTcpSocket Socket;
    QTimer Timeout;
    QByteArray Answer;
};
