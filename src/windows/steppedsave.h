#pragma once

#include <functional>

class QWidget;
class TMeasurementLevel;
class TMeasurementSettingsStruct;
class TTestLevel;
class TTestsScheduler;

// Brings the program up to date with what the operator confirmed, before it is written.
using TSaveCorrections = std::function<void(TTestsScheduler* program, const TMeasurementSettingsStruct& settings)>;

// The stepped tests' corrections: nominal voltages, the confirmed norms, and for winding
// resistance the resistances at the confirmed temperatures.
void ApplyStepCorrections(TTestsScheduler* program, const TMeasurementSettingsStruct& settings);

// Saves the measured steps of a program as a new measurement of the test, after the operator
// confirmed them in the save dialog: temperatures, positions, comment and norms. settings is the
// window's copy whose norms the dialog edits. Returns the new node, or null when nothing was
// saved (no results, cancelled, or the write failed). A save never overwrites an earlier one.
TMeasurementLevel* SaveSteppedMeasurement(QWidget* host, TTestsScheduler* program, TMeasurementSettingsStruct* settings,
    TTestLevel* test, const TSaveCorrections& corrections = ApplyStepCorrections);
