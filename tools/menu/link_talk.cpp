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

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One connection between two front-ends, its bytes read ahead of the
// lines taken. `who` names the other side in every message.
struct Connection {
    int fd = -1;
    std::string who;
    std::string ahead;

    explicit Connection(int descriptor, std::string name) : fd(descriptor), who(std::move(name)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// More bytes, waiting until the deadline; false with why when none came.
bool ReadMore(Connection& c, int64_t deadline, std::string& why) {
    pollfd p{c.fd, POLLIN, 0};
    while (true) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            why = c.who + " did not answer within " + std::to_string(kStepMs / 1000) + " seconds";
            return false;
        }
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[16384];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n == 0) {
            why = c.who + " hung up";
            return false;
        }
        if (n < 0) {
            why = c.who + ": the connection broke (" + std::strerror(errno) + ")";
            return false;
        }
        c.ahead.append(buffer, static_cast<size_t>(n));
        return true;
    }
}

// One line without its end; false with why when none came whole within
// one step (a line trickled a byte at a time must not hold the host's
// screen) or it runs on past the longest line.
bool ReadLine(Connection& c, std::string& line, std::string& why) {
    const int64_t deadline = NowMs() + kStepMs;
    while (true) {
        const size_t end = c.ahead.find('\n');
        if (end != std::string::npos && end <= kMaxLineBytes) {
            line = c.ahead.substr(0, end);
            c.ahead.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return true;
        }
        if (c.ahead.size() > kMaxLineBytes) {
            why = c.who + " sent " + ShowBytes(c.ahead.substr(0, 40)) + " and no end of line";
            return false;
        }
        if (!ReadMore(c, deadline, why)) {
            return false;
        }
    }
}

// A file may take longer than a step on a slow network: the wait is for
// each part of it.
bool ReadBytes(Connection& c, size_t count, std::string& bytes, std::string& why) {
    while (c.ahead.size() < count) {
        if (!ReadMore(c, NowMs() + kStepMs, why)) {
            return false;
        }
    }
    bytes = c.ahead.substr(0, count);
    c.ahead.erase(0, count);
    return true;
}

bool Send(Connection& c, const std::string& text, std::string& why) {
    size_t sent = 0;
    const int64_t deadline = NowMs() + kStepMs;
    while (sent < text.size()) {
        const ssize_t n = ::send(c.fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && NowMs() < deadline) {
            pollfd p{c.fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            why = n < 0 && errno != EAGAIN ? c.who + " hung up" : c.who + " takes no bytes";
            return false;
        }
    }
    return true;
}

bool SendLine(Connection& c, const std::string& line, std::string& why) { return Send(c, line + "\n", why); }

// A "REFUSED why" line from the other side, said as its own word.
bool Refusal(const Connection& c, const std::string& line, std::string& why) {
    if (line.compare(0, 8, "REFUSED ") != 0) {
        return false;
    }
    why = c.who + " refused: " + ShowBytes(line.substr(8, 120));
    return true;
}

// The first lines: each side names its version; anything else is no
// front-end.
bool TradeHellos(Connection& c, std::string& why) {
    std::string line;
    if (!SendLine(c, HelloLine(), why)) {
        return false;
    }
    if (!ReadLine(c, line, why)) {
        if (why.find("did not answer") != std::string::npos && c.ahead.empty()) {
            why = c.who + " is not a kx-menu: it said nothing in " + std::to_string(kStepMs / 1000) + " seconds";
        }
        return false;
    }
    int version = 0;
    if (!ReadHello(line, version)) {
        why = c.who + " is not a kx-menu: it sent " + ShowBytes(line.substr(0, 40));
        return false;
    }
    if (version != kMenuVersion) {
        why = c.who + " speaks kx-menu version " + std::to_string(version) + ", this one " +
              std::to_string(kMenuVersion) + ": both sides need the same version";
        return false;
    }
    return true;
}

// Both sides prove they know the code: each sends a challenge, answers the
// other's with a keyed hash of both, and checks the answer to its own.
// `wrong` tells a wrong code apart from a broken exchange.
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

// The offer, line after line, then the files asked for.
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

bool IsRegularFile(const std::string& path, bool followLinks) {
    struct stat info {};
    const int rc = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return rc == 0 && S_ISREG(info.st_mode);
}

bool HasFile(const std::string& path, const OfferedFile& f, bool followLinks) {
    if (!IsRegularFile(path, followLinks)) {
        return false;
    }
    try {
        const std::string bytes = ReadWholeFile(path);
        return static_cast<long>(bytes.size()) == f.size && FileHash(bytes) == f.hash;
    } catch (const FatalError&) {
        return false;
    }
}

// The host's offer, as far as the END line.
bool ReadOffer(Connection& c, MatchOffer& o, std::string& why) {
    std::string line;
    if (!ReadLine(c, line, why) || Refusal(c, line, why) || !ParseMatchLine(line, o, why)) {
        return false;
    }
    if (!ReadLine(c, line, why)) {
        return false;
    }
    if (line.compare(0, 6, "ARENA ") != 0 || !IsReceivableName(line.substr(6))) {
        why = "the host's arena is no plain file name";
        return false;
    }
    o.settings.mapFile = line.substr(6);
    long size = -1;
    if (!ReadLine(c, line, why)) {
        return false;
    }
    const std::string count = line.compare(0, 7, "CONFIG ") == 0 ? line.substr(7) : "";
    if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
        (size = std::stol(count)) > kMaxReadBytes) {
        why = "the host's KX.DAT is missing or larger than the game reads";
        return false;
    }
    if (!ReadBytes(c, static_cast<size_t>(size), o.configText, why)) {
        return false;
    }
    long total = 0;
    while (true) {
        if (!ReadLine(c, line, why)) {
            return false;
        }
        if (line == "END") {
            return true;
        }
        OfferedFile f;
        if (!ParseFileLine(line, f, why)) {
            return false;
        }
        total += f.size;
        if (o.files.size() >= kMaxOfferedFiles || total > kMaxOfferedBytes) {
            why = "the host offers more files than a match reads";
            return false;
        }
        o.files.push_back(f);
    }
}

