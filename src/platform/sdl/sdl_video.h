#pragma once

#include <string>

// The window and the presentation of the display page in it; the rest of
// the SDL backend (events, clock, signals) calls in here.

namespace kx {

// Opens the window, its renderer and textures once SDL's video part runs.
// False with error set when any of them cannot be had; what was made is
// closed again.
bool SdlVideoOpen(std::string& error);
void SdlVideoClose();
bool SdlVideoIsOpen();

// Shows the display page at the next SdlVideoPresentIfDirty.
void SdlVideoMarkDirty();
void SdlVideoPresentIfDirty();

void SdlVideoToggleFullscreen();

}  // namespace kx
