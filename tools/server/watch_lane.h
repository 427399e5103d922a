#pragma once

// A room's watch lane: the host's one stream, kept from its first byte, and
// how far each watcher has been given it. Like the rest of the room table it
// holds no socket and reads no clock; a connection writes what WatchNext
// hands it and says so with WatchWritten.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx::meet {

using EndId = uint64_t;  // a connection; 0 is none

struct WatchLimits {
    size_t keptBytes = 8 * 1024 * 1024;    // a room's stream, from its start
    size_t behindBytes = 1024 * 1024;      // further behind than a watcher ever caught up to
    int watchersPerRoom = 200;
    int watchersPerAddress = 16;            // over all rooms
    int proofsWaiting = 4;                  // a room's watchers waiting for its host's answer
    int64_t proofWaitMs = 10 * 1000;        // for the host to answer one
};

// Why a watcher's stream ends other than by its source's end.
enum class WatchEnd { None, Full, Behind };
const char* WatchEndWord(WatchEnd end);

// One stream, shared by its watchers. Kept in pieces that never move, so
// that a write in flight may point into it while more is added.
struct WatchStream {
    static constexpr size_t kPieceBytes = 64 * 1024;
    std::deque<std::string> pieces;
    size_t size = 0;
    bool sourced = false;  // a source opened it
    bool ended = false;    // no more bytes will come
    bool full = false;     // ended by the bound
};

struct Watcher {
    EndId end = 0;
    std::string address;
    std::shared_ptr<WatchStream> stream;
    size_t given = 0;     // bytes written to it
    size_t nearest = 0;   // the least it was ever behind
};

// A watcher's proof of the watch code: waiting for the host's end while
// host is 0, then paired with it.
struct WatchProof {
    std::string ticket;
    EndId watcher = 0;
    EndId host = 0;
    int64_t sinceMs = 0;
};

struct WatchLane {
    EndId source = 0;
    std::vector<WatchProof> proofs;
    std::shared_ptr<WatchStream> stream;  // the one new watchers get
    std::vector<Watcher> watchers;
};

// The bytes of `stream` from `at`, within one piece; empty at its end.
std::string_view StreamBytes(const WatchStream& stream, size_t at);

// Adds what the source sent, as much as the bound leaves room for; true
// when the bound was reached and the stream ended by it.
bool AppendStream(WatchStream& stream, std::string_view bytes, size_t keptBytes);

// How many of the lane's watchers follow its current stream.
int WatchersOfStream(const WatchLane& lane);

}  // namespace kx::meet
