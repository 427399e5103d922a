#pragma once

#include <string>
#include <vector>

#include "platform/window/pad_keys.h"

// The browser's names for what a person presses, turned into what the rest
// of the platform speaks: a key's place (KeyboardEvent.code, "KeyA",
// "ArrowUp") into SDL's number for that place (key_places.h), and a
// gamepad of the standard layout (the Gamepad API's buttons in its order)
// into a PadState. Needs no browser: the names and orders are fixed.

namespace kx {

// 0 for a name of no key the PC keyboard had.
int PlaceOfDomCode(const std::string& code);

// buttons in the standard layout's order (0 A, 1 B, 2 X, 3 Y, 4 and 5 the
// shoulders, 6 and 7 the triggers, 8 Back, 9 Start, 10 and 11 the sticks,
// 12 to 15 the pad's up, down, left, right, 16 the guide); the left stick
// from -1 to 1, down positive.
PadState PadStateOfStandardGamepad(const std::vector<bool>& buttons, double stickX, double stickY);

}  // namespace kx
