#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/port/code_proof.h"
#include "platform/port/link_admission.h"
#include "platform/port/meet_setting.h"
#include "platform/port/meeting_client.h"
#include "platform/port/name_lookup.h"
#include "platform/port/serial_internal.h"
#include "platform/port/tcp_address.h"
#include "platform/window/window_status.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

// The address and port of a socket name, without the fields (IPv6 flow
// and scope) that may differ between the two ends of one connection.
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) {
        return false;
    }
    if (a.ss_family == AF_INET) {
        sockaddr_in a4{};
        sockaddr_in b4{};
        std::memcpy(&a4, &a, sizeof a4);
        std::memcpy(&b4, &b, sizeof b4);
        return a4.sin_port == b4.sin_port && a4.sin_addr.s_addr == b4.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        sockaddr_in6 a6{};
        sockaddr_in6 b6{};
        std::memcpy(&a6, &a, sizeof a6);
        std::memcpy(&b6, &b, sizeof b6);
        return a6.sin6_port == b6.sin6_port &&
               std::memcmp(&a6.sin6_addr, &b6.sin6_addr, sizeof a6.sin6_addr) == 0;
    }
    return false;
}

}  // namespace

bool ConnectedToItself(int fd) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        return false;
    }
    return SameEndpoint(local, peer);
}

namespace {

constexpr int kConnectRetryMs = 100;

int64_t RealNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head != nullptr) {
            freeaddrinfo(head);
        }
    }
};

// The addresses of host, looked up afresh. False for a failure that may
// pass (the name server did not answer): the caller tries again. Any other
// failure stops the program.
bool Resolve(const std::string& host, const std::string& port, bool passive,
             const std::string& variable, AddressList& list) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST | (passive ? AI_PASSIVE : 0);
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list.head);
    if (rc == EAI_NONAME) {
        hints.ai_flags &= ~AI_NUMERICHOST;
        // Ctrl+C or the window's close button must still end a wait on a
        // name server that does not answer.
        rc = LookUpName(host, port, hints, list.head, [] {
            SerialCheckStop();
            return false;
        });
    }
    if (rc == EAI_AGAIN) {
        return false;
    }
    if (rc != 0) {
        throw FatalError(variable + ": cannot find " + ShowBytes(host) + ": " + gai_strerror(rc));
    }
    return true;
}

// Lines are short and must leave at once: no waiting to fill a segment.
void PrepareConnection(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One connection attempt, waiting at most waitMs; the socket or -1.
int TryConnect(const addrinfo& address, int waitMs) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0) {
        return -1;
    }
    bool connected = connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = poll(&p, 1, waitMs) == 1 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected && !ConnectedToItself(fd)) {
        return fd;
    }
    close(fd);
    return -1;
}

// Everything a side needs to find the other one again within its opening
// minute, while the connection it has is still on trial.
struct TcpEnd {
    std::string variable;  // "KX_COM1", for the messages
    std::string host;
    std::string port;
    bool listening = false;
    // Through a meeting server's room: `meeting` names the server, the
    // room, this side's ticket and the lane; the host's side answers the
    // key proof as a listener does.
    bool meets = false;
    bool meetsAsHost = false;
    MeetingAsk meeting;
    std::vector<int> listeners;
    std::vector<AllowedNetwork> allowed;  // empty: anyone
    std::string key;                      // empty: no proof
    // The key was drawn at random for this match (by kx-menu): no one can
    // guess it, so a failed proof is a stranger to drop, not a guess to
    // pause for.
    bool keyDrawn = false;
    std::unique_ptr<SealedChannel> seal;  // the last proved connection's
    int64_t callDeadlineMs = 0;           // on the port layer's clock
    int64_t listenDeadlineMs = 0;         // on the system's clock
    // Failed key proofs the other side may have guessed in, and the pause
    // they earn: one guess at a time, ever more slowly.
    int wrongGuesses = 0;
    int64_t quietUntilMs = 0;  // on the system's clock

    TcpEnd() = default;
    TcpEnd(const TcpEnd&) = delete;
    TcpEnd& operator=(const TcpEnd&) = delete;
    ~TcpEnd() { CloseListeners(); }
    void CloseListeners() {
        for (const int fd : listeners) {
            close(fd);
        }
        listeners.clear();
    }
};

