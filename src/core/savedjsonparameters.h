#pragma once

#include <QJsonObject>
#include <QString>

// Tolerant readers: a missing or mistyped key reads as 0, empty or false.
QString ReadJsonString(const QJsonObject& object, const QString& key);
double ReadJsonDouble(const QJsonObject& object, const QString& key);
int ReadJsonInt(const QJsonObject& object, const QString& key);
bool ReadJsonBool(const QJsonObject& object, const QString& key);
void WriteJsonDoubleArray(QJsonObject& object, const QString& key, const double* values, int count);

// The one way the program writes a JSON file: indented, through a save-file.
bool SaveJsonToFile(const QString& path, const QJsonObject& object);

// Base of every record kept as a JSON file or exchanged with the unit as a JSON object.
class TSavedJSONParameters
{
public:
    TSavedJSONParameters() = default;
    virtual ~TSavedJSONParameters() = default;
    TSavedJSONParameters(const TSavedJSONParameters&) = default;
    TSavedJSONParameters& operator=(const TSavedJSONParameters&) = default;

    virtual void LoadFromJSON(const QJsonObject& object);
    virtual void SaveToJSON(QJsonObject& object);
    virtual bool LoadFromFile(const QString& fileName);
    // Reads the file at its path on disk, which fileName (kept for saving) may not reach when a
    // directory's name is not valid UTF-8.
    bool LoadFromDiskFile(const QString& fileName, const QByteArray& diskPath);
    virtual bool SaveToFile(const QString& fileName);
    // As SaveToFile, the content going to writtenPath instead, for a rename to put at fileName later.
    bool SaveToFileVia(const QString& fileName, const QString& writtenPath);
    virtual bool Load();
    virtual bool Save();
    virtual void Emulate(bool measuring);

    // The last file read did not parse; its defaults stand in for it until it is saved again.
    bool LoadedDamagedFile() const { return !DamagedFile.isEmpty(); }

    // "DeviceVersion" written into every record file: 100 in the main program, 200 in the updater.
    static int FormatVersion;

    int DeviceVersion = 100;
    QString FileName;

private:
    // A file that did not parse; it is kept aside before the first save replaces it.
    QString DamagedFile;
};
