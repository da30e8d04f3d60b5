#pragma once

// The operator types a position into a tap-changer box and presses Enter: the operator's entry,
// which answers a position in doubt even where the value stays the same.

#include <QSpinBox>
#include <QTest>

inline void EnterPosition(QSpinBox* box, int position)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(position));
    QTest::keyClick(box, Qt::Key_Return);
}
