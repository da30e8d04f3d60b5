#pragma once

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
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

// Answers a file dialog as the operator does: the file type (when given), then the folder and
// the name typed into the name field. selectFile() cannot do it: once the dialog is the active
// window its name field has the focus, and selectFile() then changes the folder but keeps the
// name typed so far, so the file went to the proposed name whenever the answer came after the
// window's activation (a race lost now and then on a busy machine).
inline void TypeFile(QFileDialog* dialog, const QString& path, const QString& filter = QString())
{
    if (!filter.isEmpty())
        dialog->selectNameFilter(filter);
    const QFileInfo target(path);
    dialog->setDirectory(target.absolutePath());
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(target.fileName());
}

inline void ChooseFile(QFileDialog* dialog, const QString& path, const QString& filter = QString())
{
    TypeFile(dialog, path, filter);
    AcceptUntilClosed(dialog);
}

// Types the name and presses Save once: for a name the dialog refuses, where pressing again
// would only ask once more.
inline void ChooseFileOnce(QFileDialog* dialog, const QString& path, const QString& filter = QString())
{
    TypeFile(dialog, path, filter);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}
