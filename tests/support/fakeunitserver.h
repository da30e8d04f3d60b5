#pragma once

// TFakeUnitServer: a minimal HTTP/1.1 server on 127.0.0.1 that stands in for the measuring unit
// (or any HTTP/JSON peer) in tests.
//
// - Start() listens on a free loopback port; BaseUrl() gives "http://127.0.0.1:<port>/api/v1/"
//   (the base path is a constructor argument), the form the program's "Url" setting takes.
// - Every request is recorded whole: method, path, the name below the base path, headers
//   (looked up case-insensitively; duplicates are kept in RawHeaders), body and arrival time.
// - Answers are scripted per method and name: SetReply() sets the standing answer, QueueReply()
//   adds one-off answers that are used first, in order. Unscripted requests get 404.
// - TFakeUnitReply builds the answers: JSON, raw bytes, garbage, HTTP errors, late answers, no
//   answer at all (the connection stays open), a connection closed with no answer, and slow
//   downloads sent in small pieces with Content-Length or chunked transfer encoding, redirects, and
//   answers held back until the test releases them (ReleaseHeld), at a moment of its choosing.
// - RequireBasicAuth() answers 401 to requests without the right Basic credentials.
// - SetAnswerDelay() holds back every answer to one method and name, whatever the answer is (a
//   slow unit); SetRefusing() closes the port, so that connections are refused, and opens it again.
// - SetUnreachable() makes the unit unreachable, as behind an unplugged cable or while it reboots:
//   connection attempts get no answer at all and time out on the client's side (nothing is
//   refused, nothing is received), and what comes on a connection kept from before is dropped
//   unread; UnreachableFor() does so for a while and then answers again.
//   PendingConnectionAttempts() tells how many attempts of the process the system still retries.
// Each connection carries one request and is closed after the answer ("Connection: close"),
// unless SetKeepAlive() keeps it: then the answer goes without "Connection: close" and the next
// request is read on the same connection, as a unit that keeps connections alive does. A CutOff()
// answer closes a kept connection too, just after the next request on it has been read: the close
// a client of a kept connection cannot tell from one that came just before its request. Each
// request records the connection it came on (numbered in the order they were accepted).
// Everything runs on the thread's event loop; use WaitForRequests() or QTRY_* to wait.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

struct TFakeUnitRequest {
    QByteArray Method;
    QByteArray Path;                                 // full request path, e.g. "/api/v1/status"
    QString Name;                                    // the path below the base path, e.g. "status"
    QList<QPair<QByteArray, QByteArray>> RawHeaders; // as received, in order
    QByteArray Body;
    qint64 ReceivedAtMs = 0; // milliseconds since the server started
    int Connection = 0;      // the connection it came on: 1 for the first one accepted, and so on

    // The value of a header (case-insensitive name); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    // How many times a header occurs.
    int HeaderCount(const QByteArray& name) const;
    // The body parsed as a JSON object (empty when it is not one).
    QJsonObject Json() const;
};

struct TFakeUnitReply {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
    int DelayMs = 0;                              // wait this long before writing anything
    bool Never = false;                           // write nothing and keep the connection open
    bool Cut = false;                             // write nothing and close the connection (after DelayMs)
    int ChunkSize = 0;                            // above 0: send the body in pieces of this size...
    int ChunkIntervalMs = 0;                      // ...one piece every this many milliseconds
    bool ChunkedEncoding = false;                 // pieces as "Transfer-Encoding: chunked" instead of Content-Length
    bool Held = false;                            // write nothing until the test releases it (ReleaseHeld)
    QList<QPair<QByteArray, QByteArray>> Headers; // further header lines of the answer

    static TFakeUnitReply Json(const QJsonObject& object);
    static TFakeUnitReply Ok(); // 200 with "{}"
    static TFakeUnitReply Raw(const QByteArray& body, const QByteArray& contentType = "application/octet-stream");
    static TFakeUnitReply Garbage(); // 200 "application/json" that does not parse
    static TFakeUnitReply HttpError(int status, const QByteArray& body = QByteArray());
    static TFakeUnitReply NoReply();
    // A redirect (3xx) to a path below the base path, with an empty body.
    static TFakeUnitReply Redirect(int status, const QString& name);
    // No answer until ReleaseHeld() says which.
    static TFakeUnitReply HeldBack();
    // The request is read whole and the connection closed without a byte of answer, as by a unit
    // that resets while carrying the request out.
    static TFakeUnitReply CutOff(int delayMs = 0);
    static TFakeUnitReply Late(TFakeUnitReply reply, int delayMs);
    static TFakeUnitReply Throttled(
        const QByteArray& body, int chunkSize, int intervalMs, bool chunkedEncoding = false);
};

