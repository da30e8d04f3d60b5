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
