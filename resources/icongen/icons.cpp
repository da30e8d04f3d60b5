// Icons on a 48 x 48 canvas: tool buttons, keyboard keys, lamps and database tree icons.
#include "draw.h"

#include <QLinearGradient>
#include <QtMath>

namespace gen {

namespace {

// Only stores the painter; nothing is drawn until someone looks the name up and calls it.
// Registering a name again silently replaces the earlier painter, so names must be unique across
// all the groups below.
void Reg(const QString& name, IconPainter painter)
{
    IconPainters()[name] = std::move(painter);
}

// Blue block arrow pointing in a direction, centred on the canvas.
void DirectionArrow(QPainter& p, double angleDeg, const QColor& col = pal::Blue)
{
    // Angles run counter-clockwise from the right. The sine is negated because y grows downwards
    // on the canvas: 90 gives (0, -19), an arrow from (24, 43) up to (24, 5).
    const double a = qDegreesToRadians(angleDeg);
    const QPointF d(qCos(a) * 19, -qSin(a) * 19);
    BlockArrow(p, QPointF(24, 24) - d, QPointF(24, 24) + d, 14, col);
}

// Chart frame used by the chart-scaling icons.
void ChartFrame(QPainter& p)
{
    // Pen changes here are not undone, and drawPath fills with the current brush, so the frame is
    // drawn first, on a painter that still has no brush.
    p.setPen(Pen(pal::Ink, 2.5, Qt::FlatCap));
    p.drawLine(QPointF(6, 4), QPointF(6, 44));
    p.drawLine(QPointF(4, 42), QPointF(44, 42));
    QPainterPath curve;
    curve.moveTo(8, 30);
    // One full sine period over 36 units, around y 26 with amplitude 12. The minus sign puts the
    // crest first: y 14 at x 17, then the trough y 38 at x 35. The dashed limit lines of the
    // scaling icons use these two heights.
    for (int x = 8; x <= 44; ++x)
        curve.lineTo(x, 26 - 12 * qSin((x - 8) / 36.0 * 2 * M_PI));
    p.setPen(Pen(pal::Green, 2.2));
    p.drawPath(curve);
}

// Cardboard archive box with an arrow into or out of it.
void ArchiveBox(QPainter& p, bool store)
{
    Tile(p, QRectF(6, 24, 36, 20), 2, QColor(196, 150, 92));
    // The lid is a little wider than the box and overlaps its top by 2 units, so it has to be
    // drawn second.
    Tile(p, QRectF(4, 18, 40, 8), 2, QColor(176, 130, 75));
    p.setPen(Pen(QColor(110, 75, 40), 2));
    p.drawLine(QPointF(18, 31), QPointF(30, 31));
    // Both arrows cover the same 22 units above the box, ending on the lid; only direction and
    // colour tell storing from loading.
    if (store)
        BlockArrow(p, QPointF(24, 0), QPointF(24, 22), 9, pal::Green);
    else
        BlockArrow(p, QPointF(24, 22), QPointF(24, 0), 9, pal::Blue);
}

// Clipboard with ruled lines, the base of the test icons.
void Clipboard(QPainter& p)
{
    // Layers go from back to front: board, paper, clip, lines. The last pen and the paper brush
    // stay set on the painter; the callers continue only with helpers that choose their own.
    Tile(p, QRectF(8, 6, 30, 38), 3, QColor(176, 130, 75));
    p.setBrush(pal::Paper);
    p.setPen(Pen(pal::Grey, 1.2));
    p.drawRect(QRectF(11, 10, 24, 31));
    Tile(p, QRectF(16, 3, 14, 7), 2, pal::Steel);
    p.setPen(Pen(pal::Grey, 2, Qt::FlatCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(14, 16 + i * 6), QPointF(32, 16 + i * 6));
}

// Coloured rounded badge with a short text, used by the tree icons of test types.
void Badge(QPainter& p, const QColor& col, const QString& text)
{
    Tile(p, QRectF(3, 3, 42, 42), 8, col);
    // The text box has the same centre as the tile, (24, 24). FitText makes the text as large as
    // the box allows, so one letter is limited by its height and a longer text by its width.
    FitText(p, QRectF(7, 9, 34, 30), text, Qt::white);
}

// Keys sit on a grid of 8 columns and 4 rows inside a margin of 3. A 44 x 26 keyboard gives cells
// of 4.75 x 5, and an inset of 0.6 on each side leaves gaps of 1.2 between keys.
void Keyboard(QPainter& p, const QRectF& r)
{
    Tile(p, r, 4, QColor(70, 78, 88));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 238, 242));
    const double kw = (r.width() - 6) / 8.0;
    const double kh = (r.height() - 6) / 4.0;
    // The third row has seven keys and is shifted by half a key, so it stays centred under the
    // full rows.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 8 - (row == 2 ? 1 : 0); ++col)
            p.drawRoundedRect(QRectF(r.left() + 3 + col * kw + (row == 2 ? kw / 2 : 0) + 0.6,
                                  r.top() + 3 + row * kh + 0.6, kw - 1.2, kh - 1.2),
                1, 1);
    // The space bar takes the fourth row: two cells free, then four cells of bar, then two free.
    p.drawRoundedRect(QRectF(r.left() + 3 + 2 * kw, r.top() + 3 + 3 * kh + 0.6, 4 * kw, kh - 1.2), 1, 1);
}

// The names are the keys under which the painters are looked up, so renaming one breaks whoever
// asks for it. Helpers give back the pen and brush they found, so a painter that draws directly
// after a helper sets its own.
void RegisterToolIcons()
{
    // A disc of radius 21 with its rim stays within the canvas, as it reaches 21.84 from the
    // centre at 24. The other round buttons share this size.
    Reg("onebit_34_ok", [](QPainter& p) {
        Disc(p, {24, 24}, 21, pal::Green);
        Tick(p, QRectF(13, 15, 22, 17), Qt::white, 5.5);
    });
    Reg("onebit_33_cancel", [](QPainter& p) {
        Disc(p, {24, 24}, 21, pal::Red);
        // The 17-unit box starts at 15.5, which centres the cross on the disc at 24.
        Cross(p, QRectF(15.5, 15.5, 17, 17), Qt::white, 5.5);
    });
    Reg("onebit_37_question", [](QPainter& p) {
        Disc(p, {24, 24}, 21, pal::Blue);
        FitText(p, QRectF(14, 9, 20, 30), "?", Qt::white);
    });
    Reg("onebit_24_lock", [](QPainter& p) { Padlock(p, false); });
    Reg("onebit_23_unlock", [](QPainter& p) { Padlock(p, true); });
    Reg("onebit_database", [](QPainter& p) { Cylinder(p, QRectF(8, 4, 32, 40), pal::Blue); });
    Reg("onebit_28_keyb", [](QPainter& p) { Keyboard(p, QRectF(2, 11, 44, 26)); });
    Reg("onebit_06_run", [](QPainter& p) {
        QPolygonF tri;
        tri << QPointF(11, 5) << QPointF(43, 24) << QPointF(11, 43);
        // The gradient spans y 5 to 43, the triangle's own height; beyond its ends the colours
        // would stay constant.
        QLinearGradient g(0, 5, 0, 43);
        g.setColorAt(0, Lighter(pal::Green, 130));
        g.setColorAt(1, pal::Green);
        p.setBrush(g);
        p.setPen(Pen(pal::DarkGreen, 2.5));
        p.drawPolygon(tri);
    });
    Reg("onebit_start", [](QPainter& p) {
        Disc(p, {24, 24}, 21, pal::Green);
        QPolygonF tri;
        // The corner x values 18, 36 and 18 average 24, so the centre of gravity lies on the
        // disc's centre. Centring the bounding box would make the triangle look shifted to the
        // left.
        tri << QPointF(18, 12) << QPointF(36, 24) << QPointF(18, 36);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawPolygon(tri);
    });
    Reg("onebit_pause", [](QPainter& p) {
        Disc(p, {24, 24}, 21, pal::Orange);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // The bars cover x 15 to 21.5 and 26.5 to 33, mirrored about the centre line at 24.
        p.drawRoundedRect(QRectF(15, 13, 6.5, 22), 1.5, 1.5);
        p.drawRoundedRect(QRectF(26.5, 13, 6.5, 22), 1.5, 1.5);
    });
    Reg("onebit_35_stop2", [](QPainter& p) {
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees gives the octagon flat sides at the top, bottom, left and
            // right; starting at 0 would stand it on a corner.
            const double a = M_PI / 8 + i * M_PI / 4;
            oct << QPointF(24 + 22 * qCos(a), 24 + 22 * qSin(a));
        }
        p.setBrush(pal::Red);
        p.setPen(Pen(pal::DarkRed, 2));
        p.drawPolygon(oct);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(14, 14, 20, 20), 2, 2);
    });
    Reg("onebit_20_lighting", [](QPainter& p) { Bolt(p, QRectF(8, 2, 32, 44), pal::Yellow); });
    Reg("onebit_20_lighting_red", [](QPainter& p) {
        Disc(p, {24, 24}, 21, pal::Red);
        Bolt(p, QRectF(13, 8, 22, 32), pal::Yellow);
    });
    Reg("onebit_20_lighting_red_1", [](QPainter& p) {
        // The main disc is smaller and shifted left to make room for the numbered badge, which
        // ends at 47.5 plus half its rim, just inside the canvas. The badge is drawn last to lie
        // on top.
        Disc(p, {22, 24}, 20, pal::Red);
        Bolt(p, QRectF(11, 8, 20, 32), pal::Yellow);
        Disc(p, {38, 38}, 9.5, pal::Blue);
        FitText(p, QRectF(34, 32, 8, 12), "1", Qt::white);
    });
    Reg("onebit_20_lighting_down", [](QPainter& p) {
        Bolt(p, QRectF(2, 2, 26, 36), pal::Yellow);
        // The arrow comes after the bolt, so it remains whole where the two meet.
        BlockArrow(p, QPointF(36, 14), QPointF(36, 46), 9, pal::Blue);
    });
    Reg("onebit_20_lighting_right", [](QPainter& p) {
        Bolt(p, QRectF(2, 2, 26, 36), pal::Yellow);
        BlockArrow(p, QPointF(14, 38), QPointF(47, 38), 9, pal::Blue);
    });
    // The four direction icons share one arrow and differ only in the counter-clockwise angle: 0
    // right, 90 up, 180 left, 270 down.
    Reg("onebit_29_left", [](QPainter& p) { DirectionArrow(p, 180); });
    Reg("onebit_27_right", [](QPainter& p) { DirectionArrow(p, 0); });
    Reg("onebit_30_up_blue", [](QPainter& p) { DirectionArrow(p, 90); });
    Reg("onebit_28_down_blue", [](QPainter& p) { DirectionArrow(p, 270); });
    Reg("onebit_fast_down_blue", [](QPainter& p) {
        BlockArrow(p, QPointF(24, 2), QPointF(24, 26), 12, pal::Blue);
        // Starts at y 20, above the first arrow's tip at 26, so the two overlap and the second
        // hides that tip.
        BlockArrow(p, QPointF(24, 20), QPointF(24, 46), 12, pal::Blue);
    });
    Reg("onebit_27_exchange", [](QPainter& p) {
        BlockArrow(p, QPointF(4, 16), QPointF(44, 16), 9, pal::Blue);
        BlockArrow(p, QPointF(44, 33), QPointF(4, 33), 9, pal::Green);
    });
    Reg("onebit_scheme", [](QPainter& p) {
        p.setPen(Pen(pal::Ink, 2.2));
        p.setBrush(Qt::NoBrush);
        // Two windings on a core, with leads to terminals.
        Coil(p, QPointF(15, 10), QPointF(15, 38), 4, 4.5, Pen(pal::Copper, 3));
        // Runs upwards while the left coil runs downwards. Coil bulges to the left of its
        // direction, so both windings bulge towards the core lines in the middle; swapping the
        // ends would turn this one outwards.
        Coil(p, QPointF(33, 38), QPointF(33, 10), 4, 4.5, Pen(pal::Copper, 3));
        p.setPen(Pen(pal::Ink, 2.2));
        p.drawLine(QPointF(22.5, 8), QPointF(22.5, 40));
        p.drawLine(QPointF(25.5, 8), QPointF(25.5, 40));
        p.drawLine(QPointF(15, 10), QPointF(4, 10));
        p.drawLine(QPointF(15, 38), QPointF(4, 38));
        p.drawLine(QPointF(33, 10), QPointF(44, 10));
        p.drawLine(QPointF(33, 38), QPointF(44, 38));
        // White-filled circles are drawn after the leads to cover their ends, so each lead appears
        // to stop at the terminal's edge.
        p.setBrush(Qt::white);
        for (QPointF c : {QPointF(4, 10), QPointF(4, 38), QPointF(44, 10), QPointF(44, 38)})
            p.drawEllipse(c, 3, 3);
    });
    Reg("onebit_add_test", [](QPainter& p) {
        Clipboard(p);
        PlusBadge(p, {36, 36}, 10, pal::Green);
    });
    Reg("onebit_test_config", [](QPainter& p) {
        Clipboard(p);
        // The gear covers the lower right corner of the clipboard, and the board shows through its
        // hub, which is a real hole.
        Gear(p, {35, 35}, 11.5, 8, 8, pal::Grey);
    });
    Reg("onebit_10_status", [](QPainter& p) {
        Tile(p, QRectF(3, 6, 42, 30), 3, QColor(60, 68, 78));
        p.setBrush(QColor(20, 40, 30));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(7, 10, 34, 22));
        // A heartbeat-like trace that stays within the screen's inner rectangle, x 7 to 41 and y
        // 10 to 32.
        QPolygonF pulse;
        pulse << QPointF(8, 22) << QPointF(15, 22) << QPointF(18, 14) << QPointF(23, 29) << QPointF(27, 18)
              << QPointF(30, 22) << QPointF(40, 22);
        p.setPen(Pen(QColor(90, 240, 120), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(pulse);
        p.setBrush(pal::Grey);
        p.setPen(Pen(pal::Ink, 1.2));
        p.drawRect(QRectF(19, 36, 10, 5));
        p.drawRoundedRect(QRectF(12, 41, 24, 4), 1.5, 1.5);
    });
    Reg("onebit_16_view", [](QPainter& p) {
        Sheet(p, QRectF(4, 3, 30, 40));
        p.setPen(Pen(pal::Blue, 2));
        QPolygonF line;
        line << QPointF(8, 32) << QPointF(14, 22) << QPointF(19, 27) << QPointF(26, 14);
        p.drawPolyline(line);
        // Drawn last so the lens covers the end of the curve. The handle ends at about 42.8 on
        // both axes plus its round cap, still inside the canvas.
        Magnifier(p, {31, 29}, 8);
    });
    Reg("onebit_02_view", [](QPainter& p) {
        Sheet(p, QRectF(4, 3, 30, 40));
        p.setPen(Pen(pal::Grey, 2, Qt::FlatCap));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8, 14 + i * 6), QPointF(26, 14 + i * 6));
        Magnifier(p, {30, 28}, 9);
    });
    Reg("onebit_39_mr1", [](QPainter& p) {
        Sheet(p, QRectF(7, 2, 34, 44));
        p.setPen(Pen(pal::Grey, 2, Qt::FlatCap));
        p.drawLine(QPointF(11, 9), QPointF(28, 9));
        p.drawLine(QPointF(11, 14), QPointF(24, 14));
        p.setPen(Qt::NoPen);
        const QColor cols[] = {pal::Blue, pal::Green, pal::Orange, pal::Red};
        // Bar heights pair up with the colours by index; both arrays need as many entries as the
        // loop has steps.
        const double hs[] = {10, 18, 14, 22};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(cols[i]);
            // Subtracting the height from 41 gives all bars the same base line; the 22-unit bar
            // starts at y 19.
            p.drawRect(QRectF(12 + i * 6.5, 41 - hs[i], 5, hs[i]));
        }
    });
    Reg("onebit_39_toc", [](QPainter& p) {
        Sheet(p, QRectF(6, 2, 36, 44));
        for (int i = 0; i < 5; ++i) {
            const double y = 11 + i * 7;
            // Rows 1, 2 and 4 count as sub-entries and move right by 5. Only the start of the line
            // moves, so all rows end at x 34.
            const double indent = (i == 1 || i == 2 || i == 4) ? 5 : 0;
            p.setPen(Qt::NoPen);
            p.setBrush(pal::Blue);
            p.drawEllipse(QPointF(12 + indent, y), 1.8, 1.8);
            p.setPen(Pen(pal::Ink, 2, Qt::FlatCap));
            p.drawLine(QPointF(16 + indent, y), QPointF(34, y));
        }
    });
    Reg("onebit_07_usb", [](QPainter& p) {
        // The USB trident.
        const QColor c = pal::Ink;
        p.setPen(Pen(c, 3.2));
        p.setBrush(c);
        p.drawLine(QPointF(24, 8), QPointF(24, 38));
        QPolygonF tip;
        tip << QPointF(24, 2) << QPointF(19, 10) << QPointF(29, 10);
        p.drawPolygon(tip);
        p.setBrush(Qt::NoBrush);
        QPolygonF left;
        // The two branches leave the stem at different heights, 32 and 28, and end below the
        // circle and the square drawn on their tips.
        left << QPointF(24, 32) << QPointF(13, 24) << QPointF(13, 17);
        p.drawPolyline(left);
        QPolygonF right;
        right << QPointF(24, 28) << QPointF(35, 21) << QPointF(35, 15);
        p.drawPolyline(right);
        p.setBrush(c);
        p.drawEllipse(QPointF(13, 14), 3.5, 3.5);
        p.drawRect(QRectF(32, 9, 6, 6));
        p.drawEllipse(QPointF(24, 41), 4.5, 4.5);
    });
    Reg("onebit_21_parameters", [](QPainter& p) {
        Gear(p, {20, 20}, 17, 12.5, 9, pal::Grey);
        // The small gear reaches back to x 26 and the large one out to 37, so they overlap, and
        // the one drawn last is in front.
        Gear(p, {36, 36}, 10, 7, 7, pal::Orange);
    });
    Reg("onebit_09_setup", [](QPainter& p) {
        // Three sliders.
        for (int i = 0; i < 3; ++i) {
            const double x = 10 + i * 14;
            p.setPen(Pen(pal::Ink, 3, Qt::RoundCap));
            p.drawLine(QPointF(x, 5), QPointF(x, 43));
            // Knob heights are picked by hand to look like different settings. The tile below is
            // offset by half its 11 x 8 size, which centres it on the track at (x, y).
            const double y = (i == 0) ? 30 : (i == 1 ? 14 : 24);
            Tile(p, QRectF(x - 5.5, y - 4, 11, 8), 2, i == 1 ? pal::Orange : pal::Blue);
        }
    });
    // The zoom icons share one magnifier with its lens at (20, 20) and radius 15, leaving the
    // lower right for the handle. Their signs are centred on the lens, not on the canvas.
    Reg("onebit_02_zoom_in", [](QPainter& p) {
        Magnifier(p, {20, 20}, 15);
        p.setPen(Pen(pal::Ink, 3.5, Qt::FlatCap));
        p.drawLine(QPointF(12, 20), QPointF(28, 20));
        p.drawLine(QPointF(20, 12), QPointF(20, 28));
    });
    Reg("onebit_02_zoom_out", [](QPainter& p) {
        Magnifier(p, {20, 20}, 15);
        p.setPen(Pen(pal::Ink, 3.5, Qt::FlatCap));
        p.drawLine(QPointF(12, 20), QPointF(28, 20));
    });
    Reg("onebit_02_zoom_100", [](QPainter& p) {
        Magnifier(p, {20, 20}, 15);
        FitText(p, QRectF(10, 14, 20, 12), "1:1", pal::Ink);
    });
    Reg("onebit_zoom_x", [](QPainter& p) {
        Magnifier(p, {20, 20}, 15);
        // Two heads of 6 leave a visible shaft between them in the 20-unit length; the default
        // would be 7.7 for this width.
        LineArrow(p, QPointF(10, 20), QPointF(30, 20), 2.2, pal::Ink, 6, true);
    });
    Reg("onebit_max_min", [](QPainter& p) {
        ChartFrame(p);
        // Built as a QPen directly because the Pen helper only makes solid lines.
        p.setPen(QPen(pal::Red, 1.6, Qt::DashLine));
        // The lines at 14 and 38 touch the crest and trough of the curve drawn by ChartFrame;
        // changing its amplitude means moving them too. The arrow stops 2 units short of each.
        p.drawLine(QPointF(8, 14), QPointF(44, 14));
        p.drawLine(QPointF(8, 38), QPointF(44, 38));
        LineArrow(p, QPointF(40, 16), QPointF(40, 36), 2.2, pal::Red, 6, true);
    });
    Reg("onebit_max_0", [](QPainter& p) {
        ChartFrame(p);
        p.setPen(QPen(pal::Red, 1.6, Qt::DashLine));
        p.drawLine(QPointF(8, 14), QPointF(44, 14));
        // Here the arrow starts at y 40, just above the horizontal axis at 42, so the range shown
        // goes from the axis to the crest, not from the trough.
        LineArrow(p, QPointF(40, 40), QPointF(40, 16), 2.2, pal::Red, 6, true);
    });
    Reg("onebit_max_x", [](QPainter& p) {
        ChartFrame(p);
        // Runs at y 8, above the crest at 14, so it marks the horizontal extent without crossing
        // the curve.
        LineArrow(p, QPointF(9, 8), QPointF(43, 8), 2.2, pal::Red, 6, true);
    });
    Reg("onebit_31_plus", [](QPainter& p) { PlusBadge(p, {24, 24}, 21, pal::Green, true); });
    // The last argument drops the vertical bar, which turns the plus into a minus.
    Reg("onebit_32_minus", [](QPainter& p) { PlusBadge(p, {24, 24}, 21, pal::Red, false); });
    Reg("onebit_32_minus_green", [](QPainter& p) { PlusBadge(p, {24, 24}, 21, pal::DarkGreen, false); });
    Reg("onebit_trash", [](QPainter& p) {
        Tile(p, QRectF(6, 8, 36, 6), 2, pal::Grey);
        Tile(p, QRectF(18, 3, 12, 6), 2, pal::Grey);
        QPolygonF can;
        // The can narrows from 30 units at the top to 24 at the bottom, and a sideways gradient
        // with its light band at 40 % makes it look round.
        can << QPointF(9, 15) << QPointF(39, 15) << QPointF(36, 45) << QPointF(12, 45);
        QLinearGradient g(9, 0, 39, 0);
        g.setColorAt(0, pal::Steel);
        g.setColorAt(0.4, Lighter(pal::Steel, 130));
        g.setColorAt(1, Darker(pal::Steel, 120));
        p.setBrush(g);
        p.setPen(Pen(pal::Ink, 1.8));
        p.drawPolygon(can);
        p.setPen(Pen(pal::Ink, 2, Qt::RoundCap));
        for (double x : {18.0, 24.0, 30.0})
            p.drawLine(QPointF(x, 20), QPointF(x, 40));
    });
    Reg("onebit_erase", [](QPainter& p) {
        p.save();
        // The origin moves to the canvas centre before turning, so the eraser rotates about its
        // middle; its coordinates are therefore negative on the left.
        p.translate(24, 24);
        p.rotate(-35);
        Tile(p, QRectF(-18, -9, 20, 18), 3, QColor(235, 110, 140));
        // Begins at x 2, exactly where the pink part ends, so the two halves share one edge.
        Tile(p, QRectF(2, -9, 16, 18), 3, pal::Blue);
        // The transform has to go before the ground line is drawn, or the line would be tilted and
        // displaced as well.
        p.restore();
        p.setPen(Pen(pal::Grey, 2, Qt::RoundCap));
        p.drawLine(QPointF(6, 44), QPointF(42, 44));
    });
    Reg("onebit_20_edit", [](QPainter& p) {
        p.save();
        p.translate(24, 24);
        // The pencil is drawn lying along the x axis, point to the right. Turning it by -45
        // degrees brings the point at (21, 0) to about (38.8, 9.2), the upper right.
        p.rotate(-45);
        Tile(p, QRectF(-16, -5.5, 28, 11), 1, pal::Orange);
        QPolygonF tip;
        tip << QPointF(12, -5.5) << QPointF(21, 0) << QPointF(12, 5.5);
        p.setBrush(QColor(240, 210, 160));
        p.setPen(Pen(pal::Ink, 1.2));
        p.drawPolygon(tip);
        p.setBrush(pal::Ink);
        QPolygonF lead;
        // The lead is the end of the wooden cone: 3 units from the point the cone's half-width is
        // 5.5 * 3 / 9, about 1.83, so 1.8 follows its sides.
        lead << QPointF(18, -1.8) << QPointF(21, 0) << QPointF(18, 1.8);
        p.drawPolygon(lead);
        // Overlaps the shaft by one unit, so no gap shows between the pencil and its eraser.
        Tile(p, QRectF(-21, -5.5, 6, 11), 1, QColor(235, 110, 140));
        p.restore();
        p.setPen(Pen(pal::Grey, 2, Qt::RoundCap));
        p.drawLine(QPointF(6, 45), QPointF(30, 45));
    });
    Reg("onebit_save_file", [](QPainter& p) {
        Tile(p, QRectF(5, 5, 38, 38), 4, pal::Blue);
        p.setBrush(pal::Paper);
        p.setPen(Pen(pal::DarkBlue, 1.2));
        // The shutter begins at the top edge of the disk and the label ends at the bottom edge, at
        // 43, so both look cut into the body.
        p.drawRect(QRectF(11, 5, 26, 15));
        p.setBrush(pal::Grey);
        p.drawRect(QRectF(29, 7.5, 5, 10));
        p.setBrush(QColor(230, 235, 240));
        p.drawRoundedRect(QRectF(11, 26, 26, 17), 2, 2);
        p.setPen(Pen(pal::Grey, 1.5, Qt::FlatCap));
        p.drawLine(QPointF(14, 32), QPointF(34, 32));
        p.drawLine(QPointF(14, 37), QPointF(34, 37));
    });
    Reg("onebit_save_to_archive", [](QPainter& p) { ArchiveBox(p, true); });
    Reg("onebit_load_from_archive", [](QPainter& p) { ArchiveBox(p, false); });
    Reg("onebit_13_open", [](QPainter& p) {
        Tile(p, QRectF(3, 8, 38, 32), 3, QColor(214, 160, 50));
        p.setBrush(QColor(214, 160, 50));
        p.setPen(Pen(Darker(QColor(214, 160, 50), 140), 1.6));
        p.drawRoundedRect(QRectF(3, 5, 16, 6), 2, 2);
        QPolygonF front;
        // A slanted front drawn over the back and the tab makes the folder look open. It reuses
        // the dark outline pen set for the tab.
        front << QPointF(9, 18) << QPointF(46, 18) << QPointF(40, 40) << QPointF(3, 40);
        p.setBrush(QColor(247, 205, 100));
        p.drawPolygon(front);
    });
    Reg("onebit_08_magic", [](QPainter& p) {
        p.setPen(Pen(pal::Ink, 5, Qt::RoundCap));
        p.drawLine(QPointF(8, 42), QPointF(30, 20));
        p.setPen(Pen(Qt::white, 5, Qt::FlatCap));
        // Paints white over the last 3 units of the wand in each direction, with square ends, to
        // form its tip.
        p.drawLine(QPointF(27, 23), QPointF(30, 20));
        // Captures the painter by reference, which is fine because the lambda is only called
        // inside this painter.
        const auto star = [&p](QPointF c, double r, const QColor& col) {
            QPolygonF s;
            for (int i = 0; i < 10; ++i) {
                // Ten points 36 degrees apart, beginning straight up. Even ones lie on the radius
                // and odd ones at 0.42 of it, so a star of radius 10 has its inner corners at 4.2.
                const double a = -M_PI / 2 + i * M_PI / 5;
                const double rr = (i % 2 == 0) ? r : r * 0.42;
                s << QPointF(c.x() + rr * qCos(a), c.y() + rr * qSin(a));
            }
            p.setBrush(col);
            p.setPen(Pen(Darker(col, 150), 1));
            p.drawPolygon(s);
        };
        star({36, 12}, 10, pal::Yellow);
        star({19, 9}, 5, pal::Orange);
        star({41, 30}, 5, pal::Orange);
    });
    Reg("onebit_27_hand", [](QPainter& p) {
        // Open hand, the "drag" cursor.
        QPainterPath hand;
        hand.addRoundedRect(QRectF(12, 22, 24, 22), 8, 8);
        const double xs[] = {12.5, 18.5, 24.5, 30.5};
        const double tops[] = {10, 5, 6, 11};
        // The height is worked out from the top so that each finger ends at y 30, well inside the
        // palm that starts at 22. A finger starting at 10 is 20 long.
        for (int i = 0; i < 4; ++i)
            hand.addRoundedRect(QRectF(xs[i], tops[i], 5.5, 26 - tops[i] + 4), 2.75, 2.75);
        QPainterPath thumb;
        thumb.addRoundedRect(QRectF(-3, -3, 6, 16), 3, 3);
        QTransform t;
        // The thumb is modelled around the origin. Of these two calls the rotation acts on the
        // points first, then the shift moves the turned thumb to the palm's side.
        t.translate(11, 27);
        t.rotate(-50);
        hand.addPath(t.map(thumb));
        hand.setFillRule(Qt::WindingFill);
        // Merges palm, fingers and thumb into one outline, so the pen does not draw the edges
        // where they overlap. The winding rule must be set before: under odd-even the overlaps
        // would become holes.
        hand = hand.simplified();
        p.setBrush(QColor(250, 215, 180));
        p.setPen(Pen(pal::Ink, 1.8));
        p.drawPath(hand);
    });
    Reg("onebit_05_mr2", [](QPainter& p) {
        // Table of values with a "U" column heading: calculation by voltages.
        Tile(p, QRectF(4, 4, 40, 40), 3, pal::Paper);
        p.setPen(Pen(pal::Grey, 1.5, Qt::FlatCap));
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(4, 4 + i * 10), QPointF(44, 4 + i * 10));
        p.drawLine(QPointF(18, 4), QPointF(18, 44));
        p.setPen(Qt::NoPen);
        p.setBrush(pal::Blue);
        // The heading band covers the upper end of the column line, which is why it comes after
        // the grid.
        p.drawRect(QRectF(5, 5, 38, 8.5));
        // The sign is outside ASCII and QString decodes a plain literal as UTF-8, so the source
        // has to stay in that encoding.
        FitText(p, QRectF(6, 6, 10, 7), "№", Qt::white);
        FitText(p, QRectF(24, 6, 14, 7), "U", Qt::white);
        for (int i = 0; i < 3; ++i) {
            FitText(p, QRectF(8, 17 + i * 10, 6, 5), QString::number(i + 1), pal::Ink);
            // Set again in every row: FitText restores the brush it found, and in the first row
            // that is still the blue of the heading.
            p.setBrush(pal::Ink);
            // The bars stand for values and shrink by 3 per row: 16, 13 and 10 units.
            p.drawRect(QRectF(22, 18 + i * 10, 16 - i * 3, 3));
        }
    });
    Reg("onebit_05_mr3", [](QPainter& p) {
        // A list whose unmarked rows are struck out.
        Tile(p, QRectF(4, 4, 40, 40), 3, pal::Paper);
        for (int i = 0; i < 4; ++i) {
            const double y = 11 + i * 9;
            // Rows 0 and 2 are the marked ones; this flag decides the tick, the line colour and
            // the strike-out together.
            const bool marked = (i == 0 || i == 2);
            p.setPen(Pen(pal::Grey, 1.3));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, y - 3, 6, 6));
            if (marked)
                Tick(p, QRectF(8.5, y - 2.5, 5, 5), pal::Green, 1.8);
            p.setPen(Pen(marked ? pal::Ink : pal::Grey, 2, Qt::FlatCap));
            p.drawLine(QPointF(17, y), QPointF(38, y));
            // The comma makes one statement of both calls, so the condition covers them together.
            // Splitting it into two statements without braces would strike out the marked rows
            // too.
            if (!marked)
                p.setPen(Pen(pal::Red, 2.4)), p.drawLine(QPointF(15, y + 3), QPointF(40, y - 3));
        }
    });
    Reg("onebit_empty", [](QPainter& p) {
        // Placeholder of a step that is not measured yet: a faint open ring.
        p.setPen(Pen(QColor(190, 196, 204), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(24, 24), 12, 12);
    });
    Reg("plus_trans", [](QPainter& p) {
        // Substation building with a plus: add a subdivision.
        QPolygonF roof;
        // The eaves at y 18 are also the top of the wall, and they extend 4 units past it on both
        // sides.
        roof << QPointF(2, 18) << QPointF(20, 6) << QPointF(38, 18);
        p.setBrush(pal::Red);
        p.setPen(Pen(pal::DarkRed, 1.5));
        p.drawPolygon(roof);
        Tile(p, QRectF(6, 18, 28, 24), 1, QColor(225, 205, 170));
        p.setBrush(pal::Blue);
        p.setPen(Pen(pal::Ink, 1));
        p.drawRect(QRectF(10, 23, 7, 7));
        p.drawRect(QRectF(23, 23, 7, 7));
        p.setBrush(QColor(120, 80, 50));
        p.drawRect(QRectF(16, 32, 8, 10));
        // Drawn last, over the right end of the wall; it reaches x 47 plus a thin rim.
        PlusBadge(p, {37, 36}, 10, pal::Green);
    });
}

