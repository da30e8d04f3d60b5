/*
 * Shows the connection scheme for a test: a picture of the leads and terminals above a picture of
 * the tap changer. ShowScheme opens it in a modal frame; SetupScheme turns settings and nameplate
 * into picture names, a caption and the windings on each side, without drawing. The drawing waits
 * for paintEvent, which labels the upper picture at its own size and then scales both to the
 * window. Drawn links the two stages: new settings or a resize clear it, and the next paint
 * renders again. VectorGroupLetters and TerminalLabel also work without a window.
 */
#include "showschemewin.h"

#include "constants.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "setuphelpers.h"
#include "templatewin.h"
#include "ui_showschemewin.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int RowPitch = 176; // picture pixels between two terminal rows
const QColor JumperColor(176, 0, 208);

// Types that have a transformer winding on both sides of the drawing. For them Windings names a
// pair, not one winding: 0 is windings 0 and 2, 1 is 0 and 1, 2 is 1 and 2.
bool IsPairType(int tm)
{
    return tm == 1 || tm == 2 || tm == 4 || tm == 9 || tm == 12 || (tm >= 256 && tm <= 264);
}

// The winding on the left (side 0) or the right (side 1) of the drawing; -1 when the unit's own
// leads stand there.
int SideWinding(const TMeasurementSettingsStruct& s, int side)
{
    const int w = s.Windings;
    const int single = (w == 1 || w == 2) ? w : 0;
    switch (s.TestMode) {
    // One winding is drawn, on the side HVLVTest selects, and the unit's leads take the other. Any
    // HVLVTest besides 0 and 1 leaves both sides without a winding.
    case 3:
    case 8:
        if (s.HVLVTest == 0)
            return side == 0 ? single : -1;
        if (s.HVLVTest == 1)
            return side == 1 ? single : -1;
        return -1;
    case 5:
        return side == 1 ? (w == 1 ? 1 : 2) : -1;
    case 10:
        return side == 0 ? (w == 1 ? 1 : 0) : -1;
    default:
        if (IsPairType(s.TestMode))
            return side == 0 ? (w == 2 ? 1 : 0) : (w == 1 ? 1 : 2);
        return -1;
    }
}

bool HasNeutral(const TObjectParams* object, int winding)
{
    // Accepts the -1 of SideWinding, so callers need not check for an unused side first.
    if (!object || winding < 0 || winding > 2)
        return false;
    const int code = object->VectorGroup[winding];
    return code == WindingConnection_YN || code == WindingConnection_ZN;
}

QString NeutralLabel(const TObjectParams* object, int winding)
{
    if (!HasNeutral(object, winding))
        return QString();
    return winding == 0 ? QStringLiteral("N") : QStringLiteral("n");
}

// Whether the transformer's on-load tap changer sits on a winding the test measures.
bool ChangerOnTestedWinding(const TMeasurementSettingsStruct& s, const TObjectParams& object)
{
    const int oltc = object.OLTC;
    const int w = s.Windings;
    // For these types the changer counts on either winding of the pair, following the same pairing
    // as SideWinding. The remaining types are judged by the single winding in Windings.
    if (s.TestMode == 1 || s.TestMode == 4 || s.TestMode == 9 || s.TestMode == 12) {
        switch (w) {
        case 0:
            return oltc == 0 || oltc == 2;
        case 1:
            return oltc == 0 || oltc == 1;
        case 2:
            return oltc == 1 || oltc == 2;
        default:
            return false;
        }
    }
    return w >= 0 && w <= 2 && oltc == w;
}

QPixmap SchemeResource(const QString& name)
{
    // An unknown name gives a null pixmap, which the drawing code checks for.
    return QPixmap(QStringLiteral(":/schemes/") + name + QStringLiteral(".png"));
}
} // namespace

// Connection codes 0 to 3 index the tables; winding 0 gets capitals and windings 1 and 2 small
// letters. Anything out of range gives an empty string, which SetupScheme uses to drop that half
// of the caption.
QString VectorGroupLetters(int winding, int connection)
{
    static const QString hv[4] = {QStringLiteral("YN"), QStringLiteral("D"), QStringLiteral("Y"), QStringLiteral("Z")};
    static const QString lv[4] = {QStringLiteral("yn"), QStringLiteral("d"), QStringLiteral("y"), QStringLiteral("zn")};
    if (connection < 0 || connection > 3)
        return QString();
    if (winding == 0)
        return hv[connection];
    if (winding == 1 || winding == 2)
        return lv[connection];
    return QString();
}

QString TerminalLabel(const TMeasurementSettingsStruct& settings, const TObjectParams* object, int terminal)
{
    if (terminal < 0 || terminal > 5)
        return QString();
    // Terminals 0 to 2 are the left rows and 3 to 5 the right ones, so terminal 4 is the middle
    // row on the right. A side without a winding shows the unit's channel name instead.
    const int w = SideWinding(settings, terminal < 3 ? 0 : 1);
    if (!object || w < 0)
        return WindingChannelName(terminal);
    return object->TerminalNames[terminal % 3][w];
}

