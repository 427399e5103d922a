/*
 * Composes the background picture of an arena outside the game. RenderArena enters the data folder
 * through InDirectory, fills a local GameState from the folder's files, and copies out the page
 * that DrawBackground leaves there. The folder has to be entered first, because the files are then
 * opened by relative names, mapFile among them.
 */
#include "kx_tool/map_render.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "config/asset_files.h"
#include "config/global_options.h"
#include "kx_tool/tool_common.h"
#include "platform/files.h"
#include "platform/backend.h"
#include "platform/random.h"
#include "state/errors.h"
#include "video/background.h"

namespace kx::tool {

// Notes the old folder before leaving it; if either step throws, the process is still where it
// was.
InDirectory::InDirectory(const std::string& dir) {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof(here)) == nullptr) {
        throw FatalError(std::string("cannot tell the current directory: ") + std::strerror(errno));
    }
    previous = here;
    if (::chdir(dir.c_str()) != 0) {
        throw FatalError(dir + ": cannot enter the directory: " + std::strerror(errno));
    }
}

InDirectory::~InDirectory() {
    if (::chdir(previous.c_str()) != 0) {
        // A destructor must not throw, least of all while a FatalError is unwinding, so this only
        // warns.
        Warn("cannot go back to " + previous);
    }
}

RenderedArena RenderArena(const std::string& dir, uint64_t seed, const std::string& mapFile) {
    const InDirectory here(dir);
    GameState game;
    ReadGlobalOptions(game);
    if (!mapFile.empty()) {
        game.mapFile = mapFile;
    }
    // Only the tile set is drawn; the fighter tables are not needed.
    game.spriteBanks.assign(1, SpriteBank{});
    LoadPictureBank(game, game.tileSetFile, 0);
    RenderedArena arena;
    // The game would create a missing palette; a picture of it must not.
    if (FileExists("GRADIENT.PAL")) {
        arena.colours = DecodePalette(ReadWholeFile("GRADIENT.PAL"));
    } else {
        Warn(dir + ": no GRADIENT.PAL: the game shows every colour black; the picture keeps the colour numbers");
    }
    LoadMap(game, game.mapFile);
    ResetCommonPlatform();
    // Seeded just before drawing, so that loading cannot shift the random sequence.
    RandomSeed(seed);
    DrawBackground(game);
    arena.page = *game.backgroundPage;
    return arena;
}

}  // namespace kx::tool
