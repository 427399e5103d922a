#pragma once

#include "state/game_state.h"

namespace kx {

// Throws MatchOver once the armed match timer has run out or the window was
// closed; does nothing before the timer is armed or once the match is ending.
void TestMatchTimer(GameState& game);

}  // namespace kx
