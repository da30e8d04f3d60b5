#pragma once

// State of a module row, shown as the icon of its name cell.
enum TRowState {
    RowState_Question = 0,
    RowState_None = 1,
    RowState_Ok = 2,
    RowState_Error = 3,
    RowState_Writing = 4,
};
