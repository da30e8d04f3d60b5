#pragma once

#include <QPointF>
#include <QString>

class QWidget;

// Taps on the start picture ("label_Button") of a start area ("widget_Button"), as the operator's
// finger does on the emulated unit's on-screen start.

// The data column "where" with the places tapped: fractions of the painted picture, from its
// centre to its corners.
void AddStartPictureTaps();

// Taps the widget that lies at that place of the painted picture, two pixels inside its edges;
// the object name of the widget tapped (empty when there is none).
QString TapStartPicture(QWidget* area, const QPointF& where);
