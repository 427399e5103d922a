/*
 * Moves each fighter's state on by one step: walking poses wrap their step, frozen ones count down
 * to death, and dying ones collapse, change place and return to play. During a death,
 * deathDirection is 1 for the collapse and -1 once the fighter has been moved, while step tells
 * how far it has got. Kills wait in a pending table and reach the scores when a fighter returns.
 * After the fighters, UpdateFighterStates may also put out a pop-up bonus.
 */
#include "sim/fighter_states.h"

#include "link/line_steps.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "sim/open_cells.h"
#include "state/numbers.h"
#include "video/pages.h"

namespace kx {

namespace {

constexpr int16_t kBloodPool = 27;
constexpr int16_t kFreezeDeathTimer = -50;
constexpr int16_t kReturnShield = 50;
constexpr int kPopUpChance = 800;
constexpr int16_t kPopUpFrames = 200;

bool IsFighter(const GameState& game, int i) { return i >= 1 && i <= game.maxPlayers; }

// Moves fighter p onto a random open cell; a map without one leaves it
// where it stands.
void JumpToOpenCell(GameState& game, int p) {
    MapCell cell;
    if (RandomOpenCell(game, cell)) {
        game.players[p].x = Wrap16(10 * cell.column - 10);
        game.players[p].y = Wrap16(10 * cell.row - 10);
    }
}

// Paints on the background page, by level: 1 gives the pool, 2 adds three near splashes, 3 adds
// ten wider ones and a picture from the fighter's own bank. RandomRange is called 9 times at level
// 2 and 40 times from level 3 on.
void DrawGore(GameState& game, int p) {
    const PlayerRecord& fighter = game.players[p];
    const SpriteBank& tiles = game.spriteBanks[0];
    ScreenPage& ground = *game.backgroundPage;
    if (game.bloodGore > 0) {
        DrawSprite(fighter.x, fighter.y, tiles, kBloodPool, ground);
    }
    if (game.bloodGore > 2) {
        for (int n = 0; n < 10; ++n) {
            const int16_t k = RandomRange(1, 4);
            const int16_t dx = RandomRange(-10, 9);
            const int16_t dy = RandomRange(-10, 9);
            DrawSprite(Wrap16(fighter.x + dx), Wrap16(fighter.y + dy), tiles, kBloodPool + k, ground);
        }
    }
    if (game.bloodGore > 1) {
        for (int n = 0; n < 3; ++n) {
            const int16_t k = RandomRange(1, 4);
            const int16_t dx = RandomRange(-5, 4);
            const int16_t dy = RandomRange(-5, 4);
            DrawSprite(Wrap16(fighter.x + dx), Wrap16(fighter.y + dy), tiles, kBloodPool + k, ground);
        }
    }
    if (game.bloodGore > 2) {
        const int16_t k = RandomRange(1, 2);
        DrawSprite(fighter.x, fighter.y, game.spriteBanks[p], 24 + k, ground);
    }
}

// The collapse has run out: the fighter reappears elsewhere, in a coop
// match on its partner's cell.
void MoveAfterCollapse(GameState& game, int p) {
    game.deathDirection[p] = -1;
    // The random cell stands for a coop fighter that is neither of the two players, or whose
    // partner number names no fighter.
    JumpToOpenCell(game, p);
    if (game.coop != 1) {
        return;
    }
    int partner = 0;
    if (p == game.playerOne) {
        partner = game.playerTwo;
    } else if (p == game.playerTwo) {
        partner = game.playerOne;
    }
    // A partner number that names no fighter has no position to share.
    if (partner != 0 && IsFighter(game, partner)) {
        // Rounds the partner's position to a cell corner, so a partner at x = 37 puts this fighter
        // at 30.
        game.players[p].x = Wrap16(IntDiv(game.players[partner].x, 10) * 10);
        game.players[p].y = Wrap16(IntDiv(game.players[partner].y, 10) * 10);
    }
}

// Goes through all pairs, not just those of the returning fighter. An entry is worth one point
// whatever its size, or minus one for killing oneself, and is zeroed so that it counts once.
void ScorePendingKills(GameState& game) {
    for (int killer = 1; killer <= game.maxPlayers; ++killer) {
        for (int victim = 1; victim <= game.maxPlayers; ++victim) {
            int16_t& pending = PendingKill(game, victim, killer);
            if (pending != 0) {
                int16_t& score = game.players[killer].score;
                score = Wrap16(score + (killer == victim ? -1 : 1));
                pending = 0;
            }
        }
    }
}

void Return(GameState& game, int p) {
    PlayerRecord& fighter = game.players[p];
    // Back to 1, so that the next death starts as a collapse and DyingStep draws its gore.
    game.deathDirection[p] = 1;
    fighter.step = 0;
    fighter.pose = kPoseDown;
    if (p == game.playerOne) {
        fighter.readyToFire = 1;
        game.shieldOne = kReturnShield;
    }
    if (p == game.playerTwo && game.tookGame == 1) {
        fighter.readyToFire = 1;
        game.shieldTwo = kReturnShield;
    }
    fighter.freezeTimer = 0;
    game.aiResting[p] = 0;
    ScorePendingKills(game);
    SoundEvent(SoundKind::kReturn, fighter.x + 5);
}

void DyingStep(GameState& game, int p) {
    PlayerRecord& fighter = game.players[p];
    // The direction test keeps the gore to the collapse; without it, passing step 1 again on the
    // way back would draw it at the new place.
    if (game.deathDirection[p] == 1 && fighter.step == 1) {
        if (p == game.playerOne) {
            game.fourWayFire = 0;
            fighter.readyToFire = 0;
        }
        DrawGore(game, p);
    }
    if (fighter.step > 7) {
        MoveAfterCollapse(game, p);
    }
    // A step of 0 means the death is over, so step must have risen above 0 before a new death
    // first gets here.
    if (fighter.step <= 0) {
        Return(game, p);
    }
}

void FighterStep(GameState& game, int p) {
    PlayerRecord& fighter = game.players[p];
    // The pose is read once, so a freeze that runs out below sets the dying pose but DyingStep
    // waits for the next call.
    const int16_t pose = fighter.pose;
    if (pose == kPoseRight || pose == kPoseLeft) {
        // Sideways the step cycles through 1 to 6, up and down only through 1 to 4.
        if (fighter.step > 6) {
            fighter.step = 1;
        }
    } else if (pose == kPoseDown || pose == kPoseUp) {
        if (fighter.step > 4) {
            fighter.step = 1;
        }
    } else if (pose > 35) {
        // Step is held at 0 while frozen. The timer is lowered before the test, so a freezeTimer
        // of 3 brings death on the third call.
        fighter.step = 0;
        fighter.freezeTimer = Wrap16(fighter.freezeTimer - 1);
        if (fighter.freezeTimer <= 0) {
            SoundEvent(SoundKind::kDeath, fighter.x + 5);
            fighter.pose = kPoseDying;
            fighter.freezeTimer = kFreezeDeathTimer;
        }
    } else if (pose == kPoseDying) {
        DyingStep(game, p);
    }
}

void MaybePlacePopUp(GameState& game) {
    if (game.popUps == 0) {
        return;
    }
    // The number is drawn in every frame, also while a bonus is out.
    const int16_t n = RandomRange(1, kPopUpChance);
    // A chance of 1 in 800 per call, and only once the last bonus has gone.
    if (n != 1 || game.popUpTimer != 0) {
        return;
    }
    MapCell cell;
    if (!RandomOpenCell(game, cell)) {
        return;
    }
    const int16_t k = RandomRange(1, 4);
    game.popUpX = Wrap16(10 * cell.column - 10);
    game.popUpY = Wrap16(10 * cell.row - 10);
    // Gives one of the pictures 32 to 35.
    game.popUpPicture = Wrap16(31 + k);
    game.popUpTimer = kPopUpFrames;
    SoundEvent(SoundKind::kBonusAppears, game.popUpX + 5);
}

}  // namespace

void PlaceFighters(GameState& game) {
    for (int p = 1; p <= game.maxPlayers; ++p) {
        JumpToOpenCell(game, p);
        game.players[p].pose = kPoseDown;
    }
    // Runs after the loop because playerTwo has already been given a random cell, which
    // playerOne's position now replaces.
    if (game.coop == 1 && IsFighter(game, game.playerOne) && IsFighter(game, game.playerTwo)) {
        game.players[game.playerTwo].x = game.players[game.playerOne].x;
        game.players[game.playerTwo].y = game.players[game.playerOne].y;
    }
}

void UpdateFighterStates(GameState& game) {
    for (int p = 1; p <= game.maxPlayers; ++p) {
        // A fighter the link's lines move takes one step per line.
        if (StateStepDue(game, p)) {
            FighterStep(game, p);
            StateStepTaken(game, p);
        }
    }
    // Runs once per call, even when no fighter was due a step.
    MaybePlacePopUp(game);
}

// Unlike the loop above, this neither asks StateStepDue nor reports to StateStepTaken; both are
// left to the caller.
void UpdateFighterState(GameState& game, int p) { FighterStep(game, p); }

}  // namespace kx
