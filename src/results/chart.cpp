/*
 * Sets up a Cartesian chart; everything else comes from QChart.
 */
#include "chart.h"

Chart::Chart(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QChart(QChart::ChartTypeCartesian, parent, flags)
{ }
