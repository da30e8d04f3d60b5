// Pictures of ":/images/": splash, alarm, front panel, start button, logo, test menu and phase colours.
#include "draw.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>

namespace gen {

namespace {

// Stores the painter in the table that PicturePainters() returns, keyed by the bare picture name.
// Assigning through the brackets means a name registered twice keeps the later painter.
void Reg(const QString& name, PicturePainter painter)
{
    PicturePainters()[name] = std::move(painter);
}

// The maker's mark: a ring with a lightning bolt.
void Logo(QPainter& p, QPointF c, double r)
{
    // The disc has to come first, since the ring and the bolt are painted over it. The ring's
    // stroke covers 0.63 r to 0.77 r, and the bolt reaches 0.55 r above and below the centre, so
    // its height fits inside the ring.
    Disc(p, c, r, QColor(20, 90, 170));
    // The save and restore pair keeps the ring's pen and empty brush from leaking into Bolt or
    // back to the caller.
    p.save();
    p.setPen(Pen(Qt::white, r * 0.14));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.7, r * 0.7);
    p.restore();
    Bolt(p, QRectF(c.x() - r * 0.36, c.y() - r * 0.55, r * 0.72, r * 1.1), pal::Yellow);
}

// Positions and text heights are fractions of the width and height, so the layout follows the
// requested size. The grid pitch, trace step and pen widths are fixed and do not grow with it.
// Later items cover earlier ones, so the background, grid and trace must stay ahead of the drawing
// and the texts.
void Splash(QPainter& p, const QSize& sz)
{
    const double w = sz.width(), h = sz.height();
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(18, 44, 82));
    bg.setColorAt(1, QColor(8, 20, 40));
    p.fillRect(QRectF(0, 0, w, h), bg);
    // A faint grid, like a scope screen.
    p.setPen(Pen(QColor(255, 255, 255, 18), 1));
    for (int x = 0; x < w; x += 30)
        p.drawLine(QPointF(x, 0), QPointF(x, h));
    for (int y = 0; y < h; y += 30)
        p.drawLine(QPointF(0, y), QPointF(w, y));
    // A sine trace across the bottom.
    QPainterPath trace;
    trace.moveTo(0, h * 0.86);
    // Three full periods span the width, because x / w runs from 0 to 1 and is multiplied by 6 pi.
    // At w = 600 the first crest falls at x = 50. Subtracting the sine makes positive values go
    // up, as y grows downwards in Qt.
    for (int x = 0; x <= w; x += 2)
        trace.lineTo(x, h * 0.86 - h * 0.035 * qSin(x / w * 6 * M_PI));
    p.setPen(Pen(QColor(80, 220, 140, 160), 2));
    p.drawPath(trace);

    TransformerDrawing(p, QRectF(w * 0.03, h * 0.14, w * 0.42, h * 0.62), 3);

    // The mark and the text box beside it share the centre line at 0.2 h. The radius is 0.07 h and
    // the text starts 0.05 w to the right of the centre, so the two stay apart while w is more
    // than 1.4 h.
    Logo(p, QPointF(w * 0.58, h * 0.2), h * 0.07);
    Text(p, QRectF(w * 0.63, h * 0.13, w * 0.35, h * 0.14), "OSTREL", QColor(190, 210, 235), h * 0.07, true,
        Qt::AlignLeft | Qt::AlignVCenter);
    Text(p, QRectF(w * 0.48, h * 0.28, w * 0.5, h * 0.26), "Quellon", Qt::white, h * 0.2, true,
        Qt::AlignLeft | Qt::AlignVCenter);
    Text(p, QRectF(w * 0.49, h * 0.53, w * 0.5, h * 0.18),
        QString::fromUtf8("Прибор для комплексных\nиспытаний силовых трансформаторов"), QColor(200, 220, 240),
        h * 0.045, false, Qt::AlignLeft | Qt::AlignTop);
}

