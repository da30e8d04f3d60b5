#pragma once

#include "dbfixture.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A fixture database that is the configured one while the object lives; the tree is closed
// and the configuration restored at the end.
class TDatabaseEnv : public TDbFixture
{
public:
    TDatabaseEnv();
    ~TDatabaseEnv();
    // OpenDatabase over this directory with a dialog parent of its own.
    bool Open();

private:
    QWidget* DialogParent;
    bool SavedRemote;
    QString SavedPath;
};

// Answers modal windows one after another: each step runs on the next modal window that is
// not the one the previous step acted on, so a step may click and thereby open the next one.
void RunModalSteps(QList<std::function<void(QWidget*)>> steps, int timeoutMs = 5000);
// Step actions.
std::function<void(QWidget*)> TypeAndOk(const QString& editorName, const QString& text);
std::function<void(QWidget*)> ClickButton(const QString& objectName);
// Presses the message box button with this text (or the first one), recording the box's text.
std::function<void(QWidget*)> AnswerMessage(QStringList* texts, const QString& buttonText = QString());

// Writes a zip archive with the toolkit's zip writer. Entries: name -> data; a name ending in
// "/" is a directory; a name starting with "@link:" adds a symbolic link entry "name=target".
void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);
// Runs a program, returning its exit code (-1 when it cannot run) and its output.
int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr,
    const QString& workingDirectory = QString());
