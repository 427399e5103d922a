#pragma once

#include <SDL.h>

namespace kx {

// Starts SDL's game controller part after SDL itself; pads present now and
// plugged in later are found by their events. A machine without pads, or
// without the part, plays on from the keyboard.
void SdlPadsOpen();
void SdlPadsClose();

// Takes the pad events; false for any other event.
bool SdlPadsHandleEvent(const SDL_Event& event);

}  // namespace kx
