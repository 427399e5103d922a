// A replay as a watcher reads it while it is written: the bytes come in
// pieces (the input's first byte says how long), and the playback grows
// with every block. However the bytes are cut, the stream must come to the
// same end as when they come at once, and a stream that closes must be a
// replay the file's reader takes as it stands.

#include <cstdint>
#include <string>

#include "harness.h"
#include "replay_checksums.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_stream.h"
#include "state/errors.h"

using namespace kx;

namespace {

// "closed", "open" or "refused": where the stream comes to.
std::string Read(const std::string& bytes, size_t piece, bool play) {
    ReplayStream s;
    s.name = "fuzz.kxs";
    try {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            if (ReplayStreamTake(s, bytes.substr(at, piece)) && play) {
                if (!PlaybackOn()) {
                    PlaybackStart(s.replay);
                } else {
                    PlaybackGrow(s.replay);
                }
            }
        }
    } catch (const FatalError&) {
        PlaybackReset();
        return "refused";
    }
    PlaybackReset();
    if (!s.closed) {
        return "open";
    }
    const Replay file = ParseReplay(ReplayStreamFile(s), "fuzz.kxr");
    if (!file.header.finished || file.records.size() != s.replay.records.size()) {
        __builtin_trap();
    }
    return "closed";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t piece = 1 + data[0] % 97;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::MakeReplayChecksumsRight(bytes, true);
    if (Read(bytes, piece, true) != Read(bytes, bytes.size() + 1, false)) {
        __builtin_trap();
    }
    return 0;
}