// Said on stderr and in the title: the person sees who tried and why they
// were turned away.
void SayDropped(const TcpEnd& end, const std::string& peer, const std::string& why) {
    const std::string note = end.variable + ": dropped " + peer + ": " + why;
    std::fprintf(stderr, "kx: %s\n", note.c_str());
    WindowSetWaitingNote(note);
}

// Lets in a connection that came from `address`: the address list, then the
// key. False (the connection closed, the reason said) when it may not be
// the other side.
bool Admit(TcpEnd& end, int fd, const sockaddr* address, std::string& peer) {
    peer = address != nullptr ? ShowPeer(address) : "the other side, through " + end.meeting.server;
    if (end.listening) {
        if (!end.allowed.empty() && !AddressAllowed(end.allowed, address)) {
            SayDropped(end, peer, "not in " + end.variable + "_FROM");
            close(fd);
            return false;
        }
        std::fprintf(stderr, "kx: %s: a call from %s\n", end.variable.c_str(), peer.c_str());
    }
    PrepareConnection(fd);
    if (!end.key.empty()) {
        KeyProofEnd proof =
            ProveKey(fd, end.key, end.listening || end.meetsAsHost, SerialPortTimeouts().firstLineMs);
        if (!proof.why.empty()) {
            std::string why = proof.why;
            if (proof.guess && !end.keyDrawn) {
                ++end.wrongGuesses;
                const int64_t pause = WrongGuessPauseMs(end.wrongGuesses);
                end.quietUntilMs = RealNowMs() + pause;
                why += "; no key is taken for " + std::to_string(pause / 1000) + " seconds";
            } else if (proof.busySeconds > 0) {
                end.quietUntilMs = RealNowMs() + proof.busySeconds * int64_t{1000};
            }
            SayDropped(end, peer, why);
            close(fd);
            return false;
        }
        end.seal = std::move(proof.seal);
    }
    return true;
}

bool MeetWaitStopped(void*) {
    SerialCheckStop();
    return false;
}

// This side's end of the room's lane, once the other side's end is there;
// -1 after a pause when the server could not be reached. A server that
// refuses the lane will not change its mind: that ends the program.
int MeetOtherSide(TcpEnd& end) {
    const int64_t left = end.callDeadlineMs - SerialNowMs();
    if (left <= 0) {
        throw FatalError("Device timeout");
    }
    MeetingWait wait;
    wait.timeoutMs = left;
    wait.cancelled = MeetWaitStopped;
    MeetingStep step = OpenMeeting(end.meeting, wait);
    if (step.status == MeetingStatus::Waiting) {
        wait.timeoutMs = std::max<int64_t>(1, end.callDeadlineMs - SerialNowMs());
        const int fd = step.fd;
        step = AwaitPartner(fd, wait);
        step.fd = fd;
    }
    if (step.status == MeetingStatus::Paired) {
        return step.fd;
    }
    if (step.fd >= 0) {
        close(step.fd);
    }
    if (step.status == MeetingStatus::TimedOut) {
        throw FatalError("Device timeout");
    }
    if (step.status == MeetingStatus::Refused) {
        throw FatalError(end.variable + ": the meeting server " + ShowBytes(end.meeting.server) +
                         " refused lane " + std::to_string(end.meeting.lane) + " of room " +
                         std::to_string(end.meeting.room) + ": " + ShowBytes(step.error));
    }
    std::fprintf(stderr, "kx: %s: %s\n", end.variable.c_str(), step.error.c_str());
    SerialPause(static_cast<int>(std::min<int64_t>(left, 1000)));
    return -1;
}

