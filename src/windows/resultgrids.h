#pragma once

#include "resultstable.h"

#include <QColor>
#include <QString>

class QTableWidget;
class TTestsScheduler;

// The two grids of a result window: the program's measurement steps and the results of the
// chosen step, one row per parameter ordered by the test type's display priorities.

constexpr int ResultPriorityCount = TResultsTable::ParamCount;
constexpr int MaxResultPriority = 8;
constexpr int GridIdRole = Qt::UserRole;

// Fills the step grid; returns whether the program has more than one measurement step (the
// grid is worth showing only then). With follow set the running step's row goes into
// *pendingRow, to be made current once its result arrives.
bool FillStepGrid(QTableWidget* grid, TTestsScheduler* scheduler, bool follow, int* pendingRow);
// Makes the row of the first step the unit has not measured itself the current one, so that a
// run continued from the current row measures every step still to do; false, and the grid left
// as it is, when every step is measured.
bool SelectFirstUnmeasuredStep(QTableWidget* grid, const TTestsScheduler* scheduler);

// The display priorities (0 to 8, higher first) of a test type's result parameters.
void SetResultPriorities(int testMode, int priorities[ResultPriorityCount]);

// The grid text of a result value.
QString ResultValueText(int id, double value);

// The cell colour of a value under a norm: white without a norm, light green within it, else
// light red.
QColor NormColour(double norm, double value);

// Fills the results grid for a program row of the table. chosen is the parameter whose row
// becomes current (-1: the first row filled); a chosen parameter that the step lacks leaves
// the current cell where it was. A cell without a value is blank and uncoloured; a value is
// coloured by what its norm judges (TResultsTable::NormedValue), and not where that is nothing.
// The grid is emptied when the row has no data.
void FillResultsGrid(QTableWidget* grid, const TResultsTable& table, TTestsScheduler* scheduler, int step,
    const int priorities[ResultPriorityCount], int chosen);

// Empties and uncolours the value cells and hides the channel columns; names stay.
void ClearResultsGrid(QTableWidget* grid);
