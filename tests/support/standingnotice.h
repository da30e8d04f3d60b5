#pragma once

// A notice of the program by its object name, whichever window it was opened over: a notice is a
// window of its own, and it outlives the window it stood on.

#include <QApplication>
#include <QMessageBox>
#include <QString>

inline QMessageBox* StandingNotice(const QString& name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->objectName() == name && !box->testAttribute(Qt::WA_WState_Hidden))
            return box;
    }
    return nullptr;
}
