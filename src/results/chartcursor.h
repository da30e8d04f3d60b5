#pragma once

#include <QColor>
#include <QGraphicsLineItem>

// A vertical cursor line of a chart view, placed by the view at its value of the horizontal axis.
class TChartCursor : public QGraphicsLineItem
{
public:
    TChartCursor();

    double Value = 0; // 0: unset; a cursor at 0 or below is never visible
    bool Shown = false;
    QColor Colour;
};
