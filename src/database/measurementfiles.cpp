/*
 * Builds and parses the names of measurement files and reads and writes their JSON. A name carries
 * the date and the test type: MakeMeasurementFileName puts them in, ParseMeasurementFileName takes
 * them out, and both rely on the words of TestModeFileWord. For a new file FreeMeasurementFilePath
 * comes first, since it may move the date the name is made of. The savers gather their records
 * into one JSON object and pass it to WriteMeasurementFile; the readers, by path or by tree node,
 * meet in ReadJsonAt.
 */
#include "measurementfiles.h"

#include "constants.h"
#include "dblevel.h"
#include "diskpath.h"
#include "measurementresultsaddstruct.h"
#include "measurementresultsstruct.h"
#include "measurementsettingsstruct.h"
#include "messagebox.h"
#include "recordhelpers.h"
#include "vibrationpointlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
// TestTypeOfFileWord tries only these types, so a type added to TestModeFileWord must be entered
// here too, or its files will not parse as measurements.
const int FileWordTypes[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 20, 21};

// How far a save may move on to find a free second; a directory never holds that many saves.
const int MaxSecondsAhead = 24 * 3600;

bool SecondIsUsed(const QDir& dir, const QString& stamp)
{
    // Any word and any index counts as a use of the second, because waveforms are tied to their
    // measurement by the stamp alone. Hidden and system files are listed as well, since they
    // occupy a name just the same.
    const QStringList used = dir.entryList(
        {QStringLiteral("measurement_%1_*.json").arg(stamp), QStringLiteral("graph_%1_*.bin").arg(stamp)},
        QDir::Files | QDir::Hidden | QDir::System);
    return !used.isEmpty();
}

// "yyyyMMdd" and "hhmmss" as a local date and time; invalid unless both are exactly that.
// Read by hand: the listing reads one per measurement file, and the general parser is slow.
int Digits(const QString& text, int from, int count)
{
    // The caller must make sure that from + count lies within the text; nothing is checked here.
    // "07" gives 0, then 0 * 10 + 7 = 7.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        // Only ASCII digits pass; QChar::isDigit would also let digits of other scripts through.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QDateTime ParseStamp(const QString& day, const QString& time)
{
    // The lengths must be checked before Digits indexes into the texts. "20240315" and "142530"
    // then give the fields 2024, 3, 15, 14, 25 and 30.
    if (day.size() != 8 || time.size() != 6)
        return QDateTime();
    const int fields[6] = {Digits(day, 0, 4), Digits(day, 4, 2), Digits(day, 6, 2), Digits(time, 0, 2),
        Digits(time, 2, 2), Digits(time, 4, 2)};
    for (int field : fields) {
        if (field < 0)
            return QDateTime();
    }
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime clock(fields[3], fields[4], fields[5]);
    // Digits alone do not make a date: "20240230" gets this far and is refused here, as February
    // has no 30th.
    if (!date.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(date, clock);
}

QString IsoText(const QDateTime& date)
{
    return date.toString(Qt::ISODate);
}
} // namespace

int TestTypeOfFileWord(const QString& word)
{
    for (int type : FileWordTypes) {
        if (TestModeFileWord(type) == word)
            return type;
    }
    // 0 stands for "no such type", so it must not become a member of FileWordTypes.
    return 0;
}

QString MakeMeasurementFileName(const QDateTime& date, int testMode)
{
    return QStringLiteral("measurement_%1_%2.json")
        .arg(date.toString(QStringLiteral("yyyyMMdd_hhmmss")), TestModeFileWord(testMode));
}

QString FreeMeasurementFilePath(const QString& directory, int testMode, QDateTime* date)
{
    const QDir dir(directory);
    QDateTime candidate = *date;
    // With 120000 and 120001 taken, a save at 12:00:00 gets 120002, and the caller's date moves
    // along with it.
    for (int step = 0; step < MaxSecondsAhead; ++step) {
        if (!SecondIsUsed(dir, candidate.toString(QStringLiteral("yyyyMMdd_hhmmss"))))
            break;
        // The step carries over midnight: after 23:59:59 comes 00:00:00 of the next day, so the
        // day in the name changes too.
        candidate = candidate.addSecs(1);
    }
    *date = candidate;
    return JoinPath(directory, MakeMeasurementFileName(candidate, testMode));
}

bool ParseMeasurementFileName(const QString& fileName, int* testType, QDateTime* date)
{
    const QStringList parts = fileName.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    const int n = int(parts.size());
    // Parts are counted from the end, so a prefix set off by an underscore does no harm:
    // "copy_measurement_20240315_142530_drm.json" has five parts, and the one at index 1 is
    // "measurement".
    if (n < 4 || parts.at(n - 4) != QLatin1String("measurement"))
        return false;
    QString word = parts.at(n - 1);
    word.remove(QStringLiteral(".json"), Qt::CaseSensitive);
    const int type = TestTypeOfFileWord(word);
    if (type == 0)
        return false;
    const QDateTime parsed = ParseStamp(parts.at(n - 3), parts.at(n - 2));
    if (!parsed.isValid())
        return false;
    // Both outputs are optional and are written only once the whole name has passed, so a refused
    // name leaves the caller's values alone.
    if (testType)
        *testType = type;
    if (date)
        *date = parsed;
    return true;
}

namespace {
bool ReadJsonAt(const QByteArray& diskPath, QJsonObject* json)
{
    QFile file;
    QJsonDocument document;
    // The read is bounded as well as the size, because the file may grow between the two calls. A
    // file that is not opened or is too large leaves the document null, which the object check
    // below turns into false.
    if (OpenDiskFile(&file, diskPath) && file.size() <= MaxMeasurementFileSize)
        document = QJsonDocument::fromJson(file.read(MaxMeasurementFileSize + 1));
    if (!document.isObject())
        return false;
    *json = document.object();
    return true;
}

bool LoadVibrationJson(const QJsonObject& json, TMeasurementSettingsStruct* settings, TVibrationPointList* points,
    QString* comment, QDateTime* saved)
{
    // The settings must be loaded first, as the number of points is taken from them. That number
    // is held within 0 to 64: a count of 1000 reads 64 points, a negative one reads none.
    settings->LoadFromJSON(json);
    // The count comes from the file; a damaged one must not size the list beyond reason.
    if (points)
        points->LoadPointsFromJSON(json, qBound(0, settings->Vibration_Points, MaxVibrationPoints));
    if (saved)
        *saved = ReadJsonDateTime(json, QStringLiteral("SaveDateTime"));
    if (comment)
        *comment = ReadJsonString(json, QStringLiteral("Comment"));
    // A missing key is no failure here; the constant result lets the callers chain this behind the
    // read with &&.
    return true;
}
} // namespace

bool ReadMeasurementJson(const QString& fileName, QJsonObject* json)
{
    return ReadJsonAt(QFile::encodeName(fileName), json);
}

bool ReadMeasurementJson(const TDBLevel* measurement, QJsonObject* json)
{
    // A null node gives false before any path is asked for.
    return measurement && ReadJsonAt(measurement->DiskPath(), json);
}

bool WriteMeasurementFile(const QString& fileName, const QJsonObject& json)
{
    if (SaveJsonToFile(fileName, json))
        return true;
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
        QStringLiteral("Ошибка при записи файла замера:\n") + fileName, QStringLiteral("OK"));
    return false;
}

