#pragma once

#include "config/read_notes.h"
#include "state/game_state.h"

namespace kx {

// Reads "KX.DAT" into configText and applies every {KEY=value} entry.
void ReadGlobalOptions(GameState& game, ReadNotes* notes = nullptr);

// The scan alone, over game.configText (for tests and ReadGlobalOptions).
// With notes, it also tells what it passed over or read only in part; what
// it sets is the same either way.
void ApplyGlobalOptions(GameState& game, ReadNotes* notes = nullptr);

}  // namespace kx
