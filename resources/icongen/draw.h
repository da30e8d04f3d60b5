// Drawing helpers shared by the picture generator's painters.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <map>

namespace gen {

// Flat palette used by every picture, so that icons look like one family.
namespace pal {
inline const QColor Green(46, 157, 68);
inline const QColor DarkGreen(27, 110, 45);
inline const QColor Red(214, 52, 43);
inline const QColor DarkRed(150, 28, 22);
inline const QColor Blue(31, 111, 209);
inline const QColor DarkBlue(18, 66, 140);
inline const QColor Orange(242, 155, 29);
inline const QColor Yellow(245, 197, 24);
inline const QColor Grey(110, 122, 132);
inline const QColor LightGrey(214, 220, 226);
inline const QColor Ink(43, 49, 56);
inline const QColor Paper(250, 251, 252);
inline const QColor Copper(200, 120, 50);
inline const QColor Steel(150, 160, 172);
// Phase colours of the instrument's leads: A yellow, B green, C red, neutral blue.
inline const QColor PhaseA(230, 185, 0);
inline const QColor PhaseB(40, 150, 60);
inline const QColor PhaseC(210, 40, 40);
inline const QColor PhaseN(40, 90, 200);
} // namespace pal

// A painter for one icon works on a 48 x 48 canvas; the caller scales it to the file's size.
using IconPainter = std::function<void(QPainter&)>;
// A painter for a picture works on the picture's own pixel size.
using PicturePainter = std::function<void(QPainter&, const QSize&)>;

std::map<QString, IconPainter>& IconPainters();
std::map<QString, PicturePainter>& PicturePainters();

void RegisterIcons();
void RegisterImages();
void RegisterSchemes();
void RegisterVibrationPictures();

QPen Pen(const QColor& c, double w, Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin);
QColor Darker(const QColor& c, int f = 140);
QColor Lighter(const QColor& c, int f = 130);

// Filled circle with a soft top light and a darker rim.
void Disc(QPainter& p, QPointF c, double r, const QColor& col);
// Rounded tile with a vertical gradient.
void Tile(QPainter& p, const QRectF& r, double radius, const QColor& col);
// Text laid out as a path and fitted into the rectangle (keeps its aspect ratio, centred).
void FitText(QPainter& p, const QRectF& r, const QString& text, const QColor& col, bool bold = true,
    const QString& family = QStringLiteral("Liberation Sans"));
// Text drawn with a pixel-sized font, aligned in the rectangle.
void Text(QPainter& p, const QRectF& r, const QString& text, const QColor& col, double pixelSize, bool bold = false,
    int flags = Qt::AlignCenter);
// Solid block arrow from a to b (shaft width w, head length/width scaled from w).
void BlockArrow(QPainter& p, QPointF a, QPointF b, double w, const QColor& col, bool outline = true);
// Simple line arrow with an open or filled head.
void LineArrow(QPainter& p, QPointF a, QPointF b, double w, const QColor& col, double head = 0, bool both = false);
// Lightning bolt inside the rectangle.
void Bolt(QPainter& p, const QRectF& r, const QColor& col);
// Sheet of paper with a folded corner.
void Sheet(QPainter& p, const QRectF& r, const QColor& col = pal::Paper);
// Magnifying glass: lens centre and radius; the handle points to the bottom right.
void Magnifier(QPainter& p, QPointF c, double r);
// Cog wheel.
void Gear(QPainter& p, QPointF c, double rOuter, double rInner, int teeth, const QColor& col);
// Padlock, open or closed.
void Padlock(QPainter& p, bool open);
// Database cylinder inside the rectangle.
void Cylinder(QPainter& p, const QRectF& r, const QColor& col);
// Power transformer symbol: two overlapping circles with terminals.
void TransformerSymbol(QPainter& p, QPointF c, double r, const QColor& col, double width);
// Small tick or cross marks (used as badges).
void Tick(QPainter& p, const QRectF& r, const QColor& col, double w);
void Cross(QPainter& p, const QRectF& r, const QColor& col, double w);
// Round badge with a plus or minus sign.
void PlusBadge(QPainter& p, QPointF c, double r, const QColor& col, bool plus = true);
// Front view of a power transformer: tank, bushings, radiators, conservator.
void TransformerDrawing(QPainter& p, const QRectF& r, int bushings = 3);
// A glowing lamp: lit or dark, with an optional ring for the blinking states.
void Lamp(QPainter& p, QPointF c, double r, const QColor& col, bool lit, bool blinkRing);
// Coil drawn as a row of loops from a to b (horizontal or vertical).
void Coil(QPainter& p, QPointF a, QPointF b, int turns, double amplitude, const QPen& pen);

} // namespace gen
