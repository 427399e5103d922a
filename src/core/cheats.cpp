#include "core/cheats.h"

#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/sound.h"
#include "state/numbers.h"

namespace kx {

// One step along 1, 2, 5, 10 per frame; other values stay.
static void NextSpeed(int16_t& value) {
    if (value == 5) {
        value = 10;
    }
    if (value == 2) {
        value = 5;
    }
    if (value == 1) {
        value = 2;
    }
}

static void StartDying(GameState& game, int victim, int killer) {
    if (game.players[victim].pose != kPoseDying) {
        SoundEvent(SoundKind::kDeath, game.players[victim].x + 5);
    }
    game.players[victim].pose = kPoseDying;
    PendingKill(game, victim, killer) = 1;
}

void CheatChords(GameState& game, int i) {
    // The chord is read once a frame; a key tapped while both prefix keys
    // were held counts even when the whole chord was let go before the read
    // (the press would otherwise age away unread behind the prefix test).
    const bool prefixHeld =
        KeyDown(game, scan::kCheatPrefixFirst) != 0 && KeyDown(game, scan::kCheatPrefixSecond) != 0;
    const auto chord = [&game, prefixHeld](int code) {
        return prefixHeld ? KeyDown(game, code) != 0 : KeyPressedInChord(game, code);
    };
    PlayerRecord& p = game.players[i];
    if (chord(scan::kI)) {
        game.shieldOne = -1;
    }
    if (chord(scan::kF)) {
        p.readyToFire = -1;
    }
    if (chord(scan::kA)) {
        game.fourWayFire = 1;
    }
    for (int k = 1; k <= 9; ++k) {
        if (chord(scan::kDigit1 + k - 1) && k <= game.maxPlayers) {
            StartDying(game, k, i);
        }
    }
    if (chord(scan::kE)) {
        p.explode = Wrap16(p.explode + 1);
    }
    if (chord(scan::kS)) {
        NextSpeed(p.speed);
        p.x = Wrap16(p.x / 10 * 10);
        p.y = Wrap16(p.y / 10 * 10);
    }
    if (chord(scan::kB)) {
        NextSpeed(game.projectileSpeed[i]);
    }
    if (chord(scan::kX)) {
        p.explodePassWalls = 1;
    }
    if (chord(scan::kM)) {
        for (int l = 1; l <= game.maxPlayers; ++l) {
            if (l != i) {
                StartDying(game, l, i);
            }
        }
    }
}

}  // namespace kx
