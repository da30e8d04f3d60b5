/*
 * Keeps a transparent tool button exactly over the pixmap a label paints. Install takes the button
 * out of its layout, hangs an event filter on the label and places the button once; from then on
 * the label's move, resize and show events place it again through Follow. PaintedRect works out
 * the target from the label's margin, alignment and pixmap size.
 */
#include "startpicturecover.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QToolButton>

namespace {
// Transparent over the picture; a press darkens it a little, so that the tap is seen.
const QString CoverStyle = QStringLiteral("QToolButton { border: 0; border-radius: 8px; background-color: transparent; "
                                          "padding: 0; margin: 0; } "
                                          "QToolButton:pressed { background-color: #40000000; }");
} // namespace

TStartPictureCover::TStartPictureCover(QLabel* picture, QToolButton* button)
    : QObject(button)
    , Picture(picture)
    , Button(button)
{ }

void TStartPictureCover::Install(QLabel* picture, QToolButton* button)
{
    if (!picture || !button || picture->parentWidget() != button->parentWidget())
        return;
    // A layout would place the button by its own size hint instead of over the picture.
    if (QLayout* layout = button->parentWidget()->layout())
        layout->removeWidget(button);
    button->setStyleSheet(CoverStyle);
    auto* cover = new TStartPictureCover(picture, button);
    picture->installEventFilter(cover);
    // The filter hears only later events, so the first placement is made here.
    cover->Follow();
}

QRect TStartPictureCover::PaintedRect(const QLabel* picture)
{
    if (!picture)
        return QRect();
    const QPixmap pixmap = picture->pixmap();
    // Without a pixmap the button covers the whole label.
    if (pixmap.isNull())
        return picture->geometry();
    const int margin = picture->margin();
    const QRect area = picture->contentsRect().adjusted(margin, margin, -margin, -margin);
    const Qt::LayoutDirection direction = picture->layoutDirection();
    // A frameless label of 200 x 100 at 10, 20 with no margin and a centred 80 x 60 pixmap gives
    // 60, 20 inside the label and 70, 40 in its parent. The device-independent size counts a
    // pixmap of ratio 2 at half its pixels, as it is painted.
    const QRect local = QStyle::alignedRect(direction, QStyle::visualAlignment(direction, picture->alignment()),
        pixmap.deviceIndependentSize().toSize(), area);
    return local.translated(picture->pos());
}

bool TStartPictureCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            // Qt delivers these events with the label's new geometry already in place. The event
            // then goes on to the label.
            Follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TStartPictureCover::Follow()
{
    Button->setGeometry(PaintedRect(Picture));
    Button->raise();
}
