#pragma once

#include <QString>
#include <QTemporaryDir>

// A filesystem of its own for one test: a small tmpfs mounted on a private temporary directory
// (so no machine-wide path is involved), which can be filled up or made read-only, and which is
// unmounted with the object, also when the test fails half-way. Mounting needs root (CI runs
// as root); where it is not permitted, IsMounted() is false and WhyNot() says why, for QSKIP.
class TSmallMount
{
public:
    explicit TSmallMount(qint64 sizeBytes = 1024 * 1024);
    ~TSmallMount();
    TSmallMount(const TSmallMount&) = delete;
    TSmallMount& operator=(const TSmallMount&) = delete;

    bool IsMounted() const { return Mounted; }
    QString WhyNot() const { return Reason; }
    QString Path() const { return Dir.path(); }
    QString FilePath(const QString& name) const { return Dir.filePath(name); }

    // Writes a filler file until not one more byte fits; Empty takes it away again.
    bool Fill();
    bool Empty();
    // Remounts the filesystem read-only, what is on it staying readable, or writable again.
    bool MakeReadOnly();
    bool MakeWritable();

private:
    bool Remount(unsigned long flags);

    QTemporaryDir Dir;
    QString Options;
    bool Mounted = false;
    QString Reason;
};
