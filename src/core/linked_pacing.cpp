#include "core/linked_pacing.h"

#include "core/match_timer.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace kx {

void HoldLinkedFrame(GameState& game) {
    if (game.linkChannel == nullptr || game.linkChannel->HasBaudClock()) {
        return;
    }
    // Counted from when the frame started rather than from the next tick,
    // so that a round trip of most of a tick costs no frame at all.
    const int64_t due = game.linkFrameStartUs + kTickMicroseconds;
    while (ClockMicroseconds() < due) {
        TestMatchTimer(game);
        ClockWaitUntil(due);
    }
    game.linkFrameStartUs = ClockMicroseconds();
}

}  // namespace kx