TShowSchemeWin::TShowSchemeWin(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TShowSchemeWin>())
{
    ui->setupUi(this);
    // The scaled pictures must not drive the layout, or every rescale would grow the window.
    ui->label_Scheme->setMinimumSize(1, 1);
    ui->label_LTSC->setMinimumSize(1, 1);
    // The frame is found through the parent, so the window must be created inside it. In any other
    // top-level window the buttons are left alone.
    Frame = window();
    if (auto* frame = qobject_cast<TTemplateWin*>(Frame)) {
        connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        frame->EnableButtons({TemplateButton_Cancel});
        frame->DisableButtons({TemplateButton_Database, TemplateButton_Status});
    }
}

TShowSchemeWin::~TShowSchemeWin() = default;

void TShowSchemeWin::ShowScheme(QWidget* parent, TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    // The cast selects the other overload; without it the call would match this one again and
    // never end.
    ShowScheme(parent, static_cast<const TObjectParams*>(object), settings);
}

void TShowSchemeWin::ShowScheme(
    QWidget* parent, const TObjectParams* object, const TMeasurementSettingsStruct* settings)
{
    if (!object || !settings)
        return;
    // The frame owns the window through its parent widget, so both go when the dialog closes. The
    // scheme is set up before exec, which blocks until then.
    const auto frame = std::make_unique<TTemplateWin>(parent);
    auto* window = new TShowSchemeWin(frame->ui.widgetBase);
    frame->SetContent(window);
    window->SetupScheme(object, settings);
    frame->exec();
}

// Settings are copied but the object is kept as a pointer, so it must outlive the window's
// painting. Outside the vibration and cooling tests it must not be null, as the nameplate is read
// directly.
void TShowSchemeWin::SetupScheme(const TObjectParams* object, const TMeasurementSettingsStruct* settings)
{
    Object = object;
    if (settings)
        settings->CopyTo(&Settings);
    FirstWinding = -1;
    SecondWinding = -1;
    GroupCaption.clear();
    Drawn = false;
    const int tm = Settings.TestMode;
    const int ph = Settings.Phase;

    if (tm == TDevice::Test_Vibration || tm == TDevice::Test_Cooling) {
        if (tm == TDevice::Test_Vibration) {
            const int construction = Settings.TransformerConstruction;
            SchemePicture = construction == 0 ? QStringLiteral("orvix1")
                : construction == 2           ? QStringLiteral("orvix3g")
                                              : QStringLiteral("orvix3");
            ChangerPicture = QStringLiteral("vibro");
            LabelRows = 3;
        } else {
            const int r = Settings.Regime;
            SchemePicture
                = (r == 8 || r == 10 || r == 12 || r == 14) ? QStringLiteral("cooling3") : QStringLiteral("cooling2");
            ChangerPicture = QStringLiteral("no_ltc");
            LabelRows = 1;
        }
        if (Frame)
            Frame->update();
        return;
    }

    FirstWinding = SideWinding(Settings, 0);
    SecondWinding = SideWinding(Settings, 1);

    // Upper picture: "<left>x<right>", 3 a side without neutral, 4 with it, 0 an unused side;
    // one phase by its letters.
    const TObjectParams& nameplate = *object;
    QString name = QStringLiteral("3x3");
    JumperTerminals = 3;
    // Clearing bit 4 maps codes 5, 6 and 7 to phases 1, 2 and 3, and 4 to 0. Code 8 stays 8, which
    // falls outside 1 to 3 and keeps the three-phase picture.
    const int p = ph & ~4;
    static const QString onePhase[3] = {QStringLiteral("Axa"), QStringLiteral("Bxb"), QStringLiteral("Cxc")};
    if (nameplate.Phases != 0) {
        name = onePhase[p == 2 ? 1 : p == 3 ? 2 : 0];
        LabelRows = 1;
        JumperTerminals = 4;
    } else {
        if (HasNeutral(object, FirstWinding))
            name[0] = QLatin1Char('4');
        if (HasNeutral(object, SecondWinding)) {
            name[2] = QLatin1Char('4');
            JumperTerminals = 4;
        }
        LabelRows = 3;
        if (p >= 1 && p <= 3)
            name = onePhase[p - 1];
    }
    if (tm == TDevice::Test_DRM) {
        JumperTerminals = 4;
    } else {
        // Runs after the phase letters are chosen, so it patches either form of name: 4x3 becomes
        // 4x0 and Axa becomes Ax0 when nothing stands on the right.
        if (FirstWinding == -1)
            name[0] = QLatin1Char('0');
        if (SecondWinding == -1)
            name[2] = QLatin1Char('0');
    }
    SchemePicture = name;

    const QString first
        = FirstWinding >= 0 ? VectorGroupLetters(FirstWinding, nameplate.VectorGroup[FirstWinding]) : QString();
    const QString second
        = SecondWinding >= 0 ? VectorGroupLetters(SecondWinding, nameplate.VectorGroup[SecondWinding]) : QString();
    // Two known groups give a caption such as YN/d; with one missing, the other stands alone
    // without a slash.
    if (!first.isEmpty() && !second.isEmpty())
        GroupCaption = first + QLatin1Char('/') + second;
    else
        GroupCaption = first.isEmpty() ? second : first;

    ChangerPicture = QStringLiteral("no_ltc");
    // The changer is shown only if the taps can move: range 1 to 19 shows it, while a range of 9
    // to 9 with position 9 does not.
    if (!IsUserTestType(tm) && ChangerOnTestedWinding(Settings, nameplate)
        && (Settings.OLTC0 != Settings.OLTC1 || Settings.LTCPos != Settings.OLTC0))
        ChangerPicture = QStringLiteral("ltc");

    if (Frame)
        Frame->update();
}

