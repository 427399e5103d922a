#pragma once

#include "config/read_notes.h"
#include "state/game_state.h"

namespace kx {

// Applies every [PLAYER.name=n] and [name.KEY=value] entry of configText.
// With notes, it also tells what it passed over or read only in part; what
// it sets is the same either way.
void ReadFighterEntries(GameState& game, ReadNotes* notes = nullptr);

}  // namespace kx
