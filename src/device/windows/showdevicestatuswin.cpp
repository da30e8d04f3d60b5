/*
 * Shows the unit's status in a two-column table with a red fault list beneath it. A timer asks the
 * hardware link for the status, and the answers come back separately through two signals, one for
 * plain status and one for measurement results. Both end in UpdateFromStatus, which rewrites the
 * values and the fault text. ShowDeviceStatus wraps the page in a frame of its own and blocks
 * until that is closed.
 */
#include "showdevicestatuswin.h"

#include "appconfigstruct.h"
#include "deviceseams.h"
#include "devicestruct.h"
#include "hardwareinterface.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "ui_showdevicestatuswin.h"

#include <QHeaderView>
#include <QTimerEvent>

namespace {
// The index is the table row: 0 to 9 follow the values array in UpdateFromStatus, while 10 and 11
// are the version and the unit number written there by row number. A label can move only together
// with its value.
const char* const RowLabels[TShowDeviceStatusWin::RowCount] = {
    "Максимальная температура в элементах контроля в приборе °С",
    "Температура измерительных цепей(Tизм) °С",
    "Температура источника 1 (Tист1) °С",
    "Температура источника 2 (Tист2) °С",
    "Температура источника 3 (Tист3) °С",
    "Температура цепей переключения(Tрел) °С",
    "Температура защит(Тзщт) °С",
    "Обороты вентилятора №1",
    "Обороты вентилятора №2",
    "Обороты вентилятора №3",
    "Версия ПО контроллера",
    "Номер прибора",
};

// Without the registered texts, 18 shows as 0x12 and 0 as an empty string. The unsigned cast keeps
// the bits, so a word with its top bit set shows as eight hexadecimal digits instead of a negative
// number.
QString ErrorsText(int errors)
{
    if (auto texts = TDeviceSeams::FaultTexts.RequireQuietly())
        return texts->DeviceErrorsText(unsigned(errors));
    // Without the texts of the result windows the faults still show, as the raw word.
    return errors == 0 ? QString() : QStringLiteral("0x") + QString::number(unsigned(errors), 16);
}
} // namespace

TShowDeviceStatusWin::TShowDeviceStatusWin(QWidget* parent, int pollIntervalMs)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TShowDeviceStatusWin>())
{
    ui->setupUi(this);
    Frame = qobject_cast<TTemplateWin*>(window());
    if (Frame) {
        connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, Frame, &QDialog::reject);
        Frame->EnableButtons({TemplateButton_Cancel});
        // Not a second time from its own frame.
        Frame->DisableButtons({TemplateButton_Database, TemplateButton_Status});
    }
    if (HardwareInterface) {
        connect(
            HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TShowDeviceStatusWin::onGetStatusStruct);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
            &TShowDeviceStatusWin::onGetMeasurementResultsStruct);
    }

    QTableWidget* table = ui->tableWidget_Status;
    table->setRowCount(RowCount);
    table->setColumnCount(2);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    // Both cells get an item here because UpdateFromStatus writes through item(row, 1) without
    // testing for null.
    for (int row = 0; row < RowCount; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(RowLabels[row])));
        table->setItem(row, 1, new QTableWidgetItem(QString()));
    }

    QPalette palette = ui->textEdit_Errors->palette();
    palette.setColor(QPalette::Text, Qt::red);
    ui->textEdit_Errors->setPalette(palette);
    ui->textEdit_Errors->setTextColor(Qt::red);
    ui->textEdit_Errors->setReadOnly(true);

    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The call without an index sets all columns, so the mode of column 0 has to come after it.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    // With 0 or less the page does not poll and shows only what the link emits for other reasons.
    if (pollIntervalMs > 0)
        TimerId = startTimer(pollIntervalMs);
}

TShowDeviceStatusWin::~TShowDeviceStatusWin() = default;

void TShowDeviceStatusWin::ShowDeviceStatus(QWidget* parent)
{
    auto* frame = new TTemplateWin(parent);
    auto* page = new TShowDeviceStatusWin(frame->ui.widgetBase);
    frame->SetContent(page);
    frame->exec();
    // The page was created inside the frame and goes with it.
    delete frame;
}

void TShowDeviceStatusWin::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    if (aStatusStruct)
        UpdateFromStatus(*aStatusStruct);
}

// Measurement results are read as a status too, so the table also follows answers that arrive as
// results.
void TShowDeviceStatusWin::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult)
{
    if (aResult)
        UpdateFromStatus(*aResult);
}

void TShowDeviceStatusWin::UpdateFromStatus(const TStatusStruct& status)
{
    const double values[10] = {status.Temper, status.TMain, status.TSrc1, status.TSrc2, status.TSrc3, status.TRly,
        status.TPS, status.Fan1, status.Fan2, status.Fan3};
    QTableWidget* table = ui->tableWidget_Status;
    // Six significant digits without trailing zeros: 36.50 shows as 36.5, with the locale's
    // decimal sign, and a whole fan speed has no fraction.
    for (int row = 0; row < 10; ++row)
        table->item(row, 1)->setText(AppLocale.toString(values[row], 'g', 6));
    ui->textEdit_Errors->setText(ErrorsText(status.Errors));
    table->item(10, 1)->setText(DeviceInfo.VER);
    // A serial of 0 leaves the cell as it is: empty at first, or with the number shown earlier.
    if (DeviceInfo.SERIAL != 0)
        table->item(11, 1)->setText(AppLocale.toString(DeviceInfo.SERIAL));
}

void TShowDeviceStatusWin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // This only asks; the table changes when the answer's signal arrives.
    if (HardwareInterface)
        HardwareInterface->RequestStatus();
}
