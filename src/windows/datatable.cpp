/*
 * Shows live channel readings in a table with one row per channel. SetupDataTable creates the
 * cells, and the other functions change only cells that exist, so it has to run first. ChannelRole
 * picks the icon and the grey of unused channels, while IsDCTestMode decides whether phases and
 * frequency are greyed and left blank. The frequency belongs to the whole record and is kept in
 * row 0 alone.
 */
#include "datatable.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "measurementdatastruct.h"
#include "measurementsettingsstruct.h"
#include "usersettingsstruct.h"

#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

namespace {
constexpr int Rows = TMeasurementDataStruct::ChannelCount;
constexpr int Columns = 6;
constexpr int FrequencyColumn = 5;
constexpr Qt::Alignment ValueAlignment = Qt::AlignRight | Qt::AlignVCenter;

// Does not create a cell: where SetupDataTable put no item, as in the frequency column below row
// 0, nothing is written.
void SetCellText(QTableWidget* table, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = table->item(row, column))
        item->setText(text);
}

void SetCellColour(QTableWidget* table, int row, int column, const QBrush& brush)
{
    if (QTableWidgetItem* item = table->item(row, column))
        item->setForeground(brush);
}

QString Number(double value, int decimals)
{
    return AppLocale.toString(value, 'f', decimals);
}
} // namespace

bool IsDCTestMode(int testMode)
{
    // A mode not listed here counts as alternating current, so its phases and frequency are shown.
    switch (testMode) {
    case 3:
    case 8:
    case 10:
    case 11:
    case 258:
    case 259:
    case 261:
    case 263:
        return true;
    default:
        return false;
    }
}

int ChannelRole(const TMeasurementSettingsStruct* settings, int channel)
{
    // A side or phase outside its range makes every channel unused, so the whole table turns grey.
    if (settings->HVLVTest != 0 && settings->HVLVTest != 1)
        return 0;
    if (settings->Phase < 0 || settings->Phase > 3 || channel < 0 || channel >= Rows)
        return 0;
    // The energised side is HV (channels 0-2) unless the test runs from LV.
    const int energisedFirst = settings->HVLVTest == 0 ? 0 : 3;
    // The sides start at channels 0 and 3, so 3 minus one start gives the other.
    const int otherFirst = 3 - energisedFirst;
    const auto onSide = [&](int first) {
        if (channel < first || channel >= first + 3)
            return false;
        // Phase 0 takes all three channels of a side, phases 1 to 3 a single one. With HVLVTest 1
        // and Phase 2, channel 4 is energised (4 - 3 = 2 - 1) and gives 1, channel 1 on the other
        // side gives 2, the rest 0.
        return settings->Phase == 0 || channel - first == settings->Phase - 1;
    };
    if (onSide(energisedFirst))
        return 1;
    if (onSide(otherFirst))
        return 2;
    return 0;
}

void SetupDataTable(QTableWidget* table, const TMeasurementSettingsStruct* settings)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setRowCount(Rows);
    table->setColumnCount(Columns);
    table->verticalHeader()->hide();
    // The header units must agree with the scaling in FillDataTable, which reads the same setting
    // on its own for each record.
    const bool raw = UserSettings.Format != 0;
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Канал"), raw ? QStringLiteral("Напряжение\n(U), мВ") : QStringLiteral("Напряжение\n(U), В"),
            QStringLiteral("Сдвиг\nфазы U, °"), raw ? QStringLiteral("Ток \n(I), мА") : QStringLiteral("Ток \n(I), А"),
            QStringLiteral("Сдвиг\nфазы I, °"), QStringLiteral("Частота,\nГц")});
    const auto valueItem = [] {
        auto* item = new QTableWidgetItem(QString());
        item->setTextAlignment(ValueAlignment);
        return item;
    };
    for (int row = 0; row < Rows; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(WindingChannelName(row)));
        for (int column = 1; column <= 4; ++column)
            table->setItem(row, column, valueItem());
    }
    table->setItem(0, FrequencyColumn, valueItem());
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call above, which sets the mode of all columns and would undo this one.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->setCurrentCell(0, 0);
    // Comes last because it colours and marks the items created above.
    DecorateDataTable(table, settings);
}

void DecorateDataTable(QTableWidget* table, const TMeasurementSettingsStruct* settings)
{
    const QBrush grey(QColor(150, 150, 150));
    // An empty brush gives the text back the table's own colour, so decorating again after a
    // change of settings clears old grey.
    const QBrush plain;
    const bool dc = IsDCTestMode(settings->TestMode);
    for (int row = 0; row < Rows && row < table->rowCount(); ++row) {
        QTableWidgetItem* name = table->item(row, 0);
        if (!name)
            continue;
        const int role = ChannelRole(settings, row);
        name->setIcon(QIcon(role == 1 ? QStringLiteral(":/icons/onebit_20_lighting_red.png")
                : role == 2           ? QStringLiteral(":/icons/onebit_31_plus.png")
                                      : QStringLiteral(":/icons/onebit_empty.png")));
        // Stops short of the last column: 6 columns give 0 to 4, and the frequency cell is
        // coloured after the loop.
        for (int column = 0; column <= table->columnCount() - 2; ++column)
            SetCellColour(table, row, column, role == 0 ? grey : plain);
        // The phase columns are decided by the kind of current, also on an unused channel.
        SetCellColour(table, row, 2, dc ? grey : plain);
        SetCellColour(table, row, 4, dc ? grey : plain);
    }
    SetCellColour(table, 0, FrequencyColumn, dc ? grey : plain);
}

void FillDataTable(QTableWidget* table, int testMode, const TMeasurementDataStruct* data)
{
    if (!data || data->counter == 0)
        return;
    const bool dc = IsDCTestMode(testMode);
    const bool raw = UserSettings.Format != 0;
    // The record holds thousandths of the unit shown in the non-raw format: 1234.5 reads 1234.500
    // in mV or mA, and 1.234500 in V or A.
    const auto amplitude = [raw](double value) { return raw ? Number(value, 3) : Number(value * 0.001, 6); };
    for (int row = 0; row < table->rowCount() && row < Rows; ++row) {
        const TMeasurementDataStruct::TChannel& channel = data->Channels[row];
        SetCellText(table, row, 1, amplitude(channel.UA));
        SetCellText(table, row, 3, amplitude(channel.IA));
        // An empty text is written and not just skipped, so that phases of an earlier record do
        // not linger in a DC test.
        SetCellText(table, row, 2, dc ? QString() : Number(channel.UP, 3));
        SetCellText(table, row, 4, dc ? QString() : Number(channel.IP, 3));
    }
    SetCellText(table, 0, FrequencyColumn, dc ? QString() : Number(data->FREQ, 3));
}

void ClearDataTable(QTableWidget* table)
{
    // Starts at column 1 to keep the channel names.
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 1; column <= 4; ++column)
            SetCellText(table, row, column, QString());
    SetCellText(table, 0, FrequencyColumn, QString());
}
