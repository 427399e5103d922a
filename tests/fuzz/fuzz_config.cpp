// KX.DAT as the game reads it: both scans, the global options and then the
// fighter entries over the tables MAXPLAYERS sizes.

#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "harness.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ScratchFolder folder;
    fuzz::PutFile("KX.DAT", data, size);
    MemReset();
    GameState game;
    // With notes, as kx-tool check reads it: the same reading and more.
    ReadNotes notes;
    try {
        ReadGlobalOptions(game, &notes);
        CreateFighterTables(game);
        ReadFighterEntries(game, &notes);
    } catch (const FatalError&) {
        // A refusal is a fine answer to a bad file.
    }
    return 0;
}
