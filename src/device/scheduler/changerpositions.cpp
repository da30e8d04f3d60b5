#include "changerpositions.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "messagebox.h"
#include "safesave.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace TChangerPositions {

const QString FileName = QStringLiteral("changer_positions.json");
const QString UnreadableName = QStringLiteral("messageBox_ChangerRecordUnreadable");
const QString NotSavedName = QStringLiteral("messageBox_ChangerRecordNotSaved");

namespace {
// Larger than any honest file of records: a damaged one is not read whole into memory.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
// Beyond any changer's positions: a record past it is no count.
constexpr int MaxPosition = 1000;

const QString TransformersKey = QStringLiteral("Transformers");
const QString PositionKey = QStringLiteral("Position");
const QString InDoubtKey = QStringLiteral("InDoubt");
// The on-load changer may be moving: the program that wrote this may not have lived to see the
// unit's answer.
const QString SwitchingKey = QStringLiteral("Switching");

// The records of one database folder as the program holds them.
struct THeld {
    QString Path; // the file they belong to; empty before the first question
    QJsonObject Records;
    // The file could not be read and could not be moved aside: it is never written over.
    bool Locked = false;
    // The last write failed: the operator has been told, and the next change tries again.
    bool SaveFailed = false;
};

THeld& Held()
{
    static THeld held;
    return held;
}

TNotifier& Notifier()
{
    static TNotifier notifier;
    return notifier;
}

void Tell(const QString& name, const QString& text)
{
    qWarning().noquote() << "Changer positions:" << text;
    if (Notifier()) {
        Notifier()(name, text);
        return;
    }
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent)
        return;
    // Without blocking: it may come from a switching's outcome in the middle of a run.
    OpenWarning(parent, name, text);
}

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

bool TransformerExists(const QString& key)
{
    return QFileInfo::exists(QDir(DatabaseDir().filePath(key)).filePath(ObjectFileName));
}

// Every transformer of the tree, by its key: what an unreadable file may have held a record of.
QJsonObject AllInDoubt()
{
    const QJsonObject doubt{{PositionKey, 0}, {InDoubtKey, true}};
    QJsonObject records;
    const QDir dir = DatabaseDir();
    QDirIterator it(dir.filePath(QStringLiteral("base")), {ObjectFileName}, QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString key = QDir::cleanPath(dir.relativeFilePath(QFileInfo(it.next()).path()));
        records.insert(key, QJsonObject{{ChangerKey(Changer_OnLoad), doubt}, {ChangerKey(Changer_OffCircuit), doubt}});
    }
    return records;
}

// A free name beside the file for keeping an unreadable one.
QString AsidePath(const QString& path)
{
    const QString stem = path + QStringLiteral(".unreadable");
    QString aside = stem;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('.') + QString::number(n);
    return aside;
}

// The file's records; false where it is there but cannot be read.
bool ReadFile(const QString& path, QJsonObject* records)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (!info.isFile() || info.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(MaxFileSize + 1), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue transformers = document.object().value(TransformersKey);
    if (!transformers.isUndefined() && !transformers.isObject())
        return false;
    *records = transformers.toObject();
    return true;
}

bool Save();

void Load()
{
    THeld& held = Held();
    held = THeld();
    held.Path = FilePath();
    if (ReadFile(held.Path, &held.Records)) {
        // A switching of a program that ended before its answer may have moved the changer.
        for (auto it = held.Records.begin(); it != held.Records.end(); ++it) {
            QJsonObject transformer = it.value().toObject();
            QJsonObject onLoad = transformer.value(ChangerKey(Changer_OnLoad)).toObject();
            if (!onLoad.value(SwitchingKey).toBool())
                continue;
            onLoad.remove(SwitchingKey);
            onLoad.insert(InDoubtKey, true);
            transformer.insert(ChangerKey(Changer_OnLoad), onLoad);
            it.value() = transformer;
        }
        return;
    }
    // Whatever the file held is lost: no changer's count can be believed, and the file itself is
    // kept for a look, never written over.
    held.Records = AllInDoubt();
    const QString aside = AsidePath(held.Path);
    QString where;
    if (QDir().rename(held.Path, aside)) {
        where = QStringLiteral("Файл сохранён под именем «%1».").arg(QFileInfo(aside).fileName());
    } else {
        // Told here, not again by every write that the file refuses.
        held.Locked = true;
        held.SaveFailed = true;
        where
            = QStringLiteral("Файл «%1» оставлен как есть, и положения до перезапуска не сохраняются.").arg(held.Path);
    }
    Tell(UnreadableName,
        QStringLiteral("Сохранённые положения переключателей отпаек не удалось прочитать. %1 Положения РПН и ПБВ "
                       "всех трансформаторов не подтверждены: проверьте их и установите в поле положения.")
            .arg(where));
    Save();
}

THeld& Records()
{
    THeld& held = Held();
    if (held.Path != FilePath())
        Load();
    return held;
}

