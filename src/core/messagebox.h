#pragma once

#include <QMessageBox>
#include <QPointer>

// The message box running modally at the moment; the remote-control channel closes it.
extern QPointer<QMessageBox> CurrentMessageBox;

// One-button modal notice shaped for a finger; ShowMessageResult returns how it was closed
// (QMessageBox::Ok when pressed, 0 when closed from elsewhere with result 0).
void ShowMessage(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText);
int ShowMessageResult(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText);
// The same notice under an object name, by which it is told apart from the others.
void ShowNamedMessage(
    const QString& name, QMessageBox::Icon icon, const QString& title, const QString& text, const QString& buttonText);

// Runs a box built by the caller (a question box) as CurrentMessageBox, restoring the box it
// replaced when it returns, and gives its result.
int ExecTrackedMessageBox(QMessageBox* box);

// What "Да" does to the operator's data. Where it throws data away (results not saved, a
// deletion), Enter answers "Нет", so that a stray press keeps them.
enum class TYesAnswer { KeepsData, LosesData };

// A question with the buttons "Да" and "Нет", run as CurrentMessageBox; true for "Да".
bool AskYesNo(const QString& title, const QString& text, TYesAnswer yes);

// The same question with these window flags in place of the ones every box gets; returns
// QMessageBox::Yes or QMessageBox::No.
int AskQuestion(const QString& title, const QString& text, Qt::WindowFlags flags, TYesAnswer yes);

// A warning "Ошибка" that does not block its caller (a run's loop, a count-down go on behind it):
// opened over parent under that object name, a window of its own that stays, also when parent
// closes, until its OK is tapped. While it stands it is the top-most window but for a box that
// asks, and every window of the program takes no input but for its frame's Stop, which answers at
// once.
void OpenWarning(QWidget* parent, const QString& name, const QString& text);
// True while a warning opened by OpenWarning stands unanswered.
bool NoticeStanding();

// From now on, every box that asks (an application-modal one) stands above every other window of
// the program, whatever is opened, shown or raised after it; the instrument has no window manager
// to keep it there. Frames call it; a box run here does too.
void KeepAskingOnTop();

// Font and touch sizes shared by every box of the program.
void StyleMessageBox(QMessageBox* box);
void StyleMessageBoxButton(QAbstractButton* button, const QString& text, const QString& iconPath);
