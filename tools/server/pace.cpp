/*
 * Keeps a sender's bytes as a balance that may go below zero: SpendPace takes off what has been
 * read, and PaceWaitMs turns the debt into a wait.
 */
#include "pace.h"

#include <algorithm>

namespace kx::meet {

namespace {

void Refill(Pace& pace, int64_t nowMs) {
    // A clock that stands still or steps back adds nothing.
    if (nowMs > pace.atMs) {
        pace.tokens += static_cast<double>(nowMs - pace.atMs) * pace.bytesPerSecond / 1000.0;
        pace.tokens = std::min(pace.tokens, pace.burstBytes);
        pace.atMs = nowMs;
    }
}

}  // namespace

Pace StartPace(double bytesPerSecond, double burstBytes, int64_t nowMs) {
    Pace pace;
    pace.bytesPerSecond = bytesPerSecond;
    pace.burstBytes = burstBytes;
    pace.tokens = burstBytes;
    pace.atMs = nowMs;
    return pace;
}

int64_t PaceWaitMs(Pace& pace, int64_t nowMs) {
    Refill(pace, nowMs);
    // At 1000 bytes a second, a balance of -500 waits 500 + 1 = 501 ms.
    if (pace.tokens >= 0) {
        return 0;
    }
    // Rounded up, so the wait never ends a moment short.
    return static_cast<int64_t>(-pace.tokens * 1000.0 / pace.bytesPerSecond) + 1;
}

int64_t SpendPace(Pace& pace, size_t bytes, int64_t nowMs) {
    Refill(pace, nowMs);
    pace.tokens -= static_cast<double>(bytes);
    return PaceWaitMs(pace, nowMs);
}

}  // namespace kx::meet
