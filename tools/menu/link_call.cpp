/*
 * Makes the joining side's outgoing call, straight to an address or through a room of a meeting
 * server. Both ways check the typed text before they touch the network, get one connected socket,
 * wrap it in a Connection and hand it on with the answer to fill in. A failure comes back as words
 * in the answer's `why`; `stopped` tells a call the person ended from one that failed. The waits
 * here work towards a deadline and ask the stop check as they go.
 */
#include "menu/link_call.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "menu/meet_code.h"
#include "platform/port/meet_setting.h"
#include "platform/port/meeting_client.h"
#include "platform/port/name_lookup.h"
#include "platform/port/tcp_address.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

// HOST, HOST:PORT, [IPv6]:PORT, [IPv6] or a bare IPv6 address.
bool SplitAddress(const std::string& text, std::string& host, std::string& port) {
    if (SplitHostPort(text, host, port)) {
        return true;
    }
    port = std::to_string(kMenuPort);
    host = text;
    // Only a pair of brackets with something between them comes off: "[fd00::2]" becomes
    // "fd00::2", while "[]" keeps its brackets and is turned down below.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return !host.empty() && host.find_first_of("[]/ ") == std::string::npos;
}

// Waits for a connect in progress until the deadline, asking `stop` as it
// goes; the socket's error, ETIMEDOUT or ECANCELED.
int AwaitConnect(int fd, int64_t deadline, const StopCheck& stop) {
    while (true) {
        // Asked before the deadline is looked at, so a stop that falls together with it is still
        // told as a stop.
        if (stop && stop()) {
            return ECANCELED;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            return ETIMEDOUT;
        }
        pollfd p{fd, POLLOUT, 0};
        // Slices of at most 40 ms keep the stop check prompt. A slice with no event, or a poll cut
        // short by a signal, goes round again. An event alone does not mean connected, as a failed
        // connect wakes the poll too; SO_ERROR tells which, with 0 for success.
        if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 40))) == 1) {
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
        }
    }
}

// A connection to host:port within one step; -1 with why.
int Connect(const std::string& host, const std::string& port, sockaddr_storage& peer, const StopCheck& stop,
            bool& stopped, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    // Looked up where Esc can end it, within one step.
    const int rc = LookUpName(host, port, hints, list, stop, kStepMs);
    if (rc == kLookUpStopped) {
        stopped = true;
        why = "stopped";
        return -1;
    }
    if (rc != 0) {
        why = "cannot find " + ShowBytes(host) + ": " + gai_strerror(rc);
        return -1;
    }
    const std::string place = BracketedHost(host) + ":" + port;
    // Set ahead of the tries because a timeout writes no words of its own below. An earlier
    // address's reason outlives a later timeout: refused by the first and unanswered by the second
    // reads as refused.
    why = "no answer from " + place + " within " + std::to_string(kStepMs / 1000) + " seconds";
    // Counted from after the lookup and shared by all addresses of the name, so three dead
    // addresses take one step together, not three.
    const int64_t deadline = NowMs() + kStepMs;
    int fd = -1;
    for (const addrinfo* a = list; a != nullptr && fd < 0 && !stopped; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            const int error = AwaitConnect(fd, deadline, stop);
            connected = error == 0;
            if (error == ECANCELED) {
                stopped = true;
                why = "stopped";
            } else if (error == ECONNREFUSED) {
                why = place + " refused the call: no kx-menu hosts a match there";
            } else if (error != 0 && error != ETIMEDOUT) {
                why = "cannot reach " + place + ": " + std::strerror(error);
            }
        } else if (!connected) {
            why = "cannot reach " + place + ": " + std::strerror(errno);
        }
        if (connected) {
            // Keeps the very address that answered, as a name may have several; CallHost builds
            // the game's setting from it. Copied here because the list is freed before the return.
            std::memcpy(&peer, a->ai_addr, a->ai_addrlen);
        } else {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (fd >= 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A match may last hours with nothing said; a host that went
        // meanwhile is then found.
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    }
    return fd;
}


// The meeting client takes a plain function and a context pointer, so the stop check travels as
// the context. It is only pointed to and must outlive the wait. An empty check means nobody can
// stop the call.
bool MeetingStopped(void* context) {
    const StopCheck& stop = *static_cast<const StopCheck*>(context);
    return stop && stop();
}

}  // namespace

