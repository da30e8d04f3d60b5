#pragma once

// The program brought up in process for an end-to-end test, as main brings it up but offscreen:
// every seam installed, a working directory of its own holding "config.json" (the emulated unit,
// a fixture database) and the demonstration waveform, and the real main menu in its frame with the
// remote-control channel on a free port.

#include "dbfixture.h"
#include "tempprogramdir.h"

#include <QObject>
#include <QStringList>

class QTcpSocket;
class TMainMenuWin;
class TTemplateWin;

class TEndToEndProgram : public QObject
{
    Q_OBJECT
public:
    TEndToEndProgram();
    // Closes the menu (and with it the unit link, the database and the remote channel), then
    // restores the working directory and the configuration.
    ~TEndToEndProgram() override;

    // The database the configuration names; written before Start.
    TDbFixture Db;

    // Writes the configuration, puts the demonstration waveform into the working directory, makes
    // it current and shows the main menu; false when a file could not be written.
    bool Start();
    TTemplateWin* Frame = nullptr;
    TMainMenuWin* Menu = nullptr;
    QString WorkDir() const { return Work.Path(); }
    QString WorkFile(const QString& name) const { return Work.FilePath(name); }

    // The remote-control side: sends a command over loopback; the replies collect in RemoteReplies.
    void SendRemote(const QString& command);
    QStringList RemoteReplies;

    // With QUELLON_E2E_KEEP set, copies the database and the given files into <that>/<name>;
    // returns the directory written, or an empty string.
    QString Keep(const QString& name, const QStringList& files = QStringList()) const;

private:
    TTempDir Work;
    QString PreviousDir;
    QTcpSocket* Remote = nullptr;
};
