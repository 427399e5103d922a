#pragma once

#include <cstdint>
#include <memory>

#include "state/game_state.h"

// The arena the frame benchmarks play in, on the in-memory platform.

namespace kx {

// A walled arena, with a few pillars if asked; 11 fighters with weapons
// like the demo fighters', all computer steered but fighter 1.
std::unique_ptr<GameState> Arena(int16_t unfairFire, bool pillars);

void AddShot(GameState& game, int p, int x, int y, int16_t heading);
void AddExplosion(GameState& game, int column, int row, int owner);

// Keeps a busy frame busy: every fighter with fewer than three shots in the
// air fires one more from where it stands, and the blasts are kept at 30 or
// more. A handful of table writes, next to nothing beside a frame.
void KeepBusy(GameState& game, int frame);

}  // namespace kx
