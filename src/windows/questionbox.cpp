/*
 * Forwards a question to AskQuestion with flags that keep it on top.
 */
#include "questionbox.h"

#include "messagebox.h"

int QuestionBox(const QString& title, const QString& text, TYesAnswer yes)
{
    return AskQuestion(title, text, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint, yes);
}
