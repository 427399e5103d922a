#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace kx {

struct MapCell {
    int16_t column = 0;
    int16_t row = 0;
};

// Draws cells of the map at random, column 1..32 then row 1..20, until one
// is open. False, drawing nothing, when the map has no open cell at all:
// the search would otherwise never end.
bool RandomOpenCell(const GameState& game, MapCell& cell);

}  // namespace kx
