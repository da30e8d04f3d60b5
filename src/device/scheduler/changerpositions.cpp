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
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QWindow>

#include <utility>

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
    // Transformers whose switching on its way has had the operator's entry since it went.
    QSet<QString> EnteredMeanwhile;
};

THeld& Held()
{
    static THeld held;
    return held;
}

// What the program holds of other database folders and could not save there: the operator may
// come back to one, and its file's older counts are not to be believed meanwhile.
QHash<QString, THeld>& Unsaved()
{
    static QHash<QString, THeld> unsaved;
    return unsaved;
}

TNotifier& Notifier()
{
    static TNotifier notifier;
    return notifier;
}

struct TNotice {
    QString Name;
    QString Text;
};

// Notices that found no window to stand on: the first window that becomes active shows them.
QList<TNotice>& Waiting()
{
    static QList<TNotice> waiting;
    return waiting;
}

QWidget* NoticeParent()
{
    QWidget* parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}

void ShowWaiting()
{
    QWidget* parent = NoticeParent();
    if (!parent)
        return;
    // Without blocking: it may come from a switching's outcome in the middle of a run.
    for (const TNotice& notice : std::exchange(Waiting(), {}))
        OpenWarning(parent, notice.Name, notice.Text);
}

void Tell(const QString& name, const QString& text)
{
    qWarning().noquote() << "Changer positions:" << text;
    if (Notifier()) {
        Notifier()(name, text);
        return;
    }
    Waiting().append({name, text});
    static bool watching = false;
    if (!watching && qApp) {
        watching = true;
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* window) {
            if (window)
                ShowWaiting();
        });
    }
    ShowWaiting();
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

// Does the transformer's record have its on-load changer on its way?
bool Marked(const QJsonObject& transformer)
{
    return transformer.value(ChangerKey(Changer_OnLoad)).toObject().value(SwitchingKey).toBool();
}

// Puts the changer's record in the transformer's: the position, with the mark of a switching on
// its way where switching; none where it records nothing and no switching is on its way.
void SetChanger(QJsonObject& transformer, TChanger changer, const TPosition& position, bool switching)
{
    if (!position.Recorded() && !switching) {
        transformer.remove(ChangerKey(changer));
        return;
    }
    QJsonObject record = ToRecord(position.Recorded() ? position : TPosition{0, true});
    if (switching)
        record.insert(SwitchingKey, true);
    transformer.insert(ChangerKey(changer), record);
}

