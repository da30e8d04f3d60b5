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
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDialog;
class QTcpSocket;
class TDBLevel;
class TDatabaseWin;
class TMainMenuWin;
class TObjectParams;
class TResultWin_Measurement;
class TTestLevel;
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
    // The same from the nameplate record.
    QString AddTransformer(const QString& plant, const QString& object, const TObjectParams& nameplate);

    // Writes the configuration, puts the demonstration waveform into the working directory, makes
    // it current and shows the main menu; false when a file could not be written or the program
    // came up without its unit link, remote channel or a selected transformer.
    bool Start();
    // Starts on one selected transformer of these nameplate data.
    bool Start(const QString& plant, const QString& object, const TObjectParams& nameplate);
    TTemplateWin* Frame = nullptr;
    TMainMenuWin* Menu = nullptr;
    QString WorkDir() const { return Work.Path(); }
    QString WorkFile(const QString& name) const { return Work.FilePath(name); }

    // Adds a test from the main menu: the type menu's button of that name, then the set-up page,
    // filled by `fill` and confirmed, and the windows it opens answered by `then`; the new test, or
    // null. The page's proposed name goes to *name.
    TTestLevel* AddTest(const char* typeButton, const std::function<void(QWidget* page)>& fill,
        const QList<TModalExpectation>& then = {}, QString* name = nullptr);
    // Opens the node from the main menu's measurement browser, answers the result window and what
    // it opens by `window`, and closes the browser.
    void ViewMeasurement(const TDBLevel* node, const QList<TModalExpectation>& window);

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

// The tap-changer parameters of a set-up page: a switching time and drive pulse of `ms`.
TModalExpectation TapChangerTimes(int ms);

// The widget of that object name below root; a warning names a missing one.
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

// The results grid of every step-grid row of a result window, each row selected in turn and
// headed by its step-grid text.
QStringList ResultsPerStep(TResultWin_Measurement* window);

// Ends a modal frame when a check inside its answer has failed, so that the failure ends the test
// at once instead of leaving the frame open until the test's time limit.
class TEndFrameOnFailure
{
public:
    explicit TEndFrameOnFailure(QDialog* frame);
    ~TEndFrameOnFailure();
    TEndFrameOnFailure(const TEndFrameOnFailure&) = delete;
    TEndFrameOnFailure& operator=(const TEndFrameOnFailure&) = delete;

private:
    QPointer<QDialog> Frame;
};
