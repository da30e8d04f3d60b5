// Pictures of ":/schemes/": connection schemes, tap-changer and sensor connections, and the
// vibration diagnosis drawings.
//
// The connection-scheme window paints terminal names, connection letters and jumpers onto the upper
// pictures at fixed picture coordinates, so the drawings keep these places:
//   terminal rows at y = 105 + 176 r (r = 0..2 phases, r = 3 neutral or return terminal);
//   left bushings at x = 495, right bushings at x = 1432 (a jumper at x = 1410 lands on them);
//   left lead clamps at x = 162, right lead clamps at x = 1792 (jumpers at x = 140 and x = 1770);
//   label boxes x 520..735 and 1192..1407 beside each row, and the caption box 773..1134 x 272..443
//   in the middle stay free of lines.
#include "draw.h"

#include <QLinearGradient>
#include <QtMath>

namespace gen {

namespace {

void Reg(const QString& name, PicturePainter painter)
{
    PicturePainters()[name] = std::move(painter);
}

constexpr double LeftBushingX = 495;
constexpr double RightBushingX = 1432;
constexpr double LeftClampX = 162;
constexpr double RightClampX = 1792;
constexpr double UnitLeft = 1960;
constexpr double UnitRight = 2480;

double RowY(int r)
{
    return 105 + 176 * r;
}

QColor RowColour(int r)
{
    const QColor cols[] = {pal::PhaseA, pal::PhaseB, pal::PhaseC, pal::PhaseN};
    return cols[qBound(0, r, 3)];
}

// Which terminal rows of one side are connected: '0' none, '3' three phases, '4' three phases and
// neutral, 'A'/'B'/'C' (or lower case) one phase and the return terminal.
std::vector<int> ConnectedRows(QChar side)
{
    switch (side.toUpper().unicode()) {
    case '3':
        return {0, 1, 2};
    case '4':
        return {0, 1, 2, 3};
    case 'A':
        return {0, 3};
    case 'B':
        return {1, 3};
    case 'C':
        return {2, 3};
    default:
        return {};
    }
}

void Bushing(QPainter& p, QPointF c, bool used)
{
    const QColor body = used ? QColor(176, 96, 52) : QColor(205, 205, 205);
    p.save();
    p.setPen(Pen(used ? QColor(100, 50, 25) : QColor(160, 160, 160), 4));
    p.setBrush(body);
    p.drawEllipse(c, 26, 26);
    p.setBrush(used ? pal::Steel : QColor(230, 230, 230));
    p.drawEllipse(c, 11, 11);
    p.restore();
}

void Clamp(QPainter& p, QPointF c, const QColor& col)
{
    p.save();
    // Crocodile clip: two jaws around the clamp point and a coloured sleeve towards the cable.
    p.setPen(Pen(pal::Ink, 3));
    p.setBrush(QColor(70, 74, 80));
    QPolygonF jaws;
    jaws << QPointF(c.x() - 26, c.y() - 16) << QPointF(c.x() + 14, c.y() - 10) << QPointF(c.x() + 14, c.y() + 10)
         << QPointF(c.x() - 26, c.y() + 16);
    p.drawPolygon(jaws);
    p.setBrush(col);
    p.drawRoundedRect(QRectF(c.x() - 58, c.y() - 13, 34, 26), 6, 6);
    p.setBrush(QColor(230, 232, 235));
    p.drawEllipse(c, 7, 7);
    p.restore();
}

// The measuring unit, at the right of every scheme.
void Unit(QPainter& p, const QRectF& r, const QString& socketText)
{
    Tile(p, r, 24, QColor(58, 66, 78));
    const QRectF screen(r.left() + 50, r.top() + 40, r.width() - 100, r.height() * 0.38);
    p.setBrush(QColor(25, 110, 170));
    p.setPen(Pen(pal::Ink, 4));
    p.drawRoundedRect(screen, 10, 10);
    Text(p, screen, "Quellon", Qt::white, screen.height() * 0.3, true);
    // Lamps of the front panel.
    const QColor lamps[] = {QColor(40, 230, 70), QColor(255, 45, 35), QColor(40, 120, 255)};
    for (int i = 0; i < 3; ++i)
        Lamp(p, QPointF(r.left() + 90 + i * 80, screen.bottom() + 60), 22, lamps[i], i == 0, false);
    if (!socketText.isEmpty())
        Text(p, QRectF(r.left() + 20, r.bottom() - 110, r.width() - 40, 90), socketText, Qt::white, 40, true);
}

void Socket(QPainter& p, QPointF c, const QString& label, bool labelBelow = false)
{
    p.save();
    p.setPen(Pen(pal::Ink, 4));
    p.setBrush(QColor(200, 205, 210));
    p.drawEllipse(c, 30, 30);
    p.setBrush(pal::Ink);
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 2 + M_PI / 4;
        p.drawEllipse(c + QPointF(14 * qCos(a), 14 * qSin(a)), 4.5, 4.5);
    }
    p.restore();
    if (!label.isEmpty()) {
        const QRectF lr
            = labelBelow ? QRectF(c.x() - 80, c.y() + 34, 160, 50) : QRectF(c.x() + 34, c.y() - 25, 140, 50);
        Text(p, lr, label, Qt::white, 38, true,
            labelBelow ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter));
    }
}

