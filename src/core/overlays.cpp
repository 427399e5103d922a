#include "core/overlays.h"

#include "core/game_loop.h"
#include "core/match_timer.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window/window_status.h"
#include "platform/sound.h"
#include "state/numbers.h"

namespace kx {

bool Pause(GameState& game) {
    SoundEvent(SoundKind::kPause, kScreenWidth / 2);
    Delay(game, 0.01f);
    static const char kText[] = "PAUSED";
    for (int k = 0; k < 6; ++k) {
        DisplayCharacter(10, 18 + k, kText[k], static_cast<uint8_t>(136 + k));
    }
    // The match clock runs on in the pause, as it always did; the title
    // says so, since a still picture makes people think it stopped. A match
    // that ends in the pause closes the window with the title.
    WindowSetPaused(true);
    // The old game waited for P to be held, so a pause stuck only when P was
    // let go within the first wait; a new press of P ends it instead.
    for (;;) {
        TestMatchTimer(game);
        if (KeyDown(game, scan::kEsc) != 0) {
            WindowSetPaused(false);
            return false;
        }
        if (KeyPressed(game, scan::kP)) {
            break;
        }
        ClockWait();
    }
    WindowSetPaused(false);
    Delay(game, 0.01f);
    // Keys tapped during the pause must not act once it ends.
    ForgetKeyTaps(game);
    return true;
}

// Three outlines, 0, 2 and 4 pixels apart, pulsing with m. The corners are
// numbers of the game and wrap at 16 bits like every other: a fighter at
// x = 32760 has its right edges at -32767 and up, so the outlines cross the
// whole display.
static void DrawBoxes(const PlayerRecord& p, int m, uint8_t inner, uint8_t middle, uint8_t outer) {
    const int ox = p.oldX;
    const int oy = p.oldY;
    const auto box = [&](int grow, uint8_t colour) {
        DisplayRectangle(Wrap16(ox + m - grow), Wrap16(oy + m - grow), Wrap16(ox - m + 9 + grow),
                         Wrap16(oy - m + 9 + grow), colour);
    };
    box(0, inner);
    box(2, middle);
    box(4, outer);
}

void DrawShieldBoxes(GameState& game) {
    if (game.shieldOne != 0) {
        DrawBoxes(game.players[game.playerOne], game.shieldOne % 5, 140, 138, 136);
        if (game.shieldOne > 0) {
            game.shieldOne = Wrap16(game.shieldOne - 1);
        }
    }
    if (game.shieldTwo > 0) {
        DrawBoxes(game.players[game.playerTwo], game.shieldTwo % 5, 58, 56, 54);
        game.shieldTwo = Wrap16(game.shieldTwo - 1);
    }
}

}  // namespace kx
