#include "databasearchive.h"

#include "appconfigstruct.h"
#include "changerpositions.h"
#include "constants.h"
#include "dblevel.h"
#include "messagebox.h"
#include "safesave.h"
#include "ziparchivereader.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <private/qzipwriter_p.h>

#include <algorithm>
#include <memory>

namespace {
// How many failed entries a message lists before it only counts the rest.
const int ListedFailures = 10;

QString BaseDirectory()
{
    return QDir::cleanPath(GetDatabaseDir(AppConfig).absoluteFilePath(QStringLiteral("base")));
}

void ShowWarning(const QString& text)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), text, QStringLiteral("OK"));
}

QString FailureList(const QStringList& failures)
{
    QStringList shown = failures.mid(0, ListedFailures);
    if (failures.size() > ListedFailures)
        shown.append(QStringLiteral("… (%1)").arg(failures.size() - ListedFailures));
    return shown.join(QLatin1Char('\n'));
}

// The zip writer closes its device when it is done; this one leaves the save-file behind it
// open, so that the archive replaces the old file only when everything was written.
class TSaveFileDevice : public QIODevice
{
public:
    explicit TSaveFileDevice(QSaveFile* file)
        : File(file)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && File->seek(pos); }
    qint64 size() const override { return File->size(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = File->write(data, length);
        if (written > 0)
            Written = qMax(Written, pos() + written);
        return written;
    }

public:
    // The length of the archive: the writer seeks back to fill in headers.
    qint64 Written = 0;

private:
    QSaveFile* File;
};

// Collects the entries of one archive; every entry goes in once.
class TArchiveWriter
{
public:
    explicit TArchiveWriter(QIODevice* device)
        : Writer(device)
    { }

    void AddDirectory(const QString& entry, const QFile::Permissions permissions)
    {
        const QString name = QDir::cleanPath(entry);
        if (Added.contains(name + QLatin1Char('/')))
            return;
        Added.insert(name + QLatin1Char('/'));
        Writer.setCreationPermissions(permissions);
        Writer.addDirectory(name);
    }

    void AddFile(const QString& entry, const QString& diskPath)
    {
        const QString name = QDir::cleanPath(entry);
        if (Added.contains(name))
            return;
        QFile file(diskPath);
        QByteArray data;
        bool readable = file.open(QIODevice::ReadOnly);
        if (readable) {
            data = file.readAll();
            readable = file.error() == QFileDevice::NoError;
        }
        if (!readable) {
            ShowWarning(QStringLiteral("Не могу прочитать файл ") + diskPath);
            Failed = true;
            return;
        }
        Added.insert(name);
        Writer.setCreationPermissions(file.permissions());
        Writer.addFile(name, data);
    }

    void AddFileIfExists(const QString& entryDir, const QString& diskDir, const QString& name)
    {
        const QString path = JoinArchivePath(diskDir, name);
        const QFileInfo info(path);
        if (info.isSymLink())
            SkippedLinks.append(path);
        else if (info.isFile())
            AddFile(JoinArchivePath(entryDir, name), path);
    }

    void AddDirectoryTree(const QString& entryDir, const QString& diskDir)
    {
        const QDir root(diskDir);
        // Hidden entries stay out and links to directories are not followed.
        QDirIterator it(diskDir, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString entry = JoinArchivePath(entryDir, root.relativeFilePath(info.filePath()));
            if (info.isSymLink()) {
                // A link may lead anywhere, outside the database too: it is left out and named.
                SkippedLinks.append(info.filePath());
            } else if (info.isDir()) {
                AddDirectory(entry, info.permissions());
            } else if (info.isFile()) {
                AddFile(entry, info.filePath());
            }
        }
    }

    QZipWriter Writer;
    QSet<QString> Added;
    QStringList SkippedLinks;
    bool Failed = false;
};

