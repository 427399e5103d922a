#include "menu/link_talk.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "menu/match_folder.h"
#include "platform/port/link_admission.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx::menu {

// Both sides prove they know the code: each sends a challenge, answers the
// other's with a keyed hash of both, and checks the answer to its own.
bool ProveCode(Connection& c, const std::string& code, bool& wrong, std::string& why) {
    wrong = false;
    if (sodium_init() < 0) {
        why = "the match code cannot be checked (libsodium failed to start)";
        return false;
    }
    uint8_t ours[kKeyNonceBytes];
    randombytes_buf(ours, sizeof ours);
    std::string line;
    if (!Send(c, KeyChallengeLine(ours) + "\n", why) || !ReadLine(c, line, why)) {
        return false;
    }
    uint8_t theirs[kKeyNonceBytes];
    if (Refusal(c, line, why)) {
        return false;
    }
    if (!ReadKeyChallenge(line, theirs) || sodium_memcmp(theirs, ours, kKeyNonceBytes) == 0) {
        why = c.who + " sent no proof of the match code";
        return false;
    }
    if (!Send(c, KeyAnswerLine(code, theirs, ours) + "\n", why) || !ReadLine(c, line, why)) {
        return false;
    }
    if (Refusal(c, line, why)) {
        return false;
    }
    std::string expected = KeyAnswerLine(code, ours, theirs);
    expected.pop_back();
    if (line.size() != expected.size() || sodium_memcmp(line.data(), expected.data(), expected.size()) != 0) {
        wrong = true;
        why = "wrong match code";
        return false;
    }
    return true;
}

namespace {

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

std::string Bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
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
        if (::bind(fd, list->ai_addr, list->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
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

std::string ComVariable(const MatchSettings& s) { return "KX_COM" + std::to_string(s.comPort); }

}  // namespace

bool SendOffer(Connection& c, const HostedMatch& match, std::string& why) {
    const MatchOffer& o = match.offer;
    std::string text = MatchLine(o) + "\n" + ArenaLine(o.settings.mapFile) + "\n";
    text += "CONFIG " + std::to_string(o.configText.size()) + "\n" + o.configText;
    for (const OfferedFile& f : o.files) {
        text += FileLine(f) + "\n";
    }
    if (!Send(c, text + "END\n", why)) {
        return false;
    }
    std::vector<std::string> wanted;
    std::string line;
    while (true) {
        if (!ReadLine(c, line, why) || Refusal(c, line, why)) {
            return false;
        }
        if (line == "END") {
            break;
        }
        const std::string name = line.compare(0, 5, "WANT ") == 0 ? line.substr(5) : "";
        if (match.bytes.count(name) == 0 || std::find(wanted.begin(), wanted.end(), name) != wanted.end()) {
            why = c.who + " asked for " + ShowBytes(line.substr(0, 60)) + ", which was not offered";
            return false;
        }
        wanted.push_back(name);
    }
    for (const std::string& name : wanted) {
        const std::string& bytes = match.bytes.at(name);
        if (!Send(c, "DATA " + std::to_string(bytes.size()) + " " + name + "\n" + bytes, why)) {
            return false;
        }
    }
    if (!SendLine(c, "GO", why) || !ReadLine(c, line, why) || Refusal(c, line, why)) {
        return false;
    }
    if (line != "READY") {
        why = c.who + " sent " + ShowBytes(line.substr(0, 40)) + " where it should be ready";
        return false;
    }
    return true;
}

void HostListener::Close() {
    for (const int fd : fds) {
        ::close(fd);
    }
    fds.clear();
}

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
    throw FatalError("cannot listen on " + Bracketed(tries.front()) + ":" + std::to_string(port) + ": " + why);
}

std::vector<std::string> HostAddresses(const HostListener& listener) {
    std::vector<std::string> shown;
    if (!listener.IsOpen()) {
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

HostedMatch HostedMatchOf(const DataSet& set, const MatchSettings& settings, const std::string& folder,
                          int gamePort, const std::string& code) {
    HostedMatch match;
    match.code = code;
    match.offer.settings = settings;
    match.offer.gamePort = gamePort;
    match.offer.configText = set.configText;
    match.offer.configFighters = set.configFighters;
    long total = 0;
    for (const std::string& name : FilesOfMatch(folder)) {
        if (!IsReceivableName(name)) {
            throw FatalError(name + " cannot be sent to the other side: it is no plain file name");
        }
        const std::string bytes = ReadWholeFile(folder + "/" + name);
        total += static_cast<long>(bytes.size());
        if (total > kMaxOfferedBytes || match.offer.files.size() >= kMaxOfferedFiles) {
            throw FatalError("the match's files are more than can be sent to the other side");
        }
        match.offer.files.push_back({name, static_cast<long>(bytes.size()), FileHash(bytes)});
        match.bytes[name] = bytes;
    }
    return match;
}

HostCall TakeCall(HostListener& listener, const HostedMatch& match, int waitMs) {
    HostCall call;
    if (!listener.IsOpen()) {
        return call;
    }
    const int64_t quiet = listener.quietUntilMs - NowMs();
    if (quiet > 0) {
        ::poll(nullptr, 0, static_cast<int>(std::min<int64_t>(quiet, waitMs)));
        return call;
    }
    std::vector<pollfd> polls;
    for (const int fd : listener.fds) {
        polls.push_back(pollfd{fd, POLLIN, 0});
    }
    if (::poll(polls.data(), polls.size(), waitMs) <= 0) {
        return call;
    }
    sockaddr_storage from{};
    socklen_t size = sizeof from;
    const int fd = ::accept4(polls[0].revents != 0 ? polls[0].fd : polls.back().fd,
                             reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
    if (fd < 0) {
        return call;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string peer = ShowPeer(reinterpret_cast<const sockaddr*>(&from));
    Connection c(fd, peer);
    std::string why;
    bool wrong = false;
    call.result = CallResult::Dropped;
    if (!TradeHellos(c, why)) {
        call.line = "dropped " + why;
        return call;
    }
    if (!ProveCode(c, match.code, wrong, why)) {
        if (wrong) {
            SendLine(c, "REFUSED wrong match code", why);
            // Guessing codes one call after another gets one try a second.
            listener.quietUntilMs = NowMs() + 1000;
            call.line = "refused " + peer + ": wrong match code";
        } else {
            call.line = "dropped " + why;
        }
        return call;
    }
    if (!SendOffer(c, match, why)) {
        call.line = "dropped " + why;
        return call;
    }
    const MatchSettings& s = match.offer.settings;
    const std::string joiner = NumericHost(reinterpret_cast<const sockaddr*>(&from));
    call.result = CallResult::Joined;
    call.line = joiner + " joined";
    call.game = {
        {ComVariable(s), "tcp-listen:" + Bracketed(listener.address) + ":" + std::to_string(match.offer.gamePort)},
        {ComVariable(s) + "_FROM", joiner},
        {"KX_LINK_KEY", match.code},
    };
    call.caller = std::move(c);
    return call;
}

}  // namespace kx::menu
