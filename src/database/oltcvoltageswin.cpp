/*
 * Fills, shows and reads back a one-column table of tap voltages for one winding. SetVoltages has
 * to come first, because it stores the position count and the nominal position that both
 * calculations use. The calculations overwrite the rows from the spin boxes, and GetVoltages later
 * parses the cell texts, so the table text itself is the working data between the calls. Positions
 * count from 1, rows from 0.
 */
#include "oltcvoltageswin.h"

#include "appconfigstruct.h"
#include "messagebox.h"
#include "templatewin.h"

#include <QTableWidgetItem>

TOLTCVoltagesWin::TOLTCVoltagesWin(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    Frame = TTemplateWin::ConnectOkCancel(this);
    // ConnectOkCancel can yield no frame, so the button is only disabled when there is one.
    if (Frame)
        Frame->DisableButtons({TemplateButton_Database});
    connect(ui.pushButtonCalcByVoltage, &QPushButton::clicked, this, &TOLTCVoltagesWin::CalcByVoltage);
    connect(ui.pushButtonCalcByPercent, &QPushButton::clicked, this, &TOLTCVoltagesWin::CalcByPercent);
    // The chosen row stays marked while the keyboard or a spin box has the focus.
    QPalette palette = ui.tableWidgetVoltages->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(
        QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    ui.tableWidgetVoltages->setPalette(palette);
}

// A null values pointer is accepted and shows every position as 0. Calling it again rebuilds the
// table from scratch, since clear() drops items and headers alike.
void TOLTCVoltagesWin::SetVoltages(const QString& windingName, int switchType, int count, int nominalPosition,
    const double* values, double nominalVoltage)
{
    Count = count;
    NominalPosition = nominalPosition;

    QString switchText;
    switch (switchType) {
    case 1:
        switchText = QStringLiteral("РПН");
        break;
    case 2:
        switchText = QStringLiteral("ПБВ");
        break;
    case 3:
        switchText = QStringLiteral("РПН и ПБВ");
        break;
    default:
        break;
    }
    // Both texts go into one arg() call, so a percent sequence inside the winding name isn't taken
    // for a placeholder.
    setWindowTitle(QStringLiteral("Обмотка %1: Напряжения %2").arg(windingName, switchText));
    ui.label_Title->setText(windowTitle());

    ui.label_PosNominal->setText(QStringLiteral("Напряжение в номинальном\nположении %1").arg(NominalPosition));
    ui.label_Pos1->setText(QStringLiteral("Напряжение в\nположении 1, В"));
    ui.label_PosN->setText(QStringLiteral("Напряжение в\nположении %1, В").arg(Count));

    const double first = Count > 0 && values ? values[0] : 0;
    const double last = Count > 0 && values ? values[Count - 1] : 0;
    ui.doubleSpinBoxVoltageNominal->setValue(nominalVoltage);
    // An end voltage that is not positive is replaced by 110 % or 90 % of nominal: 10000 V gives
    // 11000 and 9000. Only the spin boxes get this default; the table rows keep the passed values.
    ui.doubleSpinBoxVoltage1->setValue(first > 0 ? first : nominalVoltage * 1.1);
    ui.doubleSpinBoxVoltageN->setValue(last > 0 ? last : nominalVoltage * 0.9);

    QTableWidget* table = ui.tableWidgetVoltages;
    table->clear();
    table->setRowCount(qMax(Count, 0));
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({QStringLiteral(" Напряжение, В ")});
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < Count; ++i) {
        table->setVerticalHeaderItem(i, new QTableWidgetItem(QStringLiteral(" Положение %1 ").arg(i + 1)));
        SetRowVoltage(i, values ? values[i] : 0);
    }
    if (NominalPosition >= 1 && NominalPosition <= Count)
        table->setCurrentCell(NominalPosition - 1, 0);
    table->resizeColumnsToContents();
}

// Creates the cell on first use and afterwards only changes its text. The text keeps six
// significant digits, so 10512.57 is shown, and later read back, as 10512.6.
void TOLTCVoltagesWin::SetRowVoltage(int row, double value)
{
    QTableWidget* table = ui.tableWidgetVoltages;
    QTableWidgetItem* item = table->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 0, item);
    }
    item->setText(AppLocale.toString(value, 'g', 6));
}

bool TOLTCVoltagesWin::GetVoltages(int count, double* values)
{
    QTableWidget* table = ui.tableWidgetVoltages;
    // A cell still being typed into when OK is pressed holds the operator's last value: leaving
    // the cell commits it.
    table->setCurrentIndex(QModelIndex());
    if (!values)
        return true;
    // Entries past the last row, and those whose row has no item, keep what the caller had in
    // them.
    for (int i = 0; i < count && i < table->rowCount(); ++i) {
        const QTableWidgetItem* item = table->item(i, 0);
        if (!item)
            continue;
        bool ok = false;
        const double value = AppLocale.toDouble(item->text(), &ok);
        values[i] = ok ? value : 0;
    }
    return true;
}

// Voltage falls by one equal step per position. With 10000 V nominal at position 3 of 5 and 2.5 %,
// the step is 250 and the rows become 10500, 10250, 10000, 9750, 9500. The end voltage boxes are
// then set to match.
void TOLTCVoltagesWin::CalcByPercent()
{
    const double nominal = ui.doubleSpinBoxVoltageNominal->value();
    const double step = nominal * ui.doubleSpinBoxPercent->value() / 100;
    for (int i = 1; i <= Count; ++i)
        SetRowVoltage(i - 1, nominal + step * (NominalPosition - i));
    ui.doubleSpinBoxVoltage1->setValue(nominal + step * (NominalPosition - 1));
    ui.doubleSpinBoxVoltageN->setValue(nominal + step * (NominalPosition - Count));
}

void TOLTCVoltagesWin::CalcByVoltage()
{
    const double nominal = ui.doubleSpinBoxVoltageNominal->value();
    const double first = ui.doubleSpinBoxVoltage1->value();
    // Both checks run before any row is written, so a refused input leaves the table as it was.
    // Equal voltages pass and give a flat section.
    if (nominal > first) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка ввода напряжения"),
            QStringLiteral("Напряжение Положения 1 должно быть больше или равно напряжения Номинального Положения !"),
            QStringLiteral("OK"));
        return;
    }
    const double last = ui.doubleSpinBoxVoltageN->value();
    if (nominal < last) {
        ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка ввода напряжения"),
            QStringLiteral("Напряжение Положения %1 должно быть меньше или равно напряжения Номинального Положения !")
                .arg(Count),
            QStringLiteral("OK"));
        return;
    }
    const int k = NominalPosition;
    // Each side of the nominal position is interpolated separately. With nominal 10000 at position
    // 3 of 5, first 11000 and last 9500, the rows are 11000, 10500, 10000, 9750, 9500. The divisor
    // k - 1 is never 0 here, because the loop doesn't run for k = 1; likewise Count - k below.
    for (int i = 1; i < k && i <= Count; ++i)
        SetRowVoltage(i - 1, nominal + (k - i) * (first - nominal) / (k - 1));
    if (k >= 1 && k <= Count)
        SetRowVoltage(k - 1, nominal);
    for (int i = k + 1; i <= Count; ++i)
        SetRowVoltage(i - 1, nominal + (i - k) * (last - nominal) / (Count - k));
    // The percentage is the mean step over the whole range, 3.75 in that example, so CalcByPercent
    // would not reproduce a table whose two sides differ in slope.
    if (Count > 1)
        ui.doubleSpinBoxPercent->setValue((first - last) / nominal / (Count - 1) * 100);
}