// Nearly everything is measured in units of h; the width affects just the background and the
// instruction text. The picture therefore has to be clearly wider than tall: the triangle's base
// ends at 1.7 h, and the text box has a positive width only when w exceeds 1.04 h.
void Alarm(QPainter& p, const QSize& sz)
{
    const double w = sz.width(), h = sz.height();
    p.fillRect(QRectF(0, 0, w, h), Qt::white);
    // Emergency stop: a red mushroom button on a yellow plate.
    const QPointF c(h * 0.52, h * 0.52);
    // The plate spans 0.06 h to 0.98 h both ways. Its caption starts at 0.82 h, just under the
    // dark collar, which ends at 0.79 h.
    Tile(p, QRectF(c.x() - h * 0.46, c.y() - h * 0.46, h * 0.92, h * 0.92), h * 0.08, pal::Yellow);
    Text(p, QRectF(c.x() - h * 0.44, c.y() + h * 0.3, h * 0.88, h * 0.14), QString::fromUtf8("АВАРИЙНЫЙ СТОП"),
        pal::Ink, h * 0.062, true);
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    // This collar is larger than the red disc painted over it, which leaves a dark rim 0.04 h
    // wide.
    p.drawEllipse(c, h * 0.27, h * 0.27);
    Disc(p, c, h * 0.23, pal::Red);
    p.setPen(Pen(QColor(255, 255, 255, 120), h * 0.02));
    p.setBrush(Qt::NoBrush);
    // QPainter takes arc angles in sixteenths of a degree, counted anticlockwise from three
    // o'clock. This highlight runs from 100 to 170 degrees, on the upper left of the button.
    p.drawArc(QRectF(c.x() - h * 0.17, c.y() - h * 0.17, h * 0.34, h * 0.34), 100 * 16, 70 * 16);
    // Warning triangle and instruction on the right.
    const double tx = h * 1.12;
    QPolygonF tri;
    // The apex is at tx + 0.3 h, midway between the base corners at tx + 0.02 h and tx + 0.58 h.
    // The box of the exclamation mark is centred on that same x, so the two must move together.
    tri << QPointF(tx + h * 0.3, h * 0.08) << QPointF(tx + h * 0.58, h * 0.56) << QPointF(tx + h * 0.02, h * 0.56);
    p.setBrush(pal::Yellow);
    p.setPen(Pen(pal::Ink, h * 0.03));
    p.drawPolygon(tri);
    FitText(p, QRectF(tx + h * 0.25, h * 0.22, h * 0.1, h * 0.28), "!", pal::Ink);
    Text(p, QRectF(h * 1.02, h * 0.62, w - h * 1.04, h * 0.34), QString::fromUtf8("Поверните грибок,\nчтобы отпустить"),
        pal::Ink, h * 0.075, true);
}

// Front panel of the instrument with two lamps and the start button with its blue ring.
void PanelLeds(QPainter& p, const QSize& sz)
{
    // The background, border and screws follow the given size, but lamps, captions and button stay
    // at fixed pixels. The picture needs about 400 by 307 pixels to hold them, and another size
    // shifts them relative to the frame.
    const double w = sz.width(), h = sz.height();
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(196, 202, 208));
    bg.setColorAt(1, QColor(150, 156, 164));
    p.fillRect(QRectF(0, 0, w, h), bg);
    p.setPen(Pen(QColor(90, 96, 104), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 4, w - 8, h - 8), 12, 12);
    // Screws in the corners.
    for (QPointF s : {QPointF(18, 18), QPointF(w - 18, 18), QPointF(18, h - 18), QPointF(w - 18, h - 18)}) {
        Disc(p, s, 6, pal::Steel);
        p.setPen(Pen(pal::Ink, 1.5));
        p.drawLine(s - QPointF(4, 0), s + QPointF(4, 0));
    }
    // Lamp places match the check boxes laid over the picture.
    Lamp(p, QPointF(97, 75), 30, QColor(40, 230, 70), false, false);
    Lamp(p, QPointF(281, 74), 30, QColor(255, 45, 35), false, false);
    // Caption boxes are 120 wide and start 60 left of their lamp's centre: 97 - 60 = 37 here and
    // 281 - 60 = 221 for the next. Move a lamp and its caption together.
    Text(p, QRectF(37, 118, 120, 24), QString::fromUtf8("РАБОТА"), pal::Ink, 17, true);
    Text(p, QRectF(221, 117, 120, 24), QString::fromUtf8("ОПАСНО"), pal::Ink, 17, true);
    // Start button with the blue lamp ring.
    const QPointF b(191, 262);
    QRadialGradient ring(b, 48);
    // Inside the first stop the gradient stays plain blue, up to 0.6 * 48 = 28.8, which the disc
    // of radius 32 hides. The visible band from 32 to 44 shows the fade, and stops short of the
    // darkest colour at 48.
    ring.setColorAt(0.6, QColor(40, 120, 255));
    ring.setColorAt(1, QColor(20, 50, 120));
    p.setBrush(ring);
    p.setPen(Pen(pal::Ink, 2));
    p.drawEllipse(b, 44, 44);
    Disc(p, b, 32, QColor(225, 228, 232));
    Text(p, QRectF(b.x() - 30, b.y() - 12, 60, 24), QString::fromUtf8("ПУСК"), pal::Ink, 16, true);
    Text(p, QRectF(250, 220, 150, 80), QString::fromUtf8("Кнопка\nзапуска\nизмерения"), pal::Ink, 16, false,
        Qt::AlignLeft | Qt::AlignVCenter);
}