// Waits for the next connection that may be the other side: calls the
// other side again (looking its name up afresh each time) or takes the
// next call. "Device timeout" once the opening minute is over.
int FindOtherSide(TcpEnd& end, std::string& peer) {
    while (true) {
        SerialCheckStop();
        if (end.meets) {
            const int fd = MeetOtherSide(end);
            if (fd >= 0 && Admit(end, fd, nullptr, peer)) {
                return fd;
            }
            continue;
        }
        if (end.listening) {
            const int64_t left = end.listenDeadlineMs - RealNowMs();
            if (left <= 0) {
                throw FatalError("Device timeout");
            }
            std::vector<pollfd> polls;
            for (const int fd : end.listeners) {
                polls.push_back(pollfd{fd, POLLIN, 0});
            }
            if (poll(polls.data(), polls.size(), static_cast<int>(left < 100 ? left : 100)) <= 0) {
                continue;
            }
            for (const pollfd& p : polls) {
                if ((p.revents & POLLIN) == 0) {
                    continue;
                }
                sockaddr_storage from{};
                socklen_t size = sizeof from;
                const int fd =
                    accept4(p.fd, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
                // While this side pauses after a wrong key, a caller is
                // told when to come back rather than kept in silence.
                const int64_t quiet = end.quietUntilMs - RealNowMs();
                if (fd >= 0 && quiet > 0 && !end.key.empty()) {
                    SendBusy(fd, quiet);
                    close(fd);
                    continue;
                }
                if (fd >= 0 && Admit(end, fd, reinterpret_cast<const sockaddr*>(&from), peer)) {
                    return fd;
                }
            }
            continue;
        }
        const int64_t quiet = end.quietUntilMs - RealNowMs();
        if (quiet > 0) {
            const int64_t left = end.callDeadlineMs - SerialNowMs();
            if (left <= 0) {
                throw FatalError("Device timeout");
            }
            SerialPause(static_cast<int>(std::min<int64_t>({quiet, left, 100})));
            continue;
        }
        AddressList list;
        if (Resolve(end.host, end.port, false, end.variable, list)) {
            for (const addrinfo* a = list.head; a != nullptr; a = a->ai_next) {
                SerialCheckStop();
                const int64_t left = end.callDeadlineMs - SerialNowMs();
                const int wait = static_cast<int>(left < 0 ? 0 : left > 200 ? 200 : left);
                const int fd = TryConnect(*a, wait);
                if (fd >= 0 && Admit(end, fd, a->ai_addr, peer)) {
                    return fd;
                }
            }
        }
        const int64_t left = end.callDeadlineMs - SerialNowMs();
        if (left <= 0) {
            throw FatalError("Device timeout");
        }
        SerialPause(static_cast<int>(left < kConnectRetryMs ? left : kConnectRetryMs));
    }
}

class TcpChannel : public FdChannel {
public:
    TcpChannel(std::unique_ptr<TcpEnd> end, int fd, std::string peer)
        : FdChannel(fd), end_(std::move(end)), peer_(std::move(peer)), trialSinceMs_(RealNowMs()) {
        seal_ = std::move(end_->seal);
    }

    void Write(const char* data, size_t length) override {
        if (onTrial_) {
            sentOnTrial_.append(data, length);
        }
        SendSealed(data, length);
    }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }

    int ReadByte(int timeoutMs) override {
        if (!onTrial_) {
            return OpenedByteOrEnd(timeoutMs);
        }
        const int limitMs = SerialPortTimeouts().firstLineMs;
        const int64_t left = trialSinceMs_ + limitMs - RealNowMs();
        if (left <= 0) {
            Drop("it sent no line within " + std::to_string(limitMs) + " ms");
            return kStartAgain;
        }
        const int byte = OpenedByte(static_cast<int>(left < timeoutMs ? left : timeoutMs));
        if (byte == kBroken) {
            Drop(brokenWhy_);
            return kStartAgain;
        }
        if (byte == kPeerGone) {
            Drop(GoneReason() + " before its first line");
            return kStartAgain;
        }
        return byte;
    }

    bool OnTrial() const override { return onTrial_; }

    void Refuse(const std::string& why, const std::string& received) override {
        if (IsProofLine(received)) {
            Drop("it asks for a key (KX_LINK_KEY), which this side has not");
        } else {
            Drop(why);
        }
    }

    void Trust() override {
        onTrial_ = false;
        sentOnTrial_.clear();
        end_->CloseListeners();
    }

protected:
    ssize_t RawWrite(const char* data, size_t length) override {
        // A peer that has gone must not kill us with SIGPIPE.
        return send(fd_, data, length, MSG_NOSIGNAL);
    }

private:
    static constexpr int kBroken = -100;

    void SendSealed(const char* data, size_t length) {
        if (!seal_) {
            SendBytes(data, length);
            return;
        }
        std::string wire;
        Seal(*seal_, data, length, wire);
        SendBytes(wire.data(), wire.size());
    }

    // The next byte the other side sent, opened from its sealed messages
    // on a keyed link; kBroken (brokenWhy_ says why) for a message that
    // fails its check.
    int OpenedByte(int timeoutMs) {
        if (!seal_) {
            return FdChannel::ReadByte(timeoutMs);
        }
        const int64_t deadline = RealNowMs() + timeoutMs;
        while (opened_.empty()) {
            const int64_t left = deadline - RealNowMs();
            const int byte = FdChannel::ReadByte(static_cast<int>(left > 0 ? left : 0));
            if (byte < 0) {
                return byte;
            }
            const char raw = static_cast<char>(byte);
            if (!Unseal(*seal_, &raw, 1, opened_, brokenWhy_)) {
                brokenWhy_ = "its " + brokenWhy_;
                return kBroken;
            }
            if (opened_.empty() && RealNowMs() >= deadline) {
                return kNoByte;
            }
        }
        const int byte = static_cast<uint8_t>(opened_.front());
        opened_.erase(0, 1);
        return byte;
    }

    int OpenedByteOrEnd(int timeoutMs) {
        const int byte = OpenedByte(timeoutMs);
        if (byte == kBroken) {
            // The proof held, so this is no stranger: a line changed on the
            // way ends the match as a corrupted line does, scores kept.
            throw MatchOver{kExitLinkCorrupted, end_->variable + ": " + brokenWhy_ +
                                                    "; the match ended, KX2.DAT written"};
        }
        return byte;
    }

    // Gives up the connection on trial for the next one, which hears what
    // this side has sent so far as if it had been there from the start
    // (sealed afresh: each connection has its own keys).
    void Drop(const std::string& why) {
        SayDropped(*end_, peer_, why);
        ReplaceDescriptor(-1);
        const int fd = FindOtherSide(*end_, peer_);
        LinkWaitEnds(SerialOpenWait());
        ReplaceDescriptor(fd);
        seal_ = std::move(end_->seal);
        opened_.clear();
        trialSinceMs_ = RealNowMs();
        SendSealed(sentOnTrial_.data(), sentOnTrial_.size());
    }

    std::unique_ptr<TcpEnd> end_;
    std::string peer_;
    int64_t trialSinceMs_;
    bool onTrial_ = true;
    std::string sentOnTrial_;
    std::unique_ptr<SealedChannel> seal_;  // none: the plain link
    std::string opened_;                   // opened, not yet read
    std::string brokenWhy_;
};

