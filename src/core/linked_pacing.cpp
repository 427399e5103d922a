#include "core/linked_pacing.h"

#include <algorithm>

#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace kx {

namespace {

constexpr int64_t kLateWakeUpUs = 5000;
// How often a trailing side looks for the other side's lines while the
// frame is held, so that it knows within a few milliseconds when they came.
constexpr int64_t kTakeInEveryUs = 4000;

}  // namespace

void HoldLinkedFrame(GameState& game) {
    if (game.linkChannel == nullptr || game.linkChannel->HasBaudClock()) {
        return;
    }
    // Counted from when the frame started rather than from the next tick,
    // so that a round trip of most of a tick costs no frame at all.
    const int64_t due = game.linkFrameStartUs + kTickMicroseconds;
    int64_t now = ClockMicroseconds();
    if (now >= due) {
        game.linkFrameStartUs = now;
        return;
    }
    // The match timer is not tested here: how often this loop goes round
    // is the clock's doing, and a playback, which holds no frame, could
    // not find an end noted in it. The next frame tests it at once, less
    // than a tick later.
    while (now < due) {
        if (game.linkTrail.trail > 0) {
            LinkTakeIn(game);
            ClockWaitUntil(std::min(due, now + kTakeInEveryUs));
        } else {
            ClockWaitUntil(due);
        }
        now = ClockMicroseconds();
    }
    // A sleep that ends a little late keeps the beat, or every frame would
    // lose the system's wake-up delay. One that ends far too late (the
    // machine stalled) starts the count afresh instead of hurrying the
    // frames after it.
    game.linkFrameStartUs = now - due < kLateWakeUpUs ? due : now;
}

}  // namespace kx
