/*
 * Counts down each fighter's reload and turns a granted shot into projectiles.
 */
#pragma once

#include "state/game_state.h"

namespace kx {

void ReloadStep(GameState& game, int p);
void FireWeapon(GameState& game, int p);

}  // namespace kx
