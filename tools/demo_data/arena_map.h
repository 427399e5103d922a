#pragma once

#include "state/game_state.h"

namespace kx::demo {

// Lays the arena on the game's tile map, as "ARENA.MAP" gives it.
void LayArenaMap(GameState& game);

}  // namespace kx::demo
