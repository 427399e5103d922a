#pragma once

#include <SDL.h>

#include <cstdint>

namespace kx {

// The set-1 scan code of the key at this physical place; 0 for a key the
// game has no code for.
uint8_t SetOneCodeOf(SDL_Scancode scancode);

}  // namespace kx
