#include "platform/sdl/sdl_hotkeys.h"

#include "platform/screenshot.h"

namespace kx {

bool HandleHotkey(SDL_Scancode scancode, bool pressed) {
    switch (scancode) {
        case SDL_SCANCODE_F12:
            if (pressed) {
                ScreenshotSave();
            }
            return true;
        default:
            return false;
    }
}

}  // namespace kx
