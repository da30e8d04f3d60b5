/*
 * Lets a remote computer drive the unit's lamps and lets the operator end that control. Text read
 * by the channel goes to HandleRemoteCommand, which answers on the same connection; an accepted
 * lock brings up a modal notice shortly afterwards. Confirming the notice sets RemoteCancelled,
 * and later state commands are then answered with a cancel until a client connects or disconnects.
 * The functions share the server and notice pointers, and either may be null.
 */
#include "remotecontrol.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "tcpclientserver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

TcpClientServer* RemoteServer = nullptr;
bool RemoteCancelled = false;

namespace {
const QString PartSeparator = QStringLiteral(", ");

// The one notice of a remote lock on the screen, or null.
QPointer<QMessageBox> RemoteNotice;

QString RemoteNoticeText(const QString& computerName)
{
    return QStringLiteral("Запущено удаленное управление\nc компьютера ") + computerName
        + QStringLiteral("\n\nОтключить удаленное управление? ");
}

// A lamp part of "STATE": 0 off, 1 on, 2 blinking; anything else counts as off.
LED_STATE LampState(const QString& part)
{
    bool ok = false;
    const int value = part.toInt(&ok);
    // The range is checked before the cast, so "3", "-1" and "x" all end as off.
    if (!ok || value < LedState_Off || value > LedState_Blink)
        return LedState_Off;
    return static_cast<LED_STATE>(value);
}

void Answer(const QString& text)
{
    if (RemoteServer)
        RemoteServer->Send(text);
}
} // namespace

void CreateRemoteServer(QWidget* parent, quint16 port)
{
    RemoteServer = new TcpClientServer(parent, true, port);
    QObject::connect(RemoteServer, &TcpClientServer::onConnect, RemoteServer, OnRemoteConnect, Qt::DirectConnection);
    QObject::connect(
        RemoteServer, &TcpClientServer::onDisconnect, RemoteServer, OnRemoteDisconnect, Qt::DirectConnection);
    // The direct connection runs the handler inside the emit, while the text it refers to still
    // exists.
    QObject::connect(
        RemoteServer, &TcpClientServer::onRead, RemoteServer, [](QString& data) { HandleRemoteCommand(data); },
        Qt::DirectConnection);
}

void ReleaseRemoteServer()
{
    if (!RemoteServer)
        return;
    TcpClientServer* server = RemoteServer;
    // Cleared first, so that from here on Answer and a notice still waiting for its timer find no
    // server.
    RemoteServer = nullptr;
    // The program is ending: a closing client must not rebuild the database any more.
    QObject::disconnect(server, nullptr, nullptr, nullptr);
    server->CloseClient();
    server->deleteLater();
}

void HandleRemoteCommand(const QString& text)
{
    const QStringList parts = text.split(PartSeparator);
    if (text.contains(QLatin1String("LOCK"))) {
        if (MeasurementBusy) {
            Answer(QStringLiteral("BUSY"));
        } else if (parts.size() == 2) {
            Answer(QStringLiteral("LOCKED"));
            const QString computerName = parts.at(1);
            QObject* context = RemoteServer ? static_cast<QObject*>(RemoteServer) : QCoreApplication::instance();
            // A client that left before its notice came up gets none.
            const QPointer<QTcpSocket> client = RemoteServer ? RemoteServer->Client() : nullptr;
            // Tells a client that has since gone from a command handled without any client; the
            // pointer alone is null in both cases.
            const bool hadClient = client;
            QTimer::singleShot(RemoteNoticeDelayMs, context, [computerName, client, hadClient]() {
                if (hadClient && (!client || !RemoteServer || RemoteServer->Client() != client))
                    return;
                if (!ShowRemoteNotice(computerName))
                    return;
                // Reached only when the operator confirmed; from now on "STATE" no longer touches
                // the lamps.
                RemoteCancelled = true;
                if (HardwareInterface) {
                    HardwareInterface->SetLedState(THardwareInterface::Led_Red, LedState_Off);
                    HardwareInterface->SetLedState(THardwareInterface::Led_Green, LedState_On);
                    HardwareInterface->SetLedState(THardwareInterface::Led_Blue, LedState_Off);
                    HardwareInterface->RequestStop();
                }
            });
        }
    }
    if (text.contains(QLatin1String("STATE"))) {
        if (RemoteCancelled) {
            Answer(QStringLiteral("CANCEL"));
            return;
        }
        // "STATE, 1, 0, 2" splits into four parts: red on, green off, blue blinking. With another
        // number of parts the lamps stay as they are, but the answer is still sent.
        if (parts.size() == 4 && HardwareInterface) {
            HardwareInterface->SetLedState(THardwareInterface::Led_Red, LampState(parts.at(1)));
            HardwareInterface->SetLedState(THardwareInterface::Led_Green, LampState(parts.at(2)));
            HardwareInterface->SetLedState(THardwareInterface::Led_Blue, LampState(parts.at(3)));
        }
        Answer(QStringLiteral("LOCKED"));
    }
}

void OnRemoteConnect()
{
    qDebug() << "onConnect";
    RemoteCancelled = false;
}

void OnRemoteDisconnect()
{
    qDebug() << "onDisconnect";
    RemoteCancelled = false;
    // Ends the notice's modal loop with a result other than Ok, so a client that leaves does not
    // count as cancelled by the operator.
    if (RemoteNotice)
        RemoteNotice->done(0);
    if (CurrentMessageBox) {
        CurrentMessageBox->done(0);
        CurrentMessageBox = nullptr;
    }
    // Waits by itself while a window still works on nodes of the tree.
    OpenDatabase(GetDatabaseDir(AppConfig), nullptr);
}

bool ShowRemoteNotice(const QString& computerName)
{
    // One notice at a time: a newer lock names its computer in the notice already shown.
    if (RemoteNotice) {
        RemoteNotice->setText(RemoteNoticeText(computerName));
        // The first call is still waiting in its modal loop and will report the operator's answer;
        // this one must not report it too.
        return false;
    }
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Внимание!"),
        RemoteNoticeText(computerName), QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // A guarded pointer: it becomes null by itself when the box is destroyed on return, which
    // allows the next notice.
    RemoteNotice = box.get();
    // The name comes from the network: it is shown as it stands, never as markup.
    box->setTextFormat(Qt::PlainText);
    StyleMessageBox(box.get());
    StyleMessageBoxButton(
        box->button(QMessageBox::Ok), QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    return ExecTrackedMessageBox(box.get()) == QMessageBox::Ok;
}
