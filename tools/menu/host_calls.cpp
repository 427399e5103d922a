#include "menu/host_calls.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <sodium.h>

#include "platform/port/code_proof.h"
#include "menu/link_transport.h"
#include "menu/meet_code.h"
#include "platform/port/link_admission.h"
#include "platform/port/meet_setting.h"
#include "platform/port/meeting_client.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx::menu {

// How far a call has come: each stage waits for one line of the caller's
// (or, while leaving, for the last words to go out).
enum class CallStage { Hello, Opening, Confirm, Wants, Ready, Leaving };

struct HostCaller {
    int fd = -1;
    sockaddr_storage from{};
    std::string who;  // "10.0.0.2:51234"
    std::string in;   // read, not yet taken as lines
    std::string out;  // to send, from `sent` on
    size_t sent = 0;
    size_t heard = 0;  // bytes received in all: who has said least
    CallStage stage = CallStage::Hello;
    int64_t sinceMs = 0;
    int64_t deadlineMs = 0;
    bool guessing = false;  // holds the host's share: its end is one guess
    bool gone = false;      // hung up, or to be hung up on
    CodeProof proof;
    // From the host's proof on, both ways sealed: `in` then holds what was
    // opened, `out` what is sealed.
    std::unique_ptr<SealedChannel> seal;
    std::string sealBroken;  // why the caller's sealed bytes were refused
    std::string gameKey;     // kx's key for this caller's match
    std::vector<std::string> wanted;

