#pragma once

#include "state/game_state.h"

namespace kx {

// Reads "KX.DAT" into configText and applies every {KEY=value} entry.
void ReadGlobalOptions(GameState& game);

// The scan alone, over game.configText (for tests and ReadGlobalOptions).
void ApplyGlobalOptions(GameState& game);

}  // namespace kx
