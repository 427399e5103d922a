/*
 * Carries bytes both ways between two sockets in one loop, holding each chunk for a set time.
 * Relay reads a chunk, has CountLines update the tallies and DueTime stamp it, then queues it in
 * that direction's held; DeliverDue sends it on a later pass. The state lives in the two Direction
 * objects, which the caller sets up with from and to and can read once Relay returns.
 */
#include "link_relay/relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <random>

namespace kx::relay {

namespace {

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would by
        // default end the process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // that side is gone; the other one learns it at the end
        }
        sent += static_cast<size_t>(n);
    }
}

// Delivers what has fallen due; the time until the next held bytes are due,
// or -1 when nothing is held.
int64_t DeliverDue(Direction& direction, int64_t nowUs) {
    while (!direction.held.empty() && direction.held.front().dueUs <= nowUs) {
        SendAll(direction.to, direction.held.front().bytes);
        direction.held.pop_front();
    }
    return direction.held.empty() ? -1 : direction.held.front().dueUs - nowUs;
}

int64_t Sooner(int64_t a, int64_t b) {
    if (a < 0) {
        return b;
    }
    return b < 0 ? a : std::min(a, b);
}

}  // namespace

void CountLines(Direction& direction, const std::string& bytes, int64_t nowUs) {
    for (char c : bytes) {
        // The CR ends a line, so the LF of a CR LF pair must not start the next one.
        if (c == '\n') {
            continue;
        }
        if (c != '\r') {
            direction.line += c;
            continue;
        }
        ++direction.lines;
        // Five commas part six fields; the line may have been gathered over several reads.
        if (std::count(direction.line.begin(), direction.line.end(), ',') == 5) {
            ++direction.frames;
            if (direction.firstFrameUs < 0) {
                direction.firstFrameUs = nowUs;
            }
            direction.lastFrameUs = nowUs;
        }
        direction.line.clear();
    }
}

double FramesPerSecond(const Direction& direction) {
    if (direction.frames < 2 || direction.lastFrameUs <= direction.firstFrameUs) {
        return 0.0;
    }
    // 61 frames over 1000000 us span 60 gaps, so the result is 60.0.
    return static_cast<double>(direction.frames - 1) * 1e6 /
           static_cast<double>(direction.lastFrameUs - direction.firstFrameUs);
}

int64_t DueTime(Direction& direction, int64_t arrivedUs, int64_t holdUs, int64_t jitterUs, double random) {
    // With jitterUs 5000, a random of 0.25 gives a spread of -2500; if holdUs is 1000 the sum of
    // -1500 is raised to 0, so the bytes fall due on arrival unless earlier ones are due later.
    const int64_t spread = static_cast<int64_t>((2.0 * random - 1.0) * static_cast<double>(jitterUs));
    direction.lastDueUs = std::max(direction.lastDueUs, arrivedUs + std::max<int64_t>(0, holdUs + spread));
    return direction.lastDueUs;
}

void Relay(Direction& forward, Direction& back, int64_t holdUs, int64_t jitterUs) {
    Direction* directions[] = {&forward, &back};
    std::mt19937_64 random(std::random_device{}());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    bool open = true;
    while (open || !forward.held.empty() || !back.held.empty()) {
        const int64_t now = NowUs();
        const int64_t wait = Sooner(DeliverDue(forward, now), DeliverDue(back, now));
        // Once a side has hung up nothing more is read: a negative
        // descriptor is left out of the wait.
        pollfd p[2] = {{open ? forward.from : -1, POLLIN, 0}, {open ? back.from : -1, POLLIN, 0}};
        // DeliverDue may just have emptied both queues; without this break the ppoll below would
        // wait with no timeout on two ignored descriptors.
        if (!open && wait < 0) {
            break;
        }
        timespec span{};
        if (wait >= 0) {
            span.tv_sec = static_cast<time_t>(wait / 1000000);
            span.tv_nsec = static_cast<long>(wait % 1000000) * 1000;
        }
        // A 0 means held bytes have come due; that and an interrupted wait both go back to
        // DeliverDue.
        if (ppoll(p, 2, wait >= 0 ? &span : nullptr, nullptr) <= 0) {
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            if (p[k].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(p[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                const std::string bytes(buffer, static_cast<size_t>(n));
                const int64_t arrived = NowUs();
                CountLines(*directions[k], bytes, arrived);
                const int64_t due = DueTime(*directions[k], arrived, holdUs, jitterUs, uniform(random));
                directions[k]->held.push_back({due, bytes});
            } else if (n == 0 || errno != EINTR) {
                open = false;  // a hang-up: pass on what is held, then close
            }
        }
    }
    close(forward.from);
    close(back.from);
}

}  // namespace kx::relay
