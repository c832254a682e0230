/*
 * Makes folders and files through the POSIX calls with fixed modes, and sets each mode once more
 * after creation, because mkdir and open pass the mode they are given through the umask.
 */
#include "appcode/models/private_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_paths {

bool set_mode(const QString &path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

bool make_folders(const QString &path, QString *problem)
{
    // Walks down from the first missing folder, so each one made gets its mode before the next.
    QStringList missing;
    // Made absolute and cleaned, so that each step to the parent drops exactly one folder. The
    // root is its own parent, which ends the loop.
    QString current = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is no failure, as the folder may have appeared since the check above. A plain
        // file at the end of the path is caught by isDir below.
        if (::mkdir(name.constData(), mode_t(folder_mode)) != 0 && errno != EEXIST) {
            if (problem)
                *problem = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::chmod(name.constData(), mode_t(folder_mode));  // the umask may have taken bits away
    }
    if (!QFileInfo(path).isDir()) {
        if (problem)
            *problem = path + QStringLiteral(": not a folder");
        return false;
    }
    return true;
}

int create_file(const QString &path)
{
    // O_EXCL refuses a name that exists, so a file already there is neither opened nor changed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(file_mode));
    if (fd >= 0)
        ::fchmod(fd, mode_t(file_mode));
    return fd;
}

}  // namespace private_paths
