#pragma once

#include <string>

#include "platform/window/window_fit.h"

// The window and the presentation of the display page in it; the rest of
// the SDL backend (events, clock, signals) calls in here.

namespace kx {

// Opens the window, its renderer and textures once SDL's video part runs.
// False with error set when any of them cannot be had; what was made is
// closed again.
bool SdlVideoOpen(const WindowSettings& settings, std::string& error);
void SdlVideoClose();
bool SdlVideoIsOpen();
// False with no window to show (SDL_VIDEODRIVER=dummy or offscreen): then
// nothing is presented and no window or key event ever comes.
bool SdlVideoHasEvents();

// Shows the display page at the next SdlVideoRefresh.
void SdlVideoMarkDirty();
// After the events: brings the title and the score table (F1) up to date
// and presents if anything changed.
void SdlVideoRefresh();

void SdlVideoToggleFullscreen();

}  // namespace kx
