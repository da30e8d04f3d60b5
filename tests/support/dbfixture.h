#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A database directory of its own for tests and benchmarks, with writers of the files the
// database holds: plants, transformers ("object.json"), tests ("settings.json"), measurement
// files in their three forms, waveform files and complex reports. Paths are relative to the
// database's "base" directory unless a name says otherwise.
class TDbFixture
{
public:
    TDbFixture();

    bool IsValid() const { return Dir.isValid(); }
    // The database directory (the one the configuration must name) and its "base".
    QString DatabaseDir() const { return Dir.path(); }
    QString Base() const;
    QString Path(const QString& relative) const;

    QString WritePlant(const QString& relative) const;
    QString WriteObject(const QString& relative, const QString& technologyIndex, const QString& comment = QString(),
        const QJsonObject& nameplate = QJsonObject()) const;
    QString WriteTest(const QString& relative, const QString& testName, int testMode,
        const QDateTime& saved = QDateTime(), int deviceVersion = 100, const QString& comment = QString()) const;
    // A measurement file "measurement_<date>_<word>.json" in a test directory.
    QString WriteMeasurement(
        const QString& testRelative, const QDateTime& date, const QString& word, const QJsonObject& content) const;
    QString WriteGraphFile(
        const QString& testRelative, const QDateTime& date, int index, const QByteArray& bytes) const;
    QString WriteReport(const QString& objectRelative, const QDateTime& date, const QJsonObject& content) const;
    QString WriteFile(const QString& relative, const QByteArray& data) const;
    QString WriteJson(const QString& relative, const QJsonObject& json) const;
    QJsonObject ReadJson(const QString& relative) const;
    QByteArray ReadFile(const QString& relative) const;

    static QString MeasurementFileName(const QDateTime& date, const QString& word);
    static QString GraphFileName(const QDateTime& date, int index);
    static QString ReportFileName(const QDateTime& date);

    // {"SETTINGS": {"DEVICE", "MEAS" with the test type and a few values, "CONTROL"}, "NORMS"}.
    static QJsonObject SettingsJson(int testMode);
    // One result as the unit sends it: "RESULTS" (with one HV value), "STATUS", "MEASDATA".
    static QJsonObject ResultJson(int methodId, int averages, double value, const QString& graphFileName = QString());
    // Single-result form with "DeviceVersion" 100.
    static QJsonObject SingleResultFile(
        int testMode, double value, const QDateTime& saved, const QString& comment = QString());
    // Multi-result form: one "RESULTS_n" per value, "RESULTS_COUNT", settings, date, comment.
    static QJsonObject MultiResultFile(int testMode, const QList<double>& values, const QDateTime& saved,
        const QString& comment = QString(), const QStringList& graphFileNames = QStringList());
    // Vibration form with points 01..n, the first one measured.
    static QJsonObject VibrationFile(
        int points, int loadPercent, const QDateTime& saved, const QString& comment = QString());
    // A complex report listing measurements as (test type, "testdir/measurement file").
    static QJsonObject ReportFile(
        const QString& name, const QList<QPair<int, QString>>& entries, const QDateTime& saved);
    // A waveform file: channels of int16 samples, each a 55-byte header and its samples.
    static QByteArray WaveformBytes(int channels, int samples, int seed);

    // A small database: two plants (one nested), three transformers, tests of several types
    // with measurements and one complex report; see the definition for the exact layout.
    void WriteSampleTree() const;
    // Objects spread over plants, each with tests and measurements, for speed measurements.
    void WriteSyntheticDatabase(int plants, int objectsPerPlant, int testsPerObject, int measurementsPerTest) const;

private:
    QTemporaryDir Dir;
};