    HostCaller() = default;
    HostCaller(const HostCaller&) = delete;
    HostCaller& operator=(const HostCaller&) = delete;
    ~HostCaller() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

namespace {

const char kMenuContext[] = "kx-menu";
// Last words (a refusal) get this long to leave before the call is hung up.
constexpr int kLeavingMs = 1000;
// A caller has this long from being taken to its opening of the proof: a
// front-end sends it with its first line.
constexpr int kOpeningMs = 3000;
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

std::string ComVariable(const MatchSettings& s) { return "KX_COM" + std::to_string(s.comPort); }

std::string OfferText(const MatchOffer& o) {
    std::string text = MatchLine(o) + "\n" + ArenaLine(o.settings.mapFile) + "\n";
    text += "CONFIG " + std::to_string(o.configText.size()) + "\n" + o.configText;
    for (const OfferedFile& f : o.files) {
        text += FileLine(f) + "\n";
    }
    return text + "END\n";
}

// What the host says to the caller: sealed once the code is proved.
void Say(HostCaller& c, const std::string& text) {
    if (c.seal) {
        Seal(*c.seal, text, c.out);
    } else {
        c.out += text;
    }
}

// Sixteen fresh random bytes, in hex: the key of kx's own link for one
// match, which no stranger on the game port can guess, as it could six
// digits.
std::string NewGameKey() {
    uint8_t bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char text[2 * sizeof bytes + 1];
    sodium_bin2hex(text, sizeof text, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

void Tell(HostListener& l, CallResult result, const std::string& line) {
    HostCall call;
    call.result = result;
    call.line = line;
    l.told.push_back(std::move(call));
}

// Says why the call ends, and hangs up once any last words have gone.
void Leave(HostCaller& c, const std::string& lastWords = "") {
    Say(c, lastWords);
    c.stage = CallStage::Leaving;
    c.deadlineMs = NowMs() + kLeavingMs;
    if (c.out.size() == c.sent) {
        c.gone = true;
    }
}

// A caller that held the host's share and did not prove the code has had
// its guess: the next proof waits, longer after each, and after a few the
// code changes.
void CountWrongGuess(HostListener& l, HostedMatch& match, const std::string& line) {
    ++l.wrongGuesses;
    ++l.wrongSinceFreshCode;
    const int64_t pause = WrongGuessPauseMs(l.wrongGuesses);
    l.quietUntilMs = NowMs() + pause;
    HostCall call;
    call.result = CallResult::Dropped;
    call.line = line + " (wrong guess " + std::to_string(l.wrongGuesses) + "; no code is taken for " +
                std::to_string(pause / 1000) + " seconds)";
    if (l.wrongSinceFreshCode >= kWrongGuessesPerCode) {
        l.wrongSinceFreshCode = 0;
        match.code = NewMatchCode();
        call.freshCode = ShownCode(l, match.code);
        call.line += "; a fresh match code is shown";
    }
    l.told.push_back(std::move(call));
}

// Ends a call that broke off; a caller holding the share has guessed.
void Drop(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& why) {
    c.gone = true;
    if (c.guessing) {
        c.guessing = false;
        CountWrongGuess(l, match, "dropped " + c.who + ": " + why);
        return;
    }
    Tell(l, CallResult::Dropped, "dropped " + c.who + ": " + why);
}

bool AnyoneGuessing(const HostListener& l, int64_t& untilMs) {
    for (const auto& c : l.callers) {
        if (c->guessing && !c->gone) {
            untilMs = c->deadlineMs;
            return true;
        }
    }
    return false;
}

void NextLine(HostCaller& c, CallStage stage) {
    c.stage = stage;
    c.deadlineMs = NowMs() + kStepMs;
}

// The caller's opening of the proof: the host answers with its share, one
// caller at a time, and not while it pauses after a wrong guess.
void Opening(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    uint8_t callId[kProofCallIdBytes];
    uint8_t share[kProofShareBytes];
    if (!ReadOpeningLine(line, callId, share)) {
        Drop(l, match, c, "it sent no proof of the match code");
        return;
    }
    const int64_t now = NowMs();
    int64_t holder = 0;
    if (l.quietUntilMs > now) {
        Leave(c, BusyLine(l.quietUntilMs - now) + "\n");
        Tell(l, CallResult::Dropped,
             "turned away " + c.who + ": no code is taken for " +
                 std::to_string((l.quietUntilMs - now + 999) / 1000) + " more seconds");
        return;
    }
    if (AnyoneGuessing(l, holder)) {
        Leave(c, BusyLine(holder - now) + "\n");
        Tell(l, CallResult::Dropped, "turned away " + c.who + ": another caller is trying a code");
        return;
    }
    if (!AnswerProof(c.proof, match.code, kMenuContext, callId, share, FreshDraw())) {
        Drop(l, match, c, "its share of the code proof is no point of the group");
        return;
    }
    c.out += ShareLine(c.proof) + "\n";
    c.guessing = true;
    NextLine(c, CallStage::Confirm);
}

void Confirm(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    uint8_t tag[kProofTagBytes];
    uint8_t ours[kProofTagBytes];
    if (!ReadConfirmLine(line, tag)) {
        Drop(l, match, c, "it sent " + ShowBytes(line.substr(0, 40)) + " in place of its proof");
        return;
    }
    if (!HostChecks(c.proof, tag, ours)) {
        c.guessing = false;
        Leave(c, "REFUSED wrong match code\n");
        CountWrongGuess(l, match, "refused " + c.who + ": wrong match code");
        return;
    }
    c.guessing = false;
    c.out += ConfirmLine(ours) + "\n";
    c.seal = std::make_unique<SealedChannel>();
    StartSeal(*c.seal, c.proof);
    // What came after the caller's tag is already sealed.
    std::string early;
    early.swap(c.in);
    if (!Unseal(*c.seal, early.data(), early.size(), c.in, c.sealBroken)) {
        return;
    }
    Say(c, OfferText(match.offer));
    NextLine(c, CallStage::Wants);
}

void Want(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    if (line == "END") {
        for (const std::string& name : c.wanted) {
            const std::string& bytes = match.bytes.at(name);
            Say(c, "DATA " + std::to_string(bytes.size()) + " " + name + "\n" + bytes);
        }
        c.gameKey = NewGameKey();
        Say(c, "GO " + c.gameKey + "\n");
        NextLine(c, CallStage::Ready);
        return;
    }
    const std::string name = line.compare(0, 5, "WANT ") == 0 ? line.substr(5) : "";
    if (match.bytes.count(name) == 0 || std::find(c.wanted.begin(), c.wanted.end(), name) != c.wanted.end()) {
        Drop(l, match, c, "it asked for " + ShowBytes(line.substr(0, 60)) + ", which was not offered");
        return;
    }
    c.wanted.push_back(name);
}

void Joined(HostListener& l, const HostedMatch& match, HostCaller& c) {
    const MatchSettings& s = match.offer.settings;
    HostCall call;
    call.result = CallResult::Joined;
    if (!l.server.empty()) {
        call.line = c.who + " joined";
        call.game = {
            {ComVariable(s), "meet:" + l.server},
            {ComVariable(s) + "_MEET", MeetSetting(true, l.room, l.ticket)},
            {"KX_LINK_KEY", c.gameKey},
            {"KX_LINK_KEY_DRAWN", "1"},
        };
    } else {
        const std::string joiner = NumericHost(reinterpret_cast<const sockaddr*>(&c.from));
        call.line = joiner + " joined";
        call.game = {
            {ComVariable(s), "tcp-listen:" + BracketedHost(l.address) + ":" + std::to_string(match.offer.gamePort)},
            {ComVariable(s) + "_FROM", joiner},
            {"KX_LINK_KEY", c.gameKey},
            {"KX_LINK_KEY_DRAWN", "1"},
        };
    }
    call.caller = Connection(c.fd, c.who);
    call.caller.ahead = c.in;
    call.caller.seal = std::move(c.seal);
    c.fd = -1;
    l.told.push_back(std::move(call));
    c.gone = true;
}

// One whole line of the caller's.
void Heard(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    if (line.compare(0, 8, "REFUSED ") == 0) {
        c.guessing = c.guessing && c.stage == CallStage::Confirm;
        // A joining side says only a fixed word of why.
        const std::string word = line.substr(8);
        Drop(l, match, c,
             word == "offer"   ? "it refused the offer"
             : word == "start" ? "the match cannot start on its side"
                               : "it refused: " + ShowBytes(word.substr(0, 40)));
        return;
    }
    switch (c.stage) {
        case CallStage::Hello: {
            int version = 0;
            if (!ReadHello(line, version)) {
                Drop(l, match, c, "it is not a kx-menu: it sent " + ShowBytes(line.substr(0, 40)));
            } else if (version != kMenuVersion) {
                Drop(l, match, c, "it speaks kx-menu version " + std::to_string(version) + ", this one " +
                                      std::to_string(kMenuVersion));
            } else {
                // The opening's own deadline runs from the call's start.
                c.stage = CallStage::Opening;
            }
            return;
        }
        case CallStage::Opening: Opening(l, match, c, line); return;
        case CallStage::Confirm: Confirm(l, match, c, line); return;
        case CallStage::Wants: Want(l, match, c, line); return;
        case CallStage::Ready:
            if (line == "READY") {
                Joined(l, match, c);
            } else {
                Drop(l, match, c, "it sent " + ShowBytes(line.substr(0, 40)) + " where it should be ready");
            }
            return;
        case CallStage::Leaving: return;
    }
}

// Whatever has come, without waiting; false when the caller hung up.
bool ReadWhatCame(HostCaller& c, std::string& why) {
    while (c.in.size() <= kMaxLineBytes && c.sealBroken.empty()) {
        std::string came;
        switch (ReceiveSome(c.fd, 0, came, why)) {
            case Received::kBytes: break;
            case Received::kNothing: return true;
            case Received::kGone: why = "it hung up"; return false;
            case Received::kBroken: why = "the connection broke (" + why + ")"; return false;
        }
        if (c.seal) {
            Unseal(*c.seal, came.data(), came.size(), c.in, c.sealBroken);
        } else {
            c.in += came;
        }
        c.heard += came.size();
    }
    return true;
}

// Sends what it can without waiting; false when the caller is gone. Bytes
// going out move the deadline: a large file may take long, but not stall.
bool SendWhatGoes(HostCaller& c) {
    while (c.sent < c.out.size()) {
        const long n = SendSome(c.fd, c.out.data() + c.sent, c.out.size() - c.sent);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        c.sent += static_cast<size_t>(n);
        if (c.stage > CallStage::Opening && c.stage != CallStage::Leaving) {
            c.deadlineMs = NowMs() + kStepMs;
        }
    }
    c.out.clear();
    c.sent = 0;
    return true;
}

void Serve(HostListener& l, HostedMatch& match, HostCaller& c) {
    std::string why;
    const bool open = ReadWhatCame(c, why);
    while (!c.gone && c.stage != CallStage::Leaving) {
        const size_t end = c.in.find('\n');
        if (end == std::string::npos || end > kMaxLineBytes) {
            break;
        }
        std::string line = c.in.substr(0, end);
        c.in.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        Heard(l, match, c, line);
    }
    if (c.gone) {
        return;
    }
    if (!c.sealBroken.empty() && c.stage != CallStage::Leaving) {
        Drop(l, match, c, c.sealBroken);
        return;
    }
    if (c.stage != CallStage::Leaving && c.in.size() > kMaxLineBytes) {
        Drop(l, match, c, "it sent " + ShowBytes(c.in.substr(0, 40)) + " and no end of line");
        return;
    }
    if (!SendWhatGoes(c)) {
        if (c.stage == CallStage::Leaving) {
            c.gone = true;
        } else {
            Drop(l, match, c, "it hung up");
        }
        return;
    }
    if (c.stage == CallStage::Leaving) {
        c.gone = c.out.empty() || NowMs() >= c.deadlineMs;
        return;
    }
    if (!open) {
        Drop(l, match, c, why);
        return;
    }
    if (NowMs() >= c.deadlineMs) {
        const std::string seconds = std::to_string(kStepMs / 1000);
        Drop(l, match, c,
             c.stage == CallStage::Hello && c.heard == 0
                 ? "it said nothing in " + std::to_string(kOpeningMs / 1000) + " seconds"
             : c.stage <= CallStage::Opening
                 ? "it did not open the proof within " + std::to_string(kOpeningMs / 1000) + " seconds"
             : c.out.empty() ? "it did not go on within " + seconds + " seconds"
                             : "it took nothing for " + seconds + " seconds");
    }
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

void Serve(HostListener& l, HostedMatch& match, HostCaller& c);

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
            auto c = std::make_unique<HostCaller>();
            c->fd = fd;
            c->from = from;
            c->who = ShowPeer(reinterpret_cast<const sockaddr*>(&from));
            c->sinceMs = NowMs();
            c->deadlineMs = c->sinceMs + kOpeningMs;
            c->out = HelloLine() + "\n";
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (!MakeRoom(l)) {
                Refuse(fd, BusyLine(1) + "\n");
                c->fd = -1;
                continue;
            }
            // What came with the call is heard at once: a caller whose
            // opening is here has its place before the next call is taken.
            l.callers.push_back(std::move(c));
            Serve(l, match, *l.callers.back());
        }
        if (!any) {
            return;
        }
    }
}

// A caller the meeting server paired with the host on lane 0: served as
// one taken on the port.
void TakeMeetCaller(HostListener& l, HostedMatch& match, int fd) {
    auto c = std::make_unique<HostCaller>();
    c->fd = fd;
    c->who = "a caller through " + l.server;
    c->sinceMs = NowMs();
    c->deadlineMs = c->sinceMs + kOpeningMs;
    c->out = HelloLine() + "\n";
    l.callers.push_back(std::move(c));
    Serve(l, match, *l.callers.back());
}

// Asks the server for a fresh room when the last one is gone; its number
// is part of the code, so the new code is told.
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
        HostCall call;
        call.result = CallResult::Dropped;
        call.line = "the meeting server ended the room; a new one is open";
        call.freshCode = ShownCode(l, match->code);
        l.told.push_back(std::move(call));
    }
}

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
    Tell(l, CallResult::Dropped, "the meeting server " + l.server + ": " + why + "; asked again in 2 seconds");
}

