/*
 * Carries out the program's own keys on a fresh press and tells the caller whether the key was one
 * of them.
 */
#include "platform/window/game_hotkeys.h"

#include "platform/window/window_status.h"
#include "platform/sound.h"

namespace kx {

namespace {

constexpr uint8_t kScreenshotKey = 88;  // F12
constexpr uint8_t kSoundKey = 60;       // F2

}  // namespace

bool HandleHotkey(uint8_t code, bool pressed) {
    switch (code) {
        case kScreenshotKey:
            if (pressed) {
                ScreenshotSave();
            }
            // Releases and repeats are claimed too, so the game sees no part of the key.
            return true;
        case kSoundKey:
            if (pressed) {
                SoundSetOn(!SoundIsOn());
                WindowFlashNote(SoundIsOn() ? "sound on" : "sound off");
            }
            return true;
        default:
            return false;
    }
}

}  // namespace kx
