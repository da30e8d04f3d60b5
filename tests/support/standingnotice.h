#pragma once

// A notice of the program by its object name, whichever window it was opened over: a notice is a
// window of its own, and it outlives the window it stood on.

#include "messagebox.h"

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

// A notice "messageBox_Notice" opened over a window, as the changers' record opens one there.
inline QMessageBox* OpenNotice(QWidget* over)
{
    const QString name = QStringLiteral("messageBox_Notice");
    OpenWarning(over, name, QStringLiteral("Не удалось сохранить положение."));
    return StandingNotice(name);
}

// Every notice of the program closed and gone: a notice outlives the windows of the test function
// that opened it, and would hold the next one's.
inline void CloseNotices()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && !box->isModal())
            box->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
