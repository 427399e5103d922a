/*
 * Paints the optional random ground, then the map's tiles, onto the background page.
 */
#pragma once

#include "state/game_state.h"

namespace kx {

void DrawBackground(GameState& game);

}  // namespace kx
