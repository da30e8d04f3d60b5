/*
 * Provides test rows of relative points and clicks a picture at such a point, returning the name
 * of the widget hit. Points run from 0 to 1 across the painted pixmap, not the whole label.
 */
#include "startpicturetap.h"

#include <QLabel>
#include <QPixmap>
#include <QtTest>

void AddStartPictureTaps()
{
    QTest::addColumn<QPointF>("where");
    QTest::newRow("centre") << QPointF(0.5, 0.5);
    QTest::newRow("round start sign") << QPointF(0.22, 0.5);
    QTest::newRow("the word") << QPointF(0.75, 0.3);
    QTest::newRow("top left corner") << QPointF(0, 0);
    QTest::newRow("top right corner") << QPointF(1, 0);
    QTest::newRow("bottom left corner") << QPointF(0, 1);
    QTest::newRow("bottom right corner") << QPointF(1, 1);
}

QString TapStartPicture(QWidget* area, const QPointF& where)
{
    auto* picture = area ? area->findChild<QLabel*>(QStringLiteral("label_Button")) : nullptr;
    if (!picture)
        return QString();
    // The label centres its pixmap.
    QRect painted(QPoint(), picture->pixmap().deviceIndependentSize().toSize());
    painted.moveCenter(picture->rect().center());
    // Keeps the point 2 pixels inside the edges: at a width of 100, 0 gives offset 2 and 1 gives
    // 97, where the last pixel is 99.
    const QPoint inPicture(painted.left() + 2 + qRound(where.x() * (painted.width() - 5)),
        painted.top() + 2 + qRound(where.y() * (painted.height() - 5)));
    const QPoint inArea = picture->mapTo(area, inPicture);
    // Whatever lies on top at this point gets the click, even if it covers the label.
    QWidget* hit = area->childAt(inArea);
    if (!hit)
        return QString();
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(area, inArea));
    return hit->objectName();
}
