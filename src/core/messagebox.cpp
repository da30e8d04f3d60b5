#include "messagebox.h"

#include <QAbstractButton>
#include <QFont>
#include <QPushButton>

#include <memory>

QPointer<QMessageBox> CurrentMessageBox;

// Above the program's windows, without title-bar buttons.
static const Qt::WindowFlags MessageBoxFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint;

static QFont MessageBoxFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 14);
    font.setWeight(QFont::Bold);
    return font;
}

void StyleMessageBox(QMessageBox* box)
{
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlags(MessageBoxFlags);
    box->setFont(MessageBoxFont());
}

void StyleMessageBoxButton(QAbstractButton* button, const QString& text, const QString& iconPath)
{
    button->setFont(MessageBoxFont());
    button->setText(text);
    button->setIcon(QIcon(iconPath));
    button->setMinimumSize(128, 64);
    button->setIconSize(QSize(48, 48));
}

int ExecTrackedMessageBox(QMessageBox* box)
{
    // A box opened over another (from a timer, say) hands tracking back to the outer one.
    const QPointer<QMessageBox> outer = CurrentMessageBox;
    CurrentMessageBox = box;
    const int result = box->exec();
    CurrentMessageBox = outer;
    return result;
}

static int RunMessage(
    const QString& name, QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    auto box = std::make_unique<QMessageBox>(
        icon, title, text, QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setObjectName(name);
    StyleMessageBox(box.get());
    StyleMessageBoxButton(box->button(QMessageBox::Ok), buttonText, QStringLiteral(":/icons/onebit_34_ok.png"));
    return ExecTrackedMessageBox(box.get());
}

int ShowMessageResult(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    return RunMessage(QString(), icon, title, text, buttonText);
}

void ShowMessage(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    RunMessage(QString(), icon, title, text, buttonText);
}

void ShowNamedMessage(
    const QString& name, QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText)
{
    RunMessage(name, icon, title, text, buttonText);
}

int AskQuestion(const QString& title, const QString& text, Qt::WindowFlags flags, TYesAnswer yes)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, nullptr, flags);
    StyleMessageBox(&box);
    // The styling gives every box the same flags; a question asked in other ones keeps them.
    box.setWindowFlags(flags);
    StyleMessageBoxButton(
        box.button(QMessageBox::Yes), QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    StyleMessageBoxButton(
        box.button(QMessageBox::No), QStringLiteral("Нет"), QStringLiteral(":/icons/onebit_33_cancel.png"));
    box.setDefaultButton(yes == TYesAnswer::LosesData ? QMessageBox::No : QMessageBox::Yes);
    return ExecTrackedMessageBox(&box);
}

bool AskYesNo(const QString& title, const QString& text, TYesAnswer yes)
{
    return AskQuestion(title, text, MessageBoxFlags, yes) == QMessageBox::Yes;
}

void OpenWarning(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    StyleMessageBox(box);
    box->open();
}