// Transformer tank between the bushing columns, with a two-winding core drawing that keeps the
// label and caption boxes free.
void Tank(QPainter& p)
{
    const QRectF tank(LeftBushingX, 28, RightBushingX - LeftBushingX, 684);
    QLinearGradient g(tank.topLeft(), tank.topRight());
    g.setColorAt(0, QColor(226, 236, 228));
    g.setColorAt(0.5, QColor(244, 249, 245));
    g.setColorAt(1, QColor(226, 236, 228));
    p.setBrush(g);
    p.setPen(Pen(QColor(70, 100, 78), 8));
    p.drawRoundedRect(tank, 30, 30);
    // Core: two legs joined by yokes; the caption box sits in the window between the legs.
    QPainterPath core;
    core.addRect(QRectF(752, 56, 404, 624));
    core.addRect(QRectF(806, 110, 296, 516));
    core.setFillRule(Qt::OddEvenFill);
    p.setBrush(QColor(170, 178, 188));
    p.setPen(Pen(pal::Ink, 4));
    p.drawPath(core);
    // Windings on the legs: left winding for the left terminals, right winding for the right ones.
    for (double x : {752.0, 1102.0}) {
        p.setBrush(QColor(205, 120, 55));
        p.setPen(Pen(QColor(120, 60, 20), 4));
        p.drawRoundedRect(QRectF(x - 14, 150, 82, 190), 10, 10);
        p.drawRoundedRect(QRectF(x - 14, 396, 82, 190), 10, 10);
        p.setPen(Pen(QColor(150, 80, 35), 3));
        for (int k = 1; k < 8; ++k) {
            p.drawLine(QPointF(x - 14, 150 + k * 23.75), QPointF(x + 68, 150 + k * 23.75));
            p.drawLine(QPointF(x - 14, 396 + k * 23.75), QPointF(x + 68, 396 + k * 23.75));
        }
    }
}

// One side's leads: from each connected bushing to its clamp, and the cable on to the unit.
void LeftLeads(QPainter& p, const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    for (int r : rows) {
        const double y = RowY(r);
        const QColor col = RowColour(r);
        p.setPen(Pen(pal::Ink, 14, Qt::FlatCap));
        p.drawLine(QPointF(LeftClampX + 10, y), QPointF(LeftBushingX - 24, y));
        p.setPen(Pen(col, 9, Qt::FlatCap));
        p.drawLine(QPointF(LeftClampX + 10, y), QPointF(LeftBushingX - 24, y));
        // Cable from the clamp to the left margin and down into the bundle.
        const double x = 82 - 14 * r;
        QPolygonF cable;
        cable << QPointF(LeftClampX - 58, y) << QPointF(x, y) << QPointF(x, 740 + 8 * r);
        p.setPen(Pen(pal::Ink, 8));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(cable);
        Clamp(p, QPointF(LeftClampX, y), col);
    }
    // The bundle runs under the tank to the unit's HV socket.
    p.setPen(Pen(pal::Ink, 26, Qt::RoundCap));
    p.drawLine(QPointF(40, 752), QPointF(2150, 752));
    p.drawLine(QPointF(2150, 752), QPointF(2150, 700));
    p.setPen(Pen(QColor(90, 96, 104), 16, Qt::RoundCap));
    p.drawLine(QPointF(40, 752), QPointF(2150, 752));
    p.drawLine(QPointF(2150, 752), QPointF(2150, 700));
    Text(p, QRectF(200, 714, 300, 34), QString::fromUtf8("кабель HV"), pal::Ink, 30, true,
        Qt::AlignLeft | Qt::AlignVCenter);
}

