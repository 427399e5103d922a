#pragma once

#include "state/game_state.h"

namespace kx {

void ControlPlayerOne(GameState& game, int i);
void ControlPlayerTwo(GameState& game, int i);
// Puts fighter i back to (savedX, savedY) when a corner touches a nonzero tile.
void WallCheck(GameState& game, int i);

}  // namespace kx
