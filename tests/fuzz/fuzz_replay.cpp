// A replay file, read and made ready to play. Every part of a replay
// carries a checksum, which random bytes would almost never match: the
// target puts the right ones in first, so that what follows them is read.

#include <cstdint>
#include <cstring>
#include <string>

#include "harness.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "state/errors.h"

using namespace kx;

namespace {

constexpr size_t kHeaderBytes = kReplayHeaderBytes;
constexpr size_t kHeadBytes = 8;       // a length and a checksum
constexpr size_t kBlockHeadBytes = 12;  // a length, the frames reached, a checksum

uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    }
    return v;
}

void Put32(std::string& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>(v >> (8 * i));
    }
}

uint32_t Sum(const std::string& b, size_t from, size_t length) {
    return static_cast<uint32_t>(HashBytes(b.data() + from, length));
}

// Walks the file as the reader does and writes each checksum the reader
// will test; a length that runs past the end is left for the reader to
// refuse.
void MakeChecksumsRight(std::string& b) {
    if (b.size() < kHeaderBytes) {
        return;
    }
    Put32(b, kHeaderBytes - 4, Sum(b, 0, kHeaderBytes - 4));
    size_t pos = kHeaderBytes;
    if (b.size() - pos < kHeadBytes) {
        return;
    }
    const uint32_t dataLength = Get32(b, pos);
    if (dataLength > b.size() - pos - kHeadBytes) {
        return;
    }
    Put32(b, pos + 4, Sum(b, pos + kHeadBytes, dataLength));
    pos += kHeadBytes + dataLength;
    while (b.size() - pos >= kBlockHeadBytes) {
        const uint32_t length = Get32(b, pos);
        if (length > b.size() - pos - kBlockHeadBytes) {
            return;
        }
        const std::string summed = b.substr(pos + 4, 4) + b.substr(pos + kBlockHeadBytes, length);
        Put32(b, pos + 8, Sum(summed, 0, summed.size()));
        pos += kBlockHeadBytes + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    MakeChecksumsRight(bytes);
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
