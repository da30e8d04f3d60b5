#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

class QTcpServer;

// The TCP end of the remote-control channel: a server on one port whose latest connection is
// the current client (an older one is closed). Every chunk of bytes read at once from that client is one command.
class TcpClientServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 3000;
    static constexpr int SendTimeoutMs = 30000;
    // Connections accepted by the system but not yet taken by the program.
    static constexpr int MaxPendingConnections = 4;

    // server: listen on the port on every local address (the program always creates a server).
    TcpClientServer(QObject* parent, bool server, quint16 port = DefaultPort);
    ~TcpClientServer() override;

    // Writes the text as UTF-8 to the current client and waits until it is written; false when
    // there is no connected client or the bytes could not be written in time.
    bool Send(const QString& text);
    void CloseClient();

    bool IsListening() const;
    quint16 Port() const;
    // The current client connection, or null.
    QTcpSocket* Client() const { return CurrentClient; }

signals:
    void onRead(QString& data);
    void onConnect();
    void onDisconnect();

public slots:
    void slotNewConnection();
    void slotRead();
    void slotClientDisconnected();

private:
    QTcpServer* Server = nullptr;
    QPointer<QTcpSocket> CurrentClient;
    bool IsServer = false;
};