bool Save()
{
    THeld& held = Held();
    if (!held.Locked) {
        const QJsonObject root{{TransformersKey, held.Records}};
        if ((held.Records.isEmpty() && !QFileInfo::exists(held.Path))
            || SafeSaveFile(held.Path, QJsonDocument(root).toJson())) {
            held.SaveFailed = false;
            return true;
        }
    }
    if (!held.SaveFailed) {
        held.SaveFailed = true;
        Tell(NotSavedName,
            QStringLiteral("Не удалось сохранить положение переключателя отпаек. Программа помнит его до "
                           "выхода; после перезапуска проверьте положение РПН и ПБВ."));
    }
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
    const QJsonValue value = transformer.value(ChangerKey(changer));
    if (value.isUndefined())
        return {};
    const QJsonObject record = value.toObject();
    const QJsonValue position = record.value(PositionKey);
    const double number = position.toDouble(-1);
    // A record that cannot be read says only that nobody knows where the changer stands.
    if (!value.isObject() || !position.isDouble() || number < 0 || number > MaxPosition || number != int(number))
        return {0, true};
    return {int(number), record.value(InDoubtKey).toBool() || number == 0};
}

QJsonObject ToRecord(const TPosition& position)
{
    return {{PositionKey, position.Position}, {InDoubtKey, position.InDoubt}};
}

bool IsWithin(const QString& key, const QString& dirKey)
{
    return key == dirKey || key.startsWith(dirKey + QLatin1Char('/'));
}

// Puts a transformer's record in place (none where it is empty) and keeps the file; a file that
// could not be written is tried again whatever the change.
bool Replace(const QString& key, const QJsonObject& transformer)
{
    THeld& held = Records();
    if (held.Records.value(key).toObject() == transformer)
        return held.SaveFailed ? Save() : true;
    if (transformer.isEmpty())
        held.Records.remove(key);
    else
        held.Records.insert(key, transformer);
    const bool saved = Save();
    emit Changes()->Changed(key);
    return saved;
}

QJsonObject TransformerRecord(const QString& key)
{
    return Records().Records.value(key).toObject();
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
    return FromRecord(TransformerRecord(key), changer);
}

bool Write(const QString& key, TChanger changer, const TPosition& position)
{
    if (key.isEmpty())
        return true;
    QJsonObject transformer = TransformerRecord(key);
    if (position.Recorded())
        transformer.insert(ChangerKey(changer), ToRecord(position));
    else
        transformer.remove(ChangerKey(changer));
    return Replace(key, transformer);
}

bool StartSwitching(const QString& key, const TPosition& from)
{
    if (key.isEmpty())
        return true;
    QJsonObject transformer = TransformerRecord(key);
    TPosition kept = FromRecord(transformer, Changer_OnLoad);
    if (!kept.Known())
        kept = {from.Position, from.InDoubt || kept.InDoubt};
    QJsonObject record = ToRecord(kept);
    record.insert(SwitchingKey, true);
    transformer.insert(ChangerKey(Changer_OnLoad), record);
    return Replace(key, transformer);
}

void EndSwitching(const QString& key)
{
    if (key.isEmpty())
        return;
    QJsonObject transformer = TransformerRecord(key);
    QJsonObject record = transformer.value(ChangerKey(Changer_OnLoad)).toObject();
    if (!record.contains(SwitchingKey))
        return;
    record.remove(SwitchingKey);
    transformer.insert(ChangerKey(Changer_OnLoad), record);
    Replace(key, transformer);
}

void Moved(const QString& oldDir, const QString& newDir)
{
    const QString from = RelativeKey(oldDir);
    const QString to = RelativeKey(newDir);
    if (from.isEmpty() || from == to)
        return;
    THeld& held = Records();
    QJsonObject moved;
    bool touched = false;
    for (auto it = held.Records.begin(); it != held.Records.end(); ++it) {
        if (!IsWithin(it.key(), from)) {
            if (!moved.contains(it.key()))
                moved.insert(it.key(), it.value());
            continue;
        }
        touched = true;
        if (!to.isEmpty())
            moved.insert(to + it.key().mid(from.size()), it.value());
    }
    // Most nodes the tree moves or removes hold no transformer of the record.
    if (!touched)
        return;
    held.Records = moved;
    Save();
    emit Changes()->Changed(QString());
}

void Removed(const QString& dir)
{
    Moved(dir, QString());
}

void Created(const QString& transformerDir)
{
    const QString key = KeyFor(transformerDir);
    if (!key.isEmpty() && Records().Records.contains(key))
        Replace(key, {});
}

TNotifier SetNotifier(TNotifier notifier)
{
    std::swap(Notifier(), notifier);
    return notifier;
}

TChangeSignal* Changes()
{
    static TChangeSignal changes;
    return &changes;
}

void Forget()
{
    Held() = THeld();
}

} // namespace TChangerPositions
