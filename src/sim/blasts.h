/*
 * Adds a blast's cells to the explosion list, then draws and ages them.
 */
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace kx {

void Blast(GameState& game, int16_t cellX, int16_t cellY, int16_t radius, int16_t owner,
           int16_t heading, int16_t passWalls);
void UpdateExplosions(GameState& game);

}  // namespace kx
