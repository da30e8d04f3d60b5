#include "dbtestkit.h"

#include "appconfigstruct.h"
#include "databaselevel.h"
#include "modaldriver.h"
#include "usersettingsstruct.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <private/qzipwriter_p.h>

TDatabaseEnv::TDatabaseEnv()
    : DialogParent(new QWidget)
    , SavedRemote(AppConfig.IsRemoteDB)
    , SavedPath(AppConfig.DBPath)
{
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = DatabaseDir();
    UserSettings.SelectedObjectPath.clear();
    UserSettings.SelectedTestPath.clear();
}

TDatabaseEnv::~TDatabaseEnv()
{
    CloseDatabase();
    delete DialogParent;
    AppConfig.IsRemoteDB = SavedRemote;
    AppConfig.DBPath = SavedPath;
}

bool TDatabaseEnv::Open()
{
    return OpenDatabase(GetDatabaseDir(AppConfig), DialogParent);
}

namespace {
void RunModalStepsAfter(QList<std::function<void(QWidget*)>> steps, int timeoutMs, QWidget* after)
{
    if (steps.isEmpty())
        return;
    const auto step = steps.takeFirst();
    WhenModal(
        [step, steps, timeoutMs](QWidget* modal) {
            // The next step waits for another window than this one, which the step may open.
            RunModalStepsAfter(steps, timeoutMs, modal);
            step(modal);
        },
        timeoutMs, after);
}
} // namespace

void RunModalSteps(QList<std::function<void(QWidget*)>> steps, int timeoutMs)
{
    RunModalStepsAfter(steps, timeoutMs, nullptr);
}

std::function<void(QWidget*)> TypeAndOk(const QString& editorName, const QString& text)
{
    return [editorName, text](QWidget* modal) {
        if (auto edit = modal->findChild<QLineEdit*>(editorName))
            edit->setText(text);
        if (auto ok = modal->findChild<QAbstractButton*>(QStringLiteral("toolButton_Ok")))
            ok->click();
    };
}

std::function<void(QWidget*)> ClickButton(const QString& objectName)
{
    return [objectName](QWidget* modal) {
        if (auto button = modal->findChild<QAbstractButton*>(objectName))
            button->click();
    };
}

std::function<void(QWidget*)> AnswerMessage(QStringList* texts, const QString& buttonText)
{
    return [texts, buttonText](QWidget* modal) {
        auto box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        if (texts)
            texts->append(box->text());
        QAbstractButton* chosen = box->buttons().value(0);
        for (QAbstractButton* button : box->buttons()) {
            if (!buttonText.isEmpty() && button->text() == buttonText)
                chosen = button;
        }
        if (chosen)
            chosen->click();
    };
}

void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QZipWriter writer(path);
    writer.setCreationPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    for (const auto& entry : entries) {
        if (entry.first.startsWith(QLatin1String("@link:"))) {
            const QStringList parts = entry.first.mid(6).split(QLatin1Char('='));
            writer.addSymLink(parts.value(0), parts.value(1));
        } else if (entry.first.endsWith(QLatin1Char('/'))) {
            writer.addDirectory(entry.first);
        } else {
            writer.addFile(entry.first, entry.second);
        }
    }
    writer.close();
}

int RunTool(const QString& program, const QStringList& arguments, QString* output, const QString& workingDirectory)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
