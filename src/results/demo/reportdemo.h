#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <initializer_list>

class TMeasurementSettingsStruct;
class TObjectParams;
class TTestStep;
class TTestsScheduler;

// One value of the unit for a program entry: parameter, channel (0-2 HV, 3-5 LV), value.
struct TReportDemoCell {
    int Id;
    int Channel;
    double Value;
};
// Gives the entry these values as the unit's results of one measurement.
void SetReportDemoCells(TTestStep* step, std::initializer_list<TReportDemoCell> cells);
void SetReportDemoCells(TTestStep* step, const TReportDemoCell* cells, int count);

// Measured programs of every test type that has a report, with plausible values, for the
// demonstration database and for tests and benchmarks of the reports.

// The nameplate of the demonstration transformer: three-phase, copper windings, HV on-load tap
// changer with positions 1 to 9 (nominal 5), factory no-load losses.
void FillReportDemoObject(TObjectParams* object);
// Fills settings and program (reserved entries, then measured entries) for a test type: 1, 2,
// 3, 4 (with FRSL frequencies when frsl), 5, 8, 10. positions: tap positions of the tap-changer
// tests (turns ratio, winding resistance) and switchings of a DRM test. The entries are named as
// a run names them and measured from start on (invalid: 5 March 2026, 10:00).
void FillReportDemoProgram(int testMode, TTestsScheduler* program, TMeasurementSettingsStruct* settings,
    const TObjectParams* object, int positions, bool frsl = false, const QDateTime& start = QDateTime());
// The same over the settings given (not reset first); settle adjusts them once the demonstration's
// choices are made, before the entries take them.
void FillReportDemoProgram(int testMode, TTestsScheduler* program, TMeasurementSettingsStruct* settings,
    const TObjectParams* object, int positions, bool frsl, const QDateTime& start,
    const std::function<void(TMeasurementSettingsStruct*)>& settle);
// Writes the waveform of every switching of a DRM program beside its measurement in testDir,
// named as a measurement saved at that time names them.
bool WriteReportDemoWaveforms(TTestsScheduler* program, const QString& testDir, const QDateTime& saved);

// The name of the demonstration's test of a type, apart from the name a new test proposes.
QString ReportDemoTestName(int testMode);

// Writes a transformer under plantDir (a directory below the database's "base") with one test
// and one measurement of each reported type, measured one after the other from first on, each
// saved shortly after its last step (a DRM measurement with the waveform of every switching).
// Each test is stored as the program stores one of that name: in the directory it names after
// it, with the settings its set-up page keeps on OK. Nothing is written when the transformer's
// directory exists. The transformer's directory, empty when something could not be written.
QString WriteReportDemoObject(const QString& plantDir, const QString& name, const QDateTime& first);

// The demonstration transformer's name under the plant "Демонстрация" of a database.
extern const QString ReportDemoObjectName;
enum class TReportDemoState { Written, Repaired, Kept, Failed };
// The nameplate of a demonstration transformer written before it was a valid three-phase copper
// transformer is written anew, its tests and measurements kept: Repaired. Tests an earlier
// version wrote in directories named by their types, still as it wrote them, are written anew
// as this version writes them, with the factory losses their no-load test goes with: Repaired.
// A transformer that needs neither is Kept; so is one whose earlier tests the operator added to.
TReportDemoState RepairReportDemoObject(const QString& objectDir);
// What make_demo_db does with a database directory: the demonstration transformer is written
// once, marked so in the database's user settings, and repaired where it needs it while it is
// where it was written; once it has been renamed, moved or deleted it is left alone (Kept).
TReportDemoState AddReportDemoDatabase(const QString& databaseDir);
