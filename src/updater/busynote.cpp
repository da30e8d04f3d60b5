/*
 * Builds a small modal note over a window and draws it before returning.
 */
#include "busynote.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget* TBusyNote::Show(QWidget* window, const QString& text)
{
    auto note = new QWidget(window);
    note->resize(400, 60);
    const QPoint centre = window->geometry().center();
    // Half the note's 400 by 60 size is subtracted, so a centre of (512, 300) puts its corner at
    // (312, 270).
    note->move(centre.x() - 200, centre.y() - 30);
    note->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    note->setWindowModality(Qt::ApplicationModal);
    auto layout = new QVBoxLayout(note);
    layout->setAlignment(Qt::AlignCenter);
    auto label = new QLabel(text, note);
    label->setFont(window->font());
    layout->addWidget(label);
    note->show();
    // Lets the note paint now, since the caller's work may keep the event loop waiting.
    QCoreApplication::processEvents();
    return note;
}
