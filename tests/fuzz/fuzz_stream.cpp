// A replay as a watcher reads it while it is written: the bytes come in
// pieces (the input's first byte says how long), and the playback grows
// with every block. However the bytes are cut, the stream must come to the
// same end as when they come at once, and a stream that closes must be a
// replay the file's reader takes as it stands.

#include <cstdint>
#include <cstring>
#include <string>

#include "harness.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_stream.h"
#include "state/errors.h"

using namespace kx;

namespace {

constexpr size_t kHeadBytes = 8;        // a length and a checksum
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

// Random bytes would almost never match a checksum: each one the reader
// tests is written first, the finished header after the blocks included.
void MakeChecksumsRight(std::string& b) {
    if (b.size() < kReplayHeaderBytes) {
        return;
    }
    Put32(b, kReplayHeaderBytes - 4, Sum(b, 0, kReplayHeaderBytes - 4));
    size_t pos = kReplayHeaderBytes;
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
        if (std::memcmp(b.data() + pos, "KXRE", 4) == 0 && b.size() - pos >= kReplayHeaderBytes) {
            Put32(b, pos + kReplayHeaderBytes - 4, Sum(b, pos, kReplayHeaderBytes - 4));
            return;
        }
        const uint32_t length = Get32(b, pos);
        if (length > b.size() - pos - kBlockHeadBytes) {
            return;
        }
        const std::string summed = b.substr(pos + 4, 4) + b.substr(pos + kBlockHeadBytes, length);
        Put32(b, pos + 8, Sum(summed, 0, summed.size()));
        pos += kBlockHeadBytes + length;
    }
}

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
    MakeChecksumsRight(bytes);
    if (Read(bytes, piece, true) != Read(bytes, bytes.size() + 1, false)) {
        __builtin_trap();
    }
    return 0;
}
