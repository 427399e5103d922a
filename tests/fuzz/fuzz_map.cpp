// A map file, read into the tile table.

#include "config/asset_files.h"
#include "harness.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ScratchFolder folder;
    fuzz::PutFile("ARENA.MAP", data, size);
    MemReset();
    GameState game;
    // With notes, as kx-tool check reads it: the same reading and more.
    ReadNotes notes;
    try {
        LoadMap(game, "ARENA.MAP", &notes);
    } catch (const FatalError&) {
        // A refusal is a fine answer to a bad file.
    }
    return 0;
}
