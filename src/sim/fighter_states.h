#pragma once

#include "state/game_state.h"

namespace kx {

void PlaceFighters(GameState& game);
void UpdateFighterStates(GameState& game);
// The state step of one fighter, without the pop-up bonus: for a line of
// the link that must take its step before the next line is stored.
void UpdateFighterState(GameState& game, int p);

}  // namespace kx