class TFakeUnitServer : public QObject
{
    Q_OBJECT
public:
    explicit TFakeUnitServer(const QByteArray& basePath = "/api/v1/", QObject* parent = nullptr);
    ~TFakeUnitServer() override;

    bool Start();
    quint16 Port() const;
    QString BaseUrl() const;

    void SetReply(const QByteArray& method, const QString& name, const TFakeUnitReply& reply);
    void QueueReply(const QByteArray& method, const QString& name, const TFakeUnitReply& reply);
    void RequireBasicAuth(const QString& user, const QString& password);
    // Every answer to this method and name is written this much later (on top of its own delay).
    void SetAnswerDelay(const QByteArray& method, const QString& name, int delayMs);
    // While refusing, the port is closed and every connection is refused; then it listens again on
    // the same port. False when the port could not be taken again.
    bool SetRefusing(bool refusing);
    bool IsRefusing() const { return Refusing; }
    // While unreachable, the port is held by a listening socket whose accept queue is full, so
    // that the system drops every new connection attempt unanswered. False when the port could not
    // be taken (for unreachable) or taken again (for reachable).
    bool SetUnreachable(bool unreachable);
    bool IsUnreachable() const { return UnreachableSocket >= 0; }
    // Unreachable now and reachable again this many milliseconds later (on the event loop).
    bool UnreachableFor(int ms);
    // Connection attempts of this process to the unit's port that are still under way (the
    // system still retrying them), not counting those that keep the port unreachable.
    int PendingConnectionAttempts() const;
    // Answers from now on keep their connection open for the next request (see above).
    void SetKeepAlive(bool keepAlive) { KeepAlive = keepAlive; }

    QList<TFakeUnitRequest> Requests() const { return Received; }
    // "GET status", "POST start", ... in arrival order.
    QStringList RequestNames() const;
    int Count(const QByteArray& method, const QString& name) const;
    void ClearRequests() { Received.clear(); }
    // Runs the event loop until at least count requests have arrived in all; false on time-out.
    bool WaitForRequests(int count, int timeoutMs = 5000);
    // Takes the next request without running the event loop, as the unit receives it while the
    // program's main thread is held busy: the connection the system has already completed is
    // accepted and read here, the request recorded and answered as any other. False on time-out.
    bool TakeRequestWithoutEventLoop(int timeoutMs);
    // Answers every request held back (TFakeUnitReply::HeldBack) with this reply; how many.
    int ReleaseHeld(const TFakeUnitReply& reply);
    // Connections still open on the server's side.
    int OpenConnections() const;

signals:
    void RequestReceived(const TFakeUnitRequest& request);

private:
    struct TConnection {
        QPointer<QTcpSocket> Socket;
        QByteArray Buffer;
        bool Answered = false; // a request read; a kept connection reads the next once it is answered
        bool Kept = false;     // the answer under way leaves the connection open
        int Served = 0;        // requests answered on it while it was kept
        int Number = 0;        // in the order of acceptance, from 1
    };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const TFakeUnitRequest& request);
    TFakeUnitReply ReplyFor(const TFakeUnitRequest& request);
    void Send(QPointer<QTcpSocket> socket, const TFakeUnitReply& reply);
    void SendPieces(QPointer<QTcpSocket> socket, QByteArray rest, const TFakeUnitReply& reply);
    // The answer on this connection is written whole: closes it, or reads the next request on it.
    void AnswerWritten(QTcpSocket* socket);

    QTcpServer* Server = nullptr;
    QByteArray BasePath;
    QElapsedTimer Clock;
    QMap<QString, TFakeUnitReply> Standing;
    QMap<QString, QList<TFakeUnitReply>> OneOff;
    QMap<QString, int> AnswerDelays;
    void ReleaseUnreachable();

    quint16 ListenPort = 0;
    bool Refusing = false;
    bool KeepAlive = false;
    int ConnectionsAccepted = 0;
    int UnreachableSocket = -1; // the listening socket that accepts nothing
    QList<int> QueueFillers;    // connections that fill its accept queue
    QByteArray RequiredAuthorization;
    QList<TFakeUnitRequest> Received;
    QMap<QTcpSocket*, TConnection> Connections;
    QList<QPointer<QTcpSocket>> HeldAnswers;
};
