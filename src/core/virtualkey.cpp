#include "virtualkey.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>

TVirtualKey::TVirtualKey(QString name, QString iconPath, int width, int height, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(name);
    if (!iconPath.isEmpty())
        setIcon(QIcon(QPixmap(iconPath)));
    else
        setText(name);
    // The editor being typed into keeps the focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(width, height);
    resize(width, height);
    connect(this, &QPushButton::clicked, this, &TVirtualKey::on_clicked);
}

void TVirtualKey::on_clicked()
{
    emit keyPressed();
}

bool TVirtualKey::TextFits() const
{
    const QRect bounds = QFontMetrics(font()).boundingRect(text());
    return bounds.height() < height() - 8 && bounds.width() < width() - 8;
}

// Each resize moves the point size by half a point at most, towards the largest that fits.
void TVirtualKey::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    qreal size = font().pointSizeF();
    if (size <= 0)
        return; // a pixel-sized font is left alone
    // Only the size becomes the key's own; family and weight stay inherited.
    QFont sized;
    for (int step = 0; step < 2; ++step) {
        if (!TextFits())
            break;
        size += 0.5;
        sized.setPointSizeF(size);
        setFont(sized);
    }
    // Never shrink to nothing: a zero point size is not a valid font.
    sized.setPointSizeF(qMax<qreal>(size - 0.5, 1.0));
    setFont(sized);
}
