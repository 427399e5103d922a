/*
 * Moves the fighters' projectiles one step, draws them and resolves what they hit.
 */
#pragma once

#include "state/game_state.h"

namespace kx {

void UpdateProjectiles(GameState& game);

}  // namespace kx
