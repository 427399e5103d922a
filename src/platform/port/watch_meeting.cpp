/*
 * Lets a watcher trade a short code for a stream's secret, and opens the sockets that stream runs
 * over. Watcher and host meet through a server and prove the same digits to each other over the
 * paired socket; the host then sends the secret sealed under that proof, and the watcher unseals
 * it. A host that is pausing pairs just to say it is busy. Each exchange runs against one deadline
 * fixed at its start, and closes its own socket. The stream openers instead hand a paired socket
 * to the caller, who can read the server's text lines from the source one.
 */
#include "platform/port/watch_meeting.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/port/code_proof.h"
#include "platform/port/link_admission.h"
#include "platform/port/link_wait.h"
#include "platform/port/meeting_client.h"
#include "platform/port/page_meeting.h"
#include "platform/port/sealed_channel.h"
#include "platform/port/serial_internal.h"

namespace kx {

namespace {

// A line of the source's longer than this is no line of the server's.
constexpr size_t kSourceLineMax = 128;
// How long a side that is done waits for the other to close too, so that
// its own close loses nothing still on the way.
constexpr int kClosingMs = 2000;

using Clock = std::chrono::steady_clock;

// Never less than 1, even after the deadline: poll would take a negative timeout as waiting
// forever. Loops must therefore test Past themselves, since this never reports that time is up.
int LeftMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(1, left));
}

bool Past(Clock::time_point deadline) { return Clock::now() >= deadline; }

MeetingWait WaitUntil(Clock::time_point deadline) {
    MeetingWait wait;
    wait.timeoutMs = LeftMs(deadline);
    return wait;
}

// Resets the descriptor to -1, so a second call does nothing. PauseWatchProof relies on this when
// it closes after Finish.
void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// One send may take only part of the bytes, so the loop goes on from what was sent. A full socket
// buffer is waited out in slices of at most 100 ms until the deadline; any other error fails at
// once. MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE that would end
// the process.
bool SendAllBytes(int fd, const std::string& bytes, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && !Past(deadline)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, std::min(100, LeftMs(deadline)));
        } else {
            return false;
        }
    }
    return true;
}

// Half-closes, then reads to the other side's close (or the while's end),
// so that nothing it has still to read is lost to a reset.
void Finish(int& fd, Clock::time_point deadline) {
    ::shutdown(fd, SHUT_WR);
    // The shorter limit wins: with 10 s left the wait is 2 s, with 500 ms left it is 500 ms.
    const Clock::time_point until = std::min(deadline, Clock::now() + std::chrono::milliseconds(kClosingMs));
    char buffer[256];
    while (!Past(until)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, std::min(100, LeftMs(until))) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    CloseFd(fd);
}

// A meeting opened and, if it waits, waited on until paired.
MeetingStep Meet(const MeetingAsk& ask, Clock::time_point deadline) {
    // Both steps draw on the same deadline, so time spent opening the meeting is taken off the
    // wait for the partner.
    MeetingStep step = OpenMeeting(ask, WaitUntil(deadline));
    if (step.status == MeetingStatus::Waiting) {
        const int fd = step.fd;
        step = AwaitPartner(fd, WaitUntil(deadline));
        // The second step replaces the first one whole, so the descriptor is put back. Callers
        // close step.fd whatever the status, and would otherwise lose it.
        step.fd = fd;
    }
    return step;
}

// Words with a meaning of their own for watching are handled here; the rest fall through to the
// general meeting texts.
std::string WatchRefusalText(const std::string& word) {
    if (word == "ROOM") {
        return "no match of that code is being watched: check the code's first number";
    }
    if (word == "EXPIRED") {
        return "the host did not answer: is its match still on?";
    }
    if (word == "BUSY") {
        return "the server or the host is busy: try again in a minute";
    }
    return MeetingRefusalText(word);
}

// True for a proof that broke off or ran out, where the other side may
// have tried a code but refused none.
bool BrokeOff(const KeyProofEnd& end) {
    // Goes by the wording of the proof's reason. Rewording "hung up" or "in time" where those
    // reasons are made would turn a lost connection into a reported wrong code.
    return end.why.find("hung up") != std::string::npos || end.why.find("in time") != std::string::npos;
}

// The key proof, whose wait is told as the watch's own, not a link's, and
// ends with it.
KeyProofEnd ProveDigits(int fd, const std::string& digits, bool listening, int waitMs) {
    // The destructor ends the wait on every way out, after ProveKey has returned, so the shared
    // wait state is not left showing the watch code.
    struct Told {
        Told() { SerialOpenWait() = LinkWait{"the watch code"}; }
        ~Told() { LinkWaitEnds(SerialOpenWait()); }
    } told;
    return ProveKey(fd, digits, listening, waitMs, KeyProofKind::Watch);
}

}  // namespace

