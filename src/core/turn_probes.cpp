/*
 * Probes four display pixels at a fighter's position and turns what they show into a death or a
 * bonus pick-up. A death is only marked here, by pose, step and PendingKill; no score changes in
 * this code. Because the colours come from the display, ownership of a lethal pixel is found
 * separately, by matching explosions to its 10 by 10 cell.
 */
#include "core/turn_probes.h"

#include "platform/display.h"
#include "platform/sound.h"
#include "state/numbers.h"

namespace kx {

void ApplyPopUp(GameState& game, int i) {
    switch (game.popUpPicture) {
        case 32:
            game.players[i].readyToFire = -1;
            break;
        case 33:
            game.shieldOne = 200;
            break;
        case 34:
            game.fourWayFire = 1;
            break;
        case 35:
            for (int k = 1; k <= game.maxPlayers; ++k) {
                if (k != i) {
                    // Only a fighter not yet dying makes the sound, but the kill is marked for the
                    // taker either way.
                    if (game.players[k].pose != kPoseDying) {
                        SoundEvent(SoundKind::kDeath, game.players[k].x + 5);
                    }
                    game.players[k].pose = kPoseDying;
                    PendingKill(game, k, i) = 1;
                }
            }
            break;
        default:
            break;
    }
}

static void CreditExplosionOwners(GameState& game, int victim, int px, int py) {
    for (int e = 1; e <= game.explosionCount; ++e) {
        const Explosion& blast = game.explosions[e];
        // Integer division compares cells: 41 and 47 both give 4. Each explosion in the cell
        // credits its owner, and the range test keeps the owner a valid index.
        if (blast.x / 10 == px / 10 && blast.y / 10 == py / 10 && blast.owner >= 0 &&
            blast.owner <= game.maxPlayers) {
            PendingKill(game, victim, blast.owner) = 1;
        }
    }
}

void ProbeColoursAndPopUp(GameState& game, int i) {
    PlayerRecord& p = game.players[i];
    // A fighter at x = 45 is probed at 46 and 51, so one standing across two cells is tested in
    // both.
    for (int dy : {1, 6}) {
        for (int dx : {1, 6}) {
            const int px = Wrap16(p.x + dx);
            const int py = Wrap16(p.y + dy);
            const uint8_t colour = DisplayReadPixel(px, py);
            if ((colour == kLethalColourA || colour == kLethalColourB) && i != game.protectedPlayer) {
                // Later probes in the same turn find the pose already dying: they neither restart
                // the step nor repeat the sound, but still credit owners.
                if (p.pose != kPoseDying) {
                    p.step = 1;
                    SoundEvent(SoundKind::kDeath, p.x + 5);
                }
                p.pose = kPoseDying;
                CreditExplosionOwners(game, i, px, py);
            }
            if (i == game.playerOne && game.popUpPicture > 0 && game.popUpTimer > 0 &&
                px / 10 == game.popUpX / 10 && py / 10 == game.popUpY / 10) {
                SoundEvent(SoundKind::kBonusTaken, game.popUpX + 5);
                ApplyPopUp(game, i);
                // With the timer at 0 the remaining probes cannot take the same bonus again.
                game.popUpTimer = 0;
            }
        }
    }
}

}  // namespace kx
