/*
 * Claims F12 and F2 on release and repeat too, though only a fresh press acts, so the caller is
 * never left with half a keystroke to pass on.
 */
#include "platform/sdl/sdl_hotkeys.h"

#include "platform/window/screenshot.h"
#include "platform/sound.h"

namespace kx {

bool HandleHotkey(SDL_Scancode scancode, bool pressed) {
    switch (scancode) {
        case SDL_SCANCODE_F12:
            if (pressed) {
                ScreenshotSave();
            }
            return true;
        case SDL_SCANCODE_F2:
            if (pressed) {
                SoundSetOn(!SoundIsOn());
            }
            return true;
        default:
            return false;
    }
}

}  // namespace kx