void StartButton(QPainter& p, const QSize& sz)
{
    const double w = sz.width(), h = sz.height();
    p.fillRect(QRectF(0, 0, w, h), Qt::white);
    Tile(p, QRectF(2, 2, w - 4, h - 4), 10, QColor(222, 226, 231));
    // The round button sits where the on-screen button is laid over the picture.
    const QPointF c(55, 54);
    QRadialGradient ring(c, 44);
    // The fade begins at 0.7 * 44 = 30.8, right at the edge of the disc of radius 31 drawn next,
    // so nearly the whole visible ring is shaded.
    ring.setColorAt(0.7, QColor(40, 120, 255));
    ring.setColorAt(1, QColor(20, 50, 120));
    p.setBrush(ring);
    p.setPen(Pen(pal::Ink, 1.5));
    p.drawEllipse(c, 41, 41);
    Disc(p, c, 31, QColor(240, 242, 245));
    QPolygonF tri;
    // The corner offsets -8, -8 and +14 put the triangle's centre of mass within a pixel of the
    // button's centre, so it looks centred although its bounding box lies to the right.
    tri << QPointF(c.x() - 8, c.y() - 13) << QPointF(c.x() + 14, c.y()) << QPointF(c.x() - 8, c.y() + 13);
    p.setBrush(pal::Green);
    p.setPen(Qt::NoPen);
    p.drawPolygon(tri);
    // Both texts start at 100, past the ring's edge at 55 + 41 = 96, and end 4 pixels before the
    // right side. The width must exceed 104 for the boxes to exist.
    Text(p, QRectF(100, 14, w - 104, 40), QString::fromUtf8("ПУСК"), pal::Ink, 26, true);
    Text(p, QRectF(100, 54, w - 104, 44), QString::fromUtf8("нажмите\nкнопку"), pal::Grey, 15, false);
}

void OstrelIcon(QPainter& p, const QSize& sz)
{
    // Maps a 48 by 48 design onto the requested size. The divisor is a double because integer
    // division would give 0 for sizes under 48. The axes scale separately, so a size that is not
    // square turns the disc into an ellipse.
    p.scale(sz.width() / 48.0, sz.height() / 48.0);
    Logo(p, QPointF(24, 24), 22);
}

// Phase colour swatches: A yellow, B green, C red; three-phase shows all three.
void PhaseColour(QPainter& p, const QSize& sz, const QString& phase)
{
    const double w = sz.width(), h = sz.height();
    // The half-pixel inset centres the one-pixel outline on the border pixels, so it is not cut
    // off at the picture's edge.
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    p.setPen(Pen(pal::Ink, 1));
    if (phase == "3") {
        const QColor cols[] = {pal::PhaseA, pal::PhaseB, pal::PhaseC};
        for (int i = 0; i < 3; ++i) {
            const QRectF part(r.left() + i * r.width() / 3, r.top(), r.width() / 3, r.height());
            p.setBrush(cols[i]);
            // Set again for each cell, so that the outline does not depend on the pen FitText
            // leaves behind.
            p.setPen(Pen(pal::Ink, 1));
            p.drawRect(part);
            FitText(p, part.adjusted(part.width() * 0.28, h * 0.18, -part.width() * 0.28, -h * 0.18),
                QString(QChar(u"ABC"[i])), i == 0 ? pal::Ink : Qt::white);
        }
        return;
    }
    // The comparison is case-sensitive and whatever is not "a" or "b" gets the C colour, so
    // callers must pass lower case. The label is upper-cased separately below.
    const QColor col = phase == "a" ? pal::PhaseA : (phase == "b" ? pal::PhaseB : pal::PhaseC);
    p.setBrush(col);
    p.drawRoundedRect(r, 3, 3);
    FitText(p, QRectF(w * 0.38, h * 0.15, w * 0.24, h * 0.7), phase.toUpper(), phase == "a" ? pal::Ink : Qt::white);
}

