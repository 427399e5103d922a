#include "core/match_timer.h"

#include "platform/clock.h"
#include "state/errors.h"

namespace kx {

void TestMatchTimer(GameState& game) {
    if (game.endingMatch) {
        return;
    }
    // Closing the window ends the match wherever it stands, as Esc would.
    if (QuitRequested() || (game.matchTimerArmed && MatchTimerExpired())) {
        game.endingMatch = true;
        throw MatchOver{};
    }
}

}  // namespace kx
