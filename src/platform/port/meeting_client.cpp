/*
 * Opens a TCP connection to a meeting server, sends one opening line and turns the server's
 * one-line answer into a MeetingStep. OpenMeeting looks the name up, tries the addresses in turn
 * until one connects, and reads the first answer; if that is Waiting, AwaitPartner reads the next
 * one from the same socket. Each of the two calls takes one deadline at its start for all its
 * steps, and PollUntil checks it and the cancel hook between short polls. Fail keeps step.fd, so
 * after an error the caller may still have a socket to close.
 */
#include "platform/port/meeting_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/port/name_lookup.h"
#include "platform/port/tcp_address.h"

namespace kx {

namespace {

// The longest single poll, and so about the longest a cancel goes unnoticed inside PollUntil.
constexpr int kSliceMs = 50;
constexpr size_t kAnswerMax = 128;

int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Polls fd for `events` in slices until ready, the deadline or a cancel.
MeetingStatus PollUntil(int fd, short events, int64_t deadlineMs, const MeetingWait& wait) {
    for (;;) {
        // Asked before the deadline is looked at, so a wait that is both cancelled and out of time
        // ends as Cancelled.
        if (wait.cancelled != nullptr && wait.cancelled(wait.context)) {
            return MeetingStatus::Cancelled;
        }
        int64_t left = deadlineMs - MonotonicMs();
        if (left <= 0) {
            return MeetingStatus::TimedOut;
        }
        pollfd p{fd, events, 0};
        // With 3000 ms left this polls for 50 ms, with 20 ms left for 20, so the last slice does
        // not run past the deadline.
        int n = ::poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        // poll reports errors and hang-ups unasked, so "ready" can also mean a broken socket: the
        // callers learn that from SO_ERROR or recv.
        if (n > 0) {
            return MeetingStatus::Paired;  // ready, in this file's use
        }
        if (n < 0 && errno != EINTR) {
            return MeetingStatus::Failed;
        }
    }
}

MeetingStep Fail(MeetingStep step, MeetingStatus status, const std::string& why) {
    step.status = status;
    // For a timeout or a cancel the text is fixed and why is ignored, so callers may pass an empty
    // one.
    if (status == MeetingStatus::TimedOut) {
        step.error = "the meeting server did not answer in time";
    } else if (status == MeetingStatus::Cancelled) {
        step.error = "cancelled";
    } else {
        step.error = why;
    }
    return step;
}

// Reads one answer line and no byte past it: what follows PAIRED is the
// partner's.
MeetingStep ReadAnswer(MeetingStep step, int64_t deadlineMs, const MeetingWait& wait) {
    char seen[kAnswerMax];
    for (;;) {
        MeetingStatus ready = PollUntil(step.fd, POLLIN, deadlineMs, wait);
        if (ready != MeetingStatus::Paired) {
            return Fail(step, ready, std::string("the meeting server: ") + std::strerror(errno));
        }
        // Peeking leaves the bytes in the socket, so the line's end can be found before anything
        // is taken. Each round therefore sees the line from its start again.
        ssize_t n = ::recv(step.fd, seen, sizeof seen, MSG_PEEK);
        if (n == 0) {
            return Fail(step, MeetingStatus::Failed, "the meeting server closed the connection");
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return Fail(step, MeetingStatus::Failed, std::string("the meeting server: ") + std::strerror(errno));
        }
        auto* end = static_cast<char*>(std::memchr(seen, '\n', static_cast<size_t>(n)));
        if (end == nullptr) {
            // The buffer is full and holds no line end: a further peek would show the same bytes,
            // so no answer can come of it.
            if (static_cast<size_t>(n) == sizeof seen) {
                return Fail(step, MeetingStatus::Failed, "not a meeting server");
            }
            // Part of a line: wait for the rest without spinning.
            pollfd p{step.fd, POLLIN, 0};
            ::poll(&p, 1, 5);
            continue;
        }
        // Takes the line and its newline exactly: for "PAIRED\n" length is 7, and a partner's byte
        // already queued behind it stays in the socket for the caller's first read.
        size_t length = static_cast<size_t>(end - seen) + 1;
        if (::recv(step.fd, seen, length, 0) != static_cast<ssize_t>(length)) {
            return Fail(step, MeetingStatus::Failed, "the meeting server's answer broke off");
        }
        std::string line(seen, length - 1);
        if (line.rfind("ERROR ", 0) == 0) {
            step.status = MeetingStatus::Refused;
            step.error = line.substr(6);
        } else if (line == "WAIT") {
            step.status = MeetingStatus::Waiting;
        } else if (line == "PAIRED" || line == "WATCHING") {
            step.status = MeetingStatus::Paired;
        } else if (line.rfind("WATCHERS ", 0) == 0) {
            char* numberEnd = nullptr;
            const long count = std::strtol(line.c_str() + 9, &numberEnd, 10);
            // The number must fill the rest of the line: "WATCHERS 3" gives 3, while "WATCHERS 3x"
            // stops at the x and "WATCHERS " reads no digit, so both are turned away.
            if (numberEnd == line.c_str() + 9 || *numberEnd != '\0' || count < 0) {
                return Fail(step, MeetingStatus::Failed, "not a meeting server");
            }
            step.status = MeetingStatus::Paired;
            step.watchers = static_cast<int>(count);
        } else if (line.rfind("PAIRED ", 0) == 0) {
            step.status = MeetingStatus::Paired;
            step.ticket = line.substr(7);
        } else if (line.rfind("ROOM ", 0) == 0) {
            size_t space = line.find(' ', 5);
            char* numberEnd = nullptr;
            unsigned long room = std::strtoul(line.c_str() + 5, &numberEnd, 10);
            // The digits must end right at the space: in "ROOM 7 abc" the space is at 6, room is 7
            // and the ticket "abc". The upper bound also makes the cast to uint32_t lossless.
            if (space == std::string::npos || numberEnd != line.c_str() + space || room == 0 || room > 999999999) {
                return Fail(step, MeetingStatus::Failed, "not a meeting server");
            }
            step.status = MeetingStatus::Waiting;
            step.room = static_cast<uint32_t>(room);
            step.ticket = line.substr(space + 1);
        } else {
            return Fail(step, MeetingStatus::Failed, "not a meeting server");
        }
        return step;
    }
}

std::string OpeningOf(const MeetingAsk& ask) {
    std::string line = "KX-MEET 1 ";
    switch (ask.kind) {
        case MeetingKind::HostRoom: return line + "HOST\n";
        case MeetingKind::JoinRoom: return line + "JOIN " + std::to_string(ask.room) + "\n";
        case MeetingKind::WatchRoom: return line + "WATCH " + std::to_string(ask.room) + "\n";
        case MeetingKind::WatchProve: return line + "WATCH " + std::to_string(ask.room) + " PROVE\n";
        case MeetingKind::WatchSource: return line + "HOST " + std::to_string(ask.room) + " " + ask.ticket + " WATCH\n";
        case MeetingKind::HostProve:
            return line + "HOST " + std::to_string(ask.room) + " " + ask.ticket + " PROVE " + ask.proof + "\n";
        // Both lane kinds share one form and differ in a single word: room 7 on lane 1 gives
        // "KX-MEET 1 HOST 7 TICKET 1" for the host.
        case MeetingKind::HostLane:
        case MeetingKind::JoinLane:
            return line + (ask.kind == MeetingKind::HostLane ? "HOST " : "JOIN ") + std::to_string(ask.room) + " " +
                   ask.ticket + " " + std::to_string(ask.lane) + "\n";
    }
    return line;
}

}  // namespace

MeetingStep OpenMeeting(const MeetingAsk& ask, const MeetingWait& wait) {
    MeetingStep step;
    int64_t deadline = MonotonicMs() + wait.timeoutMs;
    std::string host, port;
    if (!SplitHostPort(ask.server, host, port)) {
        return Fail(step, MeetingStatus::Failed, "not a server address (HOST:PORT): " + ask.server);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The resolver may wait long on a network that does not answer: looked
    // up where the cancel hook (Esc) and the deadline still end the wait.
    const int looked = LookUpName(
        host, port, hints, found, [&wait] { return wait.cancelled != nullptr && wait.cancelled(wait.context); },
        static_cast<int>(std::max<int64_t>(1, deadline - MonotonicMs())));
    if (looked == kLookUpStopped) {
        return Fail(step, MeetingStatus::Cancelled, "");
    }
    if (looked != 0) {
        return Fail(step, MeetingStatus::Failed, "cannot find " + host + ": " + gai_strerror(looked));
    }
    std::string why = "cannot reach " + ask.server;
    // An address that cannot be reached only leaves its reason in why, which is reported if none
    // of the others connects either.
    for (addrinfo* a = found; a != nullptr && step.fd < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            why = "cannot reach " + ask.server + ": " + std::strerror(errno);
            ::close(fd);
            continue;
        }
        // A non-blocking connect usually returns EINPROGRESS. The socket turns writable once the
        // attempt is over, whether it worked or not, and SO_ERROR then tells which.
        MeetingStatus ready = PollUntil(fd, POLLOUT, deadline, wait);
        int soError = 0;
        socklen_t length = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
        if (ready != MeetingStatus::Paired || soError != 0) {
            ::close(fd);
            // The deadline and the cancel hold for the whole call, so the remaining addresses are
            // not tried. The list is freed here because this return skips the common freeaddrinfo
            // below the loop.
            if (ready == MeetingStatus::Cancelled || ready == MeetingStatus::TimedOut) {
                ::freeaddrinfo(found);
                return Fail(step, ready, "");
            }
            why = "cannot reach " + ask.server + ": " + std::strerror(soError);
            continue;
        }
        step.fd = fd;
    }
    ::freeaddrinfo(found);
    if (step.fd < 0) {
        return Fail(step, MeetingStatus::Failed, why);
    }
    // Turns off the delay that gathers small writes into larger packets. The option stays with the
    // socket, so it also holds for what the caller sends to the partner later.
    int on = 1;
    ::setsockopt(step.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string opening = OpeningOf(ask);
    // A line this short goes out in one piece into an empty socket buffer.
    if (::send(step.fd, opening.data(), opening.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(opening.size())) {
        return Fail(step, MeetingStatus::Failed, std::string("the meeting server: ") + std::strerror(errno));
    }
    return ReadAnswer(step, deadline, wait);
}

MeetingStep AwaitPartner(int fd, const MeetingWait& wait) {
    MeetingStep step;
    step.fd = fd;
    step = ReadAnswer(step, MonotonicMs() + wait.timeoutMs, wait);
    // The caller is already waiting, so another WAIT or ROOM line is out of turn. A refusal or a
    // pairing passes through unchanged.
    if (step.status == MeetingStatus::Waiting) {
        return Fail(step, MeetingStatus::Failed, "not a meeting server");
    }
    return step;
}

}  // namespace kx
