#pragma once

#include "platform/window/pad_keys.h"

// Gamepads steer the fighters by pressing the same keys the keyboard has:
// the game reads the key table and never knows a pad was there.

namespace kx {

// Used by the backends, with a number of their own choosing for each pad;
// the keys a pad presses go straight to the keyboard.
void PadConnected(int pad);
void PadChanged(int pad, const PadState& state);
// Lets go of every key the pad held.
void PadDisconnected(int pad);
// The keys were let go behind the pads' back (the window lost the focus):
// what a pad still holds is pressed again at its next change.
void PadsForgetHeldKeys();

// 0 for the first player's seat, 1 for the second's, -1 for none.
int PadSeat(int pad);

}  // namespace kx
