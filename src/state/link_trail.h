#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kx {

// The largest trail a side may run: eight frames are 440 ms, more than any
// round trip a match is worth playing over.
constexpr int kMaxLinkTrail = 8;

// One of our frames as the trail remembers it: when its lines left and
// when it was due to end.
struct TrailFrame {
    int64_t sentUs = 0;
    int64_t dueUs = 0;
};

// How far the other side's lines trail on this screen, and the lines that
// arrived but are not applied yet. Each side sends its lines of frame n at
// once and applies the other side's lines of frame n - trail at the end of
// frame n. With trail 0 the exchange is the lock-step one.
struct LinkTrail {
    int trail = 0;
    bool automatic = false;  // the trail follows the round trip
    bool network = false;    // the round trip and trail are worth showing

    int64_t frame = 0;     // our frames exchanged so far
    int64_t applied = 0;   // the other side's frames applied so far
    int64_t linesIn = 0;   // lines received in all, whole ones
    std::deque<std::vector<int16_t>> lines;  // received, not yet applied

    // The line being received, without and with its line feeds.
    std::string partial;
    std::string partialRaw;

    // Our frames from `compared` on, and when the other side's frames from
    // `compared` on became whole, until both are known and compared.
    int64_t compared = 0;
    std::deque<TrailFrame> ours;
    std::deque<int64_t> theirs;

    // The last second of comparisons: how long after it was due each of
    // the other side's frames became whole (negative: before), and how long
    // after our own lines of that frame left.
    std::deque<int64_t> recentLateUs;
    std::deque<int64_t> recentLagUs;
    int64_t lastChange = 0;  // the frame the trail last changed in
    int64_t roundTripMs = -1;

    // By fighter, for those the lines move (link/line_steps.h): whether the
    // reload and state steps after its last line were taken.
    std::vector<uint8_t> lineStepped;
};

}  // namespace kx
