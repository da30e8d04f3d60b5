#pragma once

#include <QList>
#include <QString>

#include <memory>

class QTemporaryDir;

// An update archive unpacked into a private temporary directory of its own, which is removed
// with the object. Entries with absolute paths, ".." components or links, two entries of one
// name, a damaged directory, a failed CRC or sizes beyond the bounds refuse the archive.
class TUpdateArchive
{
public:
    struct TEntry {
        QString Path; // relative, with "/" separators
        bool IsFile = false;
    };

    TUpdateArchive();
    ~TUpdateArchive();
    TUpdateArchive(const TUpdateArchive&) = delete;
    TUpdateArchive& operator=(const TUpdateArchive&) = delete;

    bool Extract(const QString& zipPath);

    // Empty until an extraction succeeded.
    QString Dir() const;
    const QList<TEntry>& Entries() const { return EntryList; }
    QString ErrorText() const { return Error; }

private:
    bool Fail(const QString& error);

    std::unique_ptr<QTemporaryDir> TempDir;
    QList<TEntry> EntryList;
    QString Error;
};
