#pragma once

#include "state/game_state.h"

namespace kx {

void Pause(GameState& game);
void DrawShieldBoxes(GameState& game);

}  // namespace kx
