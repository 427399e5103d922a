#pragma once

// The proof of a shared key (code_proof.h) as two sides run it over a
// byte stream, whatever carries it: a TCP connection, a relay's lane, a
// page's WebSocket. The stream is the pipe's business; the lines, their
// order, what counts as a guess and what a person is told are this file's,
// so that every carrier refuses a key in the same words.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/port/sealed_channel.h"

namespace kx {

// What the key opens. Each names its own proof context, so a proof made
// for one is never taken for the other even with the same digits.
enum class KeyProofKind {
    Link,   // a linked match: KX_LINK_KEY
    Watch,  // watching a match: the watch code
};

struct KeyProofEnd {
    std::string why;       // empty when the other side proved it knows the key
    bool guess = false;    // the other side may have tried a key: one guess
    int busySeconds = 0;   // the listener takes no key for this long: call again then
    // Once proved, the bytes both ways go sealed under the proof's keys
    // (sealed_channel.h).
    std::unique_ptr<SealedChannel> seal;
};

// A proof line longer than this is no proof line.
constexpr size_t kProofLineMaxBytes = 160;

// How a pipe's read of one line ended.
enum class ProofRead {
    Line,     // a line came, without its carriage return
    Late,     // the deadline passed first
    Gone,     // the other side hung up
    TooLong,  // more than kProofLineMaxBytes and no end of line; `line` holds them
};

// The exchange's I/O. A pipe reads one line at a time and no byte past its
// carriage return: what follows is the other side's first sealed bytes.
struct KeyProofPipe {
    void* context = nullptr;
    // Sends all of `bytes`; false once the other side has gone.
    bool (*send)(void* context, const std::string& bytes) = nullptr;
    ProofRead (*readLine)(void* context, std::chrono::steady_clock::time_point deadline,
                          std::string& line) = nullptr;
    // True when the other side has already hung up (without waiting): a call
    // that gave up while this side paused is not answered, and is no guess.
    bool (*gone)(void* context) = nullptr;
};

// Runs one side of the exchange: the listening side is its host. Waits at
// most waitMs in all. Never shows the key.
KeyProofEnd ProveKeyOver(KeyProofPipe& pipe, const std::string& key, bool listening, int waitMs,
                         KeyProofKind kind);

}  // namespace kx
