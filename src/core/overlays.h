#pragma once

#include "state/game_state.h"

namespace kx {

// Stops the match until P is pressed again (true) or Esc is pressed
// (false); the match timer and the window's close button end it as well.
bool Pause(GameState& game);
void DrawShieldBoxes(GameState& game);

}  // namespace kx