// Symbols for the special keys of an on-screen keyboard, registered in the same table as the tool
// icons, so these short names must not clash with any other group.
void RegisterKeyboardIcons()
{
    Reg("backspace", [](QPainter& p) {
        QPolygonF key;
        // A key shape whose left side runs to a point at (3, 24), showing the direction of
        // deletion. The cross sits in the wide part, centred at (29, 24).
        key << QPointF(3, 24) << QPointF(15, 10) << QPointF(45, 10) << QPointF(45, 38) << QPointF(15, 38);
        p.setBrush(QColor(60, 68, 78));
        p.setPen(Pen(pal::Ink, 2));
        p.drawPolygon(key);
        Cross(p, QRectF(22, 17, 14, 14), Qt::white, 3.5);
    });
    Reg("caps", [](QPainter& p) {
        // Outlined up arrow: shift to capitals.
        QPolygonF a;
        // Seven corners, mirrored about x 24: the tip, then shoulder, notch and foot on either
        // side.
        a << QPointF(24, 4) << QPointF(44, 25) << QPointF(33, 25) << QPointF(33, 44) << QPointF(15, 44)
          << QPointF(15, 25) << QPointF(4, 25);
        p.setBrush(QColor(200, 225, 250));
        p.setPen(Pen(pal::Blue, 3));
        p.drawPolygon(a);
    });
    // The same outline as the capitals arrow turned upside down, with every y replaced by 48 - y:
    // the tip goes from 4 to 44 and the shoulders from 25 to 23. A change to one shape should be
    // repeated in the other.
    Reg("lows", [](QPainter& p) {
        QPolygonF a;
        a << QPointF(24, 44) << QPointF(44, 23) << QPointF(33, 23) << QPointF(33, 4) << QPointF(15, 4)
          << QPointF(15, 23) << QPointF(4, 23);
        p.setBrush(QColor(200, 225, 250));
        p.setPen(Pen(pal::Blue, 3));
        p.drawPolygon(a);
    });
    Reg("enter", [](QPainter& p) {
        // Return arrow: down from the top right, then left.
        p.setPen(Pen(pal::Ink, 5, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        QPolygonF path;
        // The line ends at x 16 while the head's base is at 18, so they overlap by 2 units and no
        // seam shows. The mitred join keeps the bend square.
        path << QPointF(40, 6) << QPointF(40, 30) << QPointF(16, 30);
        p.drawPolyline(path);
        QPolygonF head;
        head << QPointF(4, 30) << QPointF(18, 20) << QPointF(18, 40);
        p.setBrush(pal::Ink);
        p.setPen(Qt::NoPen);
        p.drawPolygon(head);
    });
    Reg("clear", [](QPainter& p) {
        // Text line being wiped: a field with a red cross.
        Tile(p, QRectF(3, 12, 42, 24), 4, pal::Paper);
        p.setPen(Pen(pal::Grey, 2.5, Qt::FlatCap));
        p.drawLine(QPointF(8, 24), QPointF(26, 24));
        // Partly covers the right end of the field, leaving the text line, which stops at 26,
        // clear of the disc's edge at 27.
        Disc(p, {35, 24}, 8, pal::Red);
        Cross(p, QRectF(31.5, 20.5, 7, 7), Qt::white, 2.4);
    });
}

// Builds twelve icons from three colours and four states. The name is put together from both, for
// example panel_led_green_off; the suffix 1 adds the ring of the blinking states.
void RegisterLamps()
{
    const struct {
        const char* name;
        QColor col;
    } lamps[] = {{"green", QColor(40, 230, 70)}, {"red", QColor(255, 45, 35)}, {"blue", QColor(40, 120, 255)}};
    for (const auto& l : lamps) {
        // The painters run long after this loop, so they keep their own copy of the colour.
        // Capturing a reference to the local table would leave them with a dangling one.
        const QColor col = l.col;
        const QString base = QStringLiteral("panel_led_%1_").arg(l.name);
        // With radius 16 the glow of a lit lamp reaches 23.2, just inside the half-canvas of 24.
        // The dark states use the same radius so that lamps do not change size when switched.
        Reg(base + "off", [col](QPainter& p) { Lamp(p, {24, 24}, 16, col, false, false); });
        Reg(base + "on", [col](QPainter& p) { Lamp(p, {24, 24}, 16, col, true, false); });
        Reg(base + "on1", [col](QPainter& p) { Lamp(p, {24, 24}, 16, col, true, true); });
        Reg(base + "off1", [col](QPainter& p) { Lamp(p, {24, 24}, 16, col, false, true); });
    }
}

// Most of these share a rounded 42 x 42 tile and differ in colour and in the sign drawn on it in
// white; a few use a sheet or free drawing instead.
void RegisterTreeIcons()
{
    Reg("tree_ostrel", [](QPainter& p) {
        // The instrument itself: a case with a screen and a lightning mark.
        Tile(p, QRectF(3, 6, 42, 36), 5, QColor(60, 70, 82));
        p.setBrush(QColor(30, 140, 200));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(8, 11, 24, 26), 2, 2);
        // The bolt is centred on the screen, which is centred at (20, 24) to leave the right side
        // for the three coloured buttons.
        Bolt(p, QRectF(13, 14, 14, 20), pal::Yellow);
        p.setBrush(pal::Green);
        p.drawEllipse(QPointF(39, 16), 3, 3);
        p.setBrush(pal::Red);
        p.drawEllipse(QPointF(39, 25), 3, 3);
        p.setBrush(pal::Blue);
        p.drawEllipse(QPointF(39, 34), 3, 3);
    });
    Reg("tree_plant", [](QPainter& p) {
        // Substation: a fenced yard with a pylon.
        QPolygonF pylon;
        pylon << QPointF(24, 3) << QPointF(33, 44) << QPointF(15, 44);
        p.setBrush(Qt::NoBrush);
        p.setPen(Pen(pal::Ink, 2.4));
        p.drawPolygon(pylon);
        p.drawLine(QPointF(12, 13), QPointF(36, 13));
        p.drawLine(QPointF(14, 22), QPointF(34, 22));
        // The two braces cross between the lower arm at y 22 and y 36.
        p.drawLine(QPointF(20, 22), QPointF(30, 36));
        p.drawLine(QPointF(28, 22), QPointF(18, 36));
        p.setPen(Pen(pal::Blue, 2));
        // The wires start at the ends of the upper arm, (12, 13) and (36, 13), and drop by 3
        // towards the canvas edges.
        p.drawLine(QPointF(2, 16), QPointF(12, 13));
        p.drawLine(QPointF(36, 13), QPointF(46, 16));
        p.setPen(Pen(pal::Green, 3, Qt::FlatCap));
        p.drawLine(QPointF(2, 45), QPointF(46, 45));
    });
    Reg("tree_trans", [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(98, 128, 104));
        // Radius 9 makes the symbol reach from y 5.1 to 42.9, so with its 3.2 pen it still fits
        // the tile, which spans 3 to 45.
        TransformerSymbol(p, {24, 24}, 9, Qt::white, 3.2);
    });
    // This label mixes Latin and Cyrillic letters, and the plain literal is read as UTF-8, so the
    // source must keep that encoding. The same holds for the other Cyrillic badges.
    Reg("tree_kt", [](QPainter& p) { Badge(p, pal::Blue, "Kт"); });
    Reg("tree_delta", [](QPainter& p) {
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(120, 80, 190));
        p.setPen(Pen(Qt::white, 3.2));
        p.setBrush(Qt::NoBrush);
        // Star on the left, delta on the right.
        p.drawLine(QPointF(15, 24), QPointF(15, 12));
        p.drawLine(QPointF(15, 24), QPointF(8, 33));
        p.drawLine(QPointF(15, 24), QPointF(22, 33));
        QPolygonF tri;
        tri << QPointF(34, 12) << QPointF(41, 34) << QPointF(27, 34);
        p.drawPolygon(tri);
    });
    Reg("tree_r1", [](QPainter& p) { Badge(p, QColor(200, 110, 30), "R"); });
    Reg("tree_ukz", [](QPainter& p) { Badge(p, QColor(190, 50, 60), "Uк"); });
    Reg("tree_i0", [](QPainter& p) { Badge(p, QColor(30, 150, 150), "I0"); });
    Reg("tree_v", [](QPainter& p) {
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(90, 90, 170));
        QPainterPath wave;
        wave.moveTo(7, 24);
        // A decaying oscillation: 4 pi over 34 units gives two full periods, and the last factor
        // falls from 1 at x 7 to 0.32 at x 41, so the amplitude shrinks from 11 to about 3.5.
        for (int x = 7; x <= 41; ++x)
            wave.lineTo(x, 24 - 11 * qSin((x - 7) / 34.0 * 4 * M_PI) * (1.0 - (x - 7) / 50.0));
        p.setPen(Pen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    });
    Reg("tree_drm", [](QPainter& p) {
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(60, 120, 60));
        // Staircase of a tap-changer run with its switching dips.
        QPolygonF st;
        // Four levels 7 units apart, at y 38, 31, 24 and 17. Each rise has a bend in it, steep at
        // first and flatter near the next level.
        st << QPointF(7, 38) << QPointF(15, 38) << QPointF(16, 33) << QPointF(17, 31) << QPointF(24, 31)
           << QPointF(25, 26) << QPointF(26, 24) << QPointF(33, 24) << QPointF(34, 19) << QPointF(35, 17)
           << QPointF(42, 17);
        p.setPen(Pen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(st);
        // The label fits in the upper left above the lower steps; its box ends at y 15, over the
        // highest level at 17.
        FitText(p, QRectF(8, 7, 22, 8), "DRM", Qt::white);
    });
    Reg("tree_frsl", [](QPainter& p) {
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(170, 60, 120));
        QPainterPath c;
        c.moveTo(7, 36);
        // A parabola that starts flat: y is 36 at x 7, 30.5 in the middle and 14 at x 41. The free
        // space above its left part takes the letter.
        for (int x = 7; x <= 41; ++x)
            c.lineTo(x, 36 - 22 * qPow((x - 7) / 34.0, 2));
        p.setPen(Pen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(c);
        FitText(p, QRectF(7, 8, 20, 8), "f", Qt::white);
    });
    Reg("tree_fm", [](QPainter& p) { Badge(p, QColor(110, 110, 120), "Ф"); });
    Reg("tree_cooling", [](QPainter& p) {
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(40, 130, 200));
        // Thermometer with a falling curve.
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(11, 8, 7, 24), 3.5, 3.5);
        p.drawEllipse(QPointF(14.5, 34), 5.5, 5.5);
        // The red filling lies inside the white tube and bulb, leaving a white border as the
        // glass. The column covers x 13 to 16, centred on the bulb at 14.5.
        p.setBrush(pal::Red);
        p.drawEllipse(QPointF(14.5, 34), 3.5, 3.5);
        p.drawRect(QRectF(13, 22, 3, 12));
        QPainterPath c;
        c.moveTo(23, 12);
        // Exponential decay with a constant of 6 units: y is 12 at x 23, where the path starts,
        // about 28.4 at x 29 and 36.7 at x 41, approaching 38. Larger y is lower on the canvas, so
        // the curve falls.
        for (int x = 23; x <= 41; ++x)
            c.lineTo(x, 38 - 26 * qExp(-(x - 23) / 6.0));
        p.setPen(Pen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(c);
    });
    Reg("tree_complex", [](QPainter& p) {
        // The rear sheet is tinted and drawn first, so the front one, shifted down and left,
        // covers most of it and the pair reads as a stack.
        Sheet(p, QRectF(14, 3, 28, 34), QColor(230, 236, 245));
        Sheet(p, QRectF(6, 11, 28, 34));
        p.setPen(Pen(pal::Blue, 2.2, Qt::FlatCap));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(10, 21 + i * 6), QPointF(27, 21 + i * 6));
    });
    Reg("tree_user", [](QPainter& p) {
        Tile(p, QRectF(3, 3, 42, 42), 8, QColor(200, 150, 40));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(24, 17), 7, 7);
        QPainterPath body;
        body.moveTo(10, 41);
        // Both control points at y 22 pull the shoulders up to 26.75 at most, three quarters of
        // the way from 41. That leaves a small gap below the head, which ends at 24.
        body.cubicTo(10, 22, 38, 22, 38, 41);
        body.closeSubpath();
        p.drawPath(body);
    });
    Reg("tree_meas", [](QPainter& p) {
        // A pointer gauge: one saved measurement.
        Disc(p, {24, 26}, 19, QColor(240, 242, 245));
        p.setPen(Pen(pal::Ink, 2));
        for (int i = 0; i <= 6; ++i) {
            // Seven marks, 30 degrees apart, from the left over the top to the right. Between pi
            // and 2 pi the sine is negative, which is upwards on the canvas.
            const double a = M_PI + i * M_PI / 6;
            p.drawLine(QPointF(24 + 14 * qCos(a), 26 + 14 * qSin(a)), QPointF(24 + 17 * qCos(a), 26 + 17 * qSin(a)));
        }
        p.setPen(Pen(pal::Red, 3));
        p.drawLine(QPointF(24, 26), QPointF(35, 15));
        p.setBrush(pal::Ink);
        p.setPen(Qt::NoPen);
        // The hub goes on last to cover the needle's start at the pivot.
        p.drawEllipse(QPointF(24, 26), 3.5, 3.5);
    });
    Reg("tree_report", [](QPainter& p) {
        Sheet(p, QRectF(7, 2, 34, 44));
        p.setPen(Pen(pal::Grey, 2, Qt::FlatCap));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(12, 10 + i * 6), QPointF(30, 10 + i * 6));
        p.setPen(Qt::NoPen);
        p.setBrush(pal::Green);
        // Each bar's top and height add up to 41, which gives the three a common base line.
        p.drawRect(QRectF(12, 32, 5, 9));
        p.setBrush(pal::Blue);
        p.drawRect(QRectF(19, 28, 5, 13));
        p.setBrush(pal::Orange);
        p.drawRect(QRectF(26, 34, 5, 7));
    });
    Reg("power_transformer_icon_32", [](QPainter& p) {
        TransformerSymbol(p, {24, 24}, 10, pal::DarkBlue, 3.4);
        p.setPen(Pen(pal::DarkBlue, 3.4));
        p.drawLine(QPointF(24, 3), QPointF(24, 5));
    });
    Reg("system-software-update_9944", [](QPainter& p) {
        // A chip with a circular update arrow.
        Tile(p, QRectF(9, 9, 30, 30), 3, QColor(60, 70, 82));
        p.setPen(Pen(pal::Grey, 2.2, Qt::FlatCap));
        for (int i = 0; i < 4; ++i) {
            // Four pins per side, 6.5 apart, at 14, 20.5, 27 and 33.5. The same offset serves all
            // four sides, and each pin ends at the chip's edge, 9 or 39.
            const double t = 14 + i * 6.5;
            p.drawLine(QPointF(t, 3), QPointF(t, 9));
            p.drawLine(QPointF(t, 39), QPointF(t, 45));
            p.drawLine(QPointF(3, t), QPointF(9, t));
            p.drawLine(QPointF(39, t), QPointF(45, t));
        }
        p.setPen(Pen(pal::Green, 3.4, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree, hence the factors of 16. The arc starts at the top
        // and runs counter-clockwise for 270 degrees to the right side, leaving the upper right
        // quarter open.
        p.drawArc(QRectF(15, 15, 18, 18), 90 * 16, 270 * 16);
        QPolygonF head;
        // The base of the head is centred on the arc's start at (24, 15) and points right into the
        // open quarter, so the whole arrow reads as turning clockwise.
        head << QPointF(24, 10.5) << QPointF(31, 15) << QPointF(24, 19.5);
        p.setBrush(pal::Green);
        p.setPen(Qt::NoPen);
        p.drawPolygon(head);
    });
}

} // namespace

// Fills the icon table; until it has run, a lookup finds none of these names. The groups do not
// depend on each other, so their order is free, and a second call only stores the same painters
// again.
void RegisterIcons()
{
    RegisterToolIcons();
    RegisterKeyboardIcons();
    RegisterLamps();
    RegisterTreeIcons();
}

} // namespace gen