// Every transformer of the tree, by its key: what an unreadable file may have held a record of.
QJsonObject AllInDoubt()
{
    const QJsonObject doubt = ToRecord({0, true});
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

bool Save(THeld& held, bool tell = true);

void Load()
{
    THeld& held = Held();
    // Counts it could not save there are the program's, not the file's, while it runs.
    if (held.SaveFailed && !held.Path.isEmpty())
        Unsaved().insert(held.Path, held);
    held = THeld();
    held.Path = FilePath();
    if (Unsaved().contains(held.Path)) {
        held = Unsaved().take(held.Path);
        Save(held);
        return;
    }
    if (ReadFile(held.Path, &held.Records)) {
        // A switching of a program that ended before its answer may have moved the changer.
        for (auto it = held.Records.begin(); it != held.Records.end(); ++it) {
            QJsonObject transformer = it.value().toObject();
            if (!Marked(transformer))
                continue;
            SetChanger(transformer, Changer_OnLoad, {FromRecord(transformer, Changer_OnLoad).Position, true}, false);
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
    Save(held);
}

THeld& Records()
{
    THeld& held = Held();
    if (held.Path != FilePath())
        Load();
    return held;
}

// Replaces the file with these records, whole.
bool WriteFile(const QString& path, const QJsonObject& records)
{
    return (records.isEmpty() && !QFileInfo::exists(path))
        || SafeSaveFile(path, QJsonDocument(QJsonObject{{TransformersKey, records}}).toJson());
}

// Writes the whole record; a failure is told once (tell), until a write succeeds again.
bool Save(THeld& held, bool tell)
{
    if (!held.Locked && WriteFile(held.Path, held.Records)) {
        held.SaveFailed = false;
        return true;
    }
    if (tell && !held.SaveFailed) {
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

bool IsWithin(const QString& key, const QString& dirKey)
{
    return key == dirKey || key.startsWith(dirKey + QLatin1Char('/'));
}

// Does the file hold a record within one of these directories' keys that the program does not
// know of? Only a change the program could not save (a record dropped) leaves one there.
bool FileHoldsMore(const THeld& held, const QStringList& dirKeys)
{
    QJsonObject onDisk;
    // A file never written over reads as unknown at the next start, every changer in doubt.
    if (!held.SaveFailed || held.Locked || !ReadFile(held.Path, &onDisk))
        return false;
    for (auto it = onDisk.constBegin(); it != onDisk.constEnd(); ++it) {
        for (const QString& dirKey : dirKeys) {
            if (!dirKey.isEmpty() && IsWithin(it.key(), dirKey) && !held.Records.contains(it.key()))
                return true;
        }
    }
    return false;
}

// A transformer's record with every changer it records in doubt, the count kept, and no mark of a
// switching on its way (the doubt says all the mark would).
QJsonObject Doubted(const QJsonObject& transformer)
{
    QJsonObject doubted = transformer;
    for (const TChanger changer : {Changer_OnLoad, Changer_OffCircuit}) {
        const TPosition position = FromRecord(transformer, changer);
        if (position.Recorded() || (changer == Changer_OnLoad && Marked(transformer)))
            SetChanger(doubted, changer, {position.Position, true}, false);
    }
    return doubted;
}

// Puts a transformer's record in place (none where it is empty) and keeps the file; a file that
// could not be written is tried again whatever the change.
bool Replace(const QString& key, const QJsonObject& transformer)
{
    THeld& held = Records();
    if (held.Records.value(key).toObject() == transformer)
        return held.SaveFailed ? Save(held) : true;
    if (transformer.isEmpty())
        held.Records.remove(key);
    else
        held.Records.insert(key, transformer);
    const bool saved = Save(held);
    emit Changes()->Changed(key);
    return saved;
}

QJsonObject TransformerRecord(const QString& key)
{
    return Records().Records.value(key).toObject();
}

bool Put(const QString& key, TChanger changer, const TPosition& position, bool entered)
{
    if (key.isEmpty())
        return true;
    QJsonObject transformer = TransformerRecord(key);
    const bool switching = changer == Changer_OnLoad && Marked(transformer);
    if (entered && switching)
        Held().EnteredMeanwhile.insert(key);
    SetChanger(transformer, changer, position, switching);
    return Replace(key, transformer);
}
} // namespace

QString KeyFor(const QString& transformerDir)
{
    const QString key = RelativeKey(transformerDir);
    return key.startsWith(QLatin1String("base/")) ? key : QString();
}

TPosition Read(const QString& key, TChanger changer)
{
    if (key.isEmpty())
        return {};
    return FromRecord(TransformerRecord(key), changer);
}

bool Write(const QString& key, TChanger changer, const TPosition& position)
{
    return Put(key, changer, position, false);
}

bool Enter(const QString& key, TChanger changer, int position)
{
    return Put(key, changer, {position, false}, true);
}

bool StartSwitching(const QString& key, const TPosition& from)
{
    if (key.isEmpty() || IsSwitching(key))
        return true;
    THeld& held = Records();
    const QJsonObject before = held.Records;
    QJsonObject transformer = TransformerRecord(key);
    TPosition kept = FromRecord(transformer, Changer_OnLoad);
    if (!kept.Known())
        kept = {from.Position, from.InDoubt || kept.InDoubt};
    SetChanger(transformer, Changer_OnLoad, kept, true);
    held.Records.insert(key, transformer);
    // Told by the caller, who does not send: what the program held before is as it was.
    if (!Save(held, false)) {
        held.Records = before;
        return false;
    }
    held.EnteredMeanwhile.remove(key);
    emit Changes()->Changed(key);
    return true;
}

void SwitchingOver(const QString& key, const TPosition& at)
{
    if (key.isEmpty())
        return;
    const bool entered = Records().EnteredMeanwhile.remove(key);
    QJsonObject transformer = TransformerRecord(key);
    SetChanger(transformer, Changer_OnLoad, {at.Position, at.InDoubt || entered}, false);
    Replace(key, transformer);
}

void EndSwitching(const QString& key)
{
    if (!IsSwitching(key))
        return;
    Records().EnteredMeanwhile.remove(key);
    QJsonObject transformer = TransformerRecord(key);
    SetChanger(transformer, Changer_OnLoad, FromRecord(transformer, Changer_OnLoad), false);
    Replace(key, transformer);
}

bool IsSwitching(const QString& key)
{
    return !key.isEmpty() && Marked(TransformerRecord(key));
}

namespace {
// The records with those of the transformers in oldDir under newDir (gone for an empty one); false
// where none of them is touched (followed is then the records as they are).
bool Follow(const QJsonObject& records, const QString& oldDir, const QString& newDir, QJsonObject* followed)
{
    const QString from = RelativeKey(oldDir);
    const QString to = RelativeKey(newDir);
    *followed = records;
    if (from.isEmpty() || from == to)
        return false;
    QJsonObject moved;
    bool touched = false;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (IsWithin(it.key(), from)) {
            touched = true;
            if (!to.isEmpty())
                moved.insert(to + it.key().mid(from.size()), it.value());
        } else if (!to.isEmpty() && IsWithin(it.key(), to)) {
            // Left by a transformer that went outside the program: what comes to its name brings
            // its own record, or none.
            touched = true;
        } else if (!moved.contains(it.key())) {
            moved.insert(it.key(), it.value());
        }
    }
    *followed = moved;
    return touched;
}
} // namespace

QString File()
{
    return FilePath();
}

bool Moving(const QString& oldDir, const QString& newDir)
{
    THeld& held = Records();
    const QString from = RelativeKey(oldDir);
    const QString to = RelativeKey(newDir);
    QJsonObject coming;
    // Most nodes the tree moves hold no transformer of the record, nor come where one was.
    if (!Follow(held.Records, oldDir, newDir, &coming) && !FileHoldsMore(held, {from, to}))
        return true;
    // A file that is never written over (it could not be read) holds no key.
    if (held.Locked)
        return true;
    for (auto it = held.Records.constBegin(); it != held.Records.constEnd(); ++it) {
        if (from.isEmpty() || !IsWithin(it.key(), from))
            continue;
        const QJsonObject doubted = Doubted(it.value().toObject());
        coming.insert(it.key(), doubted);
        if (!to.isEmpty())
            coming.insert(to + it.key().mid(from.size()), doubted);
    }
    return WriteFile(held.Path, coming);
}

void NotMoved(const QString& oldDir, const QString& newDir)
{
    THeld& held = Records();
    QJsonObject followed;
    // Otherwise the file took what the program holds, in full.
    if (Follow(held.Records, oldDir, newDir, &followed))
        Save(held);
}

void Moved(const QString& oldDir, const QString& newDir)
{
    THeld& held = Records();
    QJsonObject followed;
    if (!Follow(held.Records, oldDir, newDir, &followed))
        return;
    held.Records = followed;
    Save(held);
    emit Changes()->Changed(QString());
}

void Removed(const QString& dir)
{
    Moved(dir, QString());
}

bool Creating(const QString& transformerDir)
{
    const QString key = KeyFor(transformerDir);
    THeld& held = Records();
    if (key.isEmpty() || held.Locked || (!held.Records.contains(key) && !FileHoldsMore(held, {key})))
        return true;
    const QJsonObject before = held.Records;
    const QJsonObject unknown = ToRecord({0, true});
    held.Records.insert(
        key, QJsonObject{{ChangerKey(Changer_OnLoad), unknown}, {ChangerKey(Changer_OffCircuit), unknown}});
    // Told by the caller, who does not make the transformer.
    if (!Save(held, false)) {
        held.Records = before;
        return false;
    }
    emit Changes()->Changed(key);
    return true;
}

void Created(const QString& transformerDir)
{
    const QString key = KeyFor(transformerDir);
    if (!key.isEmpty() && Records().Records.contains(key))
        Replace(key, {});
}

void Restored(const QStringList& transformerDirs, const QStringList& madeDirs)
{
    THeld& held = Records();
    bool changed = false;
    const auto restore = [&](const QString& dir, bool made) {
        const QString key = KeyFor(dir);
        if (key.isEmpty())
            return;
        // Whatever the record holds at a new one's key was left by another transformer.
        QJsonObject transformer = made ? QJsonObject() : held.Records.value(key).toObject();
        for (const TChanger changer : {Changer_OnLoad, Changer_OffCircuit}) {
            // Not recorded: the record has nothing of it, not even a switching on its way.
            if (!FromRecord(transformer, changer).Recorded())
                SetChanger(transformer, changer, {0, true}, false);
        }
        if (transformer != held.Records.value(key).toObject()) {
            held.Records.insert(key, transformer);
            changed = true;
        }
    };
    for (const QString& dir : transformerDirs)
        restore(dir, false);
    for (const QString& dir : madeDirs)
        restore(dir, true);
    if (!changed)
        return;
    Save(held);
    emit Changes()->Changed(QString());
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

bool Flush()
{
    bool saved = true;
    THeld& held = Held();
    if (held.SaveFailed && !held.Path.isEmpty())
        saved = Save(held, false);
    for (auto it = Unsaved().begin(); it != Unsaved().end();) {
        if (Save(it.value(), false)) {
            it = Unsaved().erase(it);
        } else {
            saved = false;
            ++it;
        }
    }
    return saved;
}

void Forget()
{
    Held() = THeld();
    Unsaved().clear();
    Waiting().clear();
}

} // namespace TChangerPositions
