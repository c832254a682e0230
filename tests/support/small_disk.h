#pragma once
// A folder on a small tmpfs of its own, filled on demand: a real full disk. Mounting needs root
// (CAP_SYS_ADMIN); where it cannot be mounted, mounted() is false and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder, qint64 bytes = 512 * 1024) : folder_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData())
                   == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString filler() const { return folder_ + QStringLiteral("/.filler"); }

    // Takes every free byte but about `spare` (whole pages) with a file of its own.
    bool fill(qint64 spare = 0)
    {
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'x');
        qint64 size = 0;
        for (;;) {
            const ssize_t written = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (written <= 0)
                break;
            size += written;
        }
        const bool full = errno == ENOSPC;
        const bool trimmed = spare <= 0 || ::ftruncate(fd, size > spare ? size - spare : 0) == 0;
        ::close(fd);
        return full && trimmed;
    }
    void empty() { QFile::remove(filler()); }

private:
    QString folder_;
    bool mounted_ = false;
};
