/*
 * Reads zip archives in two steps: Open loads the central directory into EntryList, and Extract
 * unpacks one entry into a device. Open finds the end record in the file's tail, reads the
 * directory in one piece and checks each entry before listing it; the first failure goes through
 * Fail, which empties the list and closes the file. Extract needs the file that a successful Open
 * leaves open. It writes as it goes, so after a false return the device may already hold part of
 * the content.
 */
#include "ziparchivereader.h"

#include <QSet>
#include <QtEndian>

#include <zlib.h>

namespace {
const quint32 EndOfDirectorySignature = 0x06054b50;
const quint32 DirectoryEntrySignature = 0x02014b50;
const quint32 LocalHeaderSignature = 0x04034b50;
const int EndOfDirectorySize = 22;
const int DirectoryEntrySize = 46;
const int LocalHeaderSize = 30;
const int MaxCommentSize = 0xFFFF;
// Unpacking works through buffers of this size, whatever the entry's size.
const int ChunkSize = 64 * 1024;
const quint16 MethodStored = 0;
const quint16 MethodDeflated = 8;
const quint16 FlagEncrypted = 0x0001;
const quint16 FlagUtf8 = 0x0800;
const int MadeOnUnix = 3;

// Neither reader checks bounds: the caller must know that the bytes are there. The address need
// not be aligned, and the bytes 50 4b give 0x4b50 on any machine.
quint16 UInt16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 UInt32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// Only the nine permission bits count: 0644 gives read and write to the owner and read to group
// and others, and file type bits are ignored.
QFile::Permissions UnixPermissions(quint32 mode)
{
    QFile::Permissions permissions;
    const std::pair<quint32, QFile::Permissions> bits[]
        = {{0400, QFile::ReadOwner | QFile::ReadUser}, {0200, QFile::WriteOwner | QFile::WriteUser},
            {0100, QFile::ExeOwner | QFile::ExeUser}, {0040, QFile::ReadGroup}, {0020, QFile::WriteGroup},
            {0010, QFile::ExeGroup}, {0004, QFile::ReadOther}, {0002, QFile::WriteOther}, {0001, QFile::ExeOther}};
    for (const auto& [bit, permission] : bits) {
        if (mode & bit)
            permissions |= permission;
    }
    return permissions;
}
} // namespace

// Returning false lets Open report and leave in one statement. Nothing read before the failure
// stays listed.
bool TZipArchiveReader::Fail(const QString& error)
{
    Error = error;
    EntryList.clear();
    Total = 0;
    File.close();
    return false;
}

