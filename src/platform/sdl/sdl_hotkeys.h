#pragma once

#include <SDL.h>

namespace kx {

// Keys of the program rather than of the game (the screenshot, the sound
// switch). True when the key was one of them; it then never reaches the
// game's key table.
// pressed is true only for a fresh press, not a release or a key repeat.
bool HandleHotkey(SDL_Scancode scancode, bool pressed);

}  // namespace kx
