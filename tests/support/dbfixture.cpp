/*
 * Builds database trees of JSON and binary files below the fixture's base directory. Static
 * builders compose the contents in memory, and the Write methods turn a path relative to base into
 * a file through WriteJson and WriteFile, returning the full path. File names carry a timestamp,
 * so a caller ties a measurement to its waveforms or report by passing the same date to the name
 * function and to the writer. WriteSampleTree and WriteSyntheticDatabase combine these pieces into
 * a fixed tree and a tree of chosen size.
 */
#include "dbfixture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Seconds are the finest part, so two files of one kind in the same directory need dates at least
// a second apart, or the later replaces the earlier. 2024-01-31T23:59:59 becomes 20240131_235959.
QString Stamp(const QDateTime& date)
{
    return date.toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

// Text without an offset is read as local time, so Stamp gives back the same digits in whatever
// time zone the program runs.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
} // namespace

TDbFixture::TDbFixture()
{
    // Made at once, so the base directory is there before anything is written into it.
    QDir().mkpath(Base());
}

QString TDbFixture::Base() const
{
    return Dir.filePath(QStringLiteral("base"));
}

// An empty relative path means base itself, without a trailing slash.
QString TDbFixture::Path(const QString& relative) const
{
    return relative.isEmpty() ? Base() : Base() + QLatin1Char('/') + relative;
}

QString TDbFixture::WriteFile(const QString& relative, const QByteArray& data) const
{
    const QString path = Path(relative);
    // QFile does not create directories, so the parents are made here; this lets callers write an
    // object, test or measurement without preparing its folder. The path is returned whether or
    // not the open succeeds.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
    return path;
}

QString TDbFixture::WriteJson(const QString& relative, const QJsonObject& json) const
{
    return WriteFile(relative, QJsonDocument(json).toJson(QJsonDocument::Indented));
}

// A missing file reads as empty bytes, and those, like malformed JSON or a top-level array, come
// back as an empty object.
QJsonObject TDbFixture::ReadJson(const QString& relative) const
{
    return QJsonDocument::fromJson(ReadFile(relative)).object();
}

QByteArray TDbFixture::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A plant is a bare directory with no file of its own; repeating the call for an existing one
// changes nothing.
QString TDbFixture::WritePlant(const QString& relative) const
{
    const QString path = Path(relative);
    QDir().mkpath(path);
    return path;
}

// The directory becomes a transformer through its object.json. An empty comment leaves the key out
// instead of storing an empty string.
QString TDbFixture::WriteObject(
    const QString& relative, const QString& technologyIndex, const QString& comment, const QJsonObject& nameplate) const
{
    QJsonObject json;
    json.insert(QStringLiteral("DeviceVersion"), 100);
    json.insert(QStringLiteral("OBJECT"), nameplate);
    json.insert(QStringLiteral("TechnologyIndex"), technologyIndex);
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    WriteJson(relative + QStringLiteral("/object.json"), json);
    return Path(relative);
}

QString TDbFixture::WriteTest(const QString& relative, const QString& testName, int testMode, const QDateTime& saved,
    int deviceVersion, const QString& comment) const
{
    QJsonObject json = SettingsJson(testMode);
    // Zero leaves the key out altogether; other values are written as given, such as the 200 that
    // WriteSampleTree uses for its test of another layout.
    if (deviceVersion != 0)
        json.insert(QStringLiteral("DeviceVersion"), deviceVersion);
    json.insert(QStringLiteral("TestName"), testName);
    // An invalid date is stored as an empty string, so the key is present either way.
    json.insert(QStringLiteral("SaveDateTime"), saved.isValid() ? saved.toString(Qt::ISODate) : QString());
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    WriteJson(relative + QStringLiteral("/settings.json"), json);
    return Path(relative);
}

QString TDbFixture::MeasurementFileName(const QDateTime& date, const QString& word)
{
    // Both places are filled in one pass, so a percent sign in the word is not expanded again. 10
    // January 2024, 10:00:00, with "turnsratio" gives measurement_20240110_100000_turnsratio.json.
    return QStringLiteral("measurement_%1_%2.json").arg(Stamp(date), word);
}

QString TDbFixture::GraphFileName(const QDateTime& date, int index)
{
    return QStringLiteral("graph_%1_%2.bin").arg(Stamp(date)).arg(index);
}

QString TDbFixture::ReportFileName(const QDateTime& date)
{
    return QStringLiteral("report_%1.json").arg(Stamp(date));
}

