#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;
class TcpClientServer;

// The remote-control channel of the program; created and released by the main menu.
extern TcpClientServer* RemoteServer;
// The operator has ended remote control since the current client connected.
extern bool RemoteCancelled;

// Delay between an accepted "LOCK" and the operator's notice.
constexpr int RemoteNoticeDelayMs = 100;

// Creates RemoteServer listening on the port, parented to the given window, with the command
// handler and the connect and disconnect handlers attached.
void CreateRemoteServer(QWidget* parent, quint16 port = 3000);
// Releases RemoteServer (its client is closed without running the disconnect handler).
void ReleaseRemoteServer();

// One command text of the remote side: "LOCK, <computer>" and "STATE, <red>, <green>, <blue>".
void HandleRemoteCommand(const QString& text);
void OnRemoteConnect();
void OnRemoteDisconnect();

// The modal notice naming the remote computer; true when the operator ended remote control.
bool ShowRemoteNotice(const QString& computerName);
