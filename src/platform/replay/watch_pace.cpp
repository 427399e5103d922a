#include "platform/replay/watch_pace.h"

namespace kx {

bool WatchFrameMayStart(uint32_t frame, uint32_t live, bool closed, double delayFrames) {
    return closed || (live > frame && live - frame >= delayFrames);
}

int64_t WatchSpeed(WatchPace& pace, uint32_t behind, double delayFrames) {
    const double over = behind - delayFrames;
    // Two thresholds, so that a block's coming does not switch the pace
    // every second.
    if (over > kWatchFastOverFrames) {
        pace.fast = true;
    } else if (over <= kWatchPaceWithinFrames) {
        pace = WatchPace{};
    }
    return pace.jumping ? kWatchJumpFactor : pace.fast ? kWatchCatchUpFactor : 1;
}

}  // namespace kx
