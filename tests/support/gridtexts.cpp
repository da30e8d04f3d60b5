/*
 * Reads a table widget into one string per row.
 */
#include "gridtexts.h"

#include <QTableWidget>

QStringList GridTexts(const QTableWidget* grid)
{
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* item = grid->item(row, column);
            // A cell without an item reads empty too, so columns keep their place: a, hidden, c
            // gives "a||c".
            cells << (item && !grid->isColumnHidden(column) ? item->text() : QString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
