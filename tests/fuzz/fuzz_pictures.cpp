// The same bytes as a picture bank and as GRADIENT.PAL: the bank is loaded
// and every picture drawn wholly on the page and across each of its edges,
// so any header a file may give reaches the drawing.

#include "config/asset_files.h"
#include "harness.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"
#include "video/pages.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ScratchFolder folder;
    fuzz::PutFile("TILES.SPR", data, size);
    fuzz::PutFile("GRADIENT.PAL", data, size);
    MemReset();
    GameState game;
    CreateFighterTables(game);
    try {
        LoadPalette(game);
        LoadPictureBank(game, "TILES.SPR", 0);
    } catch (const FatalError&) {
        // A refusal is a fine answer to a bad file.
        return 0;
    }
    static const int kPlaces[][2] = {{0, 0}, {155, 95}, {315, 195}, {-5, -5}, {-3, 100}, {310, 199}};
    for (int picture = 0; picture < kPicturesPerBank; ++picture) {
        for (const auto& place : kPlaces) {
            DrawSprite(place[0], place[1], game.spriteBanks[0], picture, *game.framePage);
        }
    }
    return 0;
}
