#pragma once

class QWidget;
class TMeasurementLevel;
class TMeasurementSettingsStruct;
class TTestLevel;
class TTestsScheduler;

// Saves the measured steps of a program as a new measurement of the test, after the operator
// confirmed them in the save dialog: temperatures, positions, comment and norms. settings is the
// window's copy whose norms the dialog edits. Returns the new node, or null when nothing was
// saved (no results, cancelled, or the write failed). A save never overwrites an earlier one.
TMeasurementLevel* SaveSteppedMeasurement(
    QWidget* host, TTestsScheduler* program, TMeasurementSettingsStruct* settings, TTestLevel* test);