// The secret is filled in only when the status is Proved. On the other ways out, why holds the
// reason, and failures that set no status of their own leave the result's initial one.
WatchKeyResult FetchWatchKey(const std::string& server, uint32_t room, const std::string& digits, int waitMs) {
    WatchKeyResult result;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    MeetingAsk ask;
    ask.server = server;
    ask.kind = MeetingKind::WatchProve;
    ask.room = room;
    MeetingStep step = Meet(ask, deadline);
    int fd = step.fd;
    if (step.status != MeetingStatus::Paired) {
        CloseFd(fd);
        if (step.status == MeetingStatus::Refused) {
            result.status = WatchKeyStatus::Refused;
            result.word = step.error;
            result.why = WatchRefusalText(step.error);
        } else {
            result.why = step.error;
        }
        return result;
    }
    // The watcher takes the non-listening side and AnswerWatchProof the listening one; the two
    // calls must stay opposite.
    KeyProofEnd proof = ProveDigits(fd, digits, false, LeftMs(deadline));
    if (!proof.why.empty()) {
        CloseFd(fd);
        // Busy is tested first, as a pausing host has judged no code. A wrong code is reported
        // only if a guess was made and the proof did not merely break off, so a dropped connection
        // does not tell the user the digits were wrong.
        if (proof.busySeconds > 0) {
            result.status = WatchKeyStatus::Busy;
            result.busySeconds = proof.busySeconds;
            result.why = "the host takes no watch code for " + std::to_string(proof.busySeconds) +
                         " more seconds after a wrong one";
        } else if (proof.guess && !BrokeOff(proof)) {
            result.status = WatchKeyStatus::WrongCode;
            result.why = "the host refused the watch code";
        } else {
            result.why = "the host's answer broke off";
        }
        return result;
    }
    // One sealed message, the secret, then the host closes.
    std::string plain;
    std::string why;
    char buffer[512];
    // The sealed message may arrive in pieces, so reading goes on until enough plain bytes are out
    // or a reason to stop is set. Polling in slices of at most 100 ms brings the deadline test
    // round regularly.
    while (plain.size() < kWatchSecretBytes && why.empty()) {
        if (Past(deadline)) {
            why = "the host did not hand over the stream's key in time";
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, std::min(100, LeftMs(deadline))) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            why = "the host closed before handing over the stream's key";
        } else if (!Unseal(*proof.seal, buffer, static_cast<size_t>(n), plain, why)) {
            why = "the host's key hand-over is damaged: " + why;
        }
    }
    CloseFd(fd);
    // The loop stops at kWatchSecretBytes or more, so this catches a message that unsealed to too
    // much. The exact size must hold before the memcpy below.
    if (why.empty() && plain.size() != kWatchSecretBytes) {
        why = "the host handed over no key of this game";
    }
    if (!why.empty()) {
        result.why = why;
        return result;
    }
    std::memcpy(result.secret, plain.data(), kWatchSecretBytes);
    // Wipes the plain copy once the secret is in the result, so that it does not linger in freed
    // memory.
    sodium_memzero(plain.data(), plain.size());
    result.status = WatchKeyStatus::Proved;
    return result;
}

// The host's half of FetchWatchKey: pair, prove as the listening side, then send the secret. The
// secret is sealed only after the proof has ended without a reason in why, so a watcher with wrong
// digits gets none of it.
WatchProofAnswer AnswerWatchProof(const std::string& server, uint32_t room, const std::string& hostTicket,
                                  const std::string& t, const std::string& digits,
                                  const uint8_t (&secret)[kWatchSecretBytes], int waitMs) {
    WatchProofAnswer answer;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    MeetingAsk ask;
    ask.server = server;
    ask.kind = MeetingKind::HostProve;
    ask.room = room;
    ask.ticket = hostTicket;
    ask.proof = t;
    MeetingStep step = Meet(ask, deadline);
    int fd = step.fd;
    if (step.status != MeetingStatus::Paired) {
        CloseFd(fd);
        answer.why = step.status == MeetingStatus::Refused ? "the server refused the watcher's proof (" + step.error + ")"
                                                           : step.error;
        return answer;
    }
    KeyProofEnd proof = ProveDigits(fd, digits, true, LeftMs(deadline));
    if (!proof.why.empty()) {
        CloseFd(fd);
        // Unlike the watcher's side, a proof that broke off after a guess still counts as
        // WrongGuess here. Hanging up early therefore does not hide a guess from the host.
        answer.status = proof.guess ? WatchProofStatus::WrongGuess : WatchProofStatus::Failed;
        answer.why = proof.why;
        return answer;
    }
    std::string wire;
    Seal(*proof.seal, reinterpret_cast<const char*>(secret), kWatchSecretBytes, wire);
    if (!SendAllBytes(fd, wire, deadline)) {
        CloseFd(fd);
        answer.why = "the watcher hung up before it had the stream's key";
        return answer;
    }
    // Finish rather than a plain close: closing with unread input can reset the connection and
    // cost the watcher the sealed secret still on its way.
    Finish(fd, deadline);
    answer.status = WatchProofStatus::Proved;
    return answer;
}

