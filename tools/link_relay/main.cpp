// kx-link-relay: stands between the two sides of a linked match over TCP,
// holds every line for half a chosen round trip each way, give or take a
// random jitter, and counts the frames that went through. Used to measure
// what a slower network costs.
//
//   kx-link-relay [--many] LISTEN TARGET [ROUND_TRIP_MS [JITTER_MS]]
//
// LISTEN (HOST:PORT; port 0 picks a free one) is where the calling side
// calls; TARGET (HOST:PORT) is the listening side. Prints "port N" once it
// listens, and one line per direction when the match is over.
//
// With --many it takes every caller until it is stopped, each with its own
// call to TARGET held as the one would be: a front-end and a browser make
// several connections to a kx-server (the meeting, the game's lane, the
// page's files), and each has to cross the same distance.

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <string>

#include "link_relay/relay.h"
#include "platform/port/tcp_address.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "kx-link-relay: %s%s\n", what, detail.c_str());
    std::exit(2);
}

// HOST:PORT, where PORT may also be 0.
void Split(const std::string& text, std::string& host, std::string& port) {
    const bool anyPort = text.size() > 2 && text.compare(text.size() - 2, 2, ":0") == 0;
    std::string checked = text;
    if (anyPort) {
        checked.back() = '1';  // a port the game's own rule accepts
    }
    if (!kx::SplitHostPort(checked, host, port)) {
        Fail("not HOST:PORT: ", text);
    }
    if (anyPort) {
        port.assign(1, '0');
    }
}

addrinfo* Resolve(const std::string& host, const std::string& port, bool passive) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        Fail("cannot find ", host);
    }
    return list;
}

void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int Listen(const std::string& text) {
    std::string host;
    std::string port;
    Split(text, host, port);
    addrinfo* a = Resolve(host, port, true);
    const int listener = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener < 0 || bind(listener, a->ai_addr, a->ai_addrlen) != 0 || listen(listener, 1) != 0) {
        Fail("cannot listen on ", text);
    }
    freeaddrinfo(a);
    sockaddr_storage name{};
    socklen_t size = sizeof name;
    getsockname(listener, reinterpret_cast<sockaddr*>(&name), &size);
    const int bound = name.ss_family == AF_INET6
                          ? ntohs(reinterpret_cast<sockaddr_in6*>(&name)->sin6_port)
                          : ntohs(reinterpret_cast<sockaddr_in*>(&name)->sin_port);
    std::printf("port %d\n", bound);
    std::fflush(stdout);
    return listener;
}

int Accept(int listener) {
    const int caller = accept(listener, nullptr, nullptr);
    if (caller < 0) {
        Fail("accept failed");
    }
    NoDelay(caller);
    return caller;
}

// The listening side may still be starting: keep calling for a minute.
int Call(const std::string& text) {
    std::string host;
    std::string port;
    Split(text, host, port);
    addrinfo* list = Resolve(host, port, false);
    for (int attempt = 0; attempt < 600; ++attempt) {
        for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
            const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                freeaddrinfo(list);
                NoDelay(fd);
                return fd;
            }
            if (fd >= 0) {
                close(fd);
            }
        }
        usleep(100000);
    }
    Fail("nobody answers at ", text);
}

void Report(const char* name, const kx::relay::Direction& d) {
    const double seconds =
        d.frames < 2 ? 0.0 : static_cast<double>(d.lastFrameUs - d.firstFrameUs) / 1e6;
    std::printf("%s lines %lld frames %lld seconds %.2f fps %.2f\n", name,
                static_cast<long long>(d.lines), static_cast<long long>(d.frames), seconds,
                kx::relay::FramesPerSecond(d));
}

// One caller's connection to the target, held both ways, then reported.
void Carry(int caller, const std::string& target, long roundTripMs, long jitterMs) {
    const int callee = Call(target);
    kx::relay::Direction forward;
    forward.from = caller;
    forward.to = callee;
    kx::relay::Direction back;
    back.from = callee;
    back.to = caller;
    kx::relay::Relay(forward, back, roundTripMs * 1000 / 2, jitterMs * 1000);
    Report("caller->target", forward);
    Report("target->caller", back);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool many = argc > 1 && std::string(argv[1]) == "--many";
    if (many) {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: kx-link-relay [--many] LISTEN TARGET [ROUND_TRIP_MS [JITTER_MS]]\n");
        return 2;
    }
    const long roundTripMs = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 0;
    if (roundTripMs < 0) {
        Fail("a round trip is 0 ms or more");
    }
    // Each direction's half of the round trip moves by up to this much.
    const long jitterMs = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
    if (jitterMs < 0) {
        Fail("a jitter is 0 ms or more");
    }
    const int listener = Listen(argv[1]);
    if (!many) {
        const int caller = Accept(listener);
        close(listener);
        Carry(caller, argv[2], roundTripMs, jitterMs);
        return 0;
    }
    // A process per caller: each keeps the one-connection relay as it is,
    // and the finished ones are reaped by the system.
    std::signal(SIGCHLD, SIG_IGN);
    for (;;) {
        const int caller = Accept(listener);
        const pid_t child = fork();
        if (child < 0) {
            Fail("cannot start a relay for a caller");
        }
        if (child == 0) {
            close(listener);
            Carry(caller, argv[2], roundTripMs, jitterMs);
            _exit(0);
        }
        close(caller);
    }
}
