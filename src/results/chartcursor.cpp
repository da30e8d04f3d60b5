/*
 * Creates the cursor as a point at -1, -1 until placed.
 */
#include "chartcursor.h"

TChartCursor::TChartCursor()
    : QGraphicsLineItem(-1, -1, -1, -1)
{ }
