#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/replay/replay_file.h"

namespace kx {

// A replay read while it is still being written: its header and data, then
// its blocks, each one read once it has come whole, then the header again
// as the finished file has it (a stream cannot go back to rewrite its
// start). What has come is held whole, so that the replay kept at the end
// is the file the recording side kept.
struct ReplayStream {
    std::string name;   // as a refusal names it
    std::string bytes;  // everything that has come
    size_t whole = 0;   // the bytes read so far: the header, the data, whole blocks
    uint32_t previousFrame = 0;  // of the last record read, for the next block's
    bool started = false;  // the header and the data have come
    bool closed = false;   // the finished header has come
    Replay replay;         // what the whole bytes hold
};

// Takes what came next. Returns true when it made more of the replay
// readable (its start, another block, its end). Throws FatalError, one line
// naming the stream, for anything that is not a replay of ours, of a
// version this game reads, or for a damaged byte.
bool ReplayStreamTake(ReplayStream& stream, const std::string& more);

// The finished replay as its file holds it; only once closed.
std::string ReplayStreamFile(const ReplayStream& stream);

}  // namespace kx