// Test-type menu pictures, 128 x 128, drawn on a 100 x 100 canvas.
void MenuTile(QPainter& p, const QSize& sz, const QColor& col, const std::function<void(QPainter&)>& body)
{
    // At 128 pixels one canvas unit becomes 1.28 pixels. The scale is still active when body runs,
    // so bodies draw in 0 to 100 coordinates whatever the picture size.
    p.scale(sz.width() / 100.0, sz.height() / 100.0);
    Tile(p, QRectF(2, 2, 96, 96), 14, col);
    p.setBrush(QColor(255, 255, 255, 235));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 8, 84, 84), 10, 10);
    // The body starts with no pen and a nearly white brush, so it must set its own before drawing
    // lines or shapes. The white panel gives it the area from 8 to 92.
    body(p);
}

void Core(QPainter& p, const QRectF& r)
{
    // Magnetic core window: a thick rectangular frame.
    QPainterPath core;
    core.addRect(r);
    core.addRect(r.adjusted(r.width() * 0.22, r.height() * 0.18, -r.width() * 0.22, -r.height() * 0.18));
    // The window is inside both rectangles, so the odd-even rule leaves it empty. Under winding
    // fill it would be solid, since both rectangles run the same way round.
    core.setFillRule(Qt::OddEvenFill);
    p.setBrush(pal::Steel);
    p.setPen(Pen(pal::Ink, 1.5));
    p.drawPath(core);
}