// Which offered files this side lacks. A file the data folder has as the
// host has it is read from there, and any copy kept from an earlier match
// goes; a kept copy that is the host's is used again.
std::vector<OfferedFile> Lacking(const DataSet& own, const std::string& folder, const MatchOffer& o) {
    std::vector<OfferedFile> lacking;
    for (const OfferedFile& f : o.files) {
        const std::string kept = folder + "/" + f.name;
        if (HasFile(own.dir + "/" + f.name, f, true)) {
            if (IsRegularFile(kept, false)) {
                ::unlink(kept.c_str());
            }
        } else if (!HasFile(kept, f, false)) {
            lacking.push_back(f);
        }
    }
    return lacking;
}

// Takes the files asked for into the join folder, each checked against
// the offer before it is kept. Only a link of the folder (to a data file)
// is ever replaced, never what it points to.
bool ReceiveFiles(Connection& c, const std::string& folder, const std::vector<OfferedFile>& files,
                  std::string& why) {
    for (const OfferedFile& f : files) {
        std::string line;
        std::string bytes;
        if (!ReadLine(c, line, why) || Refusal(c, line, why)) {
            return false;
        }
        if (line != "DATA " + std::to_string(f.size) + " " + f.name) {
            why = "the host sent " + ShowBytes(line.substr(0, 40)) + " in place of " + f.name;
            return false;
        }
        if (!ReadBytes(c, static_cast<size_t>(f.size), bytes, why)) {
            return false;
        }
        if (FileHash(bytes) != f.hash) {
            why = "the host's " + f.name + " arrived damaged";
            return false;
        }
        const std::string path = folder + "/" + f.name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            why = path + " is in the way of the host's file";
            return false;
        }
        WriteFileAtomic(path, bytes);
    }
    return true;
}

void MakeJoinFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw FatalError(folder + " is not a folder");
        }
        return;
    }
    if (::mkdir(folder.c_str(), 0755) != 0) {
        throw FatalError(folder + ": cannot make the folder: " + std::strerror(errno));
    }
}

