#include "core/startup.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "config/score_file.h"
#include "core/game_loop.h"
#include "core/standings.h"
#include "input/keyboard_driver.h"
#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "sim/fighter_states.h"
#include "state/errors.h"
#include "video/background.h"

namespace kx {

// PLAYERONE and PLAYERTWO index the fighter table; a number past its end
// would read and write outside it.
void CheckHumanFighters(const GameState& game) {
    const auto check = [&](const char* key, int16_t value) {
        if (value < 0 || value > game.maxPlayers) {
            throw FatalError(std::string("KX.DAT: ") + key + " " + std::to_string(value) +
                             " is outside 0.." + std::to_string(game.maxPlayers) + " (MAXPLAYERS)");
        }
    };
    check("PLAYERONE", game.playerOne);
    check("PLAYERTWO", game.playerTwo);
}

static void LoadPictures(GameState& game) {
    LoadPictureBank(game, game.tileSetFile, 0);
    for (int i = 1; i <= game.maxPlayers; ++i) {
        LoadPictureBank(game, game.spriteFiles[i], i);
        game.players[i].readyToFire = 1;
        game.deathDirection[i] = 1;
    }
}

int StartUp(GameState& game) {
    // The fixed-size tables were created with the state itself.
    KeyboardClearLockStates();
    RandomSeed(static_cast<uint64_t>(std::llround(WallTimeOfDay() * 1.0e6)));
    game.shieldOne = 50;
    ReadGlobalOptions(game);
    // Which people play from this keyboard is known now.
    KeyboardUseChosenKeys(game.tookGame == 1);
    CreateFighterTables(game);
    CheckHumanFighters(game);
    ReadFighterEntries(game);
    LoadPictures(game);
    DisplayOpen();
    LoadPalette(game);
    LoadMap(game, game.mapFile);
    DrawBackground(game);
    PlaceFighters(game);
    if (game.linked == 1) {
        OpenLink(game);
    }
    if (game.tookGame == 1) {
        game.shieldTwo = 50;
    }
    MatchOver end;
    try {
        GameLoop(game);
    } catch (const MatchOver& over) {
        // The match timer ran out, the window was closed or the link ended
        // the match: the frame is abandoned where it stood.
        end = over;
    }
    EndMatch(game);
    // Said once the scores are safe, so that the line is the last word.
    if (!end.note.empty()) {
        std::fprintf(stderr, "kx: %s\n", end.note.c_str());
    }
    return end.exitStatus;
}

void EndMatch(GameState& game) {
    game.endingMatch = true;
    CloseLink(game);
    KeyDown(game, -2);
    WriteFileAtomic("KX2.DAT", EncodeScores(game));
    ReportFinalStandings(FinalStandingsTable(RankFighters(game)));
}

}  // namespace kx
