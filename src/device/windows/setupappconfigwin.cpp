/*
 * Runs the instrument's settings page inside a template frame. ShowSettings builds both, and only
 * an accepted frame applies the optional device page and then saves the configuration, in that
 * order. A timer keeps the clock editor current until the operator edits it; two flags tell such
 * an edit from the page's own filling. Switching on the access point keeps the frame's buttons off
 * from the start until the access point is down again or has failed to start.
 */
#include "setupappconfigwin.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "deviceseams.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "safesave.h"
#include "savedjsonparameters.h"
#include "templatewin.h"
#include "ui_setupappconfigwin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRandomGenerator64>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

const QStringList WiFiKeyDigits
    = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};

namespace {
constexpr int MinimumKeyLength = 8; // the shortest key WPA accepts
constexpr int DefaultKeyDigits = 4;

// Uniform index below size, by rejection on the smallest covering bit mask.
int RandomIndex(int size)
{
    // For size 10 the mask grows through 1, 3 and 7 to 15. Masked values 10 to 15 are drawn again,
    // which keeps the ten indices equally likely, where a remainder would favour the low ones. The
    // size must be positive: no value is below 0, and the loop would not end.
    quint64 mask = 0;
    while (mask < quint64(size - 1))
        mask = (mask << 1) | 1;
    for (;;) {
        const quint64 value = QRandomGenerator64::global()->generate64() & mask;
        if (value < quint64(size))
            return int(value);
    }
}

// Lets disabled buttons and popups be painted before a call that holds up this thread. Input
// already queued is handled here as well, so controls that must not react have to be disabled
// first.
void ProcessPendingEvents()
{
    QCoreApplication::processEvents();
}
} // namespace

QString GenerateWiFiKey(int count)
{
    if (count < 0)
        count = DefaultKeyDigits;
    const int length = count >= MinimumKeyLength ? count : MinimumKeyLength;
    // Count 4 gives length 8 and zeros 4, so four zeros and four random digits; count 10 gives
    // zeros 0 and ten random digits. An index is drawn for the leading places too and goes unused
    // there.
    const int zeros = length - count;
    QString key;
    key.reserve(length);
    for (int i = 0; i < length; ++i) {
        const int index = RandomIndex(int(WiFiKeyDigits.size()));
        key += i < zeros ? WiFiKeyDigits.first() : WiFiKeyDigits.at(index);
    }
    return key;
}

TSetupAppConfigWin::TSetupAppConfigWin(QWidget* parent, int serial)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TSetupAppConfigWin>())
{
    ui->setupUi(this);
    // window() finds the frame only if the page was created inside it. Under another window Frame
    // stays null, and the page works without the frame's buttons.
    Frame = qobject_cast<TTemplateWin*>(window());
    if (Frame) {
        connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, Frame, &QDialog::reject);
        connect(Frame->ui.toolButton_Ok, &QToolButton::clicked, this, &TSetupAppConfigWin::OnOk);
    }
    ui->label_Firmware->hide();
    connect(ui->pushButton_Update, &QPushButton::clicked, this, &TSetupAppConfigWin::StartUpdater);
    connect(ui->toolButton_SetWiFi, &QToolButton::clicked, this, [this, serial]() { OnWiFiOn(serial); });
    connect(ui->toolButton_SetTime, &QToolButton::clicked, this, &TSetupAppConfigWin::OnSetTime);
    if (Frame) {
        Frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard});
        Frame->DisableButtons({TemplateButton_Database});
    }

    // The signal does not say who changed the value; FillingClock, raised by SetClockEditor, marks
    // the page's own changes, the first fill below included.
    connect(ui->dateTimeEdit1, &QDateTimeEdit::dateTimeChanged, this, [this]() {
        if (!FillingClock)
            ClockEdited = true;
    });
    SetClockEditor(QDateTime::currentDateTime());
    ui->comboBox_DB->hide();
    ui->label_DB->hide();

    if (ClockTimerId != 0)
        killTimer(ClockTimerId);
    ClockTimerId = startTimer(ClockRefreshMs, Qt::CoarseTimer);
}

TSetupAppConfigWin::~TSetupAppConfigWin()
{
    if (ClockTimerId != 0)
        killTimer(ClockTimerId);
}

void TSetupAppConfigWin::ShowSettings(QWidget* parent, int serial, const QString& configPath)
{
    // The frame lives until this function returns, past exec(), so the controls can still be read
    // after the window has closed.
    auto frame = std::make_unique<TTemplateWin>(parent);
    auto page = new TSetupAppConfigWin(frame->ui.widgetBase, serial);
    frame->SetContent(page);

    // Without the device page the window still sets the instrument up.
    TDevicePage* devicePage = nullptr;
    if (auto factory = TDeviceSeams::DevicePages.RequireQuietly()) {
        devicePage = factory->CreateDevicePage(page->ui->scrollAreaWidgetContents);
        if (devicePage)
            frame->SetContent(devicePage->PageWidget(), page->ui->scrollAreaWidgetContents);
    }

    // Only the device page and the file wait for OK: a system time already set from the page is
    // not taken back by Cancel.
    if (frame->exec() == QDialog::Accepted) {
        // Before the save, or whatever the device page puts into the configuration would miss the
        // file.
        if (devicePage)
            devicePage->ApplyDevicePage();
        const QString path = configPath.isEmpty() ? QDir(ProgramDir()).filePath(ConfigFileName) : configPath;
        // Through the record, so that a damaged file is kept aside before it is replaced.
        if (!AppConfig.TSavedJSONParameters::SaveToFile(path))
            ShowSaveFailure(path);
    }
}

