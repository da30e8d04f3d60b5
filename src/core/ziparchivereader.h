#pragma once

#include <QFile>
#include <QList>
#include <QString>

class QIODevice;

// One entry of a zip file's central directory.
struct TZipEntry {
    QString Name; // as stored, with "/" separators; a directory's name keeps its final "/"
    bool IsDir = false;
    bool IsSymLink = false;
    quint32 Crc = 0;
    qint64 Size = 0;
    qint64 CompressedSize = 0;
    quint16 Method = 0;
    quint16 Flags = 0;
    qint64 LocalHeaderOffset = 0;
    QFile::Permissions Permissions; // empty when the archive stores none
};

// Reads zip files without trusting them: the central directory must hold exactly the entries
// its end record counts, every name once; entries are unpacked in small pieces, never past the
// size the directory gives, and checked against it and their CRC.
class TZipArchiveReader
{
public:
    // Reads the central directory; false (with ErrorText) when it is damaged or unsupported.
    bool Open(const QString& zipPath);
    const QList<TZipEntry>& Entries() const { return EntryList; }
    // The sum of the unpacked sizes of all entries.
    qint64 TotalSize() const { return Total; }
    QString ErrorText() const { return Error; }

    // Unpacks one entry into out; false when the data is damaged, longer or shorter than the
    // directory says, or fails its CRC, or out does not take all of it.
    bool Extract(const TZipEntry& entry, QIODevice* out);

private:
    bool Fail(const QString& error);

    QFile File;
    QList<TZipEntry> EntryList;
    qint64 Total = 0;
    QString Error;
};