// HOST, HOST:PORT, [IPv6]:PORT, [IPv6] or a bare IPv6 address.
bool SplitAddress(const std::string& text, std::string& host, std::string& port) {
    if (SplitHostPort(text, host, port)) {
        return true;
    }
    port = std::to_string(kMenuPort);
    host = text;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return !host.empty() && host.find_first_of("[]/ ") == std::string::npos;
}

// A connection to host:port within one step; -1 with why.
int Connect(const std::string& host, const std::string& port, sockaddr_storage& peer, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        why = "cannot find " + ShowBytes(host) + ": " + gai_strerror(rc);
        return -1;
    }
    const std::string place = Bracketed(host) + ":" + port;
    why = "no answer from " + place + " within " + std::to_string(kStepMs / 1000) + " seconds";
    const int64_t deadline = NowMs() + kStepMs;
    int fd = -1;
    for (const addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            const int64_t left = std::max<int64_t>(deadline - NowMs(), 0);
            if (::poll(&p, 1, static_cast<int>(left)) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0) {
                connected = error == 0;
                if (error == ECONNREFUSED) {
                    why = place + " refused the call: no kx-menu hosts a match there";
                } else if (error != 0) {
                    why = "cannot reach " + place + ": " + std::strerror(error);
                }
            }
        } else if (!connected) {
            why = "cannot reach " + place + ": " + std::strerror(errno);
        }
        if (connected) {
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
    }
    return fd;
}

std::string ComVariable(const MatchSettings& s) { return "KX_COM" + std::to_string(s.comPort); }

}  // namespace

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
    return call;
}

JoinAnswer CallHost(const DataSet& own, const std::string& address, const std::string& code) {
    JoinAnswer answer;
    std::string host;
    std::string port;
    if (!SplitAddress(address, host, port)) {
        answer.why = ShowBytes(address) + " is no address: enter HOST or HOST:PORT";
        return answer;
    }
    if (!IsMatchCode(code)) {
        answer.why = "the match code is the " + std::to_string(kMatchCodeDigits) + " digits the host shows";
        return answer;
    }
    sockaddr_storage peer{};
    const int fd = Connect(host, port, peer, answer.why);
    if (fd < 0) {
        return answer;
    }
    Connection c(fd, "the host " + Bracketed(host) + ":" + port);
    std::string& why = answer.why;
    bool wrong = false;
    if (!TradeHellos(c, why)) {
        return answer;
    }
    if (!ProveCode(c, code, wrong, why)) {
        if (wrong) {
            why = "the host refused the match code: enter the code it shows";
        }
        return answer;
    }
    MatchOffer offer;
    if (!ReadOffer(c, offer, why)) {
        return answer;
    }
    const std::string folder = JoinFolderOf(own);
    MakeJoinFolder(folder);
    const std::vector<OfferedFile> lacking = Lacking(own, folder, offer);
    std::string wants;
    for (const OfferedFile& f : lacking) {
        wants += "WANT " + f.name + "\n";
    }
    std::string line;
    if (!Send(c, wants + "END\n", why) || !ReceiveFiles(c, folder, lacking, why) || !ReadLine(c, line, why) ||
        Refusal(c, line, why)) {
        return answer;
    }
    if (line != "GO") {
        why = "the host sent " + ShowBytes(line.substr(0, 40)) + " where it should go";
        return answer;
    }
    DataSet hosts = own;
    hosts.configText = offer.configText;
    hosts.configFighters = offer.configFighters;
    answer.settings = MirroredSettings(offer.settings);
    const std::vector<std::string> problems = PrepareMatch(hosts, answer.settings, folder);
    if (!problems.empty()) {
        SendLine(c, "REFUSED its match cannot start there: " + problems[0], why);
        why = "the host's match cannot start here: " + problems[0];
        return answer;
    }
    if (!SendLine(c, "READY", why)) {
        return answer;
    }
    answer.joined = true;
    answer.folder = folder;
    const std::string gamePort = std::to_string(offer.gamePort);
    answer.game = {
        {ComVariable(answer.settings), CallingSetting(reinterpret_cast<const sockaddr*>(&peer), gamePort)},
        {"KX_LINK_KEY", code},
    };
    return answer;
}

}  // namespace kx::menu