// Where an entry goes below base, or an empty text when it would leave base or pass through
// a symbolic link on the way.
QString SafeTarget(const QString& base, const QString& entryName, bool isDirectory)
{
    // The reader gives directory names without their final "/"; "base" itself is one of them.
    QString relative = isDirectory ? entryName + QLatin1Char('/') : entryName;
    StripToBaseRelative(relative);
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + relative);
    if (target == base)
        return isDirectory ? target : QString();
    if (!target.startsWith(base + QLatin1Char('/')))
        return QString();
    QString path = base;
    const QStringList parts = target.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return QString();
        if (!info.exists())
            break;
    }
    return target;
}

QFile::Permissions OrdinaryPermissions(QFile::Permissions stored)
{
    const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
        | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Nothing executable, and the program must always be able to read and change its database.
    return (stored & readWrite) | QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
}

bool AskOverwrite()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Потверждение"), QStringLiteral("Перезаписать данные?"),
        QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    StyleMessageBox(&box);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    StyleMessageBoxButton(yes, QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    StyleMessageBoxButton(no, QStringLiteral("Нет"), QStringLiteral(":/icons/onebit_33_cancel.png"));
    box.setDefaultButton(no);
    ExecTrackedMessageBox(&box);
    return box.clickedButton() == yes;
}

// The transformer of the tree that a directory below base is or lies in; empty where none. As the
// tree reads it, a directory right below base is a plant (or, holding "object.json", nothing),
// and below that one holding "object.json" is a transformer; hidden ones are left out.
QString TransformerOf(const QString& base, const QString& dir)
{
    const QStringList parts = dir.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = base;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).startsWith(QLatin1Char('.')))
            return QString();
        path += QLatin1Char('/') + parts.at(i);
        if (QFileInfo::exists(JoinArchivePath(path, ObjectFileName)))
            return i > 0 ? path : QString();
    }
    return QString();
}

bool WriteEntryFile(TZipArchiveReader& reader, const TZipEntry& entry, const QString& target)
{
    QSaveFile file(target);
    if (!OpenSaveFile(file))
        return false;
    if (!reader.Extract(entry, &file)) {
        file.cancelWriting();
        return false;
    }
    if (!CommitSaveFile(file, entry.Size))
        return false;
    QFile::setPermissions(target, OrdinaryPermissions(entry.Permissions));
    return true;
}
// An entry's name without the "/" that ends a directory's.
QString EntryPath(const TZipEntry& entry)
{
    QString name = entry.Name;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

// What a restore has written so far, and where it writes nothing.
struct TRestoring {
    // The directories something was written into: their transformers are restored ones.
    QSet<QString> WrittenDirs;
    // The directories whose object.json the restore wrote where none was: a transformer there is
    // a new one, whatever the record holds at its key, also where its directory was there before
    // (left by a restore that failed to write the object, or any folder).
    QSet<QString> MadeObjects;
    // The entries written already, by their index.
    QSet<int> WrittenEntries;
    // New nodes that the record or the card refused: none of their files go.
    QStringList RefusedDirs;

    bool Refused(const QString& target) const
    {
        return std::any_of(RefusedDirs.cbegin(), RefusedDirs.cend(),
            [&target](const QString& dir) { return target == dir || target.startsWith(dir + QLatin1Char('/')); });
    }
};

// A transformer the restore makes anew starts without what the record holds at its key: the record
// says so on the card before the transformer's first file is written, so that a cut at any moment
// leaves no changer of it certain at another's count. A new directory of a node (a transformer,
// then a test) is made whole with the node's file, so that a cut leaves none that reads as a plant
// or holds a name the tree does not show. A transformer that the record or the card refuses gets
// none of its files; the operator is told once of a record that could not take it.
void MakeNewNodes(TZipArchiveReader& reader, const QString& base, const QString& plainBase, TRestoring* restoring)
{
    const QList<TZipEntry>& entries = reader.Entries();
    QSet<QString> nodeDirs;
    bool recordRefused = false;
    for (const QString& nodeFile : {ObjectFileName, SettingsFileName}) {
        const bool object = nodeFile == ObjectFileName;
        for (int i = 0; i < entries.size(); ++i) {
            const TZipEntry& entry = entries.at(i);
            if (entry.IsSymLink || entry.IsDir || entry.Size > MaxArchiveEntrySize)
                continue;
            const QString target = SafeTarget(base, EntryPath(entry), false);
            if (target.isEmpty() || QFileInfo(target).fileName() != nodeFile || QFileInfo::exists(target))
                continue;
            const QString dir = QFileInfo(target).absolutePath();
            if (nodeDirs.contains(dir) || restoring->Refused(dir))
                continue;
            nodeDirs.insert(dir);
            if (object && !TChangerPositions::Creating(plainBase + dir.mid(base.size()))) {
                recordRefused = true;
                restoring->RefusedDirs.append(dir);
                continue;
            }
            if (QFileInfo::exists(dir))
                continue;
            if (!MakeDirectoryWhole(dir, [&](const QString& aside) {
                    return WriteEntryFile(reader, entry, JoinArchivePath(aside, nodeFile));
                })) {
                restoring->RefusedDirs.append(dir);
                continue;
            }
            restoring->WrittenEntries.insert(i);
            restoring->WrittenDirs.insert(dir);
            if (object)
                restoring->MadeObjects.insert(dir);
        }
    }
    if (recordRefused)
        ShowSaveFailure(TChangerPositions::File());
}
} // namespace