// The date only names the file; the dates inside come from the content, so a caller wanting them
// to agree passes the same one to both.
QString TDbFixture::WriteMeasurement(
    const QString& testRelative, const QDateTime& date, const QString& word, const QJsonObject& content) const
{
    return WriteJson(testRelative + QLatin1Char('/') + MeasurementFileName(date, word), content);
}

QString TDbFixture::WriteGraphFile(
    const QString& testRelative, const QDateTime& date, int index, const QByteArray& bytes) const
{
    return WriteFile(testRelative + QLatin1Char('/') + GraphFileName(date, index), bytes);
}

QString TDbFixture::WriteReport(const QString& objectRelative, const QDateTime& date, const QJsonObject& content) const
{
    return WriteJson(objectRelative + QLatin1Char('/') + ReportFileName(date), content);
}

// The test mode is stored twice, under MEAS and under NORMS, and the two must agree. The other
// values are constants, so files of different modes differ only there.
QJsonObject TDbFixture::SettingsJson(int testMode)
{
    QJsonObject meas;
    meas.insert(QStringLiteral("TestMode"), testMode);
    meas.insert(QStringLiteral("Freq"), 50.0);
    meas.insert(QStringLiteral("Voltage"), 120.0);
    meas.insert(QStringLiteral("Current"), 1.0);
    meas.insert(QStringLiteral("Averages"), 10);
    meas.insert(QStringLiteral("Vibration_Points"), 12);
    QJsonObject device;
    device.insert(QStringLiteral("DeviceNum"), 11);
    QJsonObject control;
    control.insert(QStringLiteral("Command"), QString());
    QJsonObject settings;
    settings.insert(QStringLiteral("DEVICE"), device);
    settings.insert(QStringLiteral("MEAS"), meas);
    settings.insert(QStringLiteral("CONTROL"), control);
    QJsonObject norms;
    norms.insert(QStringLiteral("TestMode"), testMode);
    QJsonObject json;
    json.insert(QStringLiteral("SETTINGS"), settings);
    json.insert(QStringLiteral("NORMS"), norms);
    return json;
}

QJsonObject TDbFixture::ResultJson(int methodId, int averages, double value, const QString& graphFileName)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("TYPE"), 1);
    entry.insert(QStringLiteral("UNITS"), 0);
    entry.insert(QStringLiteral("VALUE"), value);
    QJsonObject channel;
    channel.insert(QStringLiteral("0"), entry);
    QJsonObject side;
    side.insert(QStringLiteral("CH1"), channel);
    QJsonObject results;
    // The counts describe what is stored below: one channel with one value, found at SIDEHV, CH1,
    // "0". Change them together with that nesting.
    results.insert(QStringLiteral("METHODID"), methodId);
    results.insert(QStringLiteral("HVCH"), 1);
    results.insert(QStringLiteral("HVVALUES"), 1);
    results.insert(QStringLiteral("LVCH"), 0);
    results.insert(QStringLiteral("LVVALUES"), 0);
    results.insert(QStringLiteral("Averages"), averages);
    results.insert(QStringLiteral("SIDEHV"), side);
    if (!graphFileName.isEmpty())
        results.insert(QStringLiteral("GraphFileName"), graphFileName);
    QJsonObject status;
    status.insert(QStringLiteral("Status"), 0);
    status.insert(QStringLiteral("Errors"), 0);
    QJsonObject data;
    data.insert(QStringLiteral("counter"), 1);
    data.insert(QStringLiteral("FREQ"), 50.0);
    QJsonObject json;
    json.insert(QStringLiteral("RESULTS"), results);
    json.insert(QStringLiteral("STATUS"), status);
    json.insert(QStringLiteral("MEASDATA"), data);
    return json;
}

QJsonObject TDbFixture::SingleResultFile(int testMode, double value, const QDateTime& saved, const QString& comment)
{
    QJsonObject json = SettingsJson(testMode);
    json.insert(QStringLiteral("DeviceVersion"), 100);
    const QJsonObject result = ResultJson(testMode, 1, value);
    // insert() replaces an existing key, but RESULTS, STATUS and MEASDATA do not occur among the
    // settings keys, so the merge loses nothing.
    for (auto it = result.begin(); it != result.end(); ++it)
        json.insert(it.key(), it.value());
    json.insert(QStringLiteral("SaveDateTime"), saved.toString(Qt::ISODate));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    return json;
}

