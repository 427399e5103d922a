#pragma once

#include <cstdint>

namespace kx {

// Keys of the program rather than of the game, by set-1 code (the screenshot, the sound
// switch). True when the key was one of them; it then never reaches the
// game's key table.
// pressed is true only for a fresh press, not a release or a key repeat.
bool HandleHotkey(uint8_t code, bool pressed);

}  // namespace kx