void TSetupAppConfigWin::OnOk()
{
    if (Frame)
        Frame->accept();
}

void TSetupAppConfigWin::SetClockEditor(const QDateTime& dateTime)
{
    // setDateTime emits its signal before it returns, so the flag needs to be up only around this
    // call. ClockEdited is cleared last, and the timer's refreshes go on from here.
    FillingClock = true;
    ui->dateTimeEdit1->setDateTime(dateTime);
    FillingClock = false;
    ClockEdited = false;
}

void TSetupAppConfigWin::RefreshClock()
{
    // Replacing what the operator is typing would set a time nobody asked for.
    if (ClockEdited)
        return;
    SetClockEditor(QDateTime::currentDateTime());
}

void TSetupAppConfigWin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == ClockTimerId)
        RefreshClock();
    else
        QWidget::timerEvent(event);
}

// After a failure ClockEdited stays as it was, so the timer does not overwrite the operator's
// entry and it can be tried again.
void TSetupAppConfigWin::OnSetTime()
{
    if (THardwareInterface::SetSystemDateTime(ui->dateTimeEdit1->dateTime(), QString())) {
        // The editor follows the clock again.
        ClockEdited = false;
        ShowMessage(QMessageBox::Information, QStringLiteral("Информация"),
            QStringLiteral("Системное время установлено"), QStringLiteral("OK"));
    } else {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
            QStringLiteral("Не могу установить системное время!"), QStringLiteral("OK"));
    }
}

// The caller has to close the popup, and must not use the pointer afterwards, since closing
// deletes it.
QWidget* TSetupAppConfigWin::ShowProgressPopup(const QString& text)
{
    auto popup = new QWidget(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Set before show(), because a change of modality on a visible window takes effect only when
    // it is shown again.
    popup->setWindowModality(Qt::ApplicationModal);
    popup->resize(400, 60);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // On an available area of 1920 x 1080 from 0, 0 the centre is 959, 539, which puts the
        // popup's corner at 760, 510.
        QRect area(QPoint(0, 0), popup->size());
        area.moveCenter(screen->availableGeometry().center());
        popup->move(area.topLeft());
    }
    auto layout = new QVBoxLayout(popup);
    layout->setAlignment(Qt::AlignCenter);
    auto label = new QLabel(text, popup);
    label->setFont(font());
    layout->addWidget(label);
    popup->show();
    ProcessPendingEvents();
    return popup;
}

void TSetupAppConfigWin::OnWiFiOn(int Serial)
{
    const QString key = GenerateWiFiKey(AppConfig.PCount);
    // The number is written unsigned, so a serial of -1 would appear as 4294967295.
    const QString ssid = ProductName + QStringLiteral("_") + QString::number(uint(Serial));

    const std::vector<int> frameButtons{TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard};
    if (Frame)
        Frame->DisableButtons(frameButtons);
    // Disabled before pending events are processed, so that a second click already in the queue
    // cannot start this method again from within itself.
    ui->toolButton_SetWiFi->setEnabled(false);
    ProcessPendingEvents();

    QWidget* popup = ShowProgressPopup(QStringLiteral("Включаю режим удаленного управления..."));
    // Without a hardware link this is false, and the operator gets the same message as after a
    // failed start.
    const bool ok = HardwareInterface && HardwareInterface->ConfigureHotspot(ssid, key);
    popup->close();
    ProcessPendingEvents();
    if (ok) {
        // The access point stays on exactly as long as this box is open.
        ShowMessage(QMessageBox::Information, ProductName,
            QStringLiteral("Включен режим удаленного управления!\n\n\nТочка доступа Wi-Fi:\t") + ssid
                + QStringLiteral("\n\nКлюч безопасности:\t") + key + QStringLiteral("\n"),
            QStringLiteral("Отключить"));
        popup = ShowProgressPopup(QStringLiteral("Отключаю режим удаленного управления..."));
        if (HardwareInterface)
            HardwareInterface->StopHotspot();
        // Runs after the access point has been stopped and under the same popup; where no rebuild
        // is registered the step is skipped.
        if (auto database = TDeviceSeams::DatabaseRebuild.RequireQuietly())
            database->RebuildDatabase();
        popup->close();
        ProcessPendingEvents();
    } else {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), QStringLiteral("Не могу запустить WiFi!"),
            QStringLiteral("OK"));
    }

    // Success and failure both come through here, so the buttons return either way.
    if (Frame)
        Frame->EnableButtons(frameButtons);
    ui->toolButton_SetWiFi->setEnabled(true);
}

void TSetupAppConfigWin::StartUpdater()
{
    // What the updater does is its own business; its output reaches the log.
    THardwareInterface::RunShellCommand(
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("updater")), {});
}
