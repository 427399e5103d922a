#pragma once

#include "state/game_state.h"

namespace kx {

void PlaceFighters(GameState& game);
void UpdateFighterStates(GameState& game);

}  // namespace kx
