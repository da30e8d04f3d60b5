/*
 * Mounts a tmpfs of a given size on a temporary directory, fills it by writing until space runs
 * out, and remounts it to change whether it can be written. The constructor ends with either a
 * mount or a reason, and the other methods return false where there is no mount.
 */
#include "smallmount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

TSmallMount::TSmallMount(qint64 sizeBytes)
    : Options(QStringLiteral("size=%1,mode=0755").arg(sizeBytes))
{
    if (!Dir.isValid()) {
        Reason = QStringLiteral("no temporary directory for the mount point");
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            Options.toLatin1().constData())
        != 0) {
        Reason = QStringLiteral("cannot mount a tmpfs here (%1); the test needs root or CAP_SYS_ADMIN")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    Mounted = true;
}

TSmallMount::~TSmallMount()
{
    // Lazily, so that a file a failed test left open does not keep the mount.
    if (Mounted)
        ::umount2(QFile::encodeName(Dir.path()).constData(), MNT_DETACH);
}

bool TSmallMount::Fill()
{
    if (!Mounted)
        return false;
    const int fd = ::open(
        QFile::encodeName(FilePath(QStringLiteral(".filler"))).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    // Large pieces first, then single bytes for what remains of the last block.
    static const char block[64 * 1024] = {};
    // Each size is repeated until a write fails or falls short, then the next smaller one takes
    // over; the last failure leaves its errno for the check below.
    for (size_t piece : {sizeof(block), size_t(4096), size_t(1)}) {
        while (::write(fd, block, piece) == ssize_t(piece)) { }
    }
    // Read before close, which may change errno. A write that stopped for another reason does not
    // count as full.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool TSmallMount::Empty()
{
    return Mounted && QFile::remove(FilePath(QStringLiteral(".filler")));
}

bool TSmallMount::MakeReadOnly()
{
    return Remount(MS_RDONLY);
}

bool TSmallMount::MakeWritable()
{
    return Remount(0);
}

bool TSmallMount::Remount(unsigned long flags)
{
    // A remount sets the flags anew, so those of the first mount are repeated here.
    return Mounted
        && ::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs",
               MS_REMOUNT | MS_NOSUID | MS_NODEV | flags, Options.toLatin1().constData())
        == 0;
}