// Each result is complete, with its own settings, and is numbered from 1. Values {1.0, 2.0} saved
// at 10:00:00 give RESULTS_1, "Step 1", added at 10:00:00, and RESULTS_2, "Step 2", added at
// 10:00:01, with RESULTS_COUNT 2. An empty list gives a count of 0 and still the settings.
QJsonObject TDbFixture::MultiResultFile(int testMode, const QList<double>& values, const QDateTime& saved,
    const QString& comment, const QStringList& graphFileNames)
{
    QJsonObject json;
    for (int i = 0; i < values.size(); ++i) {
        QJsonObject result = SettingsJson(testMode);
        // value(i) yields an empty string past the end of the list, so there may be fewer graph
        // names than values; ResultJson then omits the name.
        const QJsonObject measured = ResultJson(testMode, 1, values.at(i), graphFileNames.value(i));
        for (auto it = measured.begin(); it != measured.end(); ++it)
            result.insert(it.key(), it.value());
        QJsonObject added;
        added.insert(QStringLiteral("Add_DateTime"), saved.addSecs(i).toString(Qt::ISODate));
        added.insert(QStringLiteral("Add_TempAir"), 21.5);
        result.insert(QStringLiteral("RESULTSADD"), added);
        result.insert(QStringLiteral("Title"), QStringLiteral("Step %1").arg(i + 1));
        result.insert(QStringLiteral("Group"), 0);
        json.insert(QStringLiteral("RESULTS_%1").arg(i + 1), result);
    }
    json.insert(QStringLiteral("RESULTS_COUNT"), int(values.size()));
    const QJsonObject settings = SettingsJson(testMode);
    // The settings are repeated at the top level, beside the copy inside each result.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        json.insert(it.key(), it.value());
    json.insert(QStringLiteral("SaveDateTime"), saved.toString(Qt::ISODate));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    return json;
}

QJsonObject TDbFixture::VibrationFile(int points, int loadPercent, const QDateTime& saved, const QString& comment)
{
    QJsonObject json = SettingsJson(7);
    // toObject() returns a copy, so the changed MEAS has to go back into SETTINGS and SETTINGS
    // back into the file; otherwise the point count would stay at the default 12.
    QJsonObject meas = json.value(QStringLiteral("SETTINGS")).toObject().value(QStringLiteral("MEAS")).toObject();
    meas.insert(QStringLiteral("Vibration_Points"), points);
    QJsonObject settings = json.value(QStringLiteral("SETTINGS")).toObject();
    settings.insert(QStringLiteral("MEAS"), meas);
    json.insert(QStringLiteral("SETTINGS"), settings);
    for (int n = 1; n <= points; ++n) {
        QJsonObject point;
        // Only the first point carries data: RMS 0.25, 4 averages and a spectrum rising from 0 to
        // 0.15 in 16 steps. The others have the same keys filled with zeros.
        point.insert(QStringLiteral("Readed"), n == 1 ? 1 : 0);
        point.insert(QStringLiteral("RMS"), n == 1 ? 0.25 : 0.0);
        point.insert(QStringLiteral("Averages"), n == 1 ? 4 : 0);
        QJsonArray spectrum;
        for (int i = 0; i < 16; ++i)
            spectrum.append(n == 1 ? 0.01 * i : 0.0);
        point.insert(QStringLiteral("Spectrum"), spectrum);
        // The number is padded to two digits, so point 1 is VIBRATION_RESULTS_01 and point 12 is
        // VIBRATION_RESULTS_12.
        json.insert(QStringLiteral("VIBRATION_RESULTS_%1").arg(n, 2, 10, QLatin1Char('0')), point);
    }
    json.insert(QStringLiteral("LoadPercent"), loadPercent);
    json.insert(QStringLiteral("SaveDateTime"), saved.toString(Qt::ISODate));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    return json;
}

QJsonObject TDbFixture::ReportFile(
    const QString& name, const QList<QPair<int, QString>>& entries, const QDateTime& saved)
{
    QJsonObject json;
    json.insert(QStringLiteral("DeviceVersion"), 100);
    // Entry i is split over two keys with the same number from 1, the test type in Test_n and the
    // measurement's file in Meas_n, with Count telling how many pairs there are.
    for (int i = 0; i < entries.size(); ++i) {
        json.insert(QStringLiteral("Test_%1").arg(i + 1), entries.at(i).first);
        json.insert(QStringLiteral("Meas_%1").arg(i + 1), entries.at(i).second);
    }
    json.insert(QStringLiteral("Count"), int(entries.size()));
    json.insert(QStringLiteral("ReportName"), name);
    json.insert(QStringLiteral("SaveDateTime"), saved.toString(Qt::ISODate));
    json.insert(QStringLiteral("Winding"), 1);
    json.insert(QStringLiteral("TransformerConstruction"), 2);
    json.insert(QStringLiteral("Phase"), QJsonArray{true, false, true});
    json.insert(QStringLiteral("Test"), QJsonArray{true, false, false, true, true});
    return json;
}

