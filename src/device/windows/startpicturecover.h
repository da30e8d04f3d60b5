#pragma once

#include <QObject>
#include <QRect>

class QLabel;
class QToolButton;

// Lays the on-screen start button over the whole start picture, so that a tap anywhere on the
// painted picture presses it, as the front-panel button it stands for. The button keeps to the
// picture when the picture's label moves or is resized by its layout. The scheduler's start
// dialog and the DRM window share it.
class TStartPictureCover : public QObject
{
    Q_OBJECT

public:
    // The button and the label must share a parent; the cover is owned by the button.
    static void Install(QLabel* picture, QToolButton* button);

    // Where the label paints its pixmap, in the coordinates of the label's parent.
    static QRect PaintedRect(const QLabel* picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStartPictureCover(QLabel* picture, QToolButton* button);
    void Follow();

    QLabel* Picture;
    QToolButton* Button;
};
