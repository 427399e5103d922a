#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace kx {

// Page numbers of CopyScreen.
constexpr int kDisplayPage = 0;
constexpr int kFramePage = 1;
constexpr int kBackgroundPage = 2;

void CopyPage(const ScreenPage& source, ScreenPage& destination);

// Draws picture `picture` of `bank` with its top-left pixel at (x, y),
// colour 0 transparent: the width x height pixels its header gives, read on
// into the following pictures when they are more than 100, up to the end of
// the bank. A picture number outside 0..39 draws nothing; pixels that would
// fall outside the page's 64000 bytes are skipped.
void DrawSprite(int x, int y, const SpriteBank& bank, int picture, ScreenPage& page);

// Copies between numbered pages for the six pairs; any other pair does
// nothing.
void CopyScreen(GameState& game, int source, int destination);

}  // namespace kx
