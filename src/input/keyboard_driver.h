#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace kx {

// n = 1..128: 1 while the key of scan code n is held, and 1 once after it
// went down since the last query of n, even if it is up again by now.
// n = -1: start capturing keys; n = -2: stop. Any other n: 0.
int16_t KeyDown(GameState& game, int n);

// True once for each press of the key of scan code n (1..128): a make code
// that finds the key up. A held key, or its repeats, gives no second press.
bool KeyPressed(GameState& game, int n);

// True once for a press of key n made while both keys of the cheat prefix
// were held, even when they are up again by now: a quick chord, let go
// between two reads, still counts. Uses the press up.
bool KeyPressedInChord(GameState& game, int n);

// Forgets every press not yet read but those of Esc and P, which the pause
// and the waits for the other side read themselves: a tap made while the
// game stood still must not act once it runs on. A key still held stays
// held.
void ForgetKeyTaps(GameState& game);

// Called at the start of every frame: a press no query has read by the end
// of the next frame is forgotten.
void AgeKeyPresses(GameState& game);

}  // namespace kx
