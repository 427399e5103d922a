#pragma once

#include <SDL.h>

namespace kx {

// The size the window system really gave the window, asked of the X server
// itself. SDL's own idea can be wrong: without a window manager, or with one
// that ignores full-screen requests (twm), SDL takes a full-screen request
// as granted and believes the window as large as the screen while it kept
// its size. False where the window system cannot be asked (not X11); SDL is
// right there.
bool SdlRealWindowSize(SDL_Window* window, int& width, int& height);

}  // namespace kx
