/*
 * Vector drawing primitives on QPainter, from plain discs and arrows up to a whole transformer,
 * together with the two name-to-painter tables. Each shape helper saves the painter first and
 * restores it at the end, so callers get back their own pen, brush and transform. The larger
 * shapes are built from the smaller ones: a badge starts with a disc, a padlock uses a tile for
 * its body. Outlines are mostly darker shades of the fill, made through Pen and Darker. The tables
 * start empty and are filled through the references their accessors return.
 */
#include "draw.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

namespace gen {

// The map is a function-local static, built on the first call, so it exists whenever registration
// code asks for it. Every caller gets the same object by reference: what one inserts, another
// finds.
std::map<QString, IconPainter>& IconPainters()
{
    static std::map<QString, IconPainter> painters;
    return painters;
}

// Works like the icon table but holds painters that also receive the picture's size.
std::map<QString, PicturePainter>& PicturePainters()
{
    static std::map<QString, PicturePainter> painters;
    return painters;
}

// The line is always solid; a dashed line needs a QPen made directly, as Lamp does for its ring.
// The width is in the painter's current units and scales with its transform.
QPen Pen(const QColor& c, double w, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    return QPen(QBrush(c), w, Qt::SolidLine, cap, join);
}

// The factor is a percentage: 100 changes nothing and 200 halves the brightness.
QColor Darker(const QColor& c, int f)
{
    return c.darker(f);
}
// Multiplies the HSV brightness by f percent. A colour already near full brightness loses
// saturation instead, so it drifts towards white.
QColor Lighter(const QColor& c, int f)
{
    return c.lighter(f);
}

void Disc(QPainter& p, QPointF c, double r, const QColor& col)
{
    p.save();
    // The gradient centre sits up and to the left, which makes the highlight look lit from that
    // side. Its radius of 1.4 r leaves nearly the whole disc inside the blend; the far lower right
    // rim gets the plain colour.
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.45), r * 1.4);
    g.setColorAt(0, Lighter(col, 125));
    g.setColorAt(1, col);
    p.setBrush(g);
    // The stroke is centred on the circle, so half of it lies outside r: with r 21 the disc
    // reaches 21.84 from its centre.
    p.setPen(Pen(Darker(col, 135), r * 0.08));
    p.drawEllipse(c, r, r);
    p.restore();
}

void Tile(QPainter& p, const QRectF& r, double radius, const QColor& col)
{
    p.save();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Lighter(col, 118));
    g.setColorAt(1, col);
    p.setBrush(g);
    // The border is 4 % of the width but at least 1 unit: a tile 42 wide gets 1.68, one 11 wide
    // would get 0.44 and is raised to 1. Half of it falls outside the rectangle.
    p.setPen(Pen(Darker(col, 140), qMax(1.0, r.width() * 0.04)));
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void FitText(QPainter& p, const QRectF& r, const QString& text, const QColor& col, bool bold, const QString& family)
{
    QFont f(family);
    // The size only sets the precision of the outline, since the path is rescaled to the rectangle
    // afterwards.
    f.setPixelSize(100);
    f.setBold(bold);
    QPainterPath path;
    path.addText(0, 0, f, text);
    // These are the bounds of the glyph outlines, not the font's line height, so the visible shape
    // itself gets centred.
    const QRectF b = path.boundingRect();
    // Empty or blank text has no outline. Leaving here avoids a division by zero below, and it
    // comes before save(), so the painter's state stack stays balanced.
    if (b.isEmpty())
        return;
    // The smaller ratio wins, so the text fits both ways. An outline of 50 x 70 in a 20 x 30 box
    // gives 0.4 and 0.43; 0.4 is used and the text becomes 20 x 28.
    const double s = qMin(r.width() / b.width(), r.height() / b.height());
    p.save();
    p.translate(r.center());
    p.scale(s, s);
    // Transforms act on the points in reverse order of the calls: the text's centre moves to the
    // origin, is scaled there, then lands on the rectangle's centre. Another order would shift the
    // text by a scaled offset.
    p.translate(-b.center());
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPath(path);
    p.restore();
}

