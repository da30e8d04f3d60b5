/*
 * Builds a modal Yes/No box, hands it and both buttons to the shared message box helpers for
 * styling, and returns what the tracked execution yields.
 */
#include "questionbox.h"

#include "messagebox.h"

#include <QMessageBox>

int QuestionBox(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    StyleMessageBox(&box);
    box.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    // button() finds only buttons given to the constructor.
    StyleMessageBoxButton(
        box.button(QMessageBox::Yes), QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    StyleMessageBoxButton(
        box.button(QMessageBox::No), QStringLiteral("Нет"), QStringLiteral(":/icons/onebit_33_cancel.png"));
    return ExecTrackedMessageBox(&box);
}
