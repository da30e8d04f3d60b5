#include "tcpclientserver.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TcpClientServer::TcpClientServer(QObject* parent, bool server, quint16 port)
    : QObject(parent)
    , IsServer(server)
{
    if (!IsServer)
        return;
    Server = new QTcpServer(this);
    // Connections are taken at once and the replaced one is closed, so few ever wait.
    Server->setMaxPendingConnections(MaxPendingConnections);
    connect(Server, &QTcpServer::newConnection, this, &TcpClientServer::slotNewConnection);
    if (Server->listen(QHostAddress::Any, port))
        qDebug().noquote() << "Server is started on port " + QString::number(Server->serverPort());
    else
        qDebug().noquote() << "Server is not started:" << Server->errorString();
}

TcpClientServer::~TcpClientServer()
{
    // The connections are the server's children and end with it.
    if (Server) {
        Server->close();
        delete Server;
        Server = nullptr;
    }
}

bool TcpClientServer::IsListening() const
{
    return Server && Server->isListening();
}

quint16 TcpClientServer::Port() const
{
    return Server ? Server->serverPort() : 0;
}

void TcpClientServer::slotNewConnection()
{
    while (QTcpSocket* socket = Server->nextPendingConnection()) {
        // Only the newest connection speaks for the remote side; the one it replaces is closed,
        // without a word to the channel, so that clients coming again and again use up nothing.
        if (QTcpSocket* replaced = CurrentClient) {
            disconnect(replaced, nullptr, this, nullptr);
            replaced->abort();
            replaced->deleteLater();
        }
        CurrentClient = socket;
        qDebug().noquote() << "New client connected:" << socket->peerAddress().toString();
        connect(socket, &QTcpSocket::readyRead, this, &TcpClientServer::slotRead);
        connect(socket, &QTcpSocket::disconnected, this, &TcpClientServer::slotClientDisconnected);
        emit onConnect();
    }
}

void TcpClientServer::slotRead()
{
    auto socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        socket = CurrentClient;
    if (!socket)
        return;
    if (socket != CurrentClient) {
        // Only the newest connection speaks for the remote side.
        socket->readAll();
        return;
    }
    while (CurrentClient == socket && socket->bytesAvailable() > 0) {
        QString text = QString::fromUtf8(socket->readAll());
        emit onRead(text);
    }
}

void TcpClientServer::slotClientDisconnected()
{
    auto socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    socket->deleteLater();
    // A replaced connection ending says nothing about the current one.
    if (socket != CurrentClient)
        return;
    CurrentClient = nullptr;
    emit onDisconnect();
}

bool TcpClientServer::Send(const QString& text)
{
    if (!CurrentClient || CurrentClient->state() != QAbstractSocket::ConnectedState)
        return false;
    CurrentClient->write(text.toUtf8());
    return CurrentClient->waitForBytesWritten(SendTimeoutMs);
}

void TcpClientServer::CloseClient()
{
    if (CurrentClient && CurrentClient->isOpen())
        CurrentClient->close();
}
