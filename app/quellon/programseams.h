#pragma once

#include "testtypes.h"

#include <QList>
#include <QStringList>

// Fills every seam between the subsystems with what the program has: the one place where later
// subsystems are plugged into earlier ones. The program and its end-to-end tests call it once.
void InstallProgramSeams();

// The seams no subsystem fills yet; their functions tell the operator they are not available.
QStringList SeamsStillToCome();

// The result windows not built yet: the result-window seam is filled, yet gives none of these.
QList<TResultWinKind> ResultWinsStillToCome();