QImage TShowSchemeWin::LabelledSchemePicture() const
{
    QImage picture = SchemeResource(SchemePicture).toImage();
    const int tm = Settings.TestMode;
    if (picture.isNull() || tm == TDevice::Test_Vibration || tm == TDevice::Test_Cooling)
        return picture;
    // Labels are painted at the picture's own resolution before any scaling, so the fixed
    // coordinates hold for every window size.
    QPainter painter(&picture);
    PaintLabels(&painter);
    PaintJumper(&painter);
    return picture;
}

void TShowSchemeWin::PaintLabels(QPainter* painter) const
{
    QFont font = this->font();
    font.setPointSize(64);
    painter->setFont(font);
    const auto text = [painter](int left, int top, int right, int bottom, const QString& s) {
        painter->drawText(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::AlignCenter, s);
    };
    text(773, 272, 1134, 443, GroupCaption);
    const auto row = [&](int r) {
        // Rows start at 44, 220 and 396, matching the terminals in the picture. Row r carries
        // terminals r on the left and r + 3 on the right.
        const int top = 44 + RowPitch * r;
        if (FirstWinding >= 0)
            text(520, top, 735, top + 115, TerminalLabel(Settings, Object, r));
        if (SecondWinding >= 0)
            text(1192, top, 1407, top + 115, TerminalLabel(Settings, Object, r + 3));
    };
    if (LabelRows == 3) {
        for (int r = 0; r < 3; ++r)
            row(r);
    } else if (LabelRows == 1) {
        // A single label sits at the height of its own phase: code 6 reduces to 2 and lands on the
        // middle row.
        const int p = Settings.Phase & ~4;
        row(p == 2 ? 1 : p == 3 ? 2 : 0);
    }
    // The neutral is the fourth row, 44 + 3 * 176 = 572. Without a neutral the label is empty and
    // nothing appears.
    text(520, 572, 735, 687, NeutralLabel(Object, FirstWinding));
    text(1192, 572, 1407, 687, NeutralLabel(Object, SecondWinding));
}

void TShowSchemeWin::PaintJumper(QPainter* painter) const
{
    int x = 0;
    switch (Settings.TestMode) {
    case 4:
    case 9:
    case 12:
        x = Settings.AutoC == 1 ? 1770 : 1410;
        break;
    case 8:
        x = Settings.HVLVTest == 1 ? 140 : 1770;
        break;
    default:
        return;
    }
    painter->setPen(QPen(JumperColor, 15));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRect(QPoint(x + 15, 98), QPoint(x + 29, 112)));
    // Each arc joins two neighbouring terminals, so 3 terminals take 2 arcs and 4 take 3. The
    // circle drawn before the loop marks the first terminal, and each pass marks the next one
    // down.
    for (int i = 0; i + 2 <= JumperTerminals; ++i) {
        // The left half of the ellipse, from the upper terminal round to the lower one.
        painter->drawArc(QRect(x, 103 + RowPitch * i, 50, RowPitch), 90 * 16, 180 * 16);
        painter->drawEllipse(QRect(QPoint(x + 15, 274 + RowPitch * i), QPoint(x + 29, 288 + RowPitch * i)));
    }
}

void TShowSchemeWin::paintEvent(QPaintEvent* event)
{
    if (!Drawn && !SchemePicture.isEmpty()) {
        const QPixmap upper = QPixmap::fromImage(LabelledSchemePicture());
        const QPixmap lower = SchemeResource(ChangerPicture);
        const int wd = ui->widget_Data->width();
        const int hd = ui->widget_Data->height();
        const int pw = upper.width();
        const int ph = upper.height() + lower.height();
        int width = wd;
        // Height is the tighter side here, so the width is derived from it: stacked pictures of
        // 2000 by 1500 in an area of 1000 by 600 get a width of 800.
        if (pw > 0 && ph > 0 && double(wd) / pw > double(hd) / ph)
            width = int(double(pw) * hd / ph);
        ui->label_Scheme->setPixmap(upper.isNull() ? QPixmap() : upper.scaledToWidth(width, Qt::SmoothTransformation));
        ui->label_LTSC->setPixmap(lower.isNull() ? QPixmap() : lower.scaledToWidth(width, Qt::SmoothTransformation));
        // Keeps later repaints cheap; without it, every paint would set the pixmaps again and so
        // request another paint.
        Drawn = true;
    }
    QWidget::paintEvent(event);
}

void TShowSchemeWin::resizeEvent(QResizeEvent* event)
{
    // The rescaling is left to the next paint, which update requests.
    Drawn = false;
    QWidget::resizeEvent(event);
    update();
}
