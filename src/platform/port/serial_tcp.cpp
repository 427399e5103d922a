#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/port/serial_internal.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

constexpr int kConnectRetryMs = 100;

class TcpChannel : public FdChannel {
public:
    explicit TcpChannel(int fd) : FdChannel(fd) {}

    void Write(const char* data, size_t length) override { SendBytes(data, length); }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }

protected:
    ssize_t RawWrite(const char* data, size_t length) override {
        // A peer that has gone must not kill us with SIGPIPE.
        return send(fd_, data, length, MSG_NOSIGNAL);
    }
};

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head != nullptr) {
            freeaddrinfo(head);
        }
    }
};

void Resolve(const std::string& host, const std::string& port, bool passive,
             const std::string& variable, AddressList& list) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list.head);
    if (rc != 0) {
        throw FatalError(variable + ": cannot find " + ShowBytes(host) + ": " + gai_strerror(rc));
    }
}

// Lines are short and must leave at once: no waiting to fill a segment.
std::unique_ptr<SerialChannel> MakeChannel(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::make_unique<TcpChannel>(fd);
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

std::unique_ptr<SerialChannel> ConnectTcpChannel(const std::string& host,
                                                 const std::string& port,
                                                 const std::string& variable) {
    AddressList list;
    Resolve(host, port, false, variable, list);
    // The other side may not be listening yet: keep trying, as a serial
    // port waits for the other PC to open its end.
    const int64_t deadline = SerialNowMs() + SerialPortTimeouts().openMs;
    while (true) {
        for (const addrinfo* a = list.head; a != nullptr; a = a->ai_next) {
            SerialCheckStop();
            const int64_t left = deadline - SerialNowMs();
            const int wait = static_cast<int>(left < 0 ? 0 : left > 200 ? 200 : left);
            const int fd = TryConnect(*a, wait);
            if (fd >= 0) {
                return MakeChannel(fd);
            }
        }
        const int64_t left = deadline - SerialNowMs();
        if (left <= 0) {
            throw FatalError("Device timeout");
        }
        SerialPause(static_cast<int>(left < kConnectRetryMs ? left : kConnectRetryMs));
    }
}

namespace {

// Listening sockets, closed together however the wait ends.
struct Listeners {
    std::vector<pollfd> sockets;
    ~Listeners() {
        for (const pollfd& p : sockets) {
            close(p.fd);
        }
    }
};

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

}  // namespace

std::unique_ptr<SerialChannel> ListenTcpChannel(const std::string& address,
                                                const std::string& port,
                                                const std::string& variable) {
    AddressList list;
    Resolve(address, port, true, variable, list);
    // A name may stand for several addresses (localhost: ::1 and 127.0.0.1):
    // listen on each, so that a call to any of them is heard.
    Listeners listeners;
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
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1) != 0) {
            reason = std::strerror(errno);
            close(fd);
            continue;
        }
        listeners.sockets.push_back(pollfd{fd, POLLIN, 0});
        sockaddr_storage name{};
        std::memcpy(&name, a->ai_addr, a->ai_addrlen);
        bound.push_back(name);
    }
    if (listeners.sockets.empty()) {
        const bool ipv6 = address.find(':') != std::string::npos;
        throw FatalError(variable + ": cannot listen on " +
                         ShowBytes((ipv6 ? "[" + address + "]" : address) + ":" + port) + ": " +
                         reason);
    }
    SayWhereToCall(variable, bound, port);
    int peer = -1;
    // The wait is counted in the slices the system waited, so that it runs
    // on the system's clock whatever clock the port layer is given.
    int64_t left = SerialPortTimeouts().openMs;
    while (peer < 0) {
        SerialCheckStop();
        if (left <= 0) {
            throw FatalError("Device timeout");
        }
        const int slice = static_cast<int>(left < 100 ? left : 100);
        if (poll(listeners.sockets.data(), listeners.sockets.size(), slice) > 0) {
            for (const pollfd& p : listeners.sockets) {
                if (peer < 0 && (p.revents & POLLIN) != 0) {
                    peer = accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
                }
            }
        } else {
            left -= slice;
        }
    }
    // Exactly one peer: nobody else may join the match later (the
    // listeners close on the way out).
    return MakeChannel(peer);
}

}  // namespace kx
