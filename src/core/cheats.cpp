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
    if (KeyDown(game, scan::kCheatPrefixFirst) == 0 || KeyDown(game, scan::kCheatPrefixSecond) == 0) {
        return;
    }
    PlayerRecord& p = game.players[i];
    if (KeyDown(game, scan::kI) != 0) {
        game.shieldOne = -1;
    }
    if (KeyDown(game, scan::kF) != 0) {
        p.readyToFire = -1;
    }
    if (KeyDown(game, scan::kA) != 0) {
        game.fourWayFire = 1;
    }
    for (int k = 1; k <= 9; ++k) {
        if (KeyDown(game, scan::kDigit1 + k - 1) != 0 && k <= game.maxPlayers) {
            StartDying(game, k, i);
        }
    }
    if (KeyDown(game, scan::kE) != 0) {
        p.explode = Wrap16(p.explode + 1);
    }
    if (KeyDown(game, scan::kS) != 0) {
        NextSpeed(p.speed);
        p.x = Wrap16(p.x / 10 * 10);
        p.y = Wrap16(p.y / 10 * 10);
    }
    if (KeyDown(game, scan::kB) != 0) {
        NextSpeed(game.projectileSpeed[i]);
    }
    if (KeyDown(game, scan::kX) != 0) {
        p.explodePassWalls = 1;
    }
    if (KeyDown(game, scan::kM) != 0) {
        for (int l = 1; l <= game.maxPlayers; ++l) {
            if (l != i) {
                StartDying(game, l, i);
            }
        }
    }
}

}  // namespace kx
