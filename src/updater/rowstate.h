#pragma once

#include <QIcon>

// State of a module row, shown as the icon of its name cell.
enum TRowState {
    RowState_Question = 0,
    RowState_None = 1,
    RowState_Ok = 2,
    RowState_Error = 3,
    RowState_Writing = 4,
};

// The icon of the name cell for a row state; none for RowState_None.
QIcon RowStateIcon(int state);
