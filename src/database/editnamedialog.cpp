/*
 * Asks for a name in a form whose OK button comes from the surrounding frame. SetValues fills the
 * fields, OK runs onOkPressed, which accepts the frame only once the name passes, and GetValues
 * reads the fields back.
 */
#include "editnamedialog.h"

#include "dblevel.h"
#include "messagebox.h"
#include "templatewin.h"

TEditNameDialog::TEditNameDialog(QWidget* parent, bool checkName)
    : QWidget(parent)
    , CheckName(checkName)
{
    ui.setupUi(this);
    Frame = TTemplateWin::ConnectOkCancel(this, [this]() { onOkPressed(); });
    if (Frame)
        Frame->DisableButtons({TemplateButton_Database});
    // The comment field is hidden but still carries the text SetValues puts in it through to
    // GetValues.
    ui.label_Comment->hide();
    ui.plainTextEdit_Comment->hide();
}

void TEditNameDialog::SetValues(const QString& name, const QString& comment)
{
    ui.label_Title->setText(
        name.isEmpty() ? QStringLiteral("Новое наименование") : QStringLiteral("Исправить наименование"));
    // A name longer than 50 characters is cut to fit, and GetValues then returns the shortened
    // one.
    ui.lineEdit_Name->setMaxLength(50);
    ui.lineEdit_Name->setText(name);
    if (!comment.isEmpty())
        ui.plainTextEdit_Comment->setPlainText(comment);
    ui.lineEdit_Name->setFocus();
}

bool TEditNameDialog::GetValues(QString* name, QString* comment) const
{
    if (name)
        *name = ui.lineEdit_Name->text().trimmed();
    if (comment)
        *comment = ui.plainTextEdit_Comment->toPlainText();
    return true;
}

void TEditNameDialog::onOkPressed()
{
    if (CheckName) {
        // The blanks around a name are not part of it: blanks only pass as an empty name, which
        // the caller refuses.
        const QString name = ui.lineEdit_Name->text().trimmed();
        const QString sanitized = SanitizeName(name);
        // A name that sanitises to nothing, "." or ".." would name the parent's directory.
        const bool unusable = !name.isEmpty() && !IsUsableName(sanitized);
        // With "Test." the sanitised form is "Test", so OK is refused and the field offers "Test",
        // which passes the next time; a difference in letter case alone is let through.
        if (name.compare(sanitized, Qt::CaseInsensitive) != 0 || unusable) {
            ShowMessage(QMessageBox::Critical, QStringLiteral("Наименование"),
                QStringLiteral("Некорректное наименование !"), QStringLiteral("OK"));
            ui.lineEdit_Name->setText(sanitized);
            return;
        }
    }
    if (Frame)
        Frame->accept();
}
