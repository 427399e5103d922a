/*
 * Declares the step that moves, aims and fires one computer-steered fighter.
 */
#pragma once

#include "state/game_state.h"

namespace kx {

void ComputerStep(GameState& game, int i);

}  // namespace kx
