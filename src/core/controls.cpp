/*
 * Turns held keys into one turn of a person's fighter and keeps fighters out of walls. A turn
 * moves sideways first, runs WallCheck, saves the position reached and then moves up or down.
 * savedX and savedY are shared by the fighters, so they must hold the current one's last free
 * place before its turn starts.
 */
#include "core/controls.h"

#include "core/cheats.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/keyboard.h"
#include "sim/firing.h"
#include "state/numbers.h"

namespace kx {

// Characters typed before the match began would otherwise wait in the queue;
// the game never reads them.
static void DiscardTypedCharacters() {
    char ch = 0;
    while (KeyboardReadTypedChar(ch)) {
    }
}

// Fires right, left, down and up by turning the pose for each shot, then puts the pose back.
// readyToFire is set to 1 between the shots so that the next finds the weapon ready; a -1 from
// before the volley is restored at the end.
static void FourWayVolley(GameState& game, int i) {
    PlayerRecord& p = game.players[i];
    const int16_t pose = p.pose;
    const bool wasRapid = p.readyToFire == -1;
    for (int16_t facing : {kPoseRight, kPoseLeft, kPoseDown}) {
        p.pose = facing;
        FireWeapon(game, i);
        p.readyToFire = 1;
    }
    p.pose = kPoseUp;
    FireWeapon(game, i);
    p.pose = pose;
    if (wasRapid) {
        p.readyToFire = -1;
    }
}

// The volley makes the weapon ready itself, so readyToFire must be tested before it starts, or a
// held key would fire without a pause.
static void FireKey(GameState& game, int i) {
    if (game.fourWayFire == 0) {
        FireWeapon(game, i);
    } else if (game.players[i].readyToFire != 0) {
        FourWayVolley(game, i);
    }
}

static void Walk(PlayerRecord& p, int dx, int dy, int16_t pose, bool advance) {
    p.x = Wrap16(p.x + dx * p.speed);
    p.y = Wrap16(p.y + dy * p.speed);
    p.pose = pose;
    if (advance) {
        p.step = Wrap16(p.step + 1);
    }
}

void ControlPlayerOne(GameState& game, int i) {
    PlayerRecord& p = game.players[i];
    if (KeyDown(game, scan::kRight) != 0) {
        Walk(p, 1, 0, kPoseRight, true);
        game.stepPending = 0;
    }
    if (KeyDown(game, scan::kLeft) != 0) {
        Walk(p, -1, 0, kPoseLeft, true);
        game.stepPending = 0;
    }
    WallCheck(game, i);
    game.savedX = p.x;
    game.savedY = p.y;
    // The vertical part is left to the WallCheck at the end of the turn, so a
    // diagonal move along a wall keeps its free part.
    if (KeyDown(game, scan::kDown) != 0) {
        // The walking step advances here only if no sideways move has done so, so a diagonal does
        // not count twice.
        Walk(p, 0, 1, kPoseDown, game.stepPending == 1);
        game.stepPending = 0;
    }
    if (KeyDown(game, scan::kUp) != 0) {
        Walk(p, 0, -1, kPoseUp, game.stepPending == 1);
        game.stepPending = 0;
    }
    if (KeyDown(game, scan::kSpace) != 0) {
        FireKey(game, i);
    }
    if (KeyDown(game, scan::kCtrl) != 0) {
        FireKey(game, i);
    }
    if (game.linked == 0 && game.tookGame == 0) {
        CheatChords(game, i);
    }
    DiscardTypedCharacters();
}

void ControlPlayerTwo(GameState& game, int i) {
    PlayerRecord& p = game.players[i];
    if (KeyDown(game, scan::kD) != 0) {
        Walk(p, 1, 0, kPoseRight, true);
    }
    if (KeyDown(game, scan::kA) != 0) {
        Walk(p, -1, 0, kPoseLeft, true);
    }
    WallCheck(game, i);
    game.savedX = p.x;
    game.savedY = p.y;
    if (KeyDown(game, scan::kS) != 0) {
        Walk(p, 0, 1, kPoseDown, true);
    }
    if (KeyDown(game, scan::kW) != 0) {
        Walk(p, 0, -1, kPoseUp, true);
    }
    if (KeyDown(game, scan::kTab) != 0) {
        FireWeapon(game, i);
    }
    if (KeyDown(game, scan::kF) != 0) {
        FireWeapon(game, i);
    }
    DiscardTypedCharacters();
}

// Corners lie 10 and 19 from the position and tiles are 10 wide: x = 20 touches column 3 alone, x
// = 25 columns 3 and 4. After a hit the remaining corners are tested at the saved place.
void WallCheck(GameState& game, int i) {
    PlayerRecord& p = game.players[i];
    for (int oy : {10, 19}) {
        for (int ox : {10, 19}) {
            const int column = Wrap16(p.x + ox) / 10;
            const int row = Wrap16(p.y + oy) / 10;
            if (TileAt(game, column, row) != 0) {
                p.x = game.savedX;
                p.y = game.savedY;
                p.aiMoving = 0;
            }
        }
    }
}

}  // namespace kx
