/*
 * Moves bytes over a socket without blocking, waiting only in poll for the caller's slice, and
 * reduces errno to a few outcomes.
 */
#include "menu/link_transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::menu {

Received ReceiveSome(int handle, int sliceMs, std::string& into, std::string& why) {
    pollfd p{handle, POLLIN, 0};
    // A failed poll, such as one cut short by a signal, counts as nothing too.
    if (::poll(&p, 1, sliceMs) <= 0) {
        return Received::kNothing;
    }
    char buffer[16384];
    const ssize_t n = ::recv(handle, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return Received::kNothing;
    }
    if (n == 0 || (n < 0 && errno == ECONNRESET)) {
        return Received::kGone;
    }
    if (n < 0) {
        why = std::strerror(errno);
        return Received::kBroken;
    }
    into.append(buffer, static_cast<size_t>(n));
    return Received::kBytes;
}

long SendSome(int handle, const char* data, size_t size) {
    // Without MSG_NOSIGNAL, sending to a side that hung up would raise SIGPIPE, which by default
    // ends the program.
    const ssize_t n = ::send(handle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
        return static_cast<long>(n);
    }
    // 0 is a full buffer or a signal: the same bytes can be offered again.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void AwaitRoom(int handle, int sliceMs) {
    pollfd p{handle, POLLOUT, 0};
    ::poll(&p, 1, sliceMs);
}

void CloseHandle(int handle) { ::close(handle); }

}  // namespace kx::menu
