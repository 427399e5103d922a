/*
 * Turns a raw socket into a talk of lines and counted bytes, in which waits end by a deadline or a
 * stop check. What arrives gathers in `ahead`; the readers take their part from its front and
 * leave the rest, so a line and the bytes after it may come in one piece. WaitSlice sets the
 * length of waits in both directions. The hellos are traded first, and once StartSealing has run,
 * Send seals and ReadMore unseals without their callers noticing. Failures return false with the
 * reason in `why`.
 */
#include "menu/link_connection.h"

#include <algorithm>
#include <chrono>

#include "platform/port/code_proof.h"
#include "menu/link_offer.h"
#include "menu/link_transport.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

// How often a wait asks whether the person stopped it.
constexpr int kStopPollMs = 40;

std::string Seconds(int ms) { return std::to_string(ms / 1000) + " seconds"; }

// The end a wait may last to: its own deadline or the exchange's; with a
// stop check, a short slice of it. False with why when the person stopped
// or the end has come.
bool WaitSlice(Connection& c, int64_t deadlineMs, int& sliceMs, std::string& why) {
    // The order of the checks picks the reason given: a stop by the person first, then the end of
    // the whole exchange, then this wait's own deadline. An endMs of 0 means the exchange has no
    // end of its own.
    if (c.stop && c.stop()) {
        c.stopped = true;
        why = "stopped";
        return false;
    }
    const int64_t now = NowMs();
    if (c.endMs != 0 && now >= c.endMs) {
        why = c.late.empty() ? c.who + " took too long" : c.late;
        return false;
    }
    if (now >= deadlineMs) {
        why = c.who + " did not answer within " + Seconds(kStepMs);
        return false;
    }
    // The shortest limit wins: with 5000 ms to the deadline and 3000 to the exchange's end, the
    // slice is 3000, or 40 when there is a stop check to ask.
    int64_t left = deadlineMs - now;
    if (c.endMs != 0) {
        left = std::min(left, c.endMs - now);
    }
    if (c.stop) {
        left = std::min<int64_t>(left, kStopPollMs);
    }
    sliceMs = static_cast<int>(std::max<int64_t>(left, 1));
    return true;
}

}  // namespace

// A steady clock, so setting the PC's time moves no deadline. The values serve for comparing with
// each other and are no time of day.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The assignment closes what this object holds, so this relies on a fresh Connection's fd being
// negative.
Connection::Connection(Connection&& other) noexcept { *this = std::move(other); }

Connection& Connection::operator=(Connection&& other) noexcept {
    // Moving onto itself would otherwise close the handle it is meant to keep. The fields are
    // moved by hand: a new one must be added here or it is lost in a move.
    if (this != &other) {
        Close();
        fd = other.fd;
        other.fd = -1;
        who = std::move(other.who);
        ahead = std::move(other.ahead);
        endMs = other.endMs;
        late = std::move(other.late);
        stop = std::move(other.stop);
        stopped = other.stopped;
        seal = std::move(other.seal);
    }
    return *this;
}

void Connection::Close() {
    if (fd >= 0) {
        CloseHandle(fd);
        fd = -1;
    }
}

// Returns after one piece has come, however small, so callers look at `ahead` again and ask for
// more as needed.
bool ReadMore(Connection& c, int64_t deadlineMs, std::string& why) {
    while (true) {
        int slice = 0;
        if (!WaitSlice(c, deadlineMs, slice, why)) {
            return false;
        }
        std::string came;
        std::string broke;
        switch (ReceiveSome(c.fd, slice, came, broke)) {
            // An empty slice is no failure; WaitSlice decides on the next round whether time is
            // up.
            case Received::kNothing: continue;
            case Received::kGone: why = c.who + " hung up"; return false;
            case Received::kBroken: why = c.who + ": the connection broke (" + broke + ")"; return false;
            case Received::kBytes: break;
        }
        if (!c.seal) {
            c.ahead += came;
            return true;
        }
        if (!Unseal(*c.seal, came.data(), came.size(), c.ahead, why)) {
            why = c.who + ": " + why;
            return false;
        }
        return true;
    }
}

