#pragma once

#include <QString>

class QProgressBar;

// A bar as the operator reads it: its text when it is shown and painted, "(hidden)" when it is not
// shown, "(not painted) " and its text when the style draws no text (as an inverted bar's count
// at or near 0 was drawn).
QString BarAsRead(QProgressBar* bar);
// Whether the bar's text shows in its picture: the bar is drawn with and without its format.
bool PaintsText(QProgressBar* bar);