void Text(QPainter& p, const QRectF& r, const QString& text, const QColor& col, double pixelSize, bool bold, int flags)
{
    p.save();
    QFont f(QStringLiteral("Liberation Sans"));
    // The fraction is cut off, 12.9 becoming 12, and the floor of 1 is needed because Qt accepts
    // only pixel sizes above zero.
    f.setPixelSize(qMax(1, int(pixelSize)));
    f.setBold(bold);
    p.setFont(f);
    p.setPen(col);
    p.drawText(r, flags, text);
    p.restore();
}

void BlockArrow(QPainter& p, QPointF a, QPointF b, double w, const QColor& col, bool outline)
{
    const QLineF line(a, b);
    const double len = line.length();
    // The head is 1.6 shaft widths long but never more than 55 % of the arrow, so a short arrow
    // keeps some shaft. For length 38 and width 14 the limit applies: 20.9 instead of 22.4.
    const double head = qMin(len * 0.55, w * 1.6);
    const double hw = w * 1.05;
    QPolygonF poly;
    // The outline is laid along the x axis from the origin, with the tip at len; the translate and
    // rotate below put it between a and b.
    poly << QPointF(0, -w / 2) << QPointF(len - head, -w / 2) << QPointF(len - head, -hw) << QPointF(len, 0)
         << QPointF(len - head, hw) << QPointF(len - head, w / 2) << QPointF(0, w / 2);
    p.save();
    p.translate(a);
    // QLineF measures angles counter-clockwise while QPainter rotates clockwise, hence the minus
    // sign.
    p.rotate(-line.angle());
    // The gradient lives in the rotated coordinates and runs across the shaft, so the light side
    // turns with the arrow: on top when it points right, at the bottom when it points left.
    QLinearGradient g(0, -hw, 0, hw);
    g.setColorAt(0, Lighter(col, 125));
    g.setColorAt(1, col);
    p.setBrush(g);
    p.setPen(outline ? Pen(Darker(col, 150), qMax(0.8, w * 0.12)) : Qt::NoPen);
    p.drawPolygon(poly);
    p.restore();
}

// Builds a filled triangle behind the tip, as wide as it is long. The angle follows QLineF's
// counter-clockwise convention and is negated for the painter.
static void ArrowHead(QPainter& p, QPointF tip, double angleDeg, double head, const QColor& col)
{
    p.save();
    p.translate(tip);
    p.rotate(-angleDeg);
    QPolygonF poly;
    poly << QPointF(0, 0) << QPointF(-head, -head * 0.5) << QPointF(-head, head * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPolygon(poly);
    p.restore();
}

void LineArrow(QPainter& p, QPointF a, QPointF b, double w, const QColor& col, double head, bool both)
{
    // Zero, the default, asks for a head in proportion to the line: width 2.2 gives 7.7.
    if (head <= 0)
        head = w * 3.5;
    const QLineF line(a, b);
    // Unit vector from a to b. The lower limit on the length keeps the division defined when both
    // points coincide; the direction is then zero.
    const QPointF dir = (b - a) / qMax(1e-9, line.length());
    p.save();
    p.setPen(Pen(col, w, Qt::FlatCap));
    // The shaft stops 0.8 of a head short of each tip that has one, so its square end is hidden
    // under the triangle and does not blunt the point. From x 10 to 30 with two heads of 6, it
    // runs from 14.8 to 25.2.
    p.drawLine(both ? a + dir * head * 0.8 : a, b - dir * head * 0.8);
    p.restore();
    ArrowHead(p, b, line.angle(), head, col);
    if (both)
        ArrowHead(p, a, line.angle() + 180, head, col);
}

void Bolt(QPainter& p, const QRectF& r, const QColor& col)
{
    QPolygonF poly;
    // Maps fractions of the rectangle to points, so the bolt stretches with the rectangle and does
    // not keep a fixed aspect ratio.
    const auto P = [&r](double x, double y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    poly << P(0.62, 0.0) << P(0.12, 0.56) << P(0.45, 0.56) << P(0.30, 1.0) << P(0.88, 0.38) << P(0.54, 0.38)
         << P(0.74, 0.0);
    p.save();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Lighter(col, 120));
    g.setColorAt(1, col);
    p.setBrush(g);
    p.setPen(Pen(Darker(col, 160), qMax(0.8, r.width() * 0.05)));
    p.drawPolygon(poly);
    p.restore();
}

void Sheet(QPainter& p, const QRectF& r, const QColor& col)
{
    // The fold depends on the width alone and is used in both directions, so the corner is cut at
    // 45 degrees: 9 units on a sheet 30 wide.
    const double fold = r.width() * 0.3;
    QPolygonF poly;
    poly << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold) << r.bottomRight()
         << r.bottomLeft();
    p.save();
    p.setBrush(col);
    p.setPen(Pen(pal::Grey, qMax(1.0, r.width() * 0.05)));
    p.drawPolygon(poly);
    QPolygonF corner;
    corner << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
           << QPointF(r.right(), r.top() + fold);
    // Only the brush changes, so the flap gets the same grey outline as the sheet.
    p.setBrush(pal::LightGrey);
    p.drawPolygon(corner);
    p.restore();
}

