/*
 * Walks a directory tree to its bottom, hidden entries included, either to list it as text that
 * two states can be compared by or to copy it entry by entry.
 */
#include "treelisting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList TreeListing(const QString& dir, bool contentDigests)
{
    QStringList entries;
    QDirIterator it(
        dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString entry = QDir(dir).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            entry += QLatin1Char('/');
        } else if (contentDigests) {
            QFile file(it.filePath());
            // A file that does not open is listed by its path alone.
            if (file.open(QIODevice::ReadOnly))
                entry += QLatin1Char(' ') + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
        }
        entries.append(entry);
    }
    // QDirIterator promises no order, so unsorted lists of equal trees could differ.
    entries.sort();
    return entries;
}

bool CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(it.next()));
        // QFile::copy does not overwrite: a file already at the target ends the copy with false,
        // and what was copied before stays.
        const bool copied = it.fileInfo().isDir()
            ? QDir().mkpath(target)
            : QDir().mkpath(QFileInfo(target).path()) && QFile::copy(it.filePath(), target);
        if (!copied)
            return false;
    }
    return true;
}
