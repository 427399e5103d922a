#include "platform/replay/stream_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/warnings.h"

namespace kx {

namespace {

// A watcher that has not taken this much is not watching; a whole match of
// the longest settings is a fraction of it.
constexpr size_t kMostQueued = 4u * 1024 * 1024;
constexpr int kCloseWaitMs = 1000;

struct Sink {
    int fd = -1;
    bool ownFd = false;
    std::string name;
    std::string queued;
};

Sink sink;

void Stop(const std::string& why) {
    Warn("replay stream: " + why + "; the match goes on without it");
    StreamSinkDrop();
}

// Sends what the other end takes without waiting; false when it broke.
bool SendQueued() {
    size_t done = 0;
    while (done < sink.queued.size()) {
        const ssize_t n = ::write(sink.fd, sink.queued.data() + done, sink.queued.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        Stop("cannot write " + sink.name + ": " + (n < 0 ? std::strerror(errno) : "it takes nothing"));
        return false;
    }
    sink.queued.erase(0, done);
    return true;
}

}  // namespace

void StreamSinkOpen() {
    StreamSinkDrop();
    const char* setting = std::getenv("KX_REPLAY_STREAM");
    if (setting == nullptr || *setting == '\0') {
        return;
    }
    const std::string where = setting;
    // A watcher that goes away closes its end: that is a write error here,
    // never a signal that ends the match.
    ::signal(SIGPIPE, SIG_IGN);
    sink.name = where;
    if (where.rfind("fd:", 0) == 0) {
        char* end = nullptr;
        const long fd = std::strtol(where.c_str() + 3, &end, 10);
        if (end == where.c_str() + 3 || *end != '\0' || fd < 0 || fd > 65535 ||
            ::fcntl(static_cast<int>(fd), F_GETFL) < 0) {
            Stop("KX_REPLAY_STREAM=" + where + " names no open file descriptor");
            return;
        }
        sink.fd = static_cast<int>(fd);
    } else {
        // A FIFO nobody reads yet refuses at once (ENXIO) rather than
        // holding the match up until someone does.
        sink.fd = ::open(where.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        if (sink.fd < 0) {
            const std::string why = errno == ENXIO ? "nobody reads the FIFO " + where
                                                   : "cannot open " + where + ": " + std::strerror(errno);
            Stop(why);
            return;
        }
        sink.ownFd = true;
    }
    const int flags = ::fcntl(sink.fd, F_GETFL);
    if (flags < 0 || ::fcntl(sink.fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        Stop("cannot make " + where + " non-blocking: " + std::strerror(errno));
    }
}

bool StreamSinkOn() { return sink.fd >= 0; }

void StreamSinkSend(const std::string& bytes) {
    if (sink.fd < 0) {
        return;
    }
    sink.queued += bytes;
    if (SendQueued() && sink.queued.size() > kMostQueued) {
        Stop(sink.name + " has fallen " + std::to_string(sink.queued.size() / 1024) + " KB behind");
    }
}

void StreamSinkPush() {
    if (sink.fd >= 0 && !sink.queued.empty()) {
        SendQueued();
    }
}

void StreamSinkClose() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
    while (sink.fd >= 0 && !sink.queued.empty()) {
        if (!SendQueued() || sink.queued.empty()) {
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            Stop(sink.name + " did not take the end of the replay in time");
            return;
        }
        pollfd p{sink.fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    StreamSinkDrop();
}

void StreamSinkDrop() {
    if (sink.fd >= 0 && sink.ownFd) {
        ::close(sink.fd);
    }
    sink = Sink{};
}

}  // namespace kx