void RightLeads(QPainter& p, const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    for (int r : rows) {
        const double y = RowY(r);
        const QColor col = RowColour(r);
        p.setPen(Pen(pal::Ink, 14, Qt::FlatCap));
        p.drawLine(QPointF(RightBushingX + 24, y), QPointF(RightClampX - 10, y));
        p.setPen(Pen(col, 9, Qt::FlatCap));
        p.drawLine(QPointF(RightBushingX + 24, y), QPointF(RightClampX - 10, y));
        p.save();
        // Mirror the clamp so that its sleeve points to the unit.
        p.translate(2 * RightClampX, 0);
        p.scale(-1, 1);
        Clamp(p, QPointF(RightClampX, y), col);
        p.restore();
        p.setPen(Pen(pal::Ink, 8));
        p.drawLine(QPointF(RightClampX + 58, y), QPointF(UnitLeft, y));
    }
    Text(p, QRectF(RightClampX + 60, 10, 160, 40), QString::fromUtf8("кабель LV"), pal::Ink, 30, true);
}

void UpperScheme(QPainter& p, const QSize& sz, QChar left, QChar right)
{
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::white);
    Tank(p);
    const auto leftRows = ConnectedRows(left);
    const auto rightRows = ConnectedRows(right);
    for (int r = 0; r < 4; ++r) {
        const bool l = std::find(leftRows.begin(), leftRows.end(), r) != leftRows.end();
        const bool rr = std::find(rightRows.begin(), rightRows.end(), r) != rightRows.end();
        Bushing(p, QPointF(LeftBushingX, RowY(r)), l);
        Bushing(p, QPointF(RightBushingX, RowY(r)), rr);
    }
    LeftLeads(p, leftRows);
    RightLeads(p, rightRows);
    Unit(p, QRectF(UnitLeft, 60, UnitRight - UnitLeft, 640), QString());
    Text(p, QRectF(UnitLeft + 40, 560, 200, 60), "LV", Qt::white, 40, true, Qt::AlignLeft | Qt::AlignVCenter);
    Text(p, QRectF(2110, 630, 200, 60), "HV", Qt::white, 40, true, Qt::AlignLeft | Qt::AlignVCenter);
}

// Cooling test: resistance of the HV winding measured while the transformer cools down.
void CoolingScheme(QPainter& p, const QSize& sz, int leads)
{
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::white);
    Tank(p);
    std::vector<int> rows;
    for (int r = 0; r < leads; ++r)
        rows.push_back(r);
    for (int r = 0; r < 4; ++r) {
        Bushing(p, QPointF(LeftBushingX, RowY(r)), r < leads);
        Bushing(p, QPointF(RightBushingX, RowY(r)), false);
    }
    LeftLeads(p, rows);
    Unit(p, QRectF(UnitLeft, 60, UnitRight - UnitLeft, 640), QString());
    // Thermometer in the core window: the winding temperature follows the resistance.
    p.setBrush(Qt::white);
    p.setPen(Pen(pal::Ink, 5));
    p.drawRoundedRect(QRectF(930, 150, 46, 330), 23, 23);
    p.drawEllipse(QPointF(953, 520), 44, 44);
    p.setBrush(pal::Red);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(953, 520), 32, 32);
    p.drawRect(QRectF(943, 260, 20, 240));
    Text(p, QRectF(990, 280, 110, 90), "t°", pal::Ink, 72, true);
    Text(p, QRectF(820, 600, 270, 60), leads == 2 ? QString::fromUtf8("2 вывода") : QString::fromUtf8("3 вывода"),
        pal::Ink, 40, true);
}