bool TZipArchiveReader::Open(const QString& zipPath)
{
    EntryList.clear();
    Total = 0;
    Error.clear();
    File.close();
    File.setFileName(zipPath);
    if (!File.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot open ") + zipPath);
    const qint64 size = File.size();
    // The end record may be followed by a comment of up to 65535 bytes, so it starts at most 65557
    // bytes before the end of the file.
    const qint64 tailSize = qMin<qint64>(size, EndOfDirectorySize + MaxCommentSize);
    if (tailSize < EndOfDirectorySize || !File.seek(size - tailSize))
        return Fail(QStringLiteral("not a zip archive: ") + zipPath);
    const QByteArray tail = File.read(tailSize);
    qsizetype end = -1;
    // The search starts at the last place where a whole record fits, so the fixed fields read
    // below lie inside the tail. Without a comment the first step already matches.
    for (qsizetype at = tail.size() - EndOfDirectorySize; at >= 0; --at) {
        if (UInt32(tail, at) == EndOfDirectorySignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return Fail(QStringLiteral("not a zip archive: ") + zipPath);
    const int count = UInt16(tail, end + 10);
    const qint64 directorySize = UInt32(tail, end + 12);
    const qint64 directoryOffset = UInt32(tail, end + 16);
    if (UInt16(tail, end + 4) != 0 || UInt16(tail, end + 8) != count)
        return Fail(QStringLiteral("multi-part archive: ") + zipPath);
    // Both values are 32-bit numbers held in 64 bits, so their sum cannot wrap round and slip
    // under the file size.
    if (directoryOffset + directorySize > size || !File.seek(directoryOffset))
        return Fail(QStringLiteral("damaged directory in ") + zipPath);
    const QByteArray directory = File.read(directorySize);
    if (directory.size() != directorySize)
        return Fail(QStringLiteral("damaged directory in ") + zipPath);

    QSet<QString> names;
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        if (at + DirectoryEntrySize > directory.size() || UInt32(directory, at) != DirectoryEntrySignature)
            return Fail(QStringLiteral("damaged directory in ") + zipPath);
        TZipEntry entry;
        // The high byte names the system that made the entry: 0x031E gives 3, for Unix.
        const int madeBy = UInt16(directory, at + 4) >> 8;
        entry.Flags = UInt16(directory, at + 8);
        entry.Method = UInt16(directory, at + 10);
        entry.Crc = UInt32(directory, at + 16);
        entry.CompressedSize = UInt32(directory, at + 20);
        entry.Size = UInt32(directory, at + 24);
        const int nameLength = UInt16(directory, at + 28);
        const int extraLength = UInt16(directory, at + 30);
        const int commentLength = UInt16(directory, at + 32);
        const quint32 attributes = UInt32(directory, at + 38);
        entry.LocalHeaderOffset = UInt32(directory, at + 42);
        // This check must come before the name is taken, since mid would silently return a shorter
        // one.
        if (at + DirectoryEntrySize + nameLength + extraLength + commentLength > directory.size())
            return Fail(QStringLiteral("damaged directory in ") + zipPath);
        const QByteArray rawName = directory.mid(at + DirectoryEntrySize, nameLength);
        // Without the UTF-8 flag the name is decoded the way the system encodes its file names.
        entry.Name = (entry.Flags & FlagUtf8) ? QString::fromUtf8(rawName) : QFile::decodeName(rawName);
        at += DirectoryEntrySize + nameLength + extraLength + commentLength;

        // Sizes of 4 GiB and more (zip64) are beyond anything this program writes.
        if (entry.Size == 0xFFFFFFFF || entry.CompressedSize == 0xFFFFFFFF || entry.LocalHeaderOffset == 0xFFFFFFFF)
            return Fail(QStringLiteral("oversized entry ") + entry.Name);
        if (entry.Flags & FlagEncrypted)
            return Fail(QStringLiteral("encrypted entry ") + entry.Name);
        if (entry.Method != MethodStored && entry.Method != MethodDeflated)
            return Fail(QStringLiteral("unknown compression of ") + entry.Name);
        // Unix tools keep the file mode in the upper 16 bits: 0x81A40000 gives 0100644, a regular
        // file. For a mode of 0 or another system, the permissions keep the entry's defaults.
        const quint32 mode = attributes >> 16;
        if (madeBy == MadeOnUnix && mode != 0) {
            entry.Permissions = UnixPermissions(mode);
            entry.IsSymLink = (mode & 0170000) == 0120000;
            entry.IsDir = (mode & 0170000) == 0040000;
        }
        entry.IsDir = entry.IsDir || entry.Name.endsWith(QLatin1Char('/'));
        // Two entries of one name would leave it to chance which content is unpacked.
        QString key = entry.Name;
        // Trailing slashes are dropped so that a file "docs" and a directory "docs/" count as the
        // same name.
        while (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (names.contains(key))
            return Fail(QStringLiteral("duplicate entry ") + entry.Name);
        names.insert(key);
        Total += entry.Size;
        EntryList.append(entry);
    }
    return true;
}

bool TZipArchiveReader::Extract(const TZipEntry& entry, QIODevice* out)
{
    if (!File.isOpen() || !File.seek(entry.LocalHeaderOffset))
        return false;
    const QByteArray header = File.read(LocalHeaderSize);
    if (header.size() != LocalHeaderSize || UInt32(header, 0) != LocalHeaderSignature)
        return false;
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory, so the data's start is worked out from these.
    const qint64 dataOffset = entry.LocalHeaderOffset + LocalHeaderSize + UInt16(header, 26) + UInt16(header, 28);
    if (dataOffset + entry.CompressedSize > File.size() || !File.seek(dataOffset))
        return false;

    z_stream stream{};
    const bool deflated = entry.Method == MethodDeflated;
    // Negative window bits tell zlib to expect raw deflate data without its own header and
    // checksum, which is how zip stores it.
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    QByteArray input;
    QByteArray output(ChunkSize, Qt::Uninitialized);
    qint64 left = entry.CompressedSize;
    qint64 written = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool ok = true;
    // Stored data has no end mark of its own, so it counts as ended from the start.
    bool ended = !deflated;
    // Written in pieces: never more than the directory's size, whatever the data claims.
    auto put = [&](const char* data, qint64 length) {
        // The length is tested before writing, so a piece that would pass the declared size is not
        // written at all. A short write also counts as failure.
        if (written + length > entry.Size || out->write(data, length) != length)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(length));
        written += length;
        return true;
    };
    while (ok && left > 0) {
        input = File.read(qMin<qint64>(left, ChunkSize));
        // Nothing read while bytes are still due means that the file ended early or could not be
        // read.
        if (input.isEmpty()) {
            ok = false;
            break;
        }
        left -= input.size();
        if (!deflated) {
            ok = put(input.constData(), input.size());
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(input.size());
        while (ok && stream.avail_in > 0 && !ended) {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = uInt(output.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                ok = false;
                break;
            }
            ok = put(output.constData(), output.size() - stream.avail_out);
            ended = status == Z_STREAM_END;
        }
    }
    // The loops above leave by break, not by return, so zlib's state is released after a failure
    // too.
    if (deflated)
        inflateEnd(&stream);
    // Success needs all four: no error on the way, the end of the deflate stream reached, exactly
    // the declared size written and the checksum of the unpacked bytes equal to the directory's.
    return ok && ended && written == entry.Size && quint32(crc) == entry.Crc;
}
