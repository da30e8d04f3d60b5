/*
 * Supplies the dialog frame for node operations and the messages that explain why a name was
 * refused. CheckChildName runs first and touches nothing on disk; RenameNode then does the rename
 * and passes a failure to TellNotRenamed, which shows exactly one message.
 */
#include "nodeframe.h"

#include "dblevel.h"
#include "messagebox.h"
#include "safesave.h"
#include "templatewin.h"

#include <QDir>

const QString NameTakenText = QStringLiteral("Такое наименование уже есть !");
const QString TestNameTakenText = QStringLiteral("Такое наименование теста уже есть !");
const QString BadNameText = QStringLiteral("Некорректное наименование !");

std::unique_ptr<TTemplateWin> CreateNodeFrame(QWidget* parent, TFrameSurface surface)
{
    return std::make_unique<TTemplateWin>(parent, surface);
}

bool CheckChildName(
    TDBLevel* parent, const TDBLevel* child, const QString& name, const QString& title, const QString& takenText)
{
    // Tested on the sanitized form, since a name may be non-empty as typed and still leave nothing
    // usable for a directory. This comes before the sibling check, so a bad name is never reported
    // as a taken one.
    if (!IsUsableName(SanitizeName(name))) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Наименование"), BadNameText, QStringLiteral("OK"));
        return false;
    }
    if (!parent || !parent->IsNameAvailable(child, name)) {
        ShowMessage(QMessageBox::Critical, title, takenText, QStringLiteral("OK"));
        return false;
    }
    return true;
}

bool RenameNode(TDBLevel* node, const QString& name)
{
    QString notSaved;
    if (node->SetName(name, &notSaved))
        return true;
    TellNotRenamed(node, name, notSaved);
    return false;
}

void TellNotRenamed(const TDBLevel* node, const QString& name, const QString& notSaved)
{
    // A file that could not be written takes precedence over the directory messages: notSaved is
    // filled in only for that case, and an empty one means the directory itself was the obstacle.
    if (!notSaved.isEmpty()) {
        ShowSaveFailure(notSaved);
        return;
    }
    // A node being added has no directory yet: the one it could not make is named.
    if (!node->IsListed()) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Новое наименование"),
            QStringLiteral("Не удалось создать каталог:\n") + QDir::toNativeSeparators(node->RenamedPath(name)),
            QStringLiteral("OK"));
        return;
    }
    ShowMessage(QMessageBox::Critical, QStringLiteral("Исправить наименование"),
        QStringLiteral("Не удалось переименовать каталог:\n") + QDir::toNativeSeparators(node->Path),
        QStringLiteral("OK"));
}
