/*
 * Answers HTTP requests on a loopback port from a script that the test sets up beforehand or while
 * the server runs. A connection enters through OnNewConnection; OnReadyRead gathers its bytes into
 * one whole request, ReplyFor picks the reply, and Answer passes it to Send at once or after a
 * delay. Send, or SendPieces for a slow body, ends in AnswerWritten, which closes the connection
 * or goes back to OnReadyRead for the next request. These steps share the Connections map, keyed
 * by socket, whose entries vanish on disconnection. Start() must come first, because it fixes the
 * port that the refusing and unreachable modes give up and later take again. The unreachable mode
 * works with plain system sockets beside the Qt server, and the count of pending attempts reads
 * Linux's /proc.
 */
#include "fakeunitserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The common key of all reply and delay maps. Only the method is put in upper case, so "get" and
// "status" give "GET status", while the name must match exactly.
QString Key(const QByteArray& method, const QString& name)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + name;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Codes not listed still need some text here to give a complete status line.
    default:
        return "Status";
    }
}
} // namespace

// The first match wins. An absent header and one with an empty value both give an empty result;
// HeaderCount() tells them apart.
QByteArray TFakeUnitRequest::Header(const QByteArray& name) const
{
    for (const auto& header : RawHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

int TFakeUnitRequest::HeaderCount(const QByteArray& name) const
{
    int count = 0;
    for (const auto& header : RawHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

QJsonObject TFakeUnitRequest::Json() const
{
    // A body that does not parse, or that holds an array, ends up as an empty object and not as an
    // error.
    return QJsonDocument::fromJson(Body).object();
}

TFakeUnitReply TFakeUnitReply::Json(const QJsonObject& object)
{
    TFakeUnitReply reply;
    reply.Body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

TFakeUnitReply TFakeUnitReply::Ok()
{
    return Json(QJsonObject());
}

TFakeUnitReply TFakeUnitReply::Raw(const QByteArray& body, const QByteArray& contentType)
{
    TFakeUnitReply reply;
    reply.Body = body;
    reply.ContentType = contentType;
    return reply;
}

TFakeUnitReply TFakeUnitReply::Garbage()
{
    // Status 200 and the JSON content type stay at their defaults, so a client gets as far as
    // parsing the body before it meets the trouble.
    TFakeUnitReply reply;
    reply.Body = "<html>this is not {json";
    return reply;
}

TFakeUnitReply TFakeUnitReply::HttpError(int status, const QByteArray& body)
{
    TFakeUnitReply reply;
    reply.Status = status;
    reply.Body = body;
    reply.ContentType = "text/plain";
    return reply;
}

TFakeUnitReply TFakeUnitReply::NoReply()
{
    TFakeUnitReply reply;
    reply.Never = true;
    return reply;
}

TFakeUnitReply TFakeUnitReply::Redirect(int status, const QString& name)
{
    TFakeUnitReply reply;
    reply.Status = status;
    reply.ContentType = "text/plain";
    // The name goes out as a relative reference, which the client resolves against the URL it
    // asked for: from /api/v1/start, "status" leads to /api/v1/status.
    reply.Headers.append({"Location", name.toLatin1()});
    return reply;
}

TFakeUnitReply TFakeUnitReply::HeldBack()
{
    TFakeUnitReply reply;
    reply.Held = true;
    return reply;
}

TFakeUnitReply TFakeUnitReply::CutOff(int delayMs)
{
    TFakeUnitReply reply;
    reply.Cut = true;
    reply.DelayMs = delayMs;
    return reply;
}

// Replaces a delay the reply already has; one set with SetAnswerDelay() is added later, in
// Answer().
TFakeUnitReply TFakeUnitReply::Late(TFakeUnitReply reply, int delayMs)
{
    reply.DelayMs = delayMs;
    return reply;
}

// A body of 10 bytes with a chunkSize of 4 goes out as 4, 4 and 2 bytes, the first at once and the
// others one interval apart. With a chunkSize of 0 the body is sent in one go.
TFakeUnitReply TFakeUnitReply::Throttled(const QByteArray& body, int chunkSize, int intervalMs, bool chunkedEncoding)
{
    TFakeUnitReply reply = Raw(body);
    reply.ChunkSize = chunkSize;
    reply.ChunkIntervalMs = intervalMs;
    reply.ChunkedEncoding = chunkedEncoding;
    return reply;
}

TFakeUnitServer::TFakeUnitServer(const QByteArray& basePath, QObject* parent)
    : QObject(parent)
    , Server(new QTcpServer(this))
    , BasePath(basePath)
{
    connect(Server, &QTcpServer::newConnection, this, &TFakeUnitServer::OnNewConnection);
}

TFakeUnitServer::~TFakeUnitServer()
{
    // These are bare descriptors that no QObject owns, so they have to be closed by hand.
    ReleaseUnreachable();
    // abort() reports the disconnection at once, and its handler removes the connection from the
    // map: walk a copy.
    const auto connections = Connections;
    for (const TConnection& connection : connections) {
        if (connection.Socket)
            connection.Socket->abort();
    }
}

bool TFakeUnitServer::Start()
{
    Clock.start();
    if (!Server->listen(QHostAddress::LocalHost, 0))
        return false;
    // Kept in a member because the server no longer reports its port once closed, and listening
    // again must use the same one.
    ListenPort = Server->serverPort();
    return true;
}

bool TFakeUnitServer::SetRefusing(bool refusing)
{
    Refusing = refusing;
    if (refusing) {
        // Closing ends only the listening; connections already accepted go on and are still
        // answered.
        Server->close();
        return true;
    }
    return Server->isListening() || Server->listen(QHostAddress::LocalHost, ListenPort);
}

bool TFakeUnitServer::SetUnreachable(bool unreachable)
{
    if (!unreachable) {
        ReleaseUnreachable();
        // A unit that is also set to refuse keeps its port closed, and that counts as success.
        return Refusing || Server->isListening() || Server->listen(QHostAddress::LocalHost, ListenPort);
    }
    if (IsUnreachable())
        return true;
    // The Qt server has to let go of the port before the plain socket can bind it.
    Server->close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(ListenPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    UnreachableSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Connections accepted earlier can still occupy the port, open or in TIME_WAIT, and would make
    // the bind fail without SO_REUSEADDR.
    const int on = 1;
    ::setsockopt(UnreachableSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A backlog of 0 leaves room for one connection that is never accepted; once it is taken,
    // the system drops further connection requests without an answer.
    if (UnreachableSocket < 0 || ::bind(UnreachableSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(UnreachableSocket, 0) != 0) {
        ReleaseUnreachable();
        return false;
    }
    // The sockets are non-blocking because a connect that meets the full queue would hold up this
    // thread. The results are not checked, as an attempt still in progress is the expected
    // outcome.
    for (int i = 0; i < 2; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (filler < 0)
            break;
        ::fcntl(filler, F_SETFL, ::fcntl(filler, F_GETFL) | O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        QueueFillers.append(filler);
    }
    return true;
}

bool TFakeUnitServer::UnreachableFor(int ms)
{
    if (!SetUnreachable(true))
        return false;
    // The timer ends whatever unreachable state it finds. A second call does not extend the first:
    // after calls for 500 ms at 0 and at 300, the unit is back at about 500.
    QTimer::singleShot(ms, this, [this] { SetUnreachable(false); });
    return true;
}

// Matches the system's table of TCP sockets, which covers other processes too, with the inodes of
// this process's own sockets. Returns -1 when the table cannot be read.
int TFakeUnitServer::PendingConnectionAttempts() const
{
    // The sockets of this process, by inode, less the queue fillers.
    QSet<QByteArray> own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:[")))
            own.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
    }
    for (int filler : QueueFillers) {
        struct stat status {
        };
        if (::fstat(filler, &status) == 0)
            own.remove(QByteArray::number(qulonglong(status.st_ino)));
    }
    // Lines of /proc/net/tcp: number, local and remote address (hex ip:port), state (02: the
    // first handshake packet sent, no answer yet), ..., inode as the tenth field.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    // The table writes ports as four upper-case hex digits: 8080 is "1F90" and 80 is "0050".
    const QByteArray port = QByteArray::number(ListenPort, 16).toUpper().rightJustified(4, '0');
    int attempts = 0;
    // Skips the line of column headings.
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 9 && fields.at(3) == "02" && fields.at(2).endsWith(':' + port)
            && own.contains(fields.at(9)))
            ++attempts;
    }
    return attempts;
}

// Can be called in any state, also after a setup that failed halfway. The -1 at the end is what
// makes IsUnreachable() false.
void TFakeUnitServer::ReleaseUnreachable()
{
    for (int filler : std::as_const(QueueFillers))
        ::close(filler);
    QueueFillers.clear();
    if (UnreachableSocket >= 0)
        ::close(UnreachableSocket);
    UnreachableSocket = -1;
}

void TFakeUnitServer::SetAnswerDelay(const QByteArray& method, const QString& name, int delayMs)
{
    AnswerDelays[Key(method, name)] = delayMs;
}

quint16 TFakeUnitServer::Port() const
{
    return ListenPort;
}

QString TFakeUnitServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(QString::fromLatin1(BasePath));
}

void TFakeUnitServer::SetReply(const QByteArray& method, const QString& name, const TFakeUnitReply& reply)
{
    Standing[Key(method, name)] = reply;
}

void TFakeUnitServer::QueueReply(const QByteArray& method, const QString& name, const TFakeUnitReply& reply)
{
    // Used up one per request, after which the standing answer applies again.
    OneOff[Key(method, name)].append(reply);
}

void TFakeUnitServer::RequireBasicAuth(const QString& user, const QString& password)
{
    // Holds the complete header value, since ReplyFor() compares it byte for byte. User "a" with
    // password "b" gives "Basic YTpi".
    RequiredAuthorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QStringList TFakeUnitServer::RequestNames() const
{
    QStringList names;
    for (const TFakeUnitRequest& request : Received)
        names << Key(request.Method, request.Name);
    return names;
}

int TFakeUnitServer::Count(const QByteArray& method, const QString& name) const
{
    int count = 0;
    for (const TFakeUnitRequest& request : Received) {
        if (request.Method == method.toUpper() && request.Name == name)
            ++count;
    }
    return count;
}

// The count covers all requests since the start or the last ClearRequests(), not just those that
// come during the call.
bool TFakeUnitServer::WaitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (Received.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Received.size() >= count;
}

// The waits emit their signals directly, so the request passes through the normal handlers within
// this call. An answer with a delay still needs the event loop afterwards, because a timer sends
// it.
bool TFakeUnitServer::TakeRequestWithoutEventLoop(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    const int before = Received.size();
    // Both waits report what they find through the usual handlers (OnNewConnection, OnReadyRead).
    while (Received.size() == before && !deadline.hasExpired()) {
        const int remaining = int(qMax<qint64>(1, deadline.remainingTime()));
        // A request may come on a kept connection or on a new one: then each is watched in turn.
        const int wait = KeepAlive ? qMin(remaining, 10) : remaining;
        bool reading = false;
        // A copy: an answer may close its connection, which leaves the map.
        const auto connections = Connections;
        for (const TConnection& connection : connections) {
            if (!connection.Socket || connection.Answered
                || connection.Socket->state() != QAbstractSocket::ConnectedState)
                continue;
            reading = true;
            connection.Socket->waitForReadyRead(wait);
            if (Received.size() > before)
                break;
        }
        // Without keep-alive, a new connection is awaited only when no open one still owes its
        // request.
        if ((!reading || KeepAlive) && Received.size() == before)
            Server->waitForNewConnection(wait);
    }
    return Received.size() > before;
}

int TFakeUnitServer::ReleaseHeld(const TFakeUnitReply& reply)
{
    // The list is emptied before any answer goes out. Answering a kept connection can read its
    // next request, which may be held back in turn; it then joins the new list and waits for the
    // next release.
    const auto held = std::exchange(HeldAnswers, {});
    int released = 0;
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            // Goes past Answer(), so a delay in this reply has no effect, while Cut still closes
            // the connection.
            Send(socket, reply);
            ++released;
        }
    }
    return released;
}

int TFakeUnitServer::OpenConnections() const
{
    int open = 0;
    for (const TConnection& connection : Connections) {
        if (connection.Socket && connection.Socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void TFakeUnitServer::OnNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = Server->nextPendingConnection()) {
        TConnection connection;
        connection.Socket = socket;
        connection.Number = ++ConnectionsAccepted;
        Connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Connections.remove(socket);
            // The signal comes from within the socket's own code, so its deletion has to wait for
            // the event loop.
            socket->deleteLater();
        });
    }
}

// Runs for each batch of bytes, and from AnswerWritten() for bytes already buffered. Until a
// request is complete nothing is taken from the buffer, and parsing starts afresh the next time.
void TFakeUnitServer::OnReadyRead(QTcpSocket* socket)
{
    auto it = Connections.find(socket);
    if (it == Connections.end())
        return;
    // Behind a pulled cable nothing written on a connection that stood reaches the unit.
    if (IsUnreachable() && it->Served > 0) {
        socket->readAll();
        return;
    }
    it->Buffer += socket->readAll();
    if (it->Answered)
        return; // one request at a time; a connection that is not kept carries only one
    const int headerEnd = it->Buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    TFakeUnitRequest request;
    const QList<QByteArray> lines = it->Buffer.left(headerEnd).split('\n');
    // value() gives an empty string for a part that is not there, so a malformed request line
    // leads to an empty method or path and not to an access out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.Method = requestLine.value(0);
    request.Path = requestLine.value(1);
    int contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.RawHeaders.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toInt();
    }
    const int bodyStart = headerEnd + 4;
    // With the blank line found at 60, the body starts at 64, and a Content-Length of 10 needs 74
    // bytes in the buffer.
    if (it->Buffer.size() - bodyStart < contentLength)
        return; // wait for the rest of the body
    request.Body = it->Buffer.mid(bodyStart, contentLength);
    // With the default base path, "/api/v1/status" becomes "status". A path outside it is kept
    // whole, and a query string stays part of the name, so replies must be scripted under that
    // form.
    request.Name
        = QString::fromLatin1(request.Path.startsWith(BasePath) ? request.Path.mid(BasePath.size()) : request.Path);
    request.ReceivedAtMs = Clock.elapsed();
    request.Connection = it->Number;
    // The entry is brought up to date before the signal and the answer, since either may close the
    // connection and leave the iterator invalid. Kept fixes the mode for this answer, even if
    // SetKeepAlive() is called before it is written.
    it->Answered = true;
    it->Kept = KeepAlive;
    // What follows the request on a kept connection is the next one.
    it->Buffer.remove(0, bodyStart + contentLength);

    Received.append(request);
    // Comes before the reply is chosen, so a directly connected slot can still script the answer
    // to this very request.
    emit RequestReceived(request);
    Answer(socket, request);
}

// The order is authorization, queued reply, standing reply, 404. A request turned away with 401
// uses up no queued reply.
TFakeUnitReply TFakeUnitServer::ReplyFor(const TFakeUnitRequest& request)
{
    if (!RequiredAuthorization.isEmpty() && request.Header("Authorization") != RequiredAuthorization)
        return TFakeUnitReply::HttpError(401);
    const QString key = Key(request.Method, request.Name);
    auto oneOff = OneOff.find(key);
    if (oneOff != OneOff.end() && !oneOff->isEmpty())
        return oneOff->takeFirst();
    auto standing = Standing.find(key);
    if (standing != Standing.end())
        return *standing;
    return TFakeUnitReply::HttpError(404);
}

void TFakeUnitServer::Answer(QTcpSocket* socket, const TFakeUnitRequest& request)
{
    TFakeUnitReply reply = ReplyFor(request);
    // Answered stays true, so later bytes on this connection are buffered but never parsed.
    if (reply.Never)
        return;
    if (reply.Held) {
        HeldAnswers.append(socket);
        return;
    }
    reply.DelayMs += AnswerDelays.value(Key(request.Method, request.Name), 0);
    // The client may be gone before the delay is over; the guard then turns null and Send() does
    // nothing.
    QPointer<QTcpSocket> guarded(socket);
    if (reply.DelayMs > 0)
        QTimer::singleShot(reply.DelayMs, this, [this, guarded, reply] { Send(guarded, reply); });
    else
        Send(guarded, reply);
}

void TFakeUnitServer::Send(QPointer<QTcpSocket> socket, const TFakeUnitReply& reply)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (reply.Cut) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + ReasonPhrase(reply.Status) + "\r\n";
    head += "Content-Type: " + reply.ContentType + "\r\n";
    for (const auto& header : reply.Headers)
        head += header.first + ": " + header.second + "\r\n";
    if (reply.ChunkedEncoding)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
    // An entry that is no longer in the map reads as not kept.
    if (!Connections.value(socket).Kept)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    if (reply.ChunkSize <= 0) {
        // A chunk starts with its size in hex, so 26 bytes are announced as "1a". An empty body
        // gets no chunk of its own, because size 0 marks the end of the body.
        if (reply.ChunkedEncoding && !reply.Body.isEmpty())
            socket->write(QByteArray::number(reply.Body.size(), 16) + "\r\n" + reply.Body + "\r\n");
        socket->write(reply.ChunkedEncoding ? QByteArray("0\r\n\r\n") : reply.Body);
        AnswerWritten(socket);
        return;
    }
    SendPieces(socket, reply.Body, reply);
}

// Writes one piece and schedules itself for the remainder. The timer holds its own copies of the
// remaining bytes and the reply, so several slow downloads can run side by side.
void TFakeUnitServer::SendPieces(QPointer<QTcpSocket> socket, QByteArray rest, const TFakeUnitReply& reply)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray piece = rest.left(reply.ChunkSize);
    rest.remove(0, piece.size());
    if (reply.ChunkedEncoding)
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    else
        socket->write(piece);
    // Pushes the piece out now, so that the client sees the intended pace.
    socket->flush();
    if (rest.isEmpty()) {
        if (reply.ChunkedEncoding)
            socket->write("0\r\n\r\n");
        AnswerWritten(socket);
        return;
    }
    QTimer::singleShot(reply.ChunkIntervalMs, this, [this, socket, rest, reply] { SendPieces(socket, rest, reply); });
}

void TFakeUnitServer::AnswerWritten(QTcpSocket* socket)
{
    auto it = Connections.find(socket);
    if (it == Connections.end() || !it->Kept) {
        // Bytes still waiting to be written are sent before the connection closes.
        socket->disconnectFromHost();
        return;
    }
    // Must be cleared before OnReadyRead() runs below, which would otherwise return without
    // parsing. Served above 0 marks the connection as one whose later bytes are dropped while the
    // unit is unreachable.
    it->Answered = false;
    it->Kept = false;
    ++it->Served;
    // A request that came behind this one is read now.
    if (!it->Buffer.isEmpty())
        OnReadyRead(socket);
}
