#pragma once

// A database folder of its own, the configured one while the object lives, with transformer
// directories made on demand: enough for the changers' record, which lives beside the tree.

#include "appconfigstruct.h"
#include "changerpositions.h"
#include "constants.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True once the file holds exactly the content.
inline bool PutFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The transformers' records in a changers' record file as it stands on disk.
inline QJsonObject RecordsIn(const QString& file)
{
    return QJsonDocument::fromJson(FileBytes(file)).object().value(QStringLiteral("Transformers")).toObject();
}

// A transformer's on-load changer record in that file.
inline QJsonObject OnLoadIn(const QString& file, const QString& key)
{
    return RecordsIn(file).value(key).toObject().value(QStringLiteral("OLTC")).toObject();
}

namespace TChangerPositions {
// A failed comparison of positions shows them.
inline char* toString(const TPosition& position)
{
    return qstrdup(QByteArray::number(position.Position) + (position.InDoubt ? ", in doubt" : ", certain"));
}
} // namespace TChangerPositions

// A record file holding certain counts at keys among the records of many other transformers, so
// that it is larger than atLeast bytes: a file size limit below that refuses the record and still
// takes the smaller files of the tree.
inline QByteArray RecordAmongMany(const QStringList& keys, int onLoad, int offCircuit, qint64 atLeast)
{
    const auto counted = [](int position) {
        return QJsonObject{{QStringLiteral("Position"), position}, {QStringLiteral("InDoubt"), false}};
    };
    const QJsonObject transformer{
        {QStringLiteral("OLTC"), counted(onLoad)}, {QStringLiteral("NLTC"), counted(offCircuit)}};
    QJsonObject records;
    for (const QString& key : keys)
        records.insert(key, transformer);
    QByteArray file;
    for (int others = 1000; file.size() <= atLeast; others *= 2) {
        for (int i = records.size(); i <= others; ++i)
            records.insert(QStringLiteral("base/Elsewhere/T%1").arg(i), transformer);
        file = QJsonDocument(QJsonObject{{QStringLiteral("Transformers"), records}}).toJson();
    }
    return file;
}

class TChangerDatabase
{
public:
    TChangerDatabase()
        : SavedRemote(AppConfig.IsRemoteDB)
        , SavedPath(AppConfig.DBPath)
    {
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = Dir.path();
        TChangerPositions::Forget();
    }
    ~TChangerDatabase()
    {
        AppConfig.IsRemoteDB = SavedRemote;
        AppConfig.DBPath = SavedPath;
        TChangerPositions::Forget();
    }
    TChangerDatabase(const TChangerDatabase&) = delete;
    TChangerDatabase& operator=(const TChangerDatabase&) = delete;

    // The directory of a transformer at that path below "base", made with its nameplate file.
    QString Transformer(const QString& path = QStringLiteral("Plant/T1")) const
    {
        const QString dir = QDir(Dir.path()).filePath(QStringLiteral("base/") + path);
        QDir().mkpath(dir);
        QFile plate(QDir(dir).filePath(ObjectFileName));
        if (!plate.exists() && plate.open(QIODevice::WriteOnly))
            plate.write("{}");
        return dir;
    }
    // The program starts again: what it held is gone, the file is what it finds.
    static void Restart() { TChangerPositions::Forget(); }
    QString RecordFile() const { return QDir(Dir.path()).filePath(QStringLiteral("changer_positions.json")); }

    QTemporaryDir Dir;

private:
    bool SavedRemote;
    QString SavedPath;
};
