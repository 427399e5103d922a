/*
 * Redirects the file descriptor rather than the stream, so that libraries writing to it directly
 * are silenced too; a duplicate keeps the original for the way back.
 */
#include "platform/sdl/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kx {

int SilenceStderr() {
    // Text still buffered has to go out before the switch, or it would end in /dev/null.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0) {
        return -1;
    }
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        if (null >= 0) {
            ::close(null);
        }
        ::close(saved);
        return -1;
    }
    ::close(null);
    return saved;
}

void RestoreStderr(int saved) {
    if (saved < 0) {
        return;
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
}

}  // namespace kx
