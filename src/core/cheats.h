#pragma once

#include "state/game_state.h"

namespace kx {

// The single-PC cheat chords of fighter i (= playerOne): both cheat prefix
// keys held together with a third key.
void CheatChords(GameState& game, int i);

}  // namespace kx
