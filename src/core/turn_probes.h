#pragma once

#include "state/game_state.h"

namespace kx {

// The last step of a fighter's turn: the four colour probes against the
// display as last shown (lethal colours 90 and 92) and the pick-up of the
// pop-up bonus by playerOne.
void ProbeColoursAndPopUp(GameState& game, int i);

// The effect of the bonus on the field, picked up by fighter i.
void ApplyPopUp(GameState& game, int i);

}  // namespace kx