// The settings that say who may be the other side: KX_COMn_FROM and
// KX_LINK_KEY.
void ReadAdmission(TcpEnd& end) {
    const char* from = std::getenv((end.variable + "_FROM").c_str());
    std::string bad;
    if (from != nullptr && *from != '\0' && !ParseAllowList(from, end.allowed, bad)) {
        throw FatalError(end.variable + "_FROM: " + ShowBytes(bad) +
                         " is no address or network (such as 192.168.1.0/24 or ::1)");
    }
    const char* key = std::getenv("KX_LINK_KEY");
    end.key = key != nullptr ? key : "";
    const char* drawn = std::getenv("KX_LINK_KEY_DRAWN");
    end.keyDrawn = !end.key.empty() && drawn != nullptr && std::string(drawn) == "1";
}

// Tells the person once which settings reach this machine, so that they
// need not look its addresses up before the other side can call.
void SayWhereToCall(const std::string& variable, const std::vector<sockaddr_storage>& bound,
                    const std::string& port) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        interfaces = nullptr;
    }
    std::vector<std::string> settings;
    for (const sockaddr_storage& a : bound) {
        for (const std::string& s :
             CallableSettings(reinterpret_cast<const sockaddr*>(&a), interfaces, port)) {
            if (std::find(settings.begin(), settings.end(), s) == settings.end()) {
                settings.push_back(s);
            }
        }
    }
    if (interfaces != nullptr) {
        freeifaddrs(interfaces);
    }
    if (settings.empty()) {
        std::fprintf(stderr, "kx: %s listens on port %s\n", variable.c_str(), port.c_str());
        return;
    }
    std::string list;
    for (const std::string& s : settings) {
        list += (list.empty() ? "" : " or ") + s;
    }
    std::fprintf(stderr, "kx: %s listens; the other side can call %s\n", variable.c_str(),
                 list.c_str());
}