// Vibration test: the tank seen from the front with the control points; the right part (not shown in
// the result window) holds the unit with its sensor.
void VibrationScheme(QPainter& p, const QSize& sz, int tanks, int points)
{
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::white);
    const double cx = 984;
    const QRectF area(150, 200, 1668, 480);
    // Tanks.
    const double gap = tanks > 1 ? 40 : 0;
    const double tw = (area.width() - gap * (tanks - 1)) / tanks;
    for (int t = 0; t < tanks; ++t) {
        const QRectF tank(area.left() + t * (tw + gap), area.top(), tw, area.height());
        QLinearGradient g(tank.topLeft(), tank.topRight());
        g.setColorAt(0, QColor(200, 216, 204));
        g.setColorAt(0.5, QColor(232, 242, 234));
        g.setColorAt(1, QColor(200, 216, 204));
        p.setBrush(g);
        p.setPen(Pen(QColor(70, 100, 78), 8));
        p.drawRoundedRect(tank, 24, 24);
        // Bushings: HV on the left half of the whole drawing, LV on the right half.
        const int perTank = tanks > 1 ? 1 : (points > 4 ? 3 : 1);
        for (int side = 0; side < 2; ++side) {
            for (int b = 0; b < perTank; ++b) {
                const double span = tank.width() / 2;
                const double x = tank.left() + side * span + span * (b + 1) / (perTank + 1);
                const double h = side == 0 ? 150 : 100;
                p.setBrush(QColor(176, 96, 52));
                p.setPen(Pen(QColor(100, 50, 25), 4));
                p.drawRect(QRectF(x - 12, tank.top() - h, 24, h));
                for (int s = 0; s < 5; ++s)
                    p.drawEllipse(QPointF(x, tank.top() - h + 20 + s * (h - 30) / 5), 24, 9);
            }
        }
        if (tanks > 1)
            Text(p, QRectF(tank.left(), tank.bottom() - 90, tank.width(), 70),
                QString::fromUtf8("Фаза %1").arg(QChar(u"ABC"[t])), QColor(70, 100, 78), 48, true);
    }
    Text(p, QRectF(area.left(), 10, cx - area.left() - 40, 70), QString::fromUtf8("Сторона ВН"), pal::Ink, 56, true);
    Text(p, QRectF(cx + 40, 10, area.right() - cx - 40, 70), QString::fromUtf8("Сторона НН"), pal::Ink, 56, true);
    p.setPen(QPen(pal::Grey, 5, Qt::DashLine));
    p.drawLine(QPointF(cx, 90), QPointF(cx, 770));
    // Control points, placed like the value boxes of the result window: pairs (upper, lower) in
    // columns that start at the centre line and go outwards.
    const int half = points / 2;
    for (int i = 0; i < points; ++i) {
        const bool left = i < half;
        const int col = left ? (half - 1 - i) / 2 : (i - half) / 2;
        const double x = left ? cx - 130 - col * 270 : cx + 130 + col * 270;
        const double y = (i % 2 == 0) ? area.top() + 110 : area.bottom() - 110;
        p.setBrush(pal::Orange);
        p.setPen(Pen(pal::Ink, 4));
        p.drawRoundedRect(QRectF(x - 44, y - 34, 88, 68), 10, 10);
        Text(p, QRectF(x - 44, y - 34, 88, 68), QString::number(i + 1), pal::Ink, 46, true);
    }
    // Unit and sensor in the part shown only by the scheme window.
    Unit(p, QRectF(2080, 60, 400, 640), QString());
    Text(p, QRectF(2080, 600, 400, 80), QString::fromUtf8("Вибро"), Qt::white, 40, true);
    p.setPen(Pen(pal::Ink, 8));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(2080, 640);
    cable.cubicTo(2020, 640, 2040, 380, 1990, 380);
    p.drawPath(cable);
    p.setBrush(pal::Orange);
    p.setPen(Pen(pal::Ink, 4));
    p.drawRoundedRect(QRectF(1968 + 4, 340, 30, 80), 6, 6);
}

