#pragma once

#include <QString>

class QWidget;

// A small always-on-top note centred on a window while it works without a progress bar.
class TBusyNote
{
public:
    // Shows the note at once; the caller closes it (it belongs to the window).
    static QWidget* Show(QWidget* window, const QString& text);
};
