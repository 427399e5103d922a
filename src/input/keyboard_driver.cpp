#include "input/keyboard_driver.h"

#include "input/scan_codes.h"
#include "platform/keyboard.h"

namespace kx {

namespace {

constexpr uint8_t kPressedThisFrame = 1;
constexpr uint8_t kPressedLastFrame = 2;
// The press came while both keys of the cheat prefix were held.
constexpr uint8_t kChordThisFrame = 4;
constexpr uint8_t kChordLastFrame = 8;

// The old game hooked the keyboard interrupt; here the platform queues the
// make and break codes and every query first takes what has arrived, so the
// table is as fresh as an interrupt-driven one would be. A make code of a
// key the table holds as up is a press; one of a held key (the keyboard's
// own repeat) changes nothing, and one of a key held since before the
// capture began sets it, as the old keyboard's repeat did.
void TakeKeyEvents(GameState& game) {
    KeyEvent event;
    while (KeyboardPollEvent(event)) {
        if (event.code >= 128) {
            continue;
        }
        if (event.down) {
            if (game.keyTable[event.code] == 0) {
                game.keyPresses[event.code] |= kPressedThisFrame;
                if (game.keyTable[scan::kCheatPrefixFirst] != 0 && game.keyTable[scan::kCheatPrefixSecond] != 0) {
                    game.keyPresses[event.code] |= kChordThisFrame;
                }
            }
            game.keyTable[event.code] = 1;
        } else {
            game.keyTable[event.code] = 0;
        }
    }
}

void BuildDriver(GameState& game) {
    if (!game.driverBuilt) {
        game.keyTable.fill(0);
        game.keyPresses.fill(0);
        game.driverBuilt = true;
    }
}

// The press of entry n not yet read, which the read uses up.
bool TakePress(GameState& game, int n) {
    if (game.driverInstalled) {
        TakeKeyEvents(game);
    }
    const bool pressed = game.keyPresses[n] != 0;
    game.keyPresses[n] = 0;
    return pressed;
}

}  // namespace

int16_t KeyDown(GameState& game, int n) {
    BuildDriver(game);
    if (n == -1) {
        if (!game.driverInstalled) {
            KeyboardStartCapture();
            game.driverInstalled = true;
        }
        return 0;
    }
    if (n == -2) {
        if (game.driverInstalled) {
            TakeKeyEvents(game);
            KeyboardStopCapture();
            game.driverInstalled = false;
        }
        return 0;
    }
    if (n < 1 || n > 128) {
        return 0;
    }
    // The old table was read between two interrupts, so a quick tap could
    // fall between two reads and never be seen; the press is kept until the
    // key is asked about.
    const bool pressed = TakePress(game, n);
    return static_cast<int16_t>(pressed || game.keyTable[n] != 0 ? 1 : 0);
}

bool KeyPressedInChord(GameState& game, int n) {
    BuildDriver(game);
    if (n < 1 || n > 128) {
        return false;
    }
    if (game.driverInstalled) {
        TakeKeyEvents(game);
    }
    if ((game.keyPresses[n] & (kChordThisFrame | kChordLastFrame)) == 0) {
        return false;
    }
    game.keyPresses[n] = 0;
    return true;
}

bool KeyPressed(GameState& game, int n) {
    BuildDriver(game);
    if (n < 1 || n > 128) {
        return false;
    }
    return TakePress(game, n);
}

void ForgetKeyTaps(GameState& game) {
    BuildDriver(game);
    if (game.driverInstalled) {
        TakeKeyEvents(game);
    }
    for (size_t n = 0; n < game.keyPresses.size(); ++n) {
        if (n != scan::kEsc && n != scan::kP) {
            game.keyPresses[n] = 0;
        }
    }
}

void AgeKeyPresses(GameState& game) {
    // A key the game does not ask about in a frame (a cheat's third key
    // without the prefix, a dead fighter's keys) must not act long after.
    for (uint8_t& presses : game.keyPresses) {
        presses = static_cast<uint8_t>(((presses & kPressedThisFrame) != 0 ? kPressedLastFrame : 0) |
                                       ((presses & kChordThisFrame) != 0 ? kChordLastFrame : 0));
    }
}

}  // namespace kx
