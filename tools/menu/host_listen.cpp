// The host's calls natively: the menu port, and a room of a meeting
// server reached by the native meeting client.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "menu/host_caller.h"
#include "menu/link_offer.h"
#include "platform/port/link_admission.h"
#include "platform/port/meeting_client.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

// Calls taken from the port's queue at one go, so that a flood of them
// cannot keep one turn of the screen from its keys.
constexpr int kAcceptsAtOnce = 64;
// The port's queue of calls not yet taken: large enough that a burst of
// strangers does not make a friend's call wait on the network's retries.
constexpr int kCallQueue = 64;

// "10.0.0.2" or "fd00::2" (an IPv4-mapped address as IPv4).
std::string NumericHost(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return text;
    }
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
        ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        return text;
    }
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return text;
}

int BoundPort(int fd) {
    sockaddr_storage name{};
    socklen_t size = sizeof name;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&name), &size) != 0) {
        return 0;
    }
    if (name.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&name)->sin_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&name)->sin6_port);
}

// A listening socket on address:port; -1 with why.
int ListenOn(const std::string& address, int port, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) {
        why = address + " is no address of this machine (" + gai_strerror(rc) + ")";
        return -1;
    }
    int fd = ::socket(list->ai_family, list->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, list->ai_protocol);
    if (fd >= 0) {
        const int one = 1;
        const int zero = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (list->ai_family == AF_INET6) {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        }
        if (::bind(fd, list->ai_addr, list->ai_addrlen) != 0 || ::listen(fd, kCallQueue) != 0) {
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    } else {
        why = std::strerror(errno);
    }
    ::freeaddrinfo(list);
    return fd;
}


// Refuses a call with one line, sent if it goes at once.
void Refuse(int fd, const std::string& line) {
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

bool Opened(const HostCaller& c) { return c.stage > CallStage::Opening || c.guessing; }

// Makes room for one more call. A caller that has not yet opened its proof
// gives way to a newer one, the oldest first, so that strangers who talk
// and never open cannot outlast a friend; and one place is always left for
// a caller that has opened. False when no place can be made.
bool MakeRoom(HostListener& l) {
    size_t here = 0;
    size_t unopened = 0;
    HostCaller* oldest = nullptr;
    for (const auto& c : l.callers) {
        here += c->gone ? 0 : 1;
        if (c->gone || Opened(*c)) {
            continue;
        }
        ++unopened;
        if (oldest == nullptr || c->sinceMs < oldest->sinceMs) {
            oldest = c.get();
        }
    }
    if (here < kMaxCallers && unopened + 1 < kMaxCallers) {
        return true;
    }
    if (oldest == nullptr) {
        return false;
    }
    Refuse(oldest->fd, BusyLine(1) + "\n");
    oldest->fd = -1;
    oldest->gone = true;
    l.callers.erase(std::find_if(l.callers.begin(), l.callers.end(),
                                 [&](const std::unique_ptr<HostCaller>& c) { return c.get() == oldest; }));
    return true;
}

void Accept(HostListener& l, HostedMatch& match) {
    for (int taken = 0; taken < kAcceptsAtOnce; ++taken) {
        bool any = false;
        for (const int listening : l.fds) {
            sockaddr_storage from{};
            socklen_t size = sizeof from;
            const int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&from), &size,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                continue;
            }
            any = true;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (!MakeRoom(l)) {
                Refuse(fd, BusyLine(1) + "\n");
                continue;
            }
            // What came with the call is heard at once: a caller whose
            // opening is here has its place before the next call is taken.
            TakeCaller(l, match, fd, ShowPeer(reinterpret_cast<const sockaddr*>(&from)), from);
        }
        if (!any) {
            return;
        }
    }
}

}  // namespace

void OpenRoom(HostListener& l, HostedMatch* match, std::string& why) {
    MeetingAsk ask;
    ask.server = l.server;
    ask.kind = MeetingKind::HostRoom;
    MeetingWait wait;
    wait.timeoutMs = kStepMs;
    const MeetingStep step = OpenMeeting(ask, wait);
    if (step.status != MeetingStatus::Waiting) {
        if (step.fd >= 0) {
            ::close(step.fd);
        }
        why = step.status == MeetingStatus::Refused ? "it refused a room (" + ShowBytes(step.error) + ")" : step.error;
        return;
    }
    l.room = step.room;
    l.ticket = step.ticket;
    l.waitingFd = step.fd;
    DrawWatchRoom(l.watch);
    if (match != nullptr) {
        TellHost(l, CallResult::Dropped, "the meeting server ended the room; a new one is open",
                 ShownCode(l, match->code));
    }
}

