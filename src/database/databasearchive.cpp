#include "databasearchive.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "dblevel.h"
#include "messagebox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>

#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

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

// CRC-32 of zip entries, to check restored data against what the archive says it holds.
quint32 Crc32(const QByteArray& data)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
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
    qint64 writeData(const char* data, qint64 length) override { return File->write(data, length); }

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
        if (QFileInfo(path).isFile())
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
            if (info.isDir()) {
                if (!info.isSymLink())
                    AddDirectory(entry, info.permissions());
            } else if (info.isFile()) {
                AddFile(entry, info.filePath());
            }
        }
    }

    QZipWriter Writer;
    QSet<QString> Added;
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

// A zip file ends with its end-of-central-directory record (at most 64 KiB of comment after
// it); the toolkit's reader takes a file without one for an empty archive.
bool HasEndOfDirectory(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 tail = qMin<qint64>(file.size(), 22 + 65535);
    if (!file.seek(file.size() - tail))
        return false;
    return file.read(tail).contains(QByteArray("PK\x05\x06", 4));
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

bool WriteEntryFile(const QString& target, const QByteArray& data, QFile::Permissions permissions)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    QFile::setPermissions(target, OrdinaryPermissions(permissions));
    return true;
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
    if (!out.open(QIODevice::WriteOnly)) {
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
    if (archive.Writer.status() != QZipWriter::NoError || !out.commit()) {
        ShowWarning(QStringLiteral("Ошибка при записи архива:\n") + zipPath);
        return false;
    }
    return !archive.Failed;
}

bool ExtractDatabaseArchive(const QString& zipPath, bool* databaseChanged)
{
    if (databaseChanged)
        *databaseChanged = false;
    QZipReader reader(zipPath);
    const QList<QZipReader::FileInfo> entries = reader.fileInfoList();
    if (!reader.isReadable() || reader.status() != QZipReader::NoError || !HasEndOfDirectory(zipPath)) {
        ShowWarning(QStringLiteral("Не могу прочитать архив:\n") + zipPath);
        return false;
    }
    const QString plainBase = BaseDirectory();
    QDir().mkpath(plainBase);
    // Compared in its resolved form, so that a database kept behind a link still works.
    const QString base = QFileInfo(plainBase).canonicalFilePath();
    if (base.isEmpty()) {
        ShowWarning(QStringLiteral("Не могу прочитать архив:\n") + zipPath);
        return false;
    }

    for (const QZipReader::FileInfo& entry : entries) {
        if (!entry.isDir && !entry.isFile)
            continue;
        const QString target = SafeTarget(base, entry.filePath, entry.isDir);
        if (target.isEmpty() || target == base)
            continue;
        if (QFileInfo::exists(target)) {
            if (!AskOverwrite())
                return true;
            break;
        }
    }

    QStringList failures;
    for (const QZipReader::FileInfo& entry : entries) {
        if (entry.isSymLink || (!entry.isDir && !entry.isFile))
            continue;
        const QString target = SafeTarget(base, entry.filePath, entry.isDir);
        if (target.isEmpty()) {
            failures.append(entry.filePath);
            continue;
        }
        if (entry.isDir) {
            if (!QDir().mkpath(target))
                failures.append(entry.filePath);
            else if (databaseChanged)
                *databaseChanged = true;
            continue;
        }
        if (entry.size < 0 || entry.size > MaxArchiveEntrySize) {
            failures.append(entry.filePath);
            continue;
        }
        const QByteArray data = reader.fileData(entry.filePath);
        if (data.size() != entry.size || Crc32(data) != entry.crc) {
            failures.append(entry.filePath);
            continue;
        }
        // Archives made without directory entries still restore their files.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !WriteEntryFile(target, data, entry.permissions)) {
            failures.append(entry.filePath);
            continue;
        }
        if (databaseChanged)
            *databaseChanged = true;
    }
    reader.close();
    if (!failures.isEmpty()) {
        ShowWarning(QStringLiteral("Не удалось восстановить из архива:\n") + FailureList(failures));
        return false;
    }
    return true;
}
