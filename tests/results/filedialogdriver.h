#pragma once

#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

// QFileDialog may ignore accept while its file list is still being read in the background, so
// the tests press again each time the list has taken in more of the directory, until it closes.
// A dialog that never closes is rejected after a generous safety net, so a test cannot hang.
inline void AcceptUntilClosed(QFileDialog* dialog)
{
    auto again = [dialog] {
        if (dialog->isVisible())
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
    if (auto model = dialog->findChild<QFileSystemModel*>()) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, again);
        QObject::connect(model, &QFileSystemModel::rowsInserted, dialog, again);
        QObject::connect(model, &QFileSystemModel::dataChanged, dialog, again);
    }
    QTimer::singleShot(120000, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
    QMetaObject::invokeMethod(dialog, "accept");
}
