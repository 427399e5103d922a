#pragma once

// Watching a linked match through kx-server, the native ends of it. The
// host's stream goes sealed under a secret of its room; the server keeps
// and fans out bytes it cannot read. A watcher earns the secret by proving
// it holds the watch code (the room and six digits the host hands out):
//
//   watcher: WATCH <n> PROVE, waits; the host's source is sent PROVE <t>
//   host:    HOST <n> <ticket> PROVE <t>, and the two are paired
//   both:    the key proof with the six digits, the watcher calling
//   host:    the stream secret, sealed under the proof's keys; then closes
//
// The digits never reach the server. A wrong code is one guess in the
// host's count, as a wrong match code is.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

constexpr size_t kWatchSecretBytes = 64;

enum class WatchKeyStatus {
    Proved,     // secret holds the stream's secret
    WrongCode,  // the host refused the digits
    Busy,       // the host takes no code for busySeconds, after wrong ones
    Refused,    // the server refused: `word` (ROOM: no such room or no match being watched)
    Failed,     // no server, a break, or a wait that ran out
};

struct WatchKeyResult {
    WatchKeyStatus status = WatchKeyStatus::Failed;
    uint8_t secret[kWatchSecretBytes] = {};
    std::string why;   // one line for the person, unless Proved
    std::string word;  // the server's, when Refused
    int busySeconds = 0;
};

// The watcher's side: asks the room's host for the stream's secret, proving
// the digits. Waits at most waitMs in all.
WatchKeyResult FetchWatchKey(const std::string& server, uint32_t room, const std::string& digits, int waitMs);

enum class WatchProofStatus {
    Proved,      // the watcher proved the code and has the secret
    WrongGuess,  // it may have tried a code: one guess in the count
    Failed,      // it went, or the proof broke, before trying one
};

struct WatchProofAnswer {
    WatchProofStatus status = WatchProofStatus::Failed;
    std::string why;
};

// The host's side, for one PROVE line of its watch source: its end of the
// proof with ticket t, then the secret sealed. Waits at most waitMs.
WatchProofAnswer AnswerWatchProof(const std::string& server, uint32_t room, const std::string& hostTicket,
                                  const std::string& t, const std::string& digits,
                                  const uint8_t (&secret)[kWatchSecretBytes], int waitMs);

// While the host pauses after wrong guesses: tells the watcher of ticket t
// to come back in pauseMs, in place of the proof, which is no guess.
void PauseWatchProof(const std::string& server, uint32_t room, const std::string& hostTicket, const std::string& t,
                     int64_t pauseMs, int waitMs);

// The watcher's connection to the stream (WATCH <n>), past WATCHING: what
// comes next is the stream from its first byte. -1 with why on failure.
int OpenWatchStream(const std::string& server, uint32_t room, int waitMs, std::string& why);

// The host's connection that feeds the room's stream (HOST <n> <ticket>
// WATCH). What the server sends back on it are lines: ReadSourceLines.
// -1 with why on failure; watchers, if given, says how many watch already.
int OpenWatchSource(const std::string& server, uint32_t room, const std::string& hostTicket, int waitMs,
                    std::string& why, int* watchers = nullptr);

// A line the server sent the watch source.
struct SourceLine {
    enum Kind {
        Watchers,  // how many watch now: `watchers`
        Prove,     // a watcher's proof waits for the host: `ticket`
        EndFull,   // the room's stream reached the bound the server keeps
        Other,     // anything else, which a newer server may send
    } kind = Other;
    int watchers = 0;
    std::string ticket;
};

// Takes what came on the source connection; returns the lines it completes
// and keeps a line's start in `pending` for the next call.
std::vector<SourceLine> ReadSourceLines(std::string& pending, std::string_view more);

// Reads what has come on a non-blocking source connection, without waiting,
// into `lines`. False once the server closed it (or it broke).
bool TakeSourceLines(int fd, std::string& pending, std::vector<SourceLine>& lines);

}  // namespace kx
