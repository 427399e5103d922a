#include "core/game_loop.h"

#include "ai/computer_player.h"
#include "config/global_options.h"
#include "config/read_notes.h"
#include "core/controls.h"
#include "core/linked_pacing.h"
#include "core/match_timer.h"
#include "core/overlays.h"
#include "core/standings.h"
#include "core/turn_probes.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "link/line_steps.h"
#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/replay.h"
#include "sim/blasts.h"
#include "sim/fighter_states.h"
#include "sim/firing.h"
#include "sim/projectiles.h"
#include "state/errors.h"
#include "state/numbers.h"
#include "video/pages.h"

namespace kx {

void Delay(GameState& game, float seconds) {
    const double until = TimeOfDay() + static_cast<double>(seconds);
    for (;;) {
        TestMatchTimer(game);
        if (TimeOfDay() > until) {
            return;
        }
        ClockWait();
    }
}

static void AnimateTiles(GameState& game) {
    game.tileAnimFrame = Wrap16(game.tileAnimFrame + 1);
    if (game.tileAnimFrame > 2) {
        game.tileAnimFrame = 0;
        game.tileAnimPhase = Wrap16(game.tileAnimPhase + 1);
    }
    if (game.tileAnimPhase > 2) {
        game.tileAnimPhase = 0;
    }
    for (int k = 1; k <= game.animatedTileCount; ++k) {
        DrawSprite(game.animatedTilesX[k] + 1, game.animatedTilesY[k] + 1, game.spriteBanks[0],
                   24 + game.tileAnimPhase, *game.backgroundPage);
    }
}

static void DrawPopUp(GameState& game) {
    if (game.popUpPicture > 0 && game.popUpTimer > 0) {
        DrawSprite(game.popUpX, game.popUpY, game.spriteBanks[0], game.popUpPicture, *game.framePage);
        game.popUpTimer = Wrap16(game.popUpTimer - 1);
    }
}

static bool EscEndsMatch(GameState& game) {
    if (KeyDown(game, scan::kEsc) == 0) {
        return false;
    }
    KeyDown(game, -2);
    return true;
}

static bool Steerable(const PlayerRecord& p) { return p.pose < 35 && p.pose != kPoseDying; }

// One fighter's turn; false when Esc ended the match.
static bool PlayerTurn(GameState& game, int i) {
    PlayerRecord& p = game.players[i];
    p.oldX = p.x;
    p.oldY = p.y;
    const bool shieldedOne = game.shieldOne != 0 && i == game.playerOne;
    const bool shieldedTwo = game.shieldTwo > 0 && i == game.playerTwo && game.tookGame == 1;
    game.protectedPlayer = static_cast<int16_t>(shieldedOne || shieldedTwo ? i : 0);
    if (ReloadsThisFrame(game, i)) {
        ReloadStep(game, i);
    }
    DrawSprite(p.x, p.y, game.spriteBanks[i], Wrap16(p.pose + p.step), *game.framePage);
    game.savedX = p.x;
    game.savedY = p.y;
    if (i == game.playerOne && Steerable(p)) {
        ControlPlayerOne(game, i);
    }
    if (i == game.playerTwo && game.tookGame == 1 && Steerable(p)) {
        ControlPlayerTwo(game, i);
    }
    TestMatchTimer(game);
    if (EscEndsMatch(game)) {
        return false;
    }
    // P pauses on a press, not while held; Esc ends the match in the pause too.
    if (KeyPressed(game, scan::kP) && !Pause(game)) {
        KeyDown(game, -2);
        return false;
    }
    if (game.stepPending == 1 && p.pose != kPoseDying) {
        game.stepPending = 0;
        p.step = 0;
    }
    if (i != game.playerOne) {
        ComputerStep(game, i);
    }
    TestMatchTimer(game);
    if (i == game.playerOne && p.pose == kPoseDying) {
        p.step = Wrap16(p.step + game.deathDirection[i]);
    }
    if (i == game.playerTwo && game.tookGame == 1 && p.pose == kPoseDying) {
        p.step = Wrap16(p.step + game.deathDirection[i]);
    }
    WallCheck(game, i);
    ProbeColoursAndPopUp(game, i);
    return true;
}

bool RunFrame(GameState& game) {
    ReplayFrameStarts();
    // Window and key events are taken at least once a frame, also when the
    // link and not the clock paces the frames.
    PumpEvents();
    AgeKeyPresses(game);
    TestMatchTimer(game);
    AnimateTiles(game);
    CopyScreen(game, kBackgroundPage, kFramePage);
    DrawPopUp(game);
    TestMatchTimer(game);
    UpdateExplosions(game);
    game.stepPending = 1;
    for (int i = 1; i <= game.maxPlayers; ++i) {
        TestMatchTimer(game);
        if (!PlayerTurn(game, i)) {
            return false;
        }
    }
    // Esc is tested in the turns; without fighters there are none, and
    // Esc would never end the match.
    if (game.maxPlayers < 1 && EscEndsMatch(game)) {
        return false;
    }
    TestMatchTimer(game);
    UpdateFighterStates(game);
    TestMatchTimer(game);
    UpdateProjectiles(game);
    TestMatchTimer(game);
    CopyScreen(game, kFramePage, kDisplayPage);
    DrawShieldBoxes(game);
    ReportStandings(game);
    TestMatchTimer(game);
    if (game.linked == 0 || game.tookGame == 1) {
        Delay(game, 0.01f);
    } else {
        if (game.master == 1) {
            LinkExchangeMaster(game);
        } else {
            LinkExchangeSlave(game);
        }
        HoldLinkedFrame(game);
    }
    return true;
}

// What KX.DAT says about TIME that the game passed over or read other than
// it was meant ("{TIME = 30}" is no TIME entry at all): the reason a TIME
// that looks set came out too small. Empty when there is nothing to say.
static std::string TimeNotes(const GameState& game) {
    GameState scratch;
    scratch.configText = game.configText;
    scratch.configLength = game.configLength;
    ReadNotes notes;
    ApplyGlobalOptions(scratch, &notes);
    std::string said;
    for (const ReadNote& note : notes) {
        if (note.where.find("TIME") != std::string::npos) {
            said += (said.empty() ? "" : "; ") + note.where + ": " + note.what;
        }
    }
    return said;
}

void GameLoop(GameState& game) {
    KeyDown(game, -1);
    if (game.matchSeconds < 1) {
        const std::string notes = TimeNotes(game);
        throw FatalError("KX.DAT: TIME is " + std::to_string(game.matchSeconds) +
                         ", a match lasts at least 1 second" + (notes.empty() ? "" : " (" + notes + ")"));
    }
    ArmMatchTimer(game.matchSeconds);
    game.matchTimerArmed = true;
    game.linkFrameStartUs = ClockMicroseconds();
    while (RunFrame(game)) {
    }
}

}  // namespace kx