JoinAnswer CallHost(const DataSet& own, const std::string& address, const std::string& code, const StopCheck& stop) {
    JoinAnswer answer;
    std::string host;
    std::string port;
    if (!SplitAddress(address, host, port)) {
        answer.why = ShowBytes(address) + " is no address: enter HOST or HOST:PORT";
        return answer;
    }
    // Checked before dialling, so a mistyped code is told at once and costs no connection.
    if (!IsMatchCode(code)) {
        answer.why = "the match code is the " + std::to_string(kMatchCodeDigits) + " digits the host shows";
        return answer;
    }
    sockaddr_storage peer{};
    const int fd = Connect(host, port, peer, stop, answer.stopped, answer.why);
    if (fd < 0) {
        if (answer.stopped) {
            answer.why = "the call was stopped";
        }
        return answer;
    }
    // The Connection takes the socket over here; nothing below closes it.
    CallOn(answer, Connection(fd, "the host " + BracketedHost(host) + ":" + port), own, code, stop);
    if (answer.joined) {
        // kx calls the game port the offer named, at the address called.
        Environment::value_type& com = answer.game.front();
        // The menu's call and the game thus go to the same address, even when the name typed has
        // several. front() needs a game that is not empty, so this is done for a joined answer
        // only.
        com.second = CallingSetting(reinterpret_cast<const sockaddr*>(&peer), com.second);
    }
    return answer;
}

JoinAnswer CallHostThrough(const DataSet& own, const std::string& server, const std::string& roomCode,
                           const StopCheck& stop) {
    JoinAnswer answer;
    RoomCode code;
    if (!IsServerAddress(server)) {
        answer.why = ShowBytes(server) + " is no server address: enter HOST:PORT";
        return answer;
    }
    if (!ParseRoomCode(roomCode, code)) {
        answer.why = "the code is the room and the " + std::to_string(kMatchCodeDigits) +
                     " digits the host shows, as 7-482913";
        return answer;
    }
    MeetingAsk ask;
    ask.server = server;
    ask.kind = MeetingKind::JoinRoom;
    // The server is asked for the room alone: of "7-482913" it gets the 7, and the digits are kept
    // for the talk with the host.
    ask.room = code.room;
    MeetingWait wait;
    wait.cancelled = MeetingStopped;
    // The cast only fits the pointer into the context; MeetingStopped makes it const again and
    // changes nothing.
    wait.context = const_cast<StopCheck*>(&stop);
    const int64_t deadline = NowMs() + kStepMs;
    MeetingStep step;
    while (true) {
        // What is left of the one deadline all tries share, held at 1 or more so that a clock just
        // past it gives no zero or negative timeout.
        wait.timeoutMs = std::max<int64_t>(1, deadline - NowMs());
        step = OpenMeeting(ask, wait);
        // The host's lane is taken while it still hangs up on its last
        // caller: it waits again in a moment.
        if (step.status != MeetingStatus::Refused || step.error != "TAKEN" || NowMs() + 250 >= deadline) {
            // Anything but a TAKEN refusal is final. So is TAKEN when the next pause would not
            // fit: with 200 ms left, a pause of 250 would overrun the deadline.
            break;
        }
        ::close(step.fd);
        // Marked as closed, because a stop during the pause leaves the loop with this step, and
        // the clean-up below would close the same number twice.
        step.fd = -1;
        ::poll(nullptr, 0, 250);
        // The pause itself cannot be interrupted by the check, so it is asked right after. The
        // status set here gives this stop the same words as one inside OpenMeeting.
        if (stop && stop()) {
            step.status = MeetingStatus::Cancelled;
            break;
        }
    }
    if (step.status != MeetingStatus::Paired) {
        // A step that did not pair may still hold an open socket, and no Connection has taken it
        // over yet.
        if (step.fd >= 0) {
            ::close(step.fd);
        }
        answer.stopped = step.status == MeetingStatus::Cancelled;
        answer.why = answer.stopped ? "the call was stopped"
                     : step.status == MeetingStatus::Refused ? RoomRefusal(server, code.room, step.error)
                                                             : "the meeting server " + server + ": " + step.error;
        return answer;
    }
    const int one = 1;
    ::setsockopt(step.fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    CallThroughRoom(answer, Connection(step.fd, "the host through " + server), own, server, code, step.ticket, stop);
    return answer;
}


}  // namespace kx::menu