// Channels follow one another without a file header. Each takes 23 bytes of leading fields, 32
// zero bytes and 2 bytes per sample: 64 samples make 183 bytes, and three such channels 549.
QByteArray TDbFixture::WaveformBytes(int channels, int samples, int seed)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream defaults to big-endian order and double precision; without these two settings
    // the numbers would be byte-swapped and the float would take 8 bytes instead of 4.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (int c = 0; c < channels; ++c) {
        // The casts fix the width of each field, so changing a type shifts everything behind it.
        out << quint32(samples) << quint8(0) << quint8(0) << quint8(0) << float(0.001) << quint64(10000)
            << qint32(1011 + c);
        for (int i = 0; i < 32; ++i)
            out << quint8(0);
        // A repeatable ramp that differs by seed and channel and, for seeds from 0 up, stays
        // within -1000 to 999. Seed 1, channel 0 starts at 131 - 1000 = -869, then -862.
        for (int i = 0; i < samples; ++i)
            out << qint16((seed * 131 + c * 17 + i * 7) % 2000 - 1000);
    }
    return bytes;
}

void TDbFixture::WriteSampleTree() const
{
    // base/Plant A/T1        transformer "T1" (comment "main") with the tests below and a report
    // base/Plant A/T2        transformer "T2" without tests
    // base/Plant A/Sub 1/T3  transformer "T3" in a nested plant
    // base/Plant B           empty plant
    // base/Stray             a transformer directly below base, which the tree does not show
    WritePlant(QStringLiteral("Plant B"));
    WriteObject(QStringLiteral("Plant A/T1"), QStringLiteral("T1"), QStringLiteral("main"));
    WriteObject(QStringLiteral("Plant A/T2"), QStringLiteral("T2"));
    WriteObject(QStringLiteral("Plant A/Sub 1/T3"), QStringLiteral("T3"));
    WriteObject(QStringLiteral("Stray"), QStringLiteral("Stray"));

    // Ratio: three turns-ratio measurements, file names not in date order of their content.
    const QString ratio = QStringLiteral("Plant A/T1/Ratio");
    WriteTest(ratio, QStringLiteral("Ratio"), 1, At("2024-01-08T08:00:00"));
    // The files are written for 10, 11 and 9 January, so writing order is not date order, while
    // each name's stamp equals the SaveDateTime inside.
    WriteMeasurement(ratio, At("2024-01-10T10:00:00"), QStringLiteral("turnsratio"),
        MultiResultFile(1, {1.0, 2.0}, At("2024-01-10T10:00:00")));
    WriteMeasurement(ratio, At("2024-01-11T09:00:00"), QStringLiteral("turnsratio"),
        MultiResultFile(1, {3.0}, At("2024-01-11T09:00:00"), QStringLiteral("second")));
    WriteMeasurement(ratio, At("2024-01-09T08:00:00"), QStringLiteral("turnsratio"),
        MultiResultFile(1, {4.0}, At("2024-01-09T08:00:00")));

    // DRM: one measurement with two waveform files, and a waveform of another date.
    const QString drm = QStringLiteral("Plant A/T1/DRM");
    const QDateTime drmDate = At("2024-01-31T23:59:59");
    WriteTest(drm, QStringLiteral("DRM"), 8, At("2024-01-20T12:00:00"));
    // The names come from the same date and indexes as the two files written next, so value 5.0
    // refers to graph_20240131_235959_1.bin and 6.0 to the one ending in _2.
    WriteMeasurement(drm, drmDate, QStringLiteral("drm"),
        MultiResultFile(8, {5.0, 6.0}, drmDate, QString(), {GraphFileName(drmDate, 1), GraphFileName(drmDate, 2)}));
    WriteGraphFile(drm, drmDate, 1, WaveformBytes(3, 64, 1));
    WriteGraphFile(drm, drmDate, 2, WaveformBytes(3, 64, 2));
    // No measurement written here names this waveform.
    WriteGraphFile(drm, At("2024-01-01T00:00:00"), 1, WaveformBytes(1, 8, 3));

    // User: a single-result measurement of a user-defined type.
    const QString user = QStringLiteral("Plant A/T1/User");
    WriteTest(user, QStringLiteral("User"), 21, At("2024-02-01T11:00:00"));
    WriteMeasurement(user, At("2024-02-01T12:00:00"), QStringLiteral("user"),
        SingleResultFile(21, 7.5, At("2024-02-01T12:00:00"), QStringLiteral("single")));

    // Vibro: a vibration measurement.
    const QString vibro = QStringLiteral("Plant A/T1/Vibro");
    WriteTest(vibro, QStringLiteral("Vibro"), 7, At("2024-03-01T09:00:00"));
    WriteMeasurement(vibro, At("2024-03-01T10:00:00"), QStringLiteral("vibration"),
        VibrationFile(12, 80, At("2024-03-01T10:00:00")));

    // Old: another layout version, not listed.
    WriteTest(QStringLiteral("Plant A/T1/Old"), QStringLiteral("Old"), 1, At("2024-01-01T00:00:00"), 200);

    // Entries give the measurement's path relative to the transformer, built with the same name
    // function and dates as the files above; change a date there and it must change here too.
    WriteReport(QStringLiteral("Plant A/T1"), At("2024-03-15T10:10:10"),
        ReportFile(QStringLiteral("Report 1"),
            {{1,
                 QStringLiteral("Ratio/")
                     + MeasurementFileName(At("2024-01-10T10:00:00"), QStringLiteral("turnsratio"))},
                {8, QStringLiteral("DRM/") + MeasurementFileName(drmDate, QStringLiteral("drm"))}},
            At("2024-03-15T10:10:10")));
}