// Lower pictures: the tap-changer control and the vibration sensor connection.
void TapChangerDrive(QPainter& p, bool connected)
{
    const QColor body = connected ? QColor(90, 110, 140) : QColor(170, 174, 180);
    Tile(p, QRectF(700, 110, 420, 430), 20, body);
    Text(p, QRectF(700, 130, 420, 60), QString::fromUtf8("Привод РПН"), Qt::white, 44, true);
    p.setBrush(QColor(240, 240, 230));
    p.setPen(Pen(pal::Ink, 4));
    p.drawRoundedRect(QRectF(800, 220, 220, 110), 10, 10);
    Text(p, QRectF(800, 220, 220, 110), "11", pal::Ink, 80, true);
    // Hand crank.
    p.setPen(Pen(pal::Ink, 10));
    p.drawLine(QPointF(910, 420), QPointF(980, 470));
    p.setBrush(pal::Steel);
    p.drawEllipse(QPointF(910, 420), 28, 28);
    // Winding with taps and the selector contact.
    p.setPen(Pen(pal::Copper, 10));
    for (int k = 0; k < 5; ++k) {
        p.drawLine(QPointF(200, 150 + k * 80), QPointF(300, 150 + k * 80));
        Coil(p, QPointF(200, 150 + k * 80), QPointF(200, 230 + k * 80), 2, 22, Pen(pal::Copper, 10));
    }
    p.setPen(Pen(pal::Ink, 8));
    p.setBrush(Qt::white);
    for (int k = 0; k < 5; ++k)
        p.drawEllipse(QPointF(310, 150 + k * 80), 12, 12);
    LineArrow(p, QPointF(480, 310), QPointF(330, 230), 8, pal::Red, 34);
    p.setPen(QPen(pal::Grey, 6, Qt::DashLine));
    p.drawLine(QPointF(480, 310), QPointF(700, 310));
    Text(p, QRectF(120, 560, 500, 60), QString::fromUtf8("Избиратель РПН"), pal::Ink, 40, true);
}

void LtcScheme(QPainter& p, const QSize& sz, bool connected)
{
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::white);
    TapChangerDrive(p, connected);
    Unit(p, QRectF(UnitLeft, 20, UnitRight - UnitLeft, 560), QString());
    Socket(p, QPointF(UnitLeft + 80, 470), QString::fromUtf8("РПН"));
    if (connected) {
        const struct {
            const char* text;
            QColor col;
        } wires[] = {{"Вверх", pal::Red}, {"Вниз", pal::Blue}, {"Общий", pal::Ink}};
        for (int i = 0; i < 3; ++i) {
            const double y = 250 + i * 90;
            p.setPen(Pen(wires[i].col, 12));
            p.setBrush(Qt::NoBrush);
            QPolygonF w;
            w << QPointF(1120, y) << QPointF(1700 + i * 30, y) << QPointF(1700 + i * 30, 470)
              << QPointF(UnitLeft + 50, 470);
            p.drawPolyline(w);
            Text(p, QRectF(1160, y - 70, 400, 60), QString::fromUtf8(wires[i].text), wires[i].col, 44, true,
                Qt::AlignLeft | Qt::AlignVCenter);
        }
        Text(p, QRectF(1150, 20, 780, 70), QString::fromUtf8("Управление РПН от прибора"), pal::Ink, 48, true);
    } else {
        Text(p, QRectF(1150, 150, 780, 300),
            QString::fromUtf8("Управление РПН\nне подключено:\nположение переключается\nвручную"), pal::Grey, 48, true);
    }
}

void SensorScheme(QPainter& p, const QSize& sz)
{
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::white);
    // A piece of tank wall with its ribs and the sensor on its magnetic base.
    QLinearGradient g(150, 0, 1000, 0);
    g.setColorAt(0, QColor(200, 216, 204));
    g.setColorAt(1, QColor(232, 242, 234));
    p.setBrush(g);
    p.setPen(Pen(QColor(70, 100, 78), 8));
    p.drawRect(QRectF(150, 60, 850, 500));
    p.setPen(Pen(QColor(150, 170, 155), 6));
    for (int i = 1; i < 6; ++i)
        p.drawLine(QPointF(150 + i * 142, 70), QPointF(150 + i * 142, 550));
    Tile(p, QRectF(520, 250, 130, 110), 12, QColor(60, 60, 70));
    Tile(p, QRectF(545, 190, 80, 70), 10, pal::Orange);
    Text(p, QRectF(200, 380, 760, 70), QString::fromUtf8("Датчик на магните"), pal::Ink, 44, true);
    p.setPen(Pen(QColor(40, 90, 200, 160), 8));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const double r = 90 + i * 45;
        p.drawArc(QRectF(585 - r, 305 - r, 2 * r, 2 * r), 120 * 16, 120 * 16);
    }
    p.setPen(Pen(pal::Ink, 12));
    QPainterPath cable;
    cable.moveTo(585, 190);
    cable.cubicTo(585, 40, 1500, 40, UnitLeft, 400);
    p.drawPath(cable);
    Unit(p, QRectF(UnitLeft, 20, UnitRight - UnitLeft, 560), QString());
    Socket(p, QPointF(UnitLeft + 80, 470), QString::fromUtf8("Вибро"));
    Text(p, QRectF(1100, 420, 760, 150), QString::fromUtf8("Установите датчик на стенку бака\nв точке контроля"),
        pal::Ink, 42, false);
}