// A listener that more than this machine can reach lets anyone who can
// reach the port take the other side's place, unless an address list or
// a key says who may.
void WarnIfOpenToAll(const TcpEnd& end, const std::vector<sockaddr_storage>& bound) {
    if (!end.allowed.empty() || !end.key.empty()) {
        return;
    }
    for (const sockaddr_storage& a : bound) {
        const sockaddr* address = reinterpret_cast<const sockaddr*>(&a);
        if (IsEveryAddress(address) || !IsLoopback(address)) {
            std::fprintf(stderr,
                         "kx: warning: %s listens on %s: anyone who can reach port %s can take "
                         "the other side's place (%s_FROM or KX_LINK_KEY says who may)\n",
                         end.variable.c_str(),
                         IsEveryAddress(address) ? "every address" : "an address others can reach",
                         end.port.c_str(), end.variable.c_str());
            return;
        }
    }
}

}  // namespace

std::unique_ptr<SerialChannel> ConnectTcpChannel(const std::string& host,
                                                 const std::string& port,
                                                 const std::string& variable) {
    auto end = std::make_unique<TcpEnd>();
    end->variable = variable;
    end->host = host;
    end->port = port;
    ReadAdmission(*end);
    // The other side may not be listening yet: keep trying, as a serial
    // port waits for the other PC to open its end.
    end->callDeadlineMs = SerialNowMs() + SerialPortTimeouts().openMs;
    std::string peer;
    const int fd = FindOtherSide(*end, peer);
    return std::make_unique<TcpChannel>(std::move(end), fd, peer);
}

std::unique_ptr<SerialChannel> ListenTcpChannel(const std::string& address,
                                                const std::string& port,
                                                const std::string& variable) {
    auto end = std::make_unique<TcpEnd>();
    end->variable = variable;
    end->host = address;
    end->port = port;
    end->listening = true;
    ReadAdmission(*end);
    AddressList list;
    const int64_t lookupDeadline = SerialNowMs() + SerialPortTimeouts().openMs;
    while (!Resolve(address, port, true, variable, list)) {
        if (SerialNowMs() >= lookupDeadline) {
            throw FatalError("Device timeout");
        }
        SerialPause(kConnectRetryMs);
    }
    // A name may stand for several addresses (localhost: ::1 and 127.0.0.1):
    // listen on each, so that a call to any of them is heard.
    std::vector<sockaddr_storage> bound;
    std::string reason;
    for (const addrinfo* a = list.head; a != nullptr; a = a->ai_next) {
        const int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        const int one = 1;
        const int zero = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a->ai_family == AF_INET6) {
            // [::] hears IPv4 calls too, whatever the system's default.
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        }
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 4) != 0) {
            reason = std::strerror(errno);
            close(fd);
            continue;
        }
        end->listeners.push_back(fd);
        sockaddr_storage name{};
        std::memcpy(&name, a->ai_addr, a->ai_addrlen);
        bound.push_back(name);
    }
    if (end->listeners.empty()) {
        const bool ipv6 = address.find(':') != std::string::npos;
        throw FatalError(variable + ": cannot listen on " +
                         ShowBytes((ipv6 ? "[" + address + "]" : address) + ":" + port) + ": " +
                         reason);
    }
    SayWhereToCall(variable, bound, port);
    WarnIfOpenToAll(*end, bound);
    end->listenDeadlineMs = RealNowMs() + SerialPortTimeouts().openMs;
    std::string peer;
    const int fd = FindOtherSide(*end, peer);
    // Exactly one other side: once its first line has come, the listeners
    // close and nobody else may join the match.
    return std::make_unique<TcpChannel>(std::move(end), fd, peer);
}

std::unique_ptr<SerialChannel> MeetTcpChannel(const std::string& server, const std::string& variable) {
    auto end = std::make_unique<TcpEnd>();
    end->variable = variable;
    end->meets = true;
    std::string why;
    if (!ReadMeeting(variable, server, end->meeting, end->meetsAsHost, why)) {
        throw FatalError(why);
    }
    ReadAdmission(*end);
    // The server carries every byte and could be anyone's: only a keyed,
    // sealed link goes through it.
    if (end->key.empty()) {
        throw FatalError(variable + ": a link through a meeting server needs KX_LINK_KEY");
    }
    end->callDeadlineMs = SerialNowMs() + SerialPortTimeouts().openMs;
    std::string peer;
    const int fd = FindOtherSide(*end, peer);
    return std::make_unique<TcpChannel>(std::move(end), fd, peer);
}

}  // namespace kx