void Magnifier(QPainter& p, QPointF c, double r)
{
    p.save();
    // This offset lies almost exactly on the rim, 1.02 r from the centre along the diagonal. The
    // handle is drawn before the lens so that the lens covers where it starts.
    const QPointF d(r * 0.72, r * 0.72);
    p.setPen(Pen(pal::Ink, r * 0.42, Qt::RoundCap));
    p.drawLine(c + d, c + d * 2.05);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    g.setColorAt(0, QColor(235, 246, 255));
    g.setColorAt(1, QColor(170, 205, 240));
    p.setBrush(g);
    p.setPen(Pen(pal::Ink, r * 0.22));
    p.drawEllipse(c, r, r);
    p.restore();
}

void Gear(QPainter& p, QPointF c, double rOuter, double rInner, int teeth, const QColor& col)
{
    QPainterPath path;
    // Four points make one tooth: two on the outer circle, then two on the inner one, joined by
    // slanted flanks. Eight teeth give 32 points, 11.25 degrees apart.
    const int n = teeth * 4;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double rr = (i % 4 == 0 || i % 4 == 1) ? rOuter : rInner;
        const QPointF pt(c.x() + rr * qCos(a), c.y() + rr * qSin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    path.addEllipse(c, rInner * 0.42, rInner * 0.42);
    // Under the odd-even rule the hub circle, lying inside the outline, becomes a hole through
    // which the background shows.
    path.setFillRule(Qt::OddEvenFill);
    p.save();
    QRadialGradient g(c - QPointF(rOuter * 0.3, rOuter * 0.3), rOuter * 1.5);
    g.setColorAt(0, Lighter(col, 130));
    g.setColorAt(1, col);
    p.setBrush(g);
    p.setPen(Pen(Darker(col, 150), rOuter * 0.06));
    p.drawPath(path);
    p.restore();
}

// The coordinates are fixed for the 48 x 48 icon canvas; any other size needs a transform set by
// the caller.
void Padlock(QPainter& p, bool open)
{
    p.save();
    // Shackle: a thick U above the body; opened, it is lifted and swung to the right.
    p.setPen(Pen(pal::Steel.darker(130), 5.0, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    if (open) {
        shackle.moveTo(29, 22);
        shackle.lineTo(29, 12);
        // Qt counts arc angles counter-clockwise from the right, so starting at 180 with a sweep
        // of -180 goes from the left end over the top to the right.
        shackle.arcTo(QRectF(29, 2, 14, 18), 180, -180);
        shackle.lineTo(43, 16);
    } else {
        shackle.moveTo(15, 23);
        shackle.lineTo(15, 15);
        shackle.arcTo(QRectF(15, 5, 18, 20), 180, -180);
        shackle.lineTo(33, 23);
    }
    p.drawPath(shackle);
    // The body goes over the shackle to hide the ends inside it, at y 22 or 23 below its top edge
    // at 21. The open shackle's right end stops at 16, clear of the body.
    Tile(p, QRectF(8, 21, 32, 24), 4, open ? pal::Green : pal::Orange);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::Ink);
    p.drawEllipse(QPointF(24, 30.5), 3.6, 3.6);
    QPolygonF slot;
    slot << QPointF(22.4, 31) << QPointF(25.6, 31) << QPointF(26.6, 39.5) << QPointF(21.4, 39.5);
    p.drawPolygon(slot);
    p.restore();
}

void Cylinder(QPainter& p, const QRectF& r, const QColor& col)
{
    p.save();
    const double eh = r.height() * 0.22;
    const int layers = 3;
    const double step = (r.height() - eh) / layers;
    // Drawn from the bottom up, so the curved lower edge of each layer covers the straight top
    // edge of the one beneath. For a height of 40, the ellipses are 8.8 high and the layers 10.4
    // apart.
    for (int i = layers - 1; i >= 0; --i) {
        const double top = r.top() + i * step;
        QPainterPath body;
        body.moveTo(r.left(), top + eh / 2);
        body.lineTo(r.left(), top + step + eh / 2);
        body.arcTo(QRectF(r.left(), top + step, r.width(), eh), 180, 180);
        body.lineTo(r.right(), top + eh / 2);
        body.closeSubpath();
        QLinearGradient g(r.left(), 0, r.right(), 0);
        g.setColorAt(0, col);
        g.setColorAt(0.35, Lighter(col, 135));
        g.setColorAt(1, Darker(col, 125));
        p.setBrush(g);
        p.setPen(Pen(Darker(col, 160), r.width() * 0.04));
        p.drawPath(body);
    }
    p.setBrush(Lighter(col, 150));
    // The lid hides the straight top of the uppermost layer and is outlined with the pen left from
    // the loop.
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), eh));
    p.restore();
}