// ---- Vibration diagnosis pictures ----------------------------------------------------------------
// Two tank walls seen at an angle, HV on the left, LV on the right. Every wall is cut into
// three columns and four bands: the yoke (steel) at the top and bottom, the windings (coil) in the
// middle. The diagnosis colours a cell by flood fill from a seed pixel, so each cell is opaque
// white and closed by a line at least two pixels wide.

enum class WallPart { Full, Steel, Coil };

constexpr double WallSlope = 0.43;
constexpr double WallTop = 10;
const double BandEdges[] = {0, 40, 78, 110, 140};
const double LeftColumns[] = {3, 43, 88, 128};

double WallTopY(double x)
{
    const double xl = x <= 170 ? x : 340 - x;
    return WallTop + WallSlope * (xl - 21);
}

QPolygonF WallCell(int col, int band, bool right)
{
    double x0 = LeftColumns[col], x1 = LeftColumns[col + 1];
    if (right) {
        const double t = x0;
        x0 = 340 - x1;
        x1 = 340 - t;
    }
    QPolygonF cell;
    cell << QPointF(x0, WallTopY(x0) + BandEdges[band]) << QPointF(x1, WallTopY(x1) + BandEdges[band])
         << QPointF(x1, WallTopY(x1) + BandEdges[band + 1]) << QPointF(x0, WallTopY(x0) + BandEdges[band + 1]);
    return cell;
}

void WallPicture(QPainter& p, const QSize& sz, WallPart part, bool threePhase)
{
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Cells without antialiasing, so that their insides are exactly white and their borders closed.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int side = 0; side < 2; ++side)
        for (int col = 0; col < 3; ++col)
            for (int band = 0; band < 4; ++band) {
                const bool steel = band == 0 || band == 3;
                const bool coloured = part == WallPart::Full || (part == WallPart::Steel) == steel;
                p.setBrush(coloured ? QColor(255, 255, 255) : (steel ? QColor(196, 202, 210) : QColor(226, 190, 160)));
                p.setPen(QPen(QColor(30, 34, 40), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.drawPolygon(WallCell(col, band, side == 1));
            }
    // The end face between the walls.
    QPolygonF face;
    face << QPointF(128, WallTopY(128)) << QPointF(212, WallTopY(212)) << QPointF(212, WallTopY(212) + 140)
         << QPointF(128, WallTopY(128) + 140);
    p.setBrush(QColor(214, 220, 226));
    p.drawPolygon(face);
    p.setRenderHint(QPainter::Antialiasing, true);
    Text(p, QRectF(130, WallTopY(128) + 8, 40, 18), QString::fromUtf8("ВН"), pal::Ink, 13, true);
    Text(p, QRectF(170, WallTopY(128) + 8, 40, 18), QString::fromUtf8("НН"), pal::Ink, 13, true);
    Text(p, QRectF(130, WallTopY(128) + 58, 80, 24),
        threePhase ? QString::fromUtf8("3 фазы") : QString::fromUtf8("1 фаза"), pal::Ink, 13, true);
    const QString partText = part == WallPart::Full ? QString::fromUtf8("общее")
        : part == WallPart::Steel                   ? QString::fromUtf8("сталь")
                                                    : QString::fromUtf8("обмотки");
    Text(p, QRectF(130, WallTopY(128) + 90, 80, 24), partText, pal::Grey, 13, true);
}

// Construction elements: three phase panels, each with an HV column and an LV column, upper and
// lower half.
const double PanelEdges[][2] = {{2, 177}, {182, 353}, {358, 535}};

void ConstructionPicture(QPainter& p, const QSize& sz)
{
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < 3; ++i) {
        const double x0 = PanelEdges[i][0], x1 = PanelEdges[i][1];
        const double mid = qRound((x0 + x1) / 2);
        p.setRenderHint(QPainter::Antialiasing, true);
        Text(p, QRectF(x0, 0, (x1 - x0) / 2, 18), QString::fromUtf8("ВН"), pal::Grey, 13, true);
        Text(p, QRectF(mid, 0, (x1 - x0) / 2, 18), QString::fromUtf8("НН"), pal::Grey, 13, true);
        Text(p, QRectF(mid - 30, 0, 60, 18), QString::fromUtf8("Фаза %1").arg(QChar(u"ABC"[i])), pal::Ink, 13, true);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(30, 34, 40), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(QColor(255, 255, 255));
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 2; ++r) {
                const double left = c == 0 ? x0 : mid;
                const double right = c == 0 ? mid : x1;
                const double top = r == 0 ? 20 : 70;
                const double bottom = r == 0 ? 70 : 132;
                p.drawRect(QRectF(left, top, right - left, bottom - top));
            }
    }
}