// Meets the watcher just as AnswerWatchProof does but runs no proof, so no code is tried during
// the pause. Nothing is reported back: if the pairing fails, the watcher is simply not told.
void PauseWatchProof(const std::string& server, uint32_t room, const std::string& hostTicket, const std::string& t,
                     int64_t pauseMs, int waitMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    MeetingAsk ask;
    ask.server = server;
    ask.kind = MeetingKind::HostProve;
    ask.room = room;
    ask.ticket = hostTicket;
    ask.proof = t;
    MeetingStep step = Meet(ask, deadline);
    int fd = step.fd;
    if (step.status == MeetingStatus::Paired) {
        SendBusy(fd, pauseMs);
        Finish(fd, deadline);
    }
    CloseFd(fd);
}

namespace {

// Expects to be paired at once; a step that is still Waiting counts as failure, as there is no
// AwaitPartner here. On success the caller owns the returned descriptor; on failure it is closed,
// why is set, and watchers is left untouched.
int OpenLane(const MeetingAsk& ask, int waitMs, std::string& why, int* watchers) {
    MeetingStep step = OpenMeeting(ask, WaitUntil(Clock::now() + std::chrono::milliseconds(waitMs)));
    if (step.status != MeetingStatus::Paired) {
        CloseFd(step.fd);
        why = step.status == MeetingStatus::Refused ? WatchRefusalText(step.error) : step.error;
        return -1;
    }
    if (watchers != nullptr) {
        *watchers = step.watchers;
    }
    return step.fd;
}

}  // namespace

int OpenWatchStream(const std::string& server, uint32_t room, int waitMs, std::string& why) {
    MeetingAsk ask;
    ask.server = server;
    ask.kind = MeetingKind::WatchRoom;
    ask.room = room;
    return OpenLane(ask, waitMs, why, nullptr);
}

int OpenWatchSource(const std::string& server, uint32_t room, const std::string& hostTicket, int waitMs,
                    std::string& why, int* watchers) {
    MeetingAsk ask;
    ask.server = server;
    ask.kind = MeetingKind::WatchSource;
    ask.room = room;
    ask.ticket = hostTicket;
    return OpenLane(ask, waitMs, why, watchers);
}

// Keeps an unfinished line in pending between calls, so the caller must pass the same string each
// time for one socket. "WATC" yields nothing, and "HERS 3\n" after it yields one Watchers line
// with 3. Every newline gives one entry, even for a blank or unknown line.
std::vector<SourceLine> ReadSourceLines(std::string& pending, std::string_view more) {
    std::vector<SourceLine> lines;
    for (char c : more) {
        if (c != '\n') {
            // What runs on past any line of the server's is dropped, up to its end.
            if (pending.size() <= kSourceLineMax) {
                pending += c;
            }
            continue;
        }
        std::string text;
        text.swap(pending);
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        SourceLine line;
        if (text.size() > kSourceLineMax) {
            // The prefix takes 9 characters, so at most 9 digits may follow. The largest count,
            // 999999999, fits an int.
            line.kind = SourceLine::Other;
        } else if (text.rfind("WATCHERS ", 0) == 0 && text.size() > 9 && text.size() <= 18 &&
                   text.find_first_not_of("0123456789", 9) == std::string::npos) {
            line.kind = SourceLine::Watchers;
            line.watchers = static_cast<int>(std::min(std::strtol(text.c_str() + 9, nullptr, 10), 1L << 30));
        } else if (text.rfind("PROVE ", 0) == 0 && text.size() > 6 && text.size() <= 6 + 64 &&
                   text.find_first_not_of("0123456789abcdef", 6) == std::string::npos) {
            line.kind = SourceLine::Prove;
            line.ticket = text.substr(6);
        } else if (text == "END FULL") {
            line.kind = SourceLine::EndFull;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Empties the socket without blocking. True means it is drained but still open, false that it was
// closed or failed. Lines read before a close are still added, so handle them even when this
// returns false.
bool TakeSourceLines(int fd, std::string& pending, std::vector<SourceLine>& lines) {
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            std::vector<SourceLine> more = ReadSourceLines(pending, std::string_view(buffer, static_cast<size_t>(n)));
            lines.insert(lines.end(), more.begin(), more.end());
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace kx
