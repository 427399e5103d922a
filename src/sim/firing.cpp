#include "sim/firing.h"

#include "platform/sound.h"
#include "state/numbers.h"

namespace kx {

void ReloadStep(GameState& game, int p) {
    PlayerRecord& fighter = game.players[p];
    int16_t& counter = game.reloadCounter[p];
    if (fighter.readyToFire == 0) {
        counter = Wrap16(counter + 1);
    }
    if (fighter.delay < counter) {
        // -1 is rapid fire and never reloads back to a single shot.
        if (fighter.readyToFire != -1) {
            fighter.readyToFire = 1;
        }
        counter = 0;
    }
}

static int ShotCount(const PlayerRecord& fighter) {
    int n = 1;
    if (fighter.spread != 0) {
        n = fighter.spread;
    } else if (fighter.drunk != 0) {
        n = fighter.drunk;
    }
    return n < 1 ? 1 : n;
}

static bool MayFire(const GameState& game, int p) {
    const bool ready = game.players[p].readyToFire != 0;
    if (game.tookGame == 0) {
        // Without a shared keyboard playerTwo's shots were already granted on
        // the PC that steers it; this side only repeats them.
        return ready || p == game.playerTwo;
    }
    return ready;
}

void FireWeapon(GameState& game, int p) {
    if (!MayFire(game, p)) {
        return;
    }
    PlayerRecord& fighter = game.players[p];
    int16_t& count = game.projectileCount[p];
    const int n = ShotCount(fighter);
    for (int i = 0; i < n; ++i) {
        if (count >= kMaxLiveProjectiles) {
            // A full row drops the rest of the shot and leaves the fighter
            // ready, so it simply tries again next frame.
            return;
        }
        count = Wrap16(count + 1);
        Projectile& shot = game.projectiles[p][count];
        shot.x = fighter.x;
        shot.y = fighter.y;
        shot.heading = fighter.pose;
        shot.drift = 0;
        game.reloadCounter[p] = 0;
        game.fireSignal[p] = 1;
        if (i == 0) {
            SoundEvent(SoundKind::kShot, fighter.x + 5);
        }
        if (fighter.spread > 0) {
            if (i == 0) {
                shot.drift = -1;
            } else if (i == 1) {
                shot.drift = 1;
            }
        }
    }
    fighter.readyToFire = Wrap16(fighter.readyToFire - 1);
}

}  // namespace kx