void TransL1L2(QPainter& p, const QSize& sz)
{
    p.fillRect(QRectF(0, 0, sz.width(), sz.height()), Qt::white);
    // Top view: the tank, the active part closer to one wall, and the two distances.
    p.setBrush(QColor(232, 242, 234));
    p.setPen(Pen(QColor(70, 100, 78), 2.5));
    p.drawRect(QRectF(6, 6, 188, 40));
    Tile(p, QRectF(34, 12, 40, 28), 3, QColor(205, 120, 55));
    LineArrow(p, QPointF(7, 56), QPointF(34, 56), 1.5, pal::Blue, 6, true);
    LineArrow(p, QPointF(74, 56), QPointF(193, 56), 1.5, pal::Red, 6, true);
    p.setPen(QPen(pal::Grey, 1, Qt::DashLine));
    p.drawLine(QPointF(34, 40), QPointF(34, 62));
    p.drawLine(QPointF(74, 40), QPointF(74, 62));
    Text(p, QRectF(8, 10, 26, 18), "L1", pal::Blue, 13, true);
    Text(p, QRectF(110, 14, 60, 24), "L2", pal::Red, 16, true);
}

} // namespace

void RegisterSchemes()
{
    const char* upper[] = {"3x3", "3x4", "4x3", "4x4", "0x3", "0x4", "3x0", "4x0", "Axa", "Bxb", "Cxc", "0xa", "0xb",
        "0xc", "Ax0", "Bx0", "Cx0"};
    for (const char* name : upper) {
        const QString n = QString::fromLatin1(name);
        Reg(n, [n](QPainter& p, const QSize& sz) { UpperScheme(p, sz, n.at(0), n.at(2)); });
    }
    Reg("cooling2", [](QPainter& p, const QSize& sz) { CoolingScheme(p, sz, 2); });
    Reg("cooling3", [](QPainter& p, const QSize& sz) { CoolingScheme(p, sz, 3); });
    Reg("orvix1", [](QPainter& p, const QSize& sz) { VibrationScheme(p, sz, 1, 4); });
    Reg("orvix3", [](QPainter& p, const QSize& sz) { VibrationScheme(p, sz, 1, 12); });
    Reg("orvix3g", [](QPainter& p, const QSize& sz) { VibrationScheme(p, sz, 3, 12); });
    Reg("ltc", [](QPainter& p, const QSize& sz) { LtcScheme(p, sz, true); });
    Reg("no_ltc", [](QPainter& p, const QSize& sz) { LtcScheme(p, sz, false); });
    Reg("vibro", SensorScheme);
}

void RegisterVibrationPictures()
{
    Reg("full_1", [](QPainter& p, const QSize& sz) { WallPicture(p, sz, WallPart::Full, false); });
    Reg("full_3", [](QPainter& p, const QSize& sz) { WallPicture(p, sz, WallPart::Full, true); });
    Reg("steel_1", [](QPainter& p, const QSize& sz) { WallPicture(p, sz, WallPart::Steel, false); });
    Reg("steel_3", [](QPainter& p, const QSize& sz) { WallPicture(p, sz, WallPart::Steel, true); });
    Reg("coil", [](QPainter& p, const QSize& sz) { WallPicture(p, sz, WallPart::Coil, true); });
    Reg("construction", ConstructionPicture);
    Reg("trans_l1_l2", TransL1L2);
}

} // namespace gen
