/*
 * Silences the process's stderr at descriptor level, so output from libraries vanishes too, and
 * restores it from the one saved descriptor.
 */
#include "stderr_mute.h"

#include <fcntl.h>
#include <unistd.h>

namespace zeltoclicker {

namespace {
int savedStderr = -1;
}

std::FILE *mute_stderr()
{
    if (savedStderr >= 0)
        return stderr;  // already muted: keep the first saved descriptor
    std::fflush(stderr);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull < 0)
        return nullptr;
    // The minimum of 3 keeps the copy off descriptors 0 to 2, even if one is closed.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(devnull, STDERR_FILENO) < 0) {
        if (saved >= 0)
            ::close(saved);
        ::close(devnull);
        return nullptr;
    }
    ::close(devnull);
    savedStderr = saved;
    return stderr;
}

std::FILE *unmute_stderr()
{
    if (savedStderr < 0)
        return stderr;
    // Drains text buffered while muted into /dev/null, before the descriptor points back.
    std::fflush(stderr);
    const int restored = ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    savedStderr = -1;
    return restored < 0 ? nullptr : stderr;
}

}  // namespace zeltoclicker