bool SaveMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TMeasurementResultsStruct* results, TMeasurementResultsAddStruct* resultsAdd, const QString& comment)
{
    QJsonObject json;
    json.insert(QStringLiteral("DeviceVersion"), 100);
    if (settings)
        settings->SaveToJSON(json);
    if (results)
        results->SaveToJSON(json);
    if (resultsAdd)
        resultsAdd->SaveToJSON(json);
    // This is the moment of writing, which can be later than the date in the file name. Inserting
    // it after the records also makes it replace a key of the same name that they may have
    // written.
    json.insert(QStringLiteral("SaveDateTime"), IsoText(QDateTime::currentDateTime()));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    return WriteMeasurementFile(fileName, json);
}

bool SaveVibrationMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TVibrationPointList* points, const QString& comment, const QDateTime& date)
{
    if (!settings || !points)
        return false;
    QJsonObject json;
    // The bound is the one LoadVibrationJson applies, so no more points are written than will be
    // read back.
    points->SavePointsToJSON(json, qBound(0, settings->Vibration_Points, MaxVibrationPoints));
    settings->SaveToJSON(json);
    // Unlike SaveMeasurementFile, the date comes from the caller, who can thus store the same one
    // the file name was made with.
    json.insert(QStringLiteral("SaveDateTime"), IsoText(date));
    if (!comment.isEmpty())
        json.insert(QStringLiteral("Comment"), comment);
    return WriteMeasurementFile(fileName, json);
}

bool LoadVibrationMeasurementFile(const QString& fileName, TMeasurementSettingsStruct* settings,
    TVibrationPointList* points, QString* comment, QDateTime* saved)
{
    QJsonObject json;
    // The settings are tested first, so a null pointer costs no file access. When the read fails,
    // none of the outputs has been touched.
    return settings && ReadMeasurementJson(fileName, &json)
        && LoadVibrationJson(json, settings, points, comment, saved);
}

bool LoadVibrationMeasurementFile(const TDBLevel* measurement, TMeasurementSettingsStruct* settings,
    TVibrationPointList* points, QString* comment, QDateTime* saved)
{
    QJsonObject json;
    return settings && ReadMeasurementJson(measurement, &json)
        && LoadVibrationJson(json, settings, points, comment, saved);
}
