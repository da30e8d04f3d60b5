#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class TDBLevel;
class TMeasurementResultsAddStruct;
class TMeasurementResultsStruct;
class TMeasurementSettingsStruct;
class TTestStep;
class TTestsScheduler;
class TVibrationPointList;

// Most measuring points a vibration file is read or written with.
constexpr int MaxVibrationPoints = 64;
// A measurement file holds the settings and results of a program of some hundred steps at most,
// far below a megabyte; a larger one is damaged or foreign and is not read.
constexpr qint64 MaxMeasurementFileSize = qint64(16) * 1024 * 1024;

// The test type of a file-name word ("drm" 8, "user" 21, ...); 0 for "unknown" and any other.
int TestTypeOfFileWord(const QString& word);
// "measurement_<yyyyMMdd_hhmmss>_<word>.json".
QString MakeMeasurementFileName(const QDateTime& date, int testMode);
// The path of a new measurement file in directory. A second already used there by a measurement
// or waveform file is never used again: date moves on to the next free second, and the caller
// writes the file (and names its waveforms) with that date.
QString FreeMeasurementFilePath(const QString& directory, int testMode, QDateTime* date);
// The file-name rule of measurement files, for a bare file name.
bool ParseMeasurementFileName(const QString& fileName, int* testType, QDateTime* date);

// Writes a measurement file; a failure is shown to the operator and gives false.
bool WriteMeasurementFile(const QString& fileName, const QJsonObject& json);
// Single-result form; a null record leaves its keys out.
bool SaveMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TMeasurementResultsStruct* results, TMeasurementResultsAddStruct* resultsAdd, const QString& comment);
// Multi-result form: every measured step of the program with results; DRM waveforms beside it.
bool SaveMultiResultMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TTestsScheduler* program, const QString& comment, const QDateTime& date);
// Vibration form; false without settings or points.
bool SaveVibrationMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TVibrationPointList* points, const QString& comment, const QDateTime& date);

// Reads a measurement file as a JSON object; false when it cannot be opened, is larger than
// MaxMeasurementFileSize or does not parse.
bool ReadMeasurementJson(const QString& fileName, QJsonObject* json);
// Rebuilds the program from a measurement file of any of the first two forms; false when the
// file cannot be read (nothing is changed then).
bool LoadMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings, TTestsScheduler* program,
    QString* comment, QDateTime* saved);
bool LoadVibrationMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TVibrationPointList* points, QString* comment, QDateTime* saved);

// Stores a step's downloaded waveform beside the measurement file, as "graph_<date>_<index>.bin".
bool SaveStepGraphFile(TTestStep* step, const QString& measurementFileName, const QDateTime& date, int index);
// Reads a step's waveform file (a bare "graph_*.bin" name in the measurement's directory).
bool LoadStepGraphFile(TTestStep* step, const QString& measurementFileName);

// The same readers for a measurement node of the tree: they open its files through the node's
// path on disk, which its Path does not reach where a directory's name is not valid UTF-8.
bool ReadMeasurementJson(const TDBLevel* measurement, QJsonObject* json);
bool LoadMeasurementFile(const TDBLevel* measurement, TMeasurementSettingsStruct* settings, TTestsScheduler* program,
    QString* comment, QDateTime* saved);
bool LoadVibrationMeasurementFile(const TDBLevel* measurement, TMeasurementSettingsStruct* settings,
    TVibrationPointList* points, QString* comment, QDateTime* saved);
bool LoadStepGraphFile(TTestStep* step, const TDBLevel* measurement);