void StripToBaseRelative(QString& name)
{
    static const QString prefix = QStringLiteral("base/");
    static const QString inner = QStringLiteral("/base/");
    if (name.startsWith(prefix)) {
        name.remove(0, prefix.size());
        return;
    }
    const qsizetype at = name.indexOf(inner);
    if (at >= 0)
        name.remove(0, at + inner.size());
}

QString JoinArchivePath(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return QDir::cleanPath(name);
    return QDir::cleanPath(dir + QLatin1Char('/') + name);
}

bool WriteDatabaseArchive(const QString& zipPath, TDBLevel* node)
{
    if (!node)
        return false;
    const QString base = BaseDirectory();
    const QString nodePath = QDir::cleanPath(node->Path);
    const QString relative = QDir(base).relativeFilePath(nodePath);
    if (nodePath.isEmpty() || relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)) {
        ShowWarning(QStringLiteral("Ошибка при записи архива:\n") + zipPath);
        return false;
    }

    QSaveFile out(zipPath);
    if (!OpenSaveFile(out)) {
        ShowWarning(QStringLiteral("Ошибка при записи архива:\n") + zipPath);
        return false;
    }
    TSaveFileDevice device(&out);
    TArchiveWriter archive(&device);
    archive.Writer.setCompressionPolicy(QZipWriter::AutoCompress);
    if (nodePath == base) {
        archive.AddDirectoryTree(QStringLiteral("base"), base);
    } else {
        const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString accumulated;
        for (int i = 0; i < parts.size(); ++i) {
            const QString& part = parts.at(i);
            const bool last = i == parts.size() - 1;
            const QString diskPath = JoinArchivePath(base, JoinArchivePath(accumulated, part));
            if (last && QFileInfo(diskPath).isFile()) {
                // A measurement or report: the file and the settings of its test.
                const QString entryDir = JoinArchivePath(QStringLiteral("base"), accumulated);
                const QString diskDir = JoinArchivePath(base, accumulated);
                archive.AddFileIfExists(entryDir, diskDir, part);
                archive.AddFileIfExists(entryDir, diskDir, SettingsFileName);
                break;
            }
            accumulated = JoinArchivePath(accumulated, part);
            const QString entryDir = JoinArchivePath(QStringLiteral("base"), accumulated);
            archive.AddDirectory(entryDir, QFileInfo(diskPath).permissions());
            if (last)
                archive.AddDirectoryTree(entryDir, diskPath);
            else
                archive.AddFileIfExists(entryDir, diskPath, ObjectFileName);
        }
    }
    archive.Writer.close();
    if (archive.Writer.status() != QZipWriter::NoError || !CommitSaveFile(out, device.Written)) {
        ShowWarning(QStringLiteral("Ошибка при записи архива:\n") + zipPath);
        return false;
    }
    if (!archive.SkippedLinks.isEmpty())
        ShowWarning(QStringLiteral("Ссылки не записаны в архив:\n") + FailureList(archive.SkippedLinks));
    return !archive.Failed;
}

