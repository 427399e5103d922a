#pragma once

#include <SDL.h>

#include <deque>

#include "platform/window/present.h"

namespace kx {

// Starts SDL's game controller part after SDL itself; pads present now and
// plugged in later are found by their events. A machine without pads, or
// without the part, goes on with the keyboard.
void SdlPadsOpen();
void SdlPadsClose();

// Takes the pad events, adding what the pad did and the keys it pressed
// and let go to events; false for any other event.
bool SdlPadsHandleEvent(const SDL_Event& event, std::deque<PresentEvent>& events);

}  // namespace kx
