#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace kx {

// One tick of the PC clock, 65536 / 1193182 s, in whole microseconds.
constexpr int64_t kTickMicroseconds = 54925;

// Ends a linked frame. A serial port's baud clock paces the exchange, so
// nothing is held there. A link without one (TCP, a pseudo-terminal) would
// let the frames run as fast as the round trip allows, so each frame is
// held until one tick after it started: the match runs at the clock's pace
// whatever the number of fighters. When the exchange alone took longer than
// that, the next frame starts at once, and frames never run faster to make
// up for a slow one. A side whose other side's lines trail takes them in
// while it holds the frame.
void HoldLinkedFrame(GameState& game);

}  // namespace kx
