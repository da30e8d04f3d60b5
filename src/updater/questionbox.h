#pragma once

#include <QString>

// Modal Yes/No question shaped for a finger; returns QMessageBox::Yes or QMessageBox::No.
int QuestionBox(const QString& title, const QString& text);