// Through a meeting server: lane 0 waits for the next caller while nobody
// is being served, and a caller it pairs with is taken.
void MeetCaller(HostListener& l, HostedMatch& match) {
    const bool serving =
        std::any_of(l.callers.begin(), l.callers.end(), [](const std::unique_ptr<HostCaller>& c) { return !c->gone; });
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
        TakeMeetCaller(l, match, step.fd);
        return;
    }
    if (step.fd >= 0) {
        ::close(step.fd);
    }
    LaneLost(l, match, step);
}

void WaitForAnything(const HostListener& l, int64_t waitMs) {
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

HostCall Next(HostListener& l) {
    HostCall call = std::move(l.told.front());
    l.told.pop_front();
    if (call.result == CallResult::Joined) {
        // The match starts: the port stays for the next one, but anyone
        // else on it now is too late.
        l.callers.clear();
    }
    return call;
}

}  // namespace

HostListener::HostListener() = default;
HostListener::~HostListener() {
    Close();
    ForgetWatchRoom(watch);
}

void HostListener::Close() {
    for (const int fd : fds) {
        ::close(fd);
    }
    fds.clear();
    if (waitingFd >= 0) {
        ::close(waitingFd);
        waitingFd = -1;
    }
    server.clear();
    callers.clear();
}

