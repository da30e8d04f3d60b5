#pragma once

#include <QStringList>

// Fills every seam between the subsystems with what the program has: the one place where later
// subsystems are plugged into earlier ones. The program and its end-to-end tests call it once.
void InstallProgramSeams();

// The seams no subsystem fills yet; their functions tell the operator they are not available.
// A result window not built yet is listed as the result-window seam's name, "/" and its kind
// ("result windows/Cooling").
QStringList SeamsStillToCome();
