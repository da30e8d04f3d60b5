/*
 * Carries one POST without a body over its own TCP socket and reports its course through the
 * QNetworkReply signals. The constructor starts the timer and the connection; once connected, the
 * request head is written, and arriving bytes gather in Answer until a final header is whole.
 * Failures pass through Fail, which records the error and then joins the successful path in
 * Finish. Finish alone marks the reply finished, and the isFinished checks keep a later event from
 * ending it twice.
 */
#include "emptypostreply.h"

#include <QNetworkRequest>

namespace {
// The error Qt's own transport reports for an HTTP error status.
QNetworkReply::NetworkError ErrorOfStatus(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // Other codes fall back by class: 418 gives UnknownContentError, 502 gives
        // UnknownServerError.
        return status < 500 ? QNetworkReply::UnknownContentError : QNetworkReply::UnknownServerError;
    }
}
} // namespace

TEmptyPostReply::TEmptyPostReply(const QNetworkRequest& request, QObject* parent, int defaultTimeoutMs)
    : QNetworkReply(parent)
    , Socket(this)
    , Timeout(this)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    open(QIODevice::ReadOnly);
    connect(&Socket, &QTcpSocket::connected, this, &TEmptyPostReply::Connected);
    connect(&Socket, &QTcpSocket::readyRead, this, &TEmptyPostReply::ReadAnswer);
    connect(&Socket, &QTcpSocket::errorOccurred, this, &TEmptyPostReply::SocketFailed);
    Timeout.setSingleShot(true);
    connect(&Timeout, &QTimer::timeout, this,
        [this] { Fail(OperationCanceledError, QStringLiteral("Operation canceled: no answer in time")); });
    // Runs from before the connect until the final header, so arriving bytes do not extend it; the
    // default is raised to at least 1 ms.
    Timeout.start(request.transferTimeout() > 0 ? request.transferTimeout() : qMax(1, defaultTimeoutMs));
    const QUrl url = request.url();
    Socket.connectToHost(url.host(), quint16(url.port(80)));
}

void TEmptyPostReply::Connected()
{
    const QUrl url = request().url();
    QByteArray head = "POST " + url.path(QUrl::FullyEncoded).toLatin1();
    if (url.hasQuery())
        head += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    head += " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1();
    // port() is -1 when the URL names none; the header then omits it, while the connection uses
    // 80.
    if (url.port() > 0)
        head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    const QNetworkRequest asked = request();
    for (const QByteArray& name : asked.rawHeaderList()) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            head += name + ": " + asked.rawHeader(name) + "\r\n";
    }
    head += "Content-Length: 0\r\nConnection: close\r\n\r\n";
    // The socket buffers the write, so a full count means it took the head, not that the peer has
    // received it.
    if (Socket.write(head) != head.size()) {
        Fail(UnknownNetworkError, Socket.errorString());
        return;
    }
    emit requestSent();
}

void TEmptyPostReply::ReadAnswer()
{
    Answer += Socket.readAll();
    // Interim answers (100 Continue, 102 Processing) come before the final one; each is dropped
    // once whole.
    for (;;) {
        const int headEnd = Answer.indexOf("\r\n\r\n");
        // Until the blank line is found the whole buffer counts against the limit; afterwards only
        // the header does, so body bytes behind it cannot fail the answer.
        if (headEnd < 0 ? Answer.size() > MaxHeaderSize : headEnd > MaxHeaderSize) {
            Fail(ProtocolFailure, QStringLiteral("Answer header too large"));
            return;
        }
        if (headEnd < 0)
            return;
        // "HTTP/1.1 200 OK"
        const QList<QByteArray> statusLine = Answer.left(Answer.indexOf("\r\n")).split(' ');
        bool isNumber = false;
        // value() yields an empty array for a missing field, so a one-word line fails the number
        // check instead of indexing out of range.
        const int status = statusLine.value(1).toInt(&isNumber);
        if (!statusLine.value(0).startsWith("HTTP/") || !isNumber || status < 100 || status == 101) {
            Fail(ProtocolFailure, QStringLiteral("Not an HTTP answer"));
            return;
        }
        if (status < 200) {
            // The 4 covers the blank line; looping at once matters because the final answer may
            // already be buffered, with no further readyRead to come.
            Answer.remove(0, headEnd + 4);
            continue;
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, statusLine.mid(2).join(' '));
        if (status >= 400) {
            Fail(ErrorOfStatus(status), QString::fromLatin1(statusLine.mid(2).join(' ')));
            return;
        }
        // A redirect is not followed; its status tells the link it was no success.
        Finish();
        return;
    }
}

void TEmptyPostReply::SocketFailed()
{
    if (isFinished())
        return;
    switch (Socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        Fail(ConnectionRefusedError, Socket.errorString());
        break;
    case QAbstractSocket::HostNotFoundError:
        Fail(HostNotFoundError, Socket.errorString());
        break;
    case QAbstractSocket::RemoteHostClosedError:
        // What came before the close may hold the whole answer.
        ReadAnswer();
        if (!isFinished())
            Fail(RemoteHostClosedError, Socket.errorString());
        break;
    default:
        Fail(UnknownNetworkError, Socket.errorString());
        break;
    }
}

void TEmptyPostReply::abort()
{
    if (!isFinished())
        Fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void TEmptyPostReply::Fail(NetworkError error, const QString& text)
{
    if (isFinished())
        return;
    setError(error, text);
    emit errorOccurred(error);
    Finish();
}

void TEmptyPostReply::Finish()
{
    if (isFinished())
        return;
    Timeout.stop();
    // Cut off first, so that nothing the socket emits while aborting comes back into this object.
    Socket.disconnect(this);
    Socket.abort();
    // Set before the signal, so a receiver that calls abort() from finished changes nothing.
    setFinished(true);
    emit finished();
}