void TransformerSymbol(QPainter& p, QPointF c, double r, const QColor& col, double width)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(col, width));
    // The centres are 1.24 r apart, less than two radii, so the circles overlap. With the leads
    // the symbol extends 2.1 r above and below c, 18.9 for r 9.
    p.drawEllipse(c - QPointF(0, r * 0.62), r, r);
    p.drawEllipse(c + QPointF(0, r * 0.62), r, r);
    p.drawLine(c - QPointF(0, r * 1.62), c - QPointF(0, r * 2.1));
    p.drawLine(c + QPointF(0, r * 1.62), c + QPointF(0, r * 2.1));
    p.restore();
}

void Tick(QPainter& p, const QRectF& r, const QColor& col, double w)
{
    p.save();
    p.setPen(Pen(col, w));
    p.setBrush(Qt::NoBrush);
    QPolygonF poly;
    poly << QPointF(r.left(), r.top() + r.height() * 0.55) << QPointF(r.left() + r.width() * 0.38, r.bottom())
         << QPointF(r.right(), r.top());
    p.drawPolyline(poly);
    p.restore();
}

void Cross(QPainter& p, const QRectF& r, const QColor& col, double w)
{
    p.save();
    p.setPen(Pen(col, w));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    p.restore();
}

void PlusBadge(QPainter& p, QPointF c, double r, const QColor& col, bool plus)
{
    Disc(p, c, r, col);
    p.save();
    p.setPen(Pen(Qt::white, r * 0.38, Qt::FlatCap));
    p.drawLine(c - QPointF(r * 0.55, 0), c + QPointF(r * 0.55, 0));
    if (plus)
        p.drawLine(c - QPointF(0, r * 0.55), c + QPointF(0, r * 0.55));
    p.restore();
}