bool ExtractDatabaseArchive(const QString& zipPath, bool* databaseChanged, const std::function<void()>& beforeWriting)
{
    if (databaseChanged)
        *databaseChanged = false;
    // A directory that does not hold what its end record counts restores nothing.
    TZipArchiveReader reader;
    if (!reader.Open(zipPath)) {
        qWarning() << "Archive refused:" << reader.ErrorText();
        ShowWarning(QStringLiteral("Не могу прочитать архив:\n") + zipPath);
        return false;
    }
    const QList<TZipEntry>& entries = reader.Entries();
    const QString plainBase = BaseDirectory();
    QDir().mkpath(plainBase);
    // Compared in its resolved form, so that a database kept behind a link still works.
    const QString base = QFileInfo(plainBase).canonicalFilePath();
    if (base.isEmpty()) {
        ShowWarning(QStringLiteral("Не могу прочитать архив:\n") + zipPath);
        return false;
    }
    const qint64 freeSpace = QStorageInfo(base).bytesAvailable();
    if (reader.TotalSize() > MaxArchiveTotalSize || (freeSpace >= 0 && reader.TotalSize() > freeSpace)) {
        ShowWarning(QStringLiteral("Недостаточно места для восстановления архива:\n") + zipPath);
        return false;
    }

    for (const TZipEntry& entry : entries) {
        if (entry.IsSymLink)
            continue;
        const QString target = SafeTarget(base, EntryPath(entry), entry.IsDir);
        if (target.isEmpty() || target == base)
            continue;
        if (QFileInfo::exists(target)) {
            if (!AskOverwrite())
                return true;
            break;
        }
    }
    if (beforeWriting)
        beforeWriting();

    TRestoring restoring;
    MakeNewNodes(reader, base, plainBase, &restoring);
    QStringList failures;
    QStringList skippedLinks;
    for (int i = 0; i < entries.size(); ++i) {
        const TZipEntry& entry = entries.at(i);
        const QString name = EntryPath(entry);
        if (restoring.WrittenEntries.contains(i))
            continue;
        if (entry.IsSymLink) {
            skippedLinks.append(name);
            continue;
        }
        const QString target = SafeTarget(base, name, entry.IsDir);
        if (target.isEmpty() || restoring.Refused(target)) {
            failures.append(name);
            continue;
        }
        if (entry.IsDir) {
            if (!QDir().mkpath(target)) {
                failures.append(name);
                continue;
            }
            restoring.WrittenDirs.insert(target);
            continue;
        }
        if (entry.Size > MaxArchiveEntrySize) {
            failures.append(name);
            continue;
        }
        // Archives made without directory entries still restore their files.
        const QString dir = QFileInfo(target).absolutePath();
        const bool newObject = QFileInfo(target).fileName() == ObjectFileName && !QFileInfo::exists(target);
        if (!QDir().mkpath(dir) || !WriteEntryFile(reader, entry, target)) {
            failures.append(name);
            continue;
        }
        restoring.WrittenDirs.insert(dir);
        if (newObject)
            restoring.MadeObjects.insert(dir);
    }
    if (databaseChanged)
        *databaseChanged = !restoring.WrittenDirs.isEmpty();
    // Also where the rest failed, what was written is restored.
    QSet<QString> transformers;
    for (const QString& dir : std::as_const(restoring.WrittenDirs)) {
        const QString transformer = TransformerOf(base, dir);
        if (!transformer.isEmpty())
            transformers.insert(transformer);
    }
    QStringList keptDirs;
    QStringList madeDirs;
    for (const QString& transformer : std::as_const(transformers)) {
        // Named as the tree names them, below the database folder as configured.
        (restoring.MadeObjects.contains(transformer) ? madeDirs : keptDirs)
            .append(plainBase + transformer.mid(base.size()));
    }
    TChangerPositions::Restored(keptDirs, madeDirs);
    if (!skippedLinks.isEmpty())
        ShowWarning(QStringLiteral("Ссылки из архива не восстановлены:\n") + FailureList(skippedLinks));
    if (!failures.isEmpty()) {
        ShowWarning(QStringLiteral("Не удалось восстановить из архива:\n") + FailureList(failures));
        return false;
    }
    return true;
}
