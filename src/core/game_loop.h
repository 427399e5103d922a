#pragma once

#include "state/game_state.h"

namespace kx {

// Runs frames until Esc (returns) or until the match timer or the window
// close throws MatchOver.
void GameLoop(GameState& game);

// One frame; false when Esc ended the match during it.
bool RunFrame(GameState& game);

// Holds until the clock has moved past now + seconds, testing the timer.
void Delay(GameState& game, float seconds);

}  // namespace kx
