/*
 * Builds a non-modal window at the right edge of the primary screen whose three checkboxes act as
 * lamps, driven by the hardware link's LED signal. The constructor reads the configuration once to
 * decide whether the log shows, stacks the controls, connects to the link and only then asks it to
 * emit the lamp state. Callers feed the log through AppendTraffic, and the event filter turns a
 * right press on it into a menu that can also clear or mark it.
 */
#include "hardwaretrafficwin.h"

#include "appconfigstruct.h"
#include "ui_hardwaretrafficwin.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTime>

namespace {
// The radius is half the 80-pixel side, which makes the indicator a circle. Unchecked it is
// transparent, so an unlit lamp lets what lies beneath it show.
QString LampStyle(const QString& colour)
{
    return QStringLiteral("QCheckBox::indicator { width: 80px; height: 80px; border-radius: 40px; border: 0; } "
                          "QCheckBox::indicator:unchecked { background-color: transparent; } "
                          "QCheckBox::indicator:checked { background-color: %1; } ")
        .arg(colour);
}
} // namespace

THardwareTrafficWin::THardwareTrafficWin(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::THardwareTrafficWin>())
{
    ui->setupUi(this);
    ShowLog = AppConfig.ShowJSONTraffic != 0;
    ui->plainTextEditLog->setVisible(ShowLog);
    // A press over the text arrives at the viewport and one on the frame at the editor itself, so
    // both need the filter.
    if (ShowLog) {
        ui->plainTextEditLog->installEventFilter(this);
        ui->plainTextEditLog->viewport()->installEventFilter(this);
    }

    // Eight digits are read as #AARRGGBB: C0 is an alpha of 192 out of 255, so about a quarter of
    // the background shows through a lit lamp.
    ui->checkBox_Red->setStyleSheet(LampStyle(QStringLiteral("#C0FF0000")));
    ui->checkBox_Green->setStyleSheet(LampStyle(QStringLiteral("#C000FF00")));
    ui->checkBox_Blue->setStyleSheet(LampStyle(QStringLiteral("cyan")));
    ui->toolButton_Start->setStyleSheet(
        QStringLiteral("QToolButton { border: 0; width: 60px; height: 60px; border-radius: 30px; "
                       "background-color: #C0D3D3D3; padding: 0; margin: 0; }"));
    ui->checkBox_Red->raise();
    ui->checkBox_Green->raise();
    ui->checkBox_Blue->raise();
    ui->toolButton_Start->raise();

    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onLedsChanged, this, &THardwareTrafficWin::LedsChanged,
            Qt::UniqueConnection);
        // The on-screen button stands for the panel button where the pins are emulated.
        THardwareInterface* link = HardwareInterface;
        connect(ui->toolButton_Start, &QToolButton::pressed, link, [link] { link->PressVirtualStartButton(true); });
        connect(ui->toolButton_Start, &QToolButton::released, link, [link] { link->PressVirtualStartButton(false); });
        // After the connect above, since a signal emitted earlier would not reach LedsChanged.
        HardwareInterface->EmitLedsChanged();
    }

    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const int top = area.top() + 40;
        // QRect::bottom() is top + height - 1, hence the + 1. On a screen of 1080 rows from 0,
        // bottom is 1079 and top 40: the height is 1079 - 50 - 40 + 1 = 990, and the last row,
        // 1029, stays 50 above the screen's last.
        const int height = ShowLog ? area.bottom() - 50 - top + 1 : ui->widget_LEDs->minimumHeight();
        setGeometry(area.right() - width() + 1, top, width(), height);
    }
}

THardwareTrafficWin::~THardwareTrafficWin() = default;

void THardwareTrafficWin::LedsChanged(const THardwareInterface::LED_STATE*, bool* LedOn)
{
    if (!LedOn)
        return;
    ui->checkBox_Red->setChecked(LedOn[THardwareInterface::Led_Red]);
    ui->checkBox_Green->setChecked(LedOn[THardwareInterface::Led_Green]);
    ui->checkBox_Blue->setChecked(LedOn[THardwareInterface::Led_Blue]);
}

// QDialog's close handler also calls reject() and ignores the event while the dialog stays
// visible, so the title bar's close button leaves the window open too.
void THardwareTrafficWin::reject() { }

// Writes to the log even while it is hidden. The document may be null; then only the line with the
// time and the text is added.
void THardwareTrafficWin::AppendTraffic(
    const QString& text, const QJsonDocument* document, QJsonDocument::JsonFormat format)
{
    QString line = QTime::currentTime().toString(Qt::TextDate);
    if (!text.isEmpty())
        line += QStringLiteral("\t\t") + text;
    ui->plainTextEditLog->appendPlainText(line);
    if (document && document->isObject())
        ui->plainTextEditLog->appendPlainText(QString::fromUtf8(document->toJson(format)));
}

bool THardwareTrafficWin::eventFilter(QObject* watched, QEvent* event)
{
    const bool onLog = watched == ui->plainTextEditLog || watched == ui->plainTextEditLog->viewport();
    if (!ShowLog || !onLog || event->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::RightButton)
        return QDialog::eventFilter(watched, event);

    QMenu* menu = ui->plainTextEditLog->createStandardContextMenu();
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Стереть Лог"));
    // Counted only in the handler, so a menu closed without a choice uses up no number: with
    // MarkCounter at 2 it offers 3 until that mark is set.
    const int nextMark = MarkCounter + 1;
    QAction* mark = menu->addAction(QStringLiteral("Поставить отметку  -----  %1  -----").arg(nextMark));
    connect(clear, &QAction::triggered, ui->plainTextEditLog, &QPlainTextEdit::clear);
    connect(mark, &QAction::triggered, this, [this, nextMark] {
        MarkCounter = nextMark;
        ui->plainTextEditLog->appendPlainText(QStringLiteral("----------  %1  ----------").arg(nextMark));
    });
    // exec() returns after the menu has closed and the chosen handler has run, so the menu can be
    // deleted here.
    menu->exec(press->globalPosition().toPoint());
    delete menu;
    return true;
}
