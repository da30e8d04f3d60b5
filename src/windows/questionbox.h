#pragma once

#include "messagebox.h"

#include <QString>

// Modal Yes/No question of the result windows, kept above them; returns QMessageBox::Yes or
// QMessageBox::No.
int QuestionBox(const QString& title, const QString& text, TYesAnswer yes);
