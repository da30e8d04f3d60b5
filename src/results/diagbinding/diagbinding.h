// The program's side of the diagnosis library: its norm and scale limits, and the call of its
// export, loaded anew for every diagnosis.
#pragma once

#include "orvixdiag.h"

#include <QString>
#include <QtGlobal>

// Vibration norm and the load and no-load scale divisors of a transformer, from its three phase
// voltages, the test settings' "Vibration_L1" and "Vibration_L2", and its rated power per phase
// divided by 1000.
void CalcDiagLimits(double* loadScale, double* idleScale, double* norm, double u1, double u2, double u3, double l1,
    double l2, double p);

// The library file in the program's own directory.
QString DiagnosisLibraryPath();

// Loads the library from the program's directory, calls OrvixDiagnosis(src, res) and unloads it.
// Returns the export's result: 1 when the diagnosis was made, 0 when it failed or could not be
// called (no library, no symbol, null records, a norm or scale that is not above 0).
qint64 CallDiagnosisLibrary(TDiagSrcOrvix* src, TDiagResultOrvix* res);

// The same with the library file given.
qint64 CallDiagnosisLibrary(const QString& libraryFile, TDiagSrcOrvix* src, TDiagResultOrvix* res);
