/*
 * Loads and saves records as JSON files; derived classes supply the fields through LoadFromJSON
 * and SaveToJSON, which do nothing here. A load remembers the file's name and marks the file as
 * damaged when its content is no JSON object. The next save to that file first copies it aside,
 * then replaces it. Load and Save work on the remembered name and return false while it is empty.
 */
#include "savedjsonparameters.h"

#include "diskpath.h"
#include "safesave.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

int TSavedJSONParameters::FormatVersion = 100;

QString ReadJsonString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

double ReadJsonDouble(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

int ReadJsonInt(const QJsonObject& object, const QString& key)
{
    // QJsonValue::toInt gives the default for fractions and values outside the int range.
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toInt() : 0;
}

bool ReadJsonBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    // A number serves as a flag too: 1 reads as true, 0 as false, and so does 0.5, because toInt
    // gives 0 for a fraction.
    if (value.isDouble())
        return value.toInt() != 0;
    return false;
}

void WriteJsonDoubleArray(QJsonObject& object, const QString& key, const double* values, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(values[i]);
    object.insert(key, array);
}

bool SaveJsonToFile(const QString& path, const QJsonObject& object)
{
    return SafeSaveFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void TSavedJSONParameters::LoadFromJSON(const QJsonObject&) { }

void TSavedJSONParameters::SaveToJSON(QJsonObject&) { }

void TSavedJSONParameters::Emulate(bool) { }

bool TSavedJSONParameters::LoadFromFile(const QString& fileName)
{
    return LoadFromDiskFile(fileName, QFile::encodeName(fileName));
}

bool TSavedJSONParameters::LoadFromDiskFile(const QString& fileName, const QByteArray& diskPath)
{
    // Set before the open, so that Save has a name to write to even after a failed load.
    FileName = fileName;
    QFile file;
    if (!OpenDiskFile(&file, diskPath)) {
        qDebug() << "Couldn't open file " + fileName + "    Error: " + file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    const QJsonObject object = document.object();
    // A blank file is not damaged and loads as an object without keys. "[1]" parses but is no
    // object, so it counts as damaged. A good read clears an earlier mark.
    DamagedFile = (!data.trimmed().isEmpty() && !document.isObject()) ? fileName : QString();
    DeviceVersion = ReadJsonInt(object, QStringLiteral("DeviceVersion"));
    LoadFromJSON(object);
    file.close();
    return true;
}

// Keeps an unreadable record file beside the new one, so that saving defaults over it loses nothing.
static bool KeepDamagedFile(const QString& fileName)
{
    QString target = fileName + QStringLiteral(".bad");
    // With "a.json.bad" taken it tries "a.json.bad.1" and so on up to ".999"; QFile::copy never
    // overwrites, so if that is taken too, the copy fails.
    for (int n = 1; QFileInfo::exists(target) && n < 1000; ++n)
        target = fileName + QStringLiteral(".bad.%1").arg(n);
    if (QFile::copy(fileName, target))
        return true;
    qWarning() << "Couldn't keep damaged file " + fileName + " as " + target;
    return false;
}

bool TSavedJSONParameters::SaveToFile(const QString& fileName)
{
    return SaveToFileVia(fileName, fileName);
}

bool TSavedJSONParameters::SaveToFileVia(const QString& fileName, const QString& writtenPath)
{
    FileName = fileName;
    // A save under another name leaves the mark and the damaged file as they are.
    if (!DamagedFile.isEmpty() && QFileInfo(DamagedFile) == QFileInfo(fileName)) {
        // A failed copy stops the save and keeps the mark, so the next save tries again.
        if (QFileInfo::exists(fileName) && !KeepDamagedFile(fileName))
            return false;
        DamagedFile.clear();
    }
    QJsonObject object;
    // Inserted before SaveToJSON, so a derived class can still replace it.
    object.insert(QStringLiteral("DeviceVersion"), FormatVersion);
    SaveToJSON(object);
    return SaveJsonToFile(writtenPath, object);
}

bool TSavedJSONParameters::Load()
{
    return FileName.isEmpty() ? false : LoadFromFile(FileName);
}

bool TSavedJSONParameters::Save()
{
    return FileName.isEmpty() ? false : SaveToFile(FileName);
}
