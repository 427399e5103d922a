#pragma once

#include <cstdint>

namespace kx {

// When a watcher plays a frame, and how fast: the decisions of watching a
// match live, apart from the reading and the clock.

// The stream comes a block (about a second) at a time: behind by more than
// the delay and two blocks, a watcher catches up; within one, it goes at
// the match's pace.
constexpr double kWatchFastOverFrames = 2 * 18.2;
constexpr double kWatchPaceWithinFrames = 18.2;
constexpr int64_t kWatchCatchUpFactor = 4;
constexpr int64_t kWatchJumpFactor = 64;

// Whether `frame` may start, the stream telling of frames up to `live`. The
// last frame a block tells of may have more records in the next block, so
// a frame waits until a later one is known and it lies the delay behind;
// once the stream has closed, every frame may.
bool WatchFrameMayStart(uint32_t frame, uint32_t live, bool closed, double delayFrames);

struct WatchPace {
    bool fast = false;     // catching up at kWatchCatchUpFactor
    bool jumping = false;  // asked to catch up at once
};

// The pace of the frame about to start, `behind` frames behind the live
// one: how many times the match's own pace.
int64_t WatchSpeed(WatchPace& pace, uint32_t behind, double delayFrames);

}  // namespace kx
