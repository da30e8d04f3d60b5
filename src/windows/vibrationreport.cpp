#include "vibrationreport.h"

// Placeholder until the diagnosis report lands; it shows nothing.
void ShowVibrationDiagReport(QWidget*, TMeasurementLevel*, TMeasurementLevel*) { }
