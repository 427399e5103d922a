/*
 * Keeps a game clock that trails the real one by heldUs, which late wake-ups raise and later
 * sleeps pay back.
 */
#include "platform/late_wakeups.h"

#include <algorithm>

namespace kx {

int64_t PacedNow(const LateWakeUps& wakeUps, int64_t realUs) { return realUs - wakeUps.heldUs; }

int64_t PacedSleepFor(LateWakeUps& wakeUps, int64_t realUs, int64_t untilUs) {
    const int64_t wait = untilUs - PacedNow(wakeUps, realUs);
    if (wait <= 0) {
        return 0;
    }
    // Woken 30000 late, a next wait of 50000 sleeps 20000 and clears the debt.
    const int64_t repaid = std::min(wakeUps.heldUs, wait);
    wakeUps.heldUs -= repaid;
    return wait - repaid;
}

void PacedWokeAt(LateWakeUps& wakeUps, int64_t realUs, int64_t untilUs) {
    const int64_t late = PacedNow(wakeUps, realUs) - untilUs;
    if (late > 0) {
        wakeUps.heldUs = std::min(wakeUps.heldUs + late, kMostHeldUs);
    }
}

}  // namespace kx
