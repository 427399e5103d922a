#include "input/keyboard_driver.h"

#include "platform/keyboard.h"

namespace kx {

// The old game hooked the keyboard interrupt; here the platform queues the
// presses and releases and every query first takes what has arrived, so the
// table is as fresh as an interrupt-driven one would be.
static void TakeKeyEvents(GameState& game) {
    KeyEvent event;
    while (KeyboardPollEvent(event)) {
        if (event.code < 128) {
            game.keyTable[event.code] = event.down ? 1 : 0;
        }
    }
}

int16_t KeyDown(GameState& game, int n) {
    if (!game.driverBuilt) {
        game.keyTable.fill(0);
        game.driverBuilt = true;
    }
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
    if (game.driverInstalled) {
        TakeKeyEvents(game);
    }
    return game.keyTable[n];
}

}  // namespace kx
