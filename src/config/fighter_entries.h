#pragma once

#include "state/game_state.h"

namespace kx {

// Applies every [PLAYER.name=n] and [name.KEY=value] entry of configText.
void ReadFighterEntries(GameState& game);

}  // namespace kx
