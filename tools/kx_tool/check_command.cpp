// kx-tool check [DIR]: reads a data folder as kx would and tells what the
// game will make of every file.

#include <algorithm>
#include <set>
#include <string>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "core/startup.h"
#include "kx_tool/bank_checks.h"
#include "kx_tool/check_report.h"
#include "kx_tool/commands.h"
#include "kx_tool/map_render.h"
#include "kx_tool/tool_common.h"
#include "platform/files.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

constexpr const char* kConfigFile = "KX.DAT";
constexpr const char* kPaletteFile = "GRADIENT.PAL";

// Runs one step of the game's start-up; its FatalError becomes a finding.
template <typename Step>
bool Try(CheckReport& report, Step step) {
    try {
        step();
        return true;
    } catch (const FatalError& error) {
        AddError(report, error.what());
        return false;
    }
}

// Reads KX.DAT with both passes; false when there is no KX.DAT at all.
bool CheckConfiguration(CheckReport& report, GameState& game) {
    ReadNotes notes;
    if (!FileExists(kConfigFile)) {
        AddError(report, std::string(kConfigFile) + ": file not found");
        return false;
    }
    Try(report, [&] { ReadGlobalOptions(game, &notes); });
    if (!Try(report, [&] { CreateFighterTables(game); })) {
        // Go on with no fighters, to check the rest.
        game.maxPlayers = 0;
        CreateFighterTables(game);
    }
    Try(report, [&] { CheckHumanFighters(game); });
    Try(report, [&] { ReadFighterEntries(game, &notes); });
    AddNotes(report, kConfigFile, notes);
    if (game.matchSeconds < 1) {
        // The game loop refuses it in these words.
        AddError(report, "KX.DAT: TIME is " + std::to_string(game.matchSeconds) +
                             ", a match lasts at least 1 second");
    }
    if (game.linked != 0 && game.tookGame == 0 && (game.comPort < 1 || game.comPort > 4)) {
        // The link opens no port then, and the first exchange stops the game;
        // a hot seat never exchanges.
        AddError(report, "KX.DAT: the match is linked (by PLAYERTWO, MASTER, SLAVE or COMPORT) but COMPORT is " +
                             std::to_string(game.comPort) +
                             ", no port 1..4: kx stops at the first frame with \"Bad file name or number\"");
    }
    for (int j = 1; j <= game.maxPlayers; ++j) {
        if (game.players[j].name.empty()) {
            AddWarning(report, kConfigFile, "fighter " + std::to_string(j),
                       "no [PLAYER.NAME=" + std::to_string(j) + "] entry names it, so no entry can set anything for it");
        }
    }
    return true;
}

bool ExplosionInBank(const GameState& game) {
    return game.explodeTileFirst >= 0 && game.explodeTileFirst <= 39 &&
           (game.explodeTileLast < game.explodeTileFirst || game.explodeTileLast <= 39);
}

void CheckExplosionRange(CheckReport& report, const GameState& game) {
    const std::string range = std::to_string(game.explodeTileFirst) + ".." + std::to_string(game.explodeTileLast);
    if (!ExplosionInBank(game)) {
        AddWarning(report, kConfigFile, "EXPLODETILE",
                   "the explosion pictures " + range +
                       " (counted from 0) reach outside the tile set's 0..39: nothing is drawn for them, "
                       "and a blast drawn with nothing kills nobody");
    } else if (game.explodeTileLast < game.explodeTileFirst) {
        AddWarning(report, kConfigFile, "EXPLODETILE",
                   "the last explosion picture comes before the first (" + range +
                       "): every explosion shows its first picture once");
    }
}

void NoteBankLength(CheckReport& report, const std::string& file) {
    const std::string bytes = ReadWholeFile(file);
    SpriteBank scratch{};
    const size_t length = DecodePictureBank(file, bytes, scratch);
    // The spare word after the pictures is never drawn.
    if (length < static_cast<size_t>(kPicturesPerBank * kPictureBytes)) {
        AddWarning(report, file, "header",
                   "holds " + std::to_string(length) + " of the 4162 bytes of a bank: pictures from " +
                       std::to_string(length / kPictureBytes) + " on are empty or cut");
    }
    const size_t beyond = bytes.size() - 7 - length;
    if (beyond > 0) {
        AddWarning(report, file, "header",
                   "gives " + std::to_string(length) + " bytes of pictures, and the " + std::to_string(beyond) +
                       " bytes after them are not read");
    }
}

void CheckBanks(CheckReport& report, GameState& game) {
    if (Try(report, [&] { LoadPictureBank(game, game.tileSetFile, 0); })) {
        NoteBankLength(report, game.tileSetFile);
        ReadNotes notes = PictureShapeNotes(game.spriteBanks[0]);
        const int first = std::max<int>(game.explodeTileFirst, 0);
        const int last = std::min<int>(game.explodeTileLast, 39);
        const ReadNotes tiles = TileBankNotes(game.spriteBanks[0], first, ExplosionInBank(game) ? std::max(first, last) : -1);
        notes.insert(notes.end(), tiles.begin(), tiles.end());
        AddNotes(report, game.tileSetFile, notes);
    }
    std::set<std::string> checked;
    for (int j = 1; j <= game.maxPlayers; ++j) {
        const std::string& file = game.spriteFiles[j];
        if (!Try(report, [&] { LoadPictureBank(game, file, j); }) || !checked.insert(file).second) {
            continue;
        }
        NoteBankLength(report, file);
        ReadNotes notes = PictureShapeNotes(game.spriteBanks[j]);
        const ReadNotes lethal = FighterBankNotes(game.spriteBanks[j]);
        notes.insert(notes.end(), lethal.begin(), lethal.end());
        AddNotes(report, file, notes);
    }
}

void CheckPalette(CheckReport& report) {
    if (!FileExists(kPaletteFile)) {
        AddWarning(report, kPaletteFile, "the whole file",
                   "missing: kx creates it empty, and every colour is black");
        return;
    }
    ReadNotes notes;
    ColourTable table{};
    if (!Try(report, [&] { table = DecodePalette(ReadWholeFile(kPaletteFile), &notes); })) {
        return;
    }
    const bool black = std::all_of(table.begin(), table.end(), [](const ColourEntry& c) {
        return c.red == 0 && c.green == 0 && c.blue == 0;
    });
    if (black) {
        notes.push_back({0, "the whole file", "every colour is black: nothing can be seen"});
    }
    AddNotes(report, kPaletteFile, notes);
}

void CheckMap(CheckReport& report, GameState& game) {
    ReadNotes notes;
    if (!Try(report, [&] { LoadMap(game, game.mapFile, &notes); })) {
        AddNotes(report, game.mapFile, notes);
        return;
    }
    bool open = false;
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            open = open || game.tileMap[column][row] == 0;
        }
    }
    if (!open) {
        notes.push_back({0, "every cell", "no cell is open (tile 0): fighters stay where they are put and "
                                           "come back there, and no bonus appears"});
    }
    AddNotes(report, game.mapFile, notes);
}

}  // namespace

CheckReport CheckFolder(const std::string& dir) {
    const InDirectory here(dir);
    CheckReport report;
    GameState game;
    if (CheckConfiguration(report, game)) {
        CheckExplosionRange(report, game);
        CheckBanks(report, game);
        CheckPalette(report);
        CheckMap(report, game);
    }
    return report;
}

int RunCheck(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 2, argc > 2 ? 1 : 0, {});
    return PrintReport(CheckFolder(arguments.positional.empty() ? "." : arguments.positional[0]));
}

}  // namespace kx::tool