void HostMeet(HostListener& listener, const std::string& server) {
    listener.Close();
    listener.server = server;
    std::string why;
    OpenRoom(listener, nullptr, why);
    if (!why.empty()) {
        listener.server.clear();
        throw FatalError("the meeting server " + server + ": " + why);
    }
}

std::string ShownCode(const HostListener& listener, const std::string& code) {
    return listener.server.empty() ? code : RoomCodeText(listener.room, code);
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

HostCall TakeCall(HostListener& listener, HostedMatch& match, int waitMs) {
    if (!listener.told.empty()) {
        return Next(listener);
    }
    if (!listener.IsOpen()) {
        return {};
    }
    if (!CodeProofReady()) {
        throw FatalError("the match code cannot be checked (libsodium failed to start)");
    }
    const int64_t until = NowMs() + std::max(waitMs, 0);
    while (true) {
        if (listener.server.empty()) {
            Accept(listener, match);
        } else {
            MeetCaller(listener, match);
        }
        for (const auto& c : listener.callers) {
            if (!c->gone) {
                Serve(listener, match, *c);
            }
        }
        listener.callers.erase(std::remove_if(listener.callers.begin(), listener.callers.end(),
                                              [](const std::unique_ptr<HostCaller>& c) { return c->gone; }),
                               listener.callers.end());
        if (!listener.told.empty()) {
            return Next(listener);
        }
        const int64_t left = until - NowMs();
        if (left <= 0) {
            return {};
        }
        WaitForAnything(listener, left);
    }
}

}  // namespace kx::menu
