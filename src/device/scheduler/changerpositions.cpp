#include "changerpositions.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "safesave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace TChangerPositions {

const QString FileName = QStringLiteral("changer_positions.json");

namespace {
// Larger than any honest file of records: a damaged one is not read whole into memory.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

const QString TransformersKey = QStringLiteral("Transformers");
const QString PositionKey = QStringLiteral("Position");
const QString InDoubtKey = QStringLiteral("InDoubt");

QDir DatabaseDir()
{
    return GetDatabaseDir(AppConfig);
}

QString FilePath()
{
    return DatabaseDir().filePath(FileName);
}

QString ChangerKey(TChanger changer)
{
    return changer == Changer_OnLoad ? QStringLiteral("OLTC") : QStringLiteral("NLTC");
}

// The records as the file holds them; none where it is missing or unreadable.
QJsonObject Load()
{
    QFile file(FilePath());
    if (!file.exists())
        return {};
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
        qWarning() << "Changer positions not read:" << file.fileName();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "Changer positions not read:" << file.fileName() << error.errorString();
        return {};
    }
    return document.object().value(TransformersKey).toObject();
}

bool TransformerExists(const QString& key)
{
    return QFileInfo::exists(QDir(DatabaseDir().filePath(key)).filePath(ObjectFileName));
}

bool Save(QJsonObject records)
{
    for (auto it = records.begin(); it != records.end();) {
        if (TransformerExists(it.key()))
            ++it;
        else
            it = records.erase(it);
    }
    const QString path = FilePath();
    if (records.isEmpty() && !QFileInfo::exists(path))
        return true;
    QJsonObject root;
    root.insert(TransformersKey, records);
    if (SafeSaveFile(path, QJsonDocument(root).toJson()))
        return true;
    qWarning() << "Changer positions not saved:" << path;
    return false;
}

// The key of a directory below the database folder, or empty.
QString RelativeKey(const QString& dir)
{
    if (dir.isEmpty())
        return {};
    const QString relative = QDir::cleanPath(DatabaseDir().relativeFilePath(QDir::cleanPath(dir)));
    if (relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        return {};
    return relative;
}

TPosition FromRecord(const QJsonObject& transformer, TChanger changer)
{
    TPosition position;
    const QJsonObject record = transformer.value(ChangerKey(changer)).toObject();
    const int value = record.value(PositionKey).toInt();
    if (value <= 0)
        return position;
    position.Position = value;
    position.InDoubt = record.value(InDoubtKey).toBool();
    return position;
}

bool IsWithin(const QString& key, const QString& dirKey)
{
    return key == dirKey || key.startsWith(dirKey + QLatin1Char('/'));
}
} // namespace

QString KeyFor(const QString& transformerDir)
{
    const QString key = RelativeKey(transformerDir);
    return key.startsWith(QLatin1String("base/")) ? key : QString();
}

TPosition Read(const QString& key, TChanger changer)
{
    if (key.isEmpty() || !TransformerExists(key))
        return {};
    return FromRecord(Load().value(key).toObject(), changer);
}

bool Write(const QString& key, TChanger changer, const TPosition& position)
{
    if (key.isEmpty())
        return true;
    QJsonObject records = Load();
    QJsonObject transformer = records.value(key).toObject();
    if (FromRecord(transformer, changer) == position && TransformerExists(key))
        return true;
    if (position.Known())
        transformer.insert(
            ChangerKey(changer), QJsonObject{{PositionKey, position.Position}, {InDoubtKey, position.InDoubt}});
    else
        transformer.remove(ChangerKey(changer));
    if (transformer.isEmpty())
        records.remove(key);
    else
        records.insert(key, transformer);
    return Save(records);
}

void Moved(const QString& oldDir, const QString& newDir)
{
    const QString from = RelativeKey(oldDir);
    const QString to = RelativeKey(newDir);
    if (from.isEmpty() || from == to || !QFileInfo::exists(FilePath()))
        return;
    const QJsonObject records = Load();
    QJsonObject moved;
    bool touched = false;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!IsWithin(it.key(), from)) {
            moved.insert(it.key(), it.value());
            continue;
        }
        touched = true;
        if (!to.isEmpty())
            moved.insert(to + it.key().mid(from.size()), it.value());
    }
    // Most nodes the tree moves or removes hold no transformer of the record.
    if (touched)
        Save(moved);
}

void Removed(const QString& dir)
{
    Moved(dir, QString());
}

} // namespace TChangerPositions
