// kx-tool check [DIR]: reads a data folder as kx would and tells what the
// game will make of every file.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "core/startup.h"
#include "kx_tool/bank_checks.h"
#include "kx_tool/check_link.h"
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

// Runs one step of the game's start-up; gives its FatalError's words, or
// "" when it went through.
template <typename Step>
std::string Attempt(Step step) {
    try {
        step();
        return {};
    } catch (const FatalError& error) {
        return error.what();
    }
}

// Runs one step of the game's start-up; its FatalError becomes a finding.
template <typename Step>
bool Try(CheckReport& report, Step step) {
    const std::string error = Attempt(step);
    if (!error.empty()) {
        AddError(report, error);
    }
    return error.empty();
}

// Runs a reader that takes notes: the notes come first, as the causes of a
// refusal they often are, then the refusal. False when it refused.
template <typename Step>
bool TryNoted(CheckReport& report, const std::string& file, Step step) {
    ReadNotes notes;
    const std::string error = Attempt([&] { step(&notes); });
    AddNotes(report, file, notes);
    if (!error.empty()) {
        AddError(report, error);
    }
    return error.empty();
}

// What of the data set can be checked after the configuration: a step kx
// never reaches is not checked, as what it would say only follows from the
// refusal already told.
struct Reached {
    bool configuration = false;  // both passes over KX.DAT read to their end
    bool fighters = false;       // the fighter tables and entries
};

// Reads KX.DAT with both passes, as the game's start-up does.
Reached CheckConfiguration(CheckReport& report, GameState& game) {
    Reached reached;
    if (!FileExists(kConfigFile)) {
        AddError(report, std::string(kConfigFile) + ": file not found");
        return reached;
    }
    // The other options are not read past a refusal here.
    if (!TryNoted(report, kConfigFile, [&](ReadNotes* notes) { ReadGlobalOptions(game, notes); })) {
        return reached;
    }
    reached.configuration = true;
    if (Try(report, [&] { CreateFighterTables(game); })) {
        Try(report, [&] { CheckHumanFighters(game); });
        reached.fighters = TryNoted(report, kConfigFile, [&](ReadNotes* notes) { ReadFighterEntries(game, notes); });
    } else {
        // No fighter can be read against a table that cannot be made; the
        // rest is checked with none.
        game.maxPlayers = 0;
        CreateFighterTables(game);
    }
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
    CheckLinkPort(report, game);
    for (int j = 1; reached.fighters && j <= game.maxPlayers; ++j) {
        if (game.players[j].name.empty()) {
            AddWarning(report, kConfigFile, "fighter " + std::to_string(j),
                       "no [PLAYER.NAME=" + std::to_string(j) + "] entry names it, so no entry can set anything for it");
        }
    }
    return reached;
}

bool InBank(int picture) { return picture >= 0 && picture < kPicturesPerBank; }

// The tile-set pictures an explosion shows, in the order it shows them:
// first..last, or first alone when last comes before it. A number outside
// the bank is drawn as nothing.
struct ExplosionPictures {
    int first = 0;
    int last = 0;
};

ExplosionPictures Explosion(const GameState& game) {
    return {game.explodeTileFirst, std::max<int>(game.explodeTileFirst, game.explodeTileLast)};
}

std::string Pictures(int first, int last) {
    return first == last ? "picture " + std::to_string(first)
                         : "pictures " + std::to_string(first) + ".." + std::to_string(last);
}

void CheckExplosionRange(CheckReport& report, const GameState& game) {
    const ExplosionPictures shown = Explosion(game);
    const std::string range = std::to_string(game.explodeTileFirst) + ".." + std::to_string(game.explodeTileLast);
    const int inFirst = std::max(shown.first, 0);
    const int inLast = std::min(shown.last, kPicturesPerBank - 1);
    if (inFirst > inLast) {
        AddWarning(report, kConfigFile, "EXPLODETILE",
                   "the explosion pictures " + range +
                       " (counted from 0) all lie outside the tile set's 0..39: nothing is drawn for them, "
                       "and a blast drawn with nothing kills nobody");
    } else if (!InBank(shown.first) || !InBank(shown.last)) {
        std::string outside;
        if (shown.first < 0) {
            outside = Pictures(shown.first, std::min(shown.last, -1));
        }
        if (shown.last >= kPicturesPerBank) {
            outside += std::string(outside.empty() ? "" : " and ") +
                       Pictures(std::max(shown.first, kPicturesPerBank), shown.last);
        }
        AddWarning(report, kConfigFile, "EXPLODETILE",
                   "the explosion pictures " + range + " (counted from 0) reach outside the tile set's 0..39: "
                       "where an explosion shows " + outside + " nothing is drawn, and a blast drawn with nothing "
                       "kills nobody; " + Pictures(inFirst, inLast) + (inFirst == inLast ? " is" : " are") + " drawn as usual");
    }
    if (game.explodeTileLast < game.explodeTileFirst) {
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

void CheckBanks(CheckReport& report, GameState& game, bool fighters) {
    if (Try(report, [&] { LoadPictureBank(game, game.tileSetFile, 0); })) {
        NoteBankLength(report, game.tileSetFile);
        ReadNotes notes = PictureShapeNotes(game.spriteBanks[0]);
        // Only the pictures of the bank are drawn; those are the ones that must kill.
        const ExplosionPictures shown = Explosion(game);
        const ReadNotes tiles = TileBankNotes(game.spriteBanks[0], std::max(shown.first, 0),
                                              std::min(shown.last, kPicturesPerBank - 1));
        notes.insert(notes.end(), tiles.begin(), tiles.end());
        AddNotes(report, game.tileSetFile, notes);
    }
    std::set<std::string> checked;
    for (int j = 1; fighters && j <= game.maxPlayers; ++j) {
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
    const std::string error = Attempt([&] { LoadMap(game, game.mapFile, &notes); });
    bool open = false;
    for (int row = 1; error.empty() && row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            open = open || game.tileMap[column][row] == 0;
        }
    }
    if (error.empty() && !open) {
        notes.push_back({0, "every cell", "no cell is open (tile 0): fighters stay where they are put and "
                                           "come back there, and no bonus appears"});
    }
    AddNotes(report, game.mapFile, notes);
    if (!error.empty()) {
        AddError(report, error);
    }
}

}  // namespace

CheckReport CheckFolder(const std::string& dir) {
    const InDirectory here(dir);
    CheckReport report;
    GameState game;
    const Reached reached = CheckConfiguration(report, game);
    if (reached.configuration) {
        CheckExplosionRange(report, game);
        CheckBanks(report, game, reached.fighters);
        CheckPalette(report);
        CheckMap(report, game);
    }
    return report;
}

CheckReport CheckMapFile(const std::string& path) {
    const std::filesystem::path where = path;
    const InDirectory here(where.has_parent_path() ? where.parent_path().string() : ".");
    CheckReport report;
    GameState game;
    game.mapFile = where.filename().string();
    CheckMap(report, game);
    return report;
}

int RunCheck(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 2, argc > 2 ? 1 : 0, {});
    const std::string what = arguments.positional.empty() ? "." : arguments.positional[0];
    std::error_code ignored;
    return PrintReport(std::filesystem::is_regular_file(what, ignored) ? CheckMapFile(what) : CheckFolder(what));
}

}  // namespace kx::tool
