#pragma once

#include "messagebox.h"

#include <QString>

// Modal Yes/No question shaped for a finger; returns QMessageBox::Yes or QMessageBox::No.
int QuestionBox(const QString& title, const QString& text, TYesAnswer yes);
