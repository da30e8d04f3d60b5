#pragma once

// What the database browser lets the operator choose, and so how deep its tree goes.
enum TDatabaseWinMode : int {
    DatabaseWinMode_Archive = 0,      // whole tree, OK runs the node's default action
    DatabaseWinMode_SelectObject = 1, // down to transformers
    DatabaseWinMode_SelectTest = 2,   // down to tests
    DatabaseWinMode_SelectObjectOrTest = 3,
    DatabaseWinMode_View = 4, // whole tree
};