// Each entry pairs an outer painter, which receives the real size, with an inner body that
// MenuTile calls on the same painter after scaling it. Coordinates in the inner bodies are
// therefore canvas units, not pixels.
void RegisterMenuPictures()
{
    Reg("mm11", [](QPainter& p, const QSize& sz) {
        // Demagnetization: a shrinking hysteresis loop.
        MenuTile(p, sz, QColor(110, 110, 120), [](QPainter& p) {
            p.setPen(Pen(pal::Grey, 1.5));
            p.drawLine(QPointF(14, 50), QPointF(86, 50));
            p.drawLine(QPointF(50, 14), QPointF(50, 86));
            for (int i = 0; i < 4; ++i) {
                // The scale goes 1, 0.76, 0.52, 0.28, shrinking each loop towards the centre. The
                // hue below drops from 210 to 90 in step.
                const double s = 1.0 - i * 0.24;
                QPainterPath loop;
                for (int k = 0; k <= 72; ++k) {
                    const double t = k / 72.0 * 2 * M_PI;
                    // The tanh flattens the top and bottom like saturation, and the 0.5 phase
                    // shift makes the loop lean. The outer loop reaches 32 units sideways and
                    // about 26.6 up and down. Step 72 lands on the starting point and closes the
                    // curve.
                    const QPointF pt(50 + 32 * s * qCos(t), 50 - 30 * s * std::tanh(2.5 * qSin(t + 0.5)) * 0.9);
                    if (k == 0)
                        loop.moveTo(pt);
                    else
                        loop.lineTo(pt);
                }
                p.setPen(Pen(QColor::fromHsv(210 - i * 40, 200, 200), 2.6));
                p.setBrush(Qt::NoBrush);
                p.drawPath(loop);
            }
        });
    });
    Reg("mm12", [](QPainter& p, const QSize& sz) {
        // Turns ratio: two windings on a core and N1 : N2.
        MenuTile(p, sz, pal::Blue, [](QPainter& p) {
            Core(p, QRectF(22, 14, 56, 50));
            // The coils at x = 28 and x = 72 sit on the middle of the core's side limbs, which are
            // 56 * 0.22 = 12.3 units wide. Changing the core rectangle means moving them too.
            Coil(p, QPointF(28, 20), QPointF(28, 58), 6, 6, Pen(pal::Copper, 3.5));
            Coil(p, QPointF(72, 58), QPointF(72, 20), 3, 6, Pen(pal::Copper, 3.5));
            Text(p, QRectF(8, 66, 84, 24), "N1 : N2", pal::DarkBlue, 19, true);
        });
    });
    Reg("mm13", [](QPainter& p, const QSize& sz) {
        // Vector group: a clock face with star and delta vectors.
        MenuTile(p, sz, QColor(120, 80, 190), [](QPainter& p) {
            p.setPen(Pen(pal::Ink, 2));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(50, 50), 38, 38);
            for (int i = 0; i < 12; ++i) {
                // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for
                // y. For i = 3 the mark lies at the right, at three o'clock.
                const double a = i * M_PI / 6;
                p.drawLine(
                    QPointF(50 + 32 * qSin(a), 50 - 32 * qCos(a)), QPointF(50 + 37 * qSin(a), 50 - 37 * qCos(a)));
            }
            LineArrow(p, QPointF(50, 50), QPointF(50, 18), 3.5, pal::Red, 9);
            // The angle 11 * pi / 6 is 330 degrees, eleven o'clock, which agrees with the 11 in
            // the label. Change both together.
            LineArrow(p, QPointF(50, 50), QPointF(50 + 27 * qSin(11 * M_PI / 6), 50 - 27 * qCos(11 * M_PI / 6)), 3.5,
                pal::Blue, 9);
            Text(p, QRectF(30, 58, 40, 20), "Y/d-11", pal::Ink, 12, true);
        });
    });
    Reg("mm21", [](QPainter& p, const QSize& sz) {
        // Winding resistance: a coil with an ohmmeter symbol.
        MenuTile(p, sz, QColor(200, 110, 30), [](QPainter& p) {
            Coil(p, QPointF(14, 34), QPointF(86, 34), 6, 10, Pen(pal::Copper, 4));
            p.setPen(Pen(pal::Ink, 2.5));
            p.drawLine(QPointF(14, 34), QPointF(14, 70));
            p.drawLine(QPointF(86, 34), QPointF(86, 70));
            // The leads stop at 34 and 66, exactly on the rim of the meter circle of radius 16
            // around x = 50.
            p.drawLine(QPointF(14, 70), QPointF(34, 70));
            p.drawLine(QPointF(66, 70), QPointF(86, 70));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(50, 70), 16, 16);
            FitText(p, QRectF(40, 61, 20, 18), QString::fromUtf8("Ω"), pal::Ink);
        });
    });
    Reg("mm22", [](QPainter& p, const QSize& sz) {
        // No-load: a peaky magnetising current under the voltage sine.
        MenuTile(p, sz, QColor(30, 150, 150), [](QPainter& p) {
            p.setPen(Pen(pal::Grey, 1.5));
            p.drawLine(QPointF(12, 50), QPointF(88, 50));
            QPainterPath u, i;
            for (int x = 12; x <= 88; ++x) {
                const double t = (x - 12) / 76.0 * 2 * M_PI;
                const QPointF pu(x, 50 - 30 * qSin(t));
                // The fifth power is odd, so it keeps the sine's sign while thinning its peaks:
                // 0.5 becomes about 0.03. The quarter-period shift puts this curve's peaks where
                // the voltage crosses the axis.
                const QPointF pi(x, 50 + 26 * qPow(qSin(t - M_PI / 2), 5));
                if (x == 12)
                    u.moveTo(pu), i.moveTo(pi);
                else
                    u.lineTo(pu), i.lineTo(pi);
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(Pen(pal::Blue, 3));
            p.drawPath(u);
            p.setPen(Pen(pal::Red, 3));
            p.drawPath(i);
            Text(p, QRectF(60, 12, 30, 18), "I0", pal::Red, 16, true);
            Text(p, QRectF(12, 70, 30, 18), "P0", pal::Blue, 16, true);
        });
    });
    Reg("mm23", [](QPainter& p, const QSize& sz) {
        // Short circuit: two windings, the secondary shorted by a jumper.
        MenuTile(p, sz, QColor(190, 50, 60), [](QPainter& p) {
            Core(p, QRectF(26, 14, 48, 48));
            Coil(p, QPointF(31, 20), QPointF(31, 56), 5, 5.5, Pen(pal::Copper, 3.5));
            Coil(p, QPointF(69, 56), QPointF(69, 20), 5, 5.5, Pen(pal::Copper, 3.5));
            p.setPen(Pen(QColor(176, 0, 208), 4));
            p.setBrush(Qt::NoBrush);
            // Three lines join the right coil's ends, (69, 20) and (69, 56), by way of x = 86,
            // outside the core's edge at 74.
            p.drawLine(QPointF(69, 20), QPointF(86, 20));
            p.drawLine(QPointF(86, 20), QPointF(86, 56));
            p.drawLine(QPointF(69, 56), QPointF(86, 56));
            Text(p, QRectF(8, 64, 84, 26), QString::fromUtf8("Uк, Zк"), pal::DarkRed, 19, true);
        });
    });
    Reg("mm31", [](QPainter& p, const QSize& sz) {
        // Cooling: thermometer and the resistance falling as the winding cools.
        MenuTile(p, sz, QColor(40, 130, 200), [](QPainter& p) {
            p.setBrush(Qt::white);
            p.setPen(Pen(pal::Ink, 2));
            p.drawRoundedRect(QRectF(14, 14, 12, 52), 6, 6);
            p.drawEllipse(QPointF(20, 74), 10, 10);
            p.setBrush(pal::Red);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(20, 74), 7, 7);
            // The column reaches down to 70, past the top of the red bulb at 67, so the two merge
            // and cover the outlines between them.
            p.drawRect(QRectF(17.5, 30, 5, 40));
            p.setPen(Pen(pal::Ink, 1.8));
            p.drawLine(QPointF(36, 16), QPointF(36, 84));
            p.drawLine(QPointF(36, 84), QPointF(90, 84));
            QPainterPath c;
            for (int x = 38; x <= 88; ++x) {
                // The curve starts at y = 22 and decays towards 80 with a constant of 14 units:
                // about 58.7 at x = 52 and 78.4 at x = 88, still above the axis at 84.
                const QPointF pt(x, 80 - 58 * qExp(-(x - 38) / 14.0));
                if (x == 38)
                    c.moveTo(pt);
                else
                    c.lineTo(pt);
            }
            p.setPen(Pen(pal::Blue, 3));
            p.setBrush(Qt::NoBrush);
            p.drawPath(c);
            Text(p, QRectF(62, 18, 28, 20), "R(t)", pal::Ink, 14, true);
        });
    });
    Reg("mm32", [](QPainter& p, const QSize& sz) {
        // DRM: current staircase with the dips at each tap change.
        MenuTile(p, sz, QColor(60, 120, 60), [](QPainter& p) {
            p.setPen(Pen(pal::Ink, 1.8));
            p.drawLine(QPointF(12, 14), QPointF(12, 86));
            p.drawLine(QPointF(12, 86), QPointF(90, 86));
            QPolygonF st;
            double y = 76;
            double x = 14;
            st << QPointF(x, y);
            for (int k = 0; k < 4; ++k) {
                x += 12;
                // From each tread the line dips 7 units, then jumps to one unit short of the next
                // tread. In the first pass it goes (26, 76), (28, 83), (31, 63), then (32, 62).
                // Four passes of 18 across and 14 up end at (86, 20).
                st << QPointF(x, y) << QPointF(x + 2, y + 7) << QPointF(x + 5, y - 13);
                y -= 14;
                x += 6;
                st << QPointF(x, y);
            }
            st << QPointF(88, y);
            p.setPen(Pen(pal::Red, 3));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(st);
            Text(p, QRectF(14, 14, 50, 20), QString::fromUtf8("РПН"), pal::DarkGreen, 16, true);
        });
    });
    Reg("mm33b", [](QPainter& p, const QSize& sz) {
        // Vibration: a transformer with sensor and vibration waves.
        MenuTile(p, sz, QColor(90, 90, 170), [](QPainter& p) {
            TransformerDrawing(p, QRectF(10, 14, 60, 74), 3);
            p.setBrush(pal::Orange);
            p.setPen(Pen(pal::Ink, 1.5));
            p.drawRect(QRectF(62, 56, 8, 10));
            p.setPen(Pen(QColor(90, 90, 170), 2.5));
            p.setBrush(Qt::NoBrush);
            for (int i = 0; i < 3; ++i) {
                const double r = 8 + i * 7;
                // The arcs share the sensor's centre (66, 61) and open to the right, from -50 to
                // +50 degrees. The radii are 8, 15 and 22, so the largest ends at x = 88, inside
                // the white panel.
                p.drawArc(QRectF(66 - r, 61 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
            }
        });
    });
}

} // namespace

// Nothing is drawn here; the calls just fill the table, so this must run before a picture is
// looked up by name. Running it again replaces the entries with equal ones.
void RegisterImages()
{
    Reg("quellon", Splash);
    Reg("quellon_alarm", Alarm);
    Reg("panel_leds", PanelLeds);
    Reg("start_button", StartButton);
    Reg("ostrel_icon", OstrelIcon);
    // The phase is captured by value because the painter is called after this loop's list is gone.
    // The same string ends the picture name and selects the colour, with "3" giving the three-cell
    // swatch.
    for (const QString& ph : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("3")})
        Reg("phase_color_" + ph, [ph](QPainter& p, const QSize& sz) { PhaseColour(p, sz, ph); });
    RegisterMenuPictures();
}

} // namespace gen
