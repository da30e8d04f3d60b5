#pragma once

#include <QByteArray>
#include <QString>

namespace Updater {
struct TBoardRecord;
}

// Names, versions and signatures of update files.
class TUpdateFiles
{
public:
    static constexpr int DigestSize = 32; // raw SHA-256

    // "fw_<IdDev>_<MBAddr>_<IdCPU>_v*.bin" (".rpd" for a CPU other than 0), or a module's "File".
    static QString FirmwareFilePattern(int idDev, const Updater::TBoardRecord& board, bool* isModule);
    // The version inside a firmware file name ("fw_3_1_0_v1.25.bin" gives "1.25"), else "BAD".
    static QString FirmwareVersionOfName(const QString& fileName);
    // Whether a file name (without directories) is the row's file as a whole name: a module's
    // name exactly, a firmware name by the pattern's wildcard.
    static bool MatchesRowFile(const QString& fileName, const QString& pattern, bool isModule);

    // A name that stays inside the directory it is joined to: no separators, not "." or "..".
    static bool IsPlainFileName(const QString& name);
    // A relative path without ".." components.
    static bool IsSafeRelativePath(const QString& path);

    // SHA-256 of the file; empty when it cannot be read.
    static QByteArray FileSha256(const QString& path);
    static QString SignatureFileName(const QString& path) { return path + QStringLiteral(".sha256"); }
    // A signature matches only when both are exactly one raw digest long and equal.
    static bool DigestMatches(const QByteArray& digest, const QByteArray& signature);
    // The file's own signature check, without messages.
    static bool HasValidSignature(const QString& path);
    static bool HasValidSignature(const QByteArray& content, const QString& signaturePath);
    // The message for the first file below dir without a matching signature beside it, as the
    // operator sees it; empty when every file is signed.
    static QString UnsignedFileText(const QString& dir);
    // The folders a copy of the program directory leaves out: "base", "firmware", "update.old".
    static bool IsLeftOutDirectory(const QString& name);
};

// Copies a directory tree; subdirectories named "base", "firmware" or "update.old" are left out
// (an empty folder stands in their place).
bool CopyDir(const QString& source, const QString& destination);
