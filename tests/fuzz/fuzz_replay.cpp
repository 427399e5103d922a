// A replay file, read and made ready to play, its checksums put right first
// so that what follows them is read.

#include <cstdint>
#include <string>

#include "harness.h"
#include "replay_checksums.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "state/errors.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::MakeReplayChecksumsRight(bytes, false);
    try {
        Replay replay = ParseReplay(bytes, "fuzz.kxr");
        // Whatever the file claims, what is read plays no longer than the
        // longest match: a forged count would have the playback run, and
        // hold records, for hours.
        const uint32_t frames = replay.header.finished ? replay.header.frames : replay.framesReached;
        if (frames > MostReplayFrames(kReplayLongestMatchSeconds, replay.linkBytes)) {
            __builtin_trap();
        }
        PlaybackStart(std::move(replay));
        PlaybackReset();
    } catch (const FatalError&) {
        // A refusal is a fine answer to a bad file.
    }
    return 0;
}
