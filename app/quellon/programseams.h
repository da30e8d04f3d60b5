#pragma once

#include "testtypes.h"

#include <QStringList>

// Fills every seam between the subsystems with what the program has: the one place where later
// subsystems are plugged into earlier ones. The program and its end-to-end tests call it once.
void InstallProgramSeams();

// The seams no subsystem fills yet; their functions tell the operator they are not available.
QStringList SeamsStillToCome();

// How SeamsStillToCome names a kind of result window that the filled result-window seam does not
// make yet: "result windows: " and the kind's word.
QString ResultWinSeamName(TResultWinKind kind);
