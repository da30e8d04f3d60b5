#pragma once

#include <QFileDialog>
#include <QTimer>

#include <memory>

// QFileDialog ignores accept while its file list is still being read in the background, so the
// tests press again until it closes (and give up with reject, never hanging the test).
inline void AcceptUntilClosed(QFileDialog* dialog)
{
    auto tries = std::make_shared<int>(0);
    auto timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, tries] {
        if (++*tries > 100) {
            timer->stop();
            dialog->reject();
            return;
        }
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer->start(100);
    QMetaObject::invokeMethod(dialog, "accept");
}
