/*
 * Names, checks and copies update files. An image or module file is accepted only when the SHA-256
 * of its bytes equals the raw digest stored beside it, so reading, hashing and comparing are
 * separate steps that the file, memory and folder checks share. Failures along that path turn into
 * empty digests, which the comparison refuses. CopyDir serves both the backup of the program
 * directory and the installation of a module, and reports failure without undoing what it has
 * already copied.
 */
#include "updatefiles.h"

#include "updaterconfig.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// The CPU number picks the extension: device 3, address 1 and CPU 0 give "fw_3_1_0_v*.bin", while
// CPU 2 gives "fw_3_1_2_v*.rpd". A module returns its configured name unchanged, which is not a
// wildcard, so the caller has to pass isModule on to MatchesRowFile. A null isModule is accepted.
QString TUpdateFiles::FirmwareFilePattern(int idDev, const Updater::TBoardRecord& board, bool* isModule)
{
    if (isModule)
        *isModule = board.IsModule();
    if (board.IsModule())
        return board.File;
    return QStringLiteral("fw_%1_%2_%3_v*.%4")
        .arg(idDev)
        .arg(board.MBAddr)
        .arg(board.IdCPU)
        .arg(board.IdCPU != 0 ? QStringLiteral("rpd") : QStringLiteral("bin"));
}

QString TUpdateFiles::FirmwareVersionOfName(const QString& fileName)
{
    // "fw_3_1_0_v1.25.bin" splits into five parts; the last, "v1.25.bin", is cut at the extension
    // and loses its first character, leaving "1.25".
    const QStringList parts = fileName.split(QLatin1Char('_'));
    if (parts.size() < 5)
        return QStringLiteral("BAD");
    const QString last = parts.last();
    QString version;
    if (last.contains(QStringLiteral(".bin")))
        version = last.left(last.indexOf(QStringLiteral(".bin")));
    else if (last.contains(QStringLiteral(".rpd")))
        version = last.left(last.indexOf(QStringLiteral(".rpd")));
    else
        return QStringLiteral("BAD");
    return version.mid(1);
}

bool TUpdateFiles::MatchesRowFile(const QString& fileName, const QString& pattern, bool isModule)
{
    // A module with no configured file matches nothing, not even an empty name.
    if (isModule)
        return !pattern.isEmpty() && fileName == pattern;
    // The converted expression is anchored at both ends, so a longer name that merely contains the
    // pattern does not match.
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
    return expression.isValid() && expression.match(fileName).hasMatch();
}

bool TUpdateFiles::IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool TUpdateFiles::IsSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)) || path.startsWith(QLatin1Char('/'))
        || path.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(path))
        return false;
    // Both slash kinds separate components on every platform. Only a component that is exactly
    // ".." is refused, so "a..b/c" passes.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = path.split(separators);
    return !parts.contains(QStringLiteral(".."));
}

QByteArray TUpdateFiles::FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(8192, Qt::Uninitialized);
    // Reads in 8 KB pieces, so memory use does not grow with the file. A read error discards the
    // partial hash, because a digest of half a file must not be compared.
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return QByteArray();
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return hash.result();
}

bool TUpdateFiles::DigestMatches(const QByteArray& digest, const QByteArray& signature)
{
    // The size tests matter because two empty arrays are equal: without them an unreadable file
    // would match an empty signature. A digest file with a trailing newline has 33 bytes and is
    // refused as well.
    return digest.size() == DigestSize && signature.size() == DigestSize && digest == signature;
}

// Failure means the signature could not be opened; this lets UnsignedFileText report a missing
// signature differently from a wrong one.
static bool ReadSignature(const QString& signaturePath, QByteArray* signature)
{
    QFile file(signaturePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *signature = file.readAll();
    return true;
}

bool TUpdateFiles::HasValidSignature(const QString& path)
{
    QByteArray signature;
    return ReadSignature(SignatureFileName(path), &signature) && DigestMatches(FileSha256(path), signature);
}

// Hashes bytes already in memory, so a caller that goes on to write the same buffer has checked
// exactly what it writes, even if the file changes meanwhile.
bool TUpdateFiles::HasValidSignature(const QByteArray& content, const QString& signaturePath)
{
    QByteArray signature;
    return ReadSignature(signaturePath, &signature)
        && DigestMatches(QCryptographicHash::hash(content, QCryptographicHash::Sha256), signature);
}

QString TUpdateFiles::UnsignedFileText(const QString& dir)
{
    // Hidden and system files are included because CopyDir installs them too. A folder without
    // files also yields an empty text, so the caller must check separately that the expected file
    // is there.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".sha256")))
            continue;
        QByteArray signature;
        const QString name = it.fileName();
        if (!ReadSignature(SignatureFileName(path), &signature))
            return QStringLiteral("Не найден сертификат ") + name + QStringLiteral(".sha256");
        if (!DigestMatches(FileSha256(path), signature))
            return QStringLiteral("Не соответствует сертификат ") + name + QStringLiteral(".sha256");
    }
    return QString();
}

bool TUpdateFiles::IsLeftOutDirectory(const QString& name)
{
    // Exact, case-sensitive names. CopyDir and the restore in TUpdateRun both ask here, so they
    // skip the same folders.
    return name == QStringLiteral("base") || name == QStringLiteral("firmware") || name == QStringLiteral("update.old");
}

bool CopyDir(const QString& source, const QString& destination)
{
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return false;
    // Backups go into "update.old" inside the directory being copied; without this stop the copy
    // would descend into its own output. The caller has already made the target, hence the empty
    // folder.
    if (TUpdateFiles::IsLeftOutDirectory(sourceDir.dirName()))
        return true;
    // The top destination may not exist yet (the first backup); deeper ones are made below.
    if (!QDir().mkpath(destination))
        return false;

    const QStringList subdirectories = sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : subdirectories) {
        const QString target = destination + QLatin1Char('/') + name;
        if (!QDir().mkpath(target))
            return false;
        qDebug() << "mkpath" << target << "ok";
        if (!CopyDir(sourceDir.filePath(name), target))
            return false;
    }

    const QStringList files = sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files) {
        const QString from = sourceDir.filePath(name);
        const QString target = destination + QLatin1Char('/') + name;
        // QFile::copy refuses to overwrite, so an existing target is removed first. If the copy
        // then fails the old file is gone, and the caller has to restore it.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return false;
        if (!QFile::copy(from, target))
            return false;
        qDebug() << "copy" << from << "to" << target << "ok";
    }
    return true;
}