void TransformerDrawing(QPainter& p, const QRectF& r, int bushings)
{
    // Proportions are taken from the rectangle so the drawing scales to any picture.
    const double w = r.width(), h = r.height();
    const auto X = [&](double f) { return r.left() + f * w; };
    const auto Y = [&](double f) { return r.top() + f * h; };
    p.save();
    const QColor tank(98, 128, 104);
    const double lw = qMax(1.0, w * 0.008);
    // Radiators on both sides.
    p.setPen(Pen(Darker(tank, 150), lw));
    // Five fins span 0.15 of the width and their two header pipes 0.16, so the left set ends at
    // the tank's edge at 0.18 and the right one starts at 0.82.
    for (int side = 0; side < 2; ++side) {
        const double x0 = side == 0 ? X(0.02) : X(0.82);
        for (int i = 0; i < 5; ++i) {
            QRectF fin(x0 + i * w * 0.032, Y(0.38), w * 0.022, h * 0.48);
            p.setBrush(Lighter(tank, 115));
            p.drawRect(fin);
        }
        p.drawLine(QPointF(x0, Y(0.41)), QPointF(x0 + w * 0.16, Y(0.41)));
        p.drawLine(QPointF(x0, Y(0.82)), QPointF(x0 + w * 0.16, Y(0.82)));
    }
    // Tank.
    QLinearGradient g(X(0.18), 0, X(0.82), 0);
    g.setColorAt(0, Darker(tank, 115));
    g.setColorAt(0.4, Lighter(tank, 125));
    g.setColorAt(1, Darker(tank, 120));
    p.setBrush(g);
    p.setPen(Pen(Darker(tank, 170), lw * 1.5));
    p.drawRoundedRect(QRectF(X(0.18), Y(0.32), w * 0.64, h * 0.6), w * 0.015, w * 0.015);
    // Ribs on the tank.
    p.setPen(Pen(Darker(tank, 125), lw));
    for (int i = 1; i < 8; ++i)
        p.drawLine(QPointF(X(0.18 + i * 0.08), Y(0.36)), QPointF(X(0.18 + i * 0.08), Y(0.88)));
    // Base.
    p.setBrush(pal::Ink);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(X(0.16), Y(0.92), w * 0.68, h * 0.04));
    // Conservator.
    p.setBrush(Lighter(tank, 110));
    p.setPen(Pen(Darker(tank, 170), lw * 1.2));
    p.drawRoundedRect(QRectF(X(0.56), Y(0.12), w * 0.3, h * 0.1), h * 0.05, h * 0.05);
    p.drawLine(QPointF(X(0.62), Y(0.22)), QPointF(X(0.62), Y(0.32)));
    // Bushings: porcelain insulators with sheds.
    for (int i = 0; i < bushings; ++i) {
        // High-voltage bushings spread evenly from 0.26 to 0.52 of the width; three stand at 0.26,
        // 0.39 and 0.52. A single one stays at 0.26, and the test avoids dividing by zero.
        const double cx = X(0.26 + i * (bushings > 1 ? 0.26 / (bushings - 1) : 0));
        const double top = Y(0.04), bottom = Y(0.32);
        p.setPen(Pen(QColor(120, 70, 40), lw));
        p.setBrush(QColor(170, 95, 55));
        const int sheds = 6;
        for (int s = 0; s < sheds; ++s) {
            const double y = top + (bottom - top) * (0.15 + 0.8 * s / sheds);
            p.drawEllipse(QPointF(cx, y), w * 0.022, h * 0.018);
        }
        p.drawRect(QRectF(cx - w * 0.009, top + (bottom - top) * 0.08, w * 0.018, (bottom - top) * 0.92));
        p.setBrush(pal::Steel);
        p.drawEllipse(QPointF(cx, top + (bottom - top) * 0.06), w * 0.01, w * 0.01);
    }
    // Smaller low-voltage bushings on the right.
    for (int i = 0; i < bushings; ++i) {
        // These keep a fixed spacing of 0.05, so a larger count extends the row to the right
        // instead of tightening it.
        const double cx = X(0.62 + i * 0.05);
        p.setPen(Pen(QColor(120, 70, 40), lw));
        p.setBrush(QColor(170, 95, 55));
        p.drawRect(QRectF(cx - w * 0.007, Y(0.25), w * 0.014, h * 0.07));
        p.drawEllipse(QPointF(cx, Y(0.27)), w * 0.014, h * 0.012);
    }
    p.restore();
}

