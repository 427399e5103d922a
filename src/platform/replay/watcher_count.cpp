/*
 * Follows a count of watchers that arrives as lines on an inherited pipe and passes it to the
 * window. Opening checks the setting and makes the descriptor non-blocking, which the poll relies
 * on to return at once. Every failure and every close goes through Stop, which leaves the state as
 * before opening.
 */
#include "platform/replay/watcher_count.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/warnings.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

// "100000" and its end of line are longer than any count a server keeps.
constexpr size_t kLongestLine = 8;

struct CountPipe {
    int fd = -1;
    std::string pending;
    // Stays -1, the value Stop also gives the window, until a first whole line has come.
    int count = -1;
};

CountPipe counter;

void Stop(const std::string& why) {
    if (!why.empty()) {
        Warn("KX_WATCHERS: " + why + "; the number of watchers is not shown");
    }
    if (counter.fd >= 0) {
        ::close(counter.fd);
    }
    counter = CountPipe{};
    WindowSetWatchers(-1);
}

}  // namespace

bool TakeWatcherLines(std::string& pending, std::string_view came, int& count) {
    for (const char c : came) {
        if (c != '\n') {
            // At most 8 digits are held, so the largest value, 99999999, fits an int in the
            // conversion below.
            if ((c < '0' || c > '9') || pending.size() >= kLongestLine) {
                return false;
            }
            pending += c;
            continue;
        }
        if (pending.empty()) {
            return false;
        }
        // From "2", newline, "13" the count becomes 2 and "13" stays pending; a later "4" and
        // newline make it 134.
        count = std::atoi(pending.c_str());
        pending.clear();
    }
    return true;
}

void WatcherCountOpen() {
    Stop("");
    const char* setting = std::getenv("KX_WATCHERS");
    if (setting == nullptr || *setting == '\0') {
        return;
    }
    const std::string where = setting;
    char* end = nullptr;
    const long fd = where.rfind("fd:", 0) == 0 ? std::strtol(where.c_str() + 3, &end, 10) : -1;
    // Without the "fd:" prefix end stays null; "fd:" alone and "fd:7x" fail on where parsing
    // stopped. The range is checked before the cast to int.
    if (end == nullptr || end == where.c_str() + 3 || *end != '\0' || fd < 0 || fd > 65535 ||
        ::fcntl(static_cast<int>(fd), F_GETFL) < 0) {
        Stop(where + " names no open file descriptor (fd:N)");
        return;
    }
    counter.fd = static_cast<int>(fd);
    ::fcntl(counter.fd, F_SETFL, ::fcntl(counter.fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(counter.fd, F_SETFD, FD_CLOEXEC);
}

void WatcherCountPoll() {
    if (counter.fd < 0) {
        return;
    }
    char bytes[256];
    // Reads until the pipe is empty, so of several waiting counts only the newest is shown.
    for (;;) {
        const ssize_t n = ::read(counter.fd, bytes, sizeof bytes);
        if (n > 0) {
            if (!TakeWatcherLines(counter.pending, std::string_view(bytes, static_cast<size_t>(n)), counter.count)) {
                Stop("the pipe sent something other than numbers");
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // The front-end closed it: nobody counts any more.
        Stop("");
        return;
    }
    // Said every frame: the window's notes start over with each match.
    WindowSetWatchers(counter.count);
}

void WatcherCountClose() { Stop(""); }

}  // namespace kx
