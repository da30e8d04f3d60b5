#pragma once

// The program brought up in process for an end-to-end test, as main brings it up but offscreen:
// every seam installed, a working directory of its own holding "config.json" (the emulated unit,
// a fixture database) and the demonstration waveform, and the real main menu in its frame with the
// remote-control channel on a free port.

#include "dbfixture.h"
#include "modaldriver.h"
#include "tempprogramdir.h"

#include <QJsonObject>
#include <QModelIndex>
#include <QObject>
#include <QStringList>
#include <QWidget>

class QTcpSocket;
class TDBLevel;
class TDatabaseWin;
class TMainMenuWin;
class TObjectParams;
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

    // A plant with one transformer of these nameplate data, which is the operator's last choice
    // (kept in the database directory), so selected when the program starts. Written before
    // Start; gives the transformer's path below the database's base, empty when it failed.
    QString AddSelectedTransformer(
        const QString& plantName, const QString& objectName, const QJsonObject& nameplate) const;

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

// The widget of this object name below root; warns when there is none.
template <typename T> T* Find(QWidget* root, const char* name)
{
    T* widget = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!widget)
        qWarning("widget %s not found", name);
    return widget;
}

// The "OBJECT" part of a transformer's file for these nameplate data.
QJsonObject NameplateJson(TObjectParams params);

// Makes the browser's current row the one of the node, opening the tree on the way.
bool SelectNode(TDatabaseWin* browser, const TDBLevel* node, const QModelIndex& parent = QModelIndex(), int depth = 0);

// The database browser, answered by opening this node; refused when the node is not in it.
TModalExpectation OpenInBrowser(const TDBLevel* node);

// The file dialog of a report's save, answered with this PDF file.
TModalExpectation SavePdfAs(const QString& path);

// The text of a PDF file as pdftotext reads it; empty when it cannot.
QString PdfText(const QString& path);