namespace {

// The lane would not wait for a caller: taken still by the last one's
// going end (asked again shortly), the room gone (a new one), or the
// server out of reach (asked again, and said).
void LaneLost(HostListener& l, HostedMatch& match, const MeetingStep& step) {
    if (step.status == MeetingStatus::Refused && step.error == "TAKEN") {
        l.reopenAtMs = NowMs() + 250;
        return;
    }
    std::string why = step.error;
    if (step.status == MeetingStatus::Refused || step.error.find("closed") != std::string::npos) {
        why.clear();
        OpenRoom(l, &match, why);
        if (why.empty()) {
            return;
        }
    }
    l.reopenAtMs = NowMs() + 2000;
    TellHost(l, CallResult::Dropped, "the meeting server " + l.server + ": " + why + "; asked again in 2 seconds");
}

// Through a meeting server: lane 0 waits for the next caller while nobody
// is being served, and a caller it pairs with is taken.
void MeetCaller(HostListener& l, HostedMatch& match) {
    const bool serving = Serving(l);
    MeetingWait wait;
    wait.timeoutMs = kStepMs;
    MeetingStep step;
    if (l.waitingFd < 0) {
        if (serving || NowMs() < l.reopenAtMs) {
            return;
        }
        MeetingAsk ask;
        ask.server = l.server;
        ask.kind = MeetingKind::HostLane;
        ask.room = l.room;
        ask.ticket = l.ticket;
        ask.lane = 0;
        step = OpenMeeting(ask, wait);
        if (step.status == MeetingStatus::Waiting) {
            l.waitingFd = step.fd;
            return;
        }
    } else {
        pollfd p{l.waitingFd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) {
            return;
        }
        step = AwaitPartner(l.waitingFd, wait);
        step.fd = l.waitingFd;
        l.waitingFd = -1;
    }
    if (step.status == MeetingStatus::Paired) {
        TakeCaller(l, match, step.fd, "a caller through " + l.server);
        return;
    }
    if (step.fd >= 0) {
        ::close(step.fd);
    }
    LaneLost(l, match, step);
}

}  // namespace

void AwaitCallers(const HostListener& l, int64_t waitMs) {
    std::vector<pollfd> polls;
    int64_t nearest = waitMs;
    if (l.waitingFd >= 0) {
        polls.push_back(pollfd{l.waitingFd, POLLIN, 0});
    } else if (!l.server.empty()) {
        nearest = std::min(nearest, std::max<int64_t>(0, l.reopenAtMs - NowMs()));
    }
    for (const int fd : l.fds) {
        polls.push_back(pollfd{fd, POLLIN, 0});
    }
    const int64_t now = NowMs();
    for (const auto& c : l.callers) {
        polls.push_back(pollfd{c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        nearest = std::min(nearest, std::max<int64_t>(0, c->deadlineMs - now));
    }
    ::poll(polls.data(), polls.size(), static_cast<int>(nearest));
}

void HearCallers(HostListener& l, HostedMatch& match) {
    if (l.server.empty()) {
        Accept(l, match);
    } else {
        MeetCaller(l, match);
    }
}

std::string CallerAddress(const HostCaller& c) { return NumericHost(reinterpret_cast<const sockaddr*>(&c.from)); }

void HostListen(HostListener& listener, const std::string& address, int port) {
    listener.Close();
    std::string why;
    const std::vector<std::string> tries = address.empty() ? std::vector<std::string>{"::", "0.0.0.0"}
                                                           : std::vector<std::string>{address};
    for (const std::string& a : tries) {
        const int fd = ListenOn(a, port, why);
        if (fd >= 0) {
            listener.fds.push_back(fd);
            listener.address = a;
            listener.port = BoundPort(fd);
            return;
        }
    }
    throw FatalError("cannot listen on " + BracketedHost(tries.front()) + ":" + std::to_string(port) + ": " + why);
}

std::vector<std::string> HostAddresses(const HostListener& listener) {
    std::vector<std::string> shown;
    // Through a server there is no address of this PC to enter.
    if (listener.fds.empty()) {
        return shown;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(listener.fds[0], reinterpret_cast<sockaddr*>(&bound), &size);
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        interfaces = nullptr;
    }
    const std::string port = std::to_string(listener.port);
    for (const std::string& setting :
         CallableSettings(reinterpret_cast<const sockaddr*>(&bound), interfaces, port)) {
        // "tcp:HOST:PORT" without its ends; brackets go too, as the join
        // screen takes a bare IPv6 address.
        std::string host = setting.substr(4, setting.size() - 4 - port.size() - 1);
        if (host.size() > 2 && host.front() == '[') {
            host = host.substr(1, host.size() - 2);
        }
        if (std::find(shown.begin(), shown.end(), host) == shown.end()) {
            shown.push_back(host);
        }
    }
    if (interfaces != nullptr) {
        ::freeifaddrs(interfaces);
    }
    return shown;
}

int GamePortFor(const HostListener& listener, bool portChosen) {
    if (portChosen && listener.port < 65535) {
        return listener.port + 1;
    }
    std::string why;
    const int probe = ListenOn(listener.address, 0, why);
    if (probe < 0) {
        throw FatalError("no free port for the game: " + why);
    }
    const int port = BoundPort(probe);
    ::close(probe);
    return port;
}

}  // namespace kx::menu
