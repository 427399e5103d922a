#include "menu/link_talk.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "menu/match_folder.h"
#include "platform/port/code_proof.h"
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

// A "REFUSED why" line from the other side, said as its own word; or the
// host's word that it is busy, with when to try again.
bool Refusal(const Connection& c, const std::string& line, std::string& why) {
    int seconds = 0;
    if (ReadBusyLine(line, seconds)) {
        why = c.who + " is busy: it takes no code for " + std::to_string(seconds) +
              (seconds == 1 ? " more second" : " more seconds") + "; try again then";
        return true;
    }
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
    // A host busy with other callers says so in place of its first line.
    if (Refusal(c, line, why)) {
        return false;
    }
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

// The joining side proves the code to the host and the host to it
// (platform/port/code_proof.h). `wrong` tells a wrong code apart from a
// broken exchange.
bool ProveCode(Connection& c, const std::string& code, bool& wrong, std::string& why) {
    wrong = false;
    if (!CodeProofReady()) {
        why = "the match code cannot be checked (libsodium failed to start)";
        return false;
    }
    CodeProof proof;
    OpenProof(proof, code, "kx-menu", FreshDraw());
    std::string line;
    if (!SendLine(c, OpeningLine(proof), why) || !ReadLine(c, line, why) || Refusal(c, line, why)) {
        return false;
    }
    uint8_t share[kProofShareBytes];
    uint8_t tag[kProofTagBytes];
    if (!ReadShareLine(line, share)) {
        why = c.who + " sent no proof of the match code";
        return false;
    }
    if (!CallerTag(proof, share, tag)) {
        why = c.who + " sent a share of the code proof that is no point of the group";
        return false;
    }
    if (!SendLine(c, ConfirmLine(tag), why) || !ReadLine(c, line, why)) {
        return false;
    }
    if (line == "REFUSED wrong match code") {
        wrong = true;
        why = "wrong match code";
        return false;
    }
    if (Refusal(c, line, why)) {
        return false;
    }
    if (!ReadConfirmLine(line, tag) || !CallerChecks(proof, tag)) {
        why = c.who + " does not know the match code: is it the host you meant?";
        return false;
    }
    return true;
}

std::string Bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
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