// Writes plants * objectsPerPlant * testsPerObject * measurementsPerTest measurements, each with a
// date of its own, because serial runs on through the whole tree. With 2, 3, 4 and 5 that is 120
// files, the last dated 00:02:00.
void TDbFixture::WriteSyntheticDatabase(
    int plants, int objectsPerPlant, int testsPerObject, int measurementsPerTest) const
{
    static const int types[] = {1, 3, 4, 5, 8, 10, 11, 21};
    const QDateTime start = At("2024-01-01T00:00:00");
    int serial = 0;
    for (int p = 0; p < plants; ++p) {
        const QString plant = QStringLiteral("Plant %1").arg(p, 3, 10, QLatin1Char('0'));
        WritePlant(plant);
        for (int o = 0; o < objectsPerPlant; ++o) {
            const QString object = plant + QStringLiteral("/Object %1").arg(o, 4, 10, QLatin1Char('0'));
            WriteObject(object, QStringLiteral("Object %1-%2").arg(p).arg(o));
            for (int t = 0; t < testsPerObject; ++t) {
                // The 8 is the length of types and must follow it. Test 7 gets type 21, and Test 8
                // starts again with type 1.
                const int type = types[t % 8];
                const QString test = object + QStringLiteral("/Test %1").arg(t);
                WriteTest(test, QStringLiteral("Test %1").arg(t), type, start.addSecs(serial));
                for (int m = 0; m < measurementsPerTest; ++m) {
                    // Raised before use, so a test's first measurement is one second later than
                    // the test's own date.
                    const QDateTime date = start.addSecs(++serial);
                    // The list is indexed by type, with empty strings holding the places of types
                    // not in the table above: 3 gives "windingresistance", 8 gives "drm". Type 21
                    // lies past its end and is handled first. A type added to the table needs its
                    // word here.
                    const QString word = type == 21
                        ? QStringLiteral("user")
                        : QStringList{QString(), QStringLiteral("turnsratio"), QString(),
                            QStringLiteral("windingresistance"), QStringLiteral("shortcircuitvoltage"),
                            QStringLiteral("lossesandnoloadcurrent"), QString(), QString(), QStringLiteral("drm"),
                            QString(), QStringLiteral("demagnetization"), QStringLiteral("cooling")}
                              .value(type);
                    // Measurement m holds m, 2m and 3, so the first has 0, 0, 3 and the third 2,
                    // 4, 3.
                    WriteMeasurement(test, date, word, MultiResultFile(type, {1.0 * m, 2.0 * m, 3.0}, date));
                }
            }
        }
    }
}