void Lamp(QPainter& p, QPointF c, double r, const QColor& col, bool lit, bool blinkRing)
{
    p.save();
    if (lit) {
        // The halo extends 1.45 r from the centre, 23.2 for r 16, so the caller must leave that
        // room. The bezel drawn next covers it up to r, leaving only the fading part visible.
        QRadialGradient glow(c, r * 1.45);
        QColor halo = col;
        halo.setAlpha(150);
        glow.setColorAt(0.55, halo);
        halo.setAlpha(0);
        glow.setColorAt(1, halo);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, r * 1.45, r * 1.45);
    }
    // Bezel.
    QLinearGradient bezel(c - QPointF(0, r), c + QPointF(0, r));
    bezel.setColorAt(0, QColor(205, 210, 215));
    bezel.setColorAt(1, QColor(95, 100, 108));
    p.setBrush(bezel);
    p.setPen(Pen(QColor(60, 64, 70), r * 0.05));
    p.drawEllipse(c, r, r);
    // Lens.
    const double lr = r * 0.8;
    QRadialGradient lens(c - QPointF(lr * 0.3, lr * 0.35), lr * 1.3);
    if (lit) {
        lens.setColorAt(0, QColor(255, 255, 255));
        lens.setColorAt(0.25, Lighter(col, 150));
        lens.setColorAt(1, col);
    } else {
        // An unlit lens keeps the hue but drops to a low brightness, so the lamp's colour can
        // still be told.
        const QColor dark = QColor::fromHsv(col.hsvHue(), qMin(255, col.hsvSaturation()), 70);
        lens.setColorAt(0, QColor::fromHsv(col.hsvHue(), 120, 120));
        lens.setColorAt(1, dark);
    }
    p.setBrush(lens);
    p.setPen(Pen(QColor(40, 40, 40), r * 0.04));
    p.drawEllipse(c, lr, lr);
    // Highlight.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, lit ? 170 : 70));
    p.drawEllipse(QRectF(c.x() - lr * 0.55, c.y() - lr * 0.7, lr * 0.7, lr * 0.4));
    if (blinkRing) {
        // Blinking states carry a dashed ring so they can be told from the steady ones.
        QPen ring(lit ? Lighter(col, 140) : col, r * 0.09, Qt::DashLine, Qt::FlatCap);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // At 0.9 r the ring runs in the middle of the bezel, between the lens edge at 0.8 r and
        // the rim.
        p.drawEllipse(c, r * 0.9, r * 0.9);
    }
    p.restore();
}

void Coil(QPainter& p, QPointF a, QPointF b, int turns, double amplitude, const QPen& pen)
{
    const QLineF line(a, b);
    const double len = line.length();
    // Each turn is half an ellipse starting where the last one ended. All bulge to the left as
    // seen going from a to b, so swapping the ends flips the coil to the other side.
    const double step = len / turns;
    QPainterPath path;
    path.moveTo(0, 0);
    for (int i = 0; i < turns; ++i)
        path.arcTo(QRectF(i * step, -amplitude, step, 2 * amplitude), 180, -180);
    p.save();
    p.translate(a);
    p.rotate(-line.angle());
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

} // namespace gen
