#pragma once

#include <string>

#include "state/game_state.h"

namespace kx {

void LoadPictureBank(GameState& game, const std::string& file, int bank);
// Reads "GRADIENT.PAL" (created empty when missing) and sets the colour table.
void LoadPalette(GameState& game);
void LoadMap(GameState& game, const std::string& file);

}  // namespace kx
