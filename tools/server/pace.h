#pragma once

// What one end may send: a bucket of bytes that fills at a steady rate up
// to a burst. An end that has spent more is read again only once the
// bucket is back above empty, so a flood is slowed, never dropped.

#include <cstddef>
#include <cstdint>

namespace kx::meet {

struct Pace {
    double bytesPerSecond = 0;
    double burstBytes = 0;
    double tokens = 0;
    int64_t atMs = 0;
};

Pace StartPace(double bytesPerSecond, double burstBytes, int64_t nowMs);

// Takes `bytes` read at nowMs; returns how long to wait before reading
// again (0: at once).
int64_t SpendPace(Pace& pace, size_t bytes, int64_t nowMs);

// How long is still to wait at nowMs.
int64_t PaceWaitMs(Pace& pace, int64_t nowMs);

}  // namespace kx::meet