// A line trickled a byte at a time must not hold the other side: it has
// one step to come whole.
bool ReadLine(Connection& c, std::string& line, std::string& why) {
    const int64_t deadline = NowMs() + kStepMs;
    while (true) {
        const size_t end = c.ahead.find('\n');
        // A newline at exactly kMaxLineBytes still counts. One byte further the line is too long,
        // and the size check below refuses it although its end has come.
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

bool ReadBytes(Connection& c, size_t count, std::string& bytes, std::string& why, int64_t deadlineMs) {
    while (c.ahead.size() < count) {
        // Renewed on each round, so a long transfer may go on while bytes keep coming. deadlineMs
        // caps the whole of it; 0 sets no such cap.
        const int64_t step = NowMs() + kStepMs;
        if (!ReadMore(c, deadlineMs != 0 ? std::min(step, deadlineMs) : step, why)) {
            // Tells slowness from silence: the cap has passed but this round's own step has not.
            // With 300 of 1000 bytes in, the person reads how far it got.
            if (!c.stopped && deadlineMs != 0 && NowMs() >= deadlineMs && NowMs() < step) {
                why = c.who + " sends too slowly: " + std::to_string(c.ahead.size()) + " of " +
                      std::to_string(count) + " bytes came in time";
            }
            return false;
        }
    }
    bytes = c.ahead.substr(0, count);
    c.ahead.erase(0, count);
    return true;
}

bool Send(Connection& c, const std::string& plain, std::string& why) {
    std::string sealed;
    if (c.seal) {
        // Sealed once, before the loop, so a write taken in part goes on within the same sealed
        // bytes.
        Seal(*c.seal, plain, sealed);
    }
    const std::string& text = c.seal ? sealed : plain;
    size_t sent = 0;
    const int64_t deadline = NowMs() + kStepMs;
    while (sent < text.size()) {
        // Above 0 is what was taken, below 0 a lost connection, and 0 no room just now. If 60 of
        // 100 bytes go, the next try starts at byte 60 with 40 left.
        const long n = SendSome(c.fd, text.data() + sent, text.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0) {
            why = c.who + " hung up";
            return false;
        }
        int slice = 0;
        if (!WaitSlice(c, deadline, slice, why)) {
            // WaitSlice speaks of a missing answer, which does not fit a side that is not reading,
            // so the words are replaced; a stop keeps its own.
            if (!c.stopped && NowMs() >= deadline) {
                why = c.who + " takes no bytes";
            }
            return false;
        }
        AwaitRoom(c.fd, std::min(slice, 100));
    }
    return true;
}

bool SendLine(Connection& c, const std::string& line, std::string& why) { return Send(c, line + "\n", why); }

bool Refusal(const Connection& c, const std::string& line, std::string& why) {
    // A host that is busy says for how long.
    int seconds = 0;
    if (ReadBusyLine(line, seconds)) {
        why = c.who + " is busy: it takes no code for " + std::to_string(seconds) +
              (seconds == 1 ? " more second" : " more seconds") + "; try again then";
        return true;
    }
    // The space is part of the match, which also makes sure that the line has the 8 characters
    // skipped below: "REFUSED wrong code" gives "wrong code".
    if (line.compare(0, 8, "REFUSED ") != 0) {
        return false;
    }
    why = c.who + " refused: " + ShowBytes(line.substr(8, 120));
    return true;
}

bool StartSealing(Connection& c, const CodeProof& proof, std::string& why) {
    auto seal = std::make_unique<SealedChannel>();
    if (!StartSeal(*seal, proof)) {
        why = "the match code's proof left no key to seal the call with";
        return false;
    }
    std::string early;
    // Bytes already read past the last plain line were sealed by the other side, so they are taken
    // out and put back unsealed. Left as they are, they would be read as plain text.
    early.swap(c.ahead);
    if (!Unseal(*seal, early.data(), early.size(), c.ahead, why)) {
        why = c.who + ": " + why;
        return false;
    }
    // Set last, so a failed start leaves the connection without a seal. From here on everything
    // sent is sealed, so the last plain line must have gone before.
    c.seal = std::move(seal);
    return true;
}

// Sends before it listens, so two sides that both call this do not wait for each other.
bool TradeHellos(Connection& c, std::string& why) { return SendLine(c, HelloLine(), why) && HearHello(c, why); }

bool HearHello(Connection& c, std::string& why) {
    std::string line;
    if (!ReadLine(c, line, why)) {
        // Matches the words WaitSlice writes, so the two must change together. If part of a line
        // did come, the plain timeout message stays.
        if (why.find("did not answer") != std::string::npos && c.ahead.empty()) {
            why = c.who + " is not a kx-menu: it said nothing in " + Seconds(kStepMs);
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

}  // namespace kx::menu
