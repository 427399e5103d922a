#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace kx {

// n = 1..128: 1 while the key of scan code n is held, else 0.
// n = -1: start capturing keys; n = -2: stop. Any other n: 0.
int16_t KeyDown(GameState& game, int n);

}  // namespace kx
