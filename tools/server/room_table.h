#pragma once

// The rooms of one server: who waits on which lane of which room, and who
// is paired with whom. It knows connections only by number and time only as
// milliseconds it is handed, so it holds no socket and reads no clock.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "opening.h"
#include "watch_lane.h"

namespace kx::meet {

using EndId = uint64_t;  // a connection; 0 is none

struct RoomLimits {
    int roomsPerAddress = 8;
    // Calls (JOIN of a room) an address may make a minute, so that nobody
    // walks the room numbers to reach hosts they were not given.
    int callsPerMinute = 20;
    size_t rooms = 100000;
    int64_t waitMs = 10 * 60 * 1000;       // an end waiting for its partner
    int64_t idleMs = 15 * 60 * 1000;       // no byte carried and no lane opened
    int64_t lifetimeMs = 6 * 3600 * 1000;  // from the room's making, whatever happens
    int64_t emptyMs = 60 * 1000;           // with no connection left, kept for a lane to reopen
    WatchLimits watch;
};

// Several servers share players by the room number: this server makes only
// numbers n with n % count == index.
struct RoomShard {
    uint32_t index = 0;
    uint32_t count = 1;
};

struct Lane {
    EndId host = 0;
    EndId joiner = 0;
    int64_t waitingSinceMs = -1;  // while one end waits
};

struct Room {
    uint32_t number = 0;
    uint64_t serial = 0;  // names the room in the log, which never shows its number
    std::string hostTicket;
    std::string joinerTicket;  // empty until lane 0's first joiner
    std::string address;       // the host's
    int64_t madeMs = 0;
    int64_t lastUseMs = 0;
    int64_t emptySinceMs = -1;
    std::array<Lane, kLanes> lanes{};
    int lanesUsed = 0;  // a bit per lane ever paired
    int joiners = 0;    // lane 0 pairings
    uint64_t bytesCarried = 0;
    WatchLane watch;
    int watchersEver = 0;
};

// Fills the bytes with randomness; the server's draws from OpenSSL, a
// test's from a seed.
using RandomFill = void (*)(void* context, uint8_t* bytes, size_t count);

struct RoomTable {
    RoomLimits limits;
    RoomShard shard;
    RandomFill random = nullptr;
    void* randomContext = nullptr;
    std::unordered_map<uint32_t, Room> rooms;
    std::unordered_map<std::string, int> roomsOf;  // by the host's address
    // Calls of each address in the current minute, which starts at callsMinuteMs.
    std::unordered_map<std::string, int> callsOf;
    std::unordered_map<std::string, int> watchersOf;  // by the watcher's address
    int64_t callsMinuteMs = 0;
    uint64_t nextSerial = 1;
    bool closing = false;  // no new room, no new waiting
};

// What an opening comes to: an error, or the room with either the partner
// now paired (partner != 0) or a wait. ticket is the one to hand the
// client: the host's for a new room, the joiner's for lane 0's joiner.
// The watch lane's ends get the stream they feed or follow instead, and
// how many follow it now. A watcher's proof waits with its ticket, which
// the watch source (asked) is to be sent.
struct MeetOutcome {
    MeetError error = MeetError::None;
    uint32_t room = 0;
    int lane = 0;
    std::string ticket;
    EndId partner = 0;
    std::shared_ptr<WatchStream> stream;
    int watchers = 0;
    EndId asked = 0;
};

MeetOutcome Meet(RoomTable& table, const Opening& opening, EndId end, const std::string& address, int64_t nowMs);

// The connection `end` on that lane (kWatchLane: the watch lane's source
// or a watcher) is gone, waiting or paired. A source gone ends its stream.
void EndGone(RoomTable& table, uint32_t room, int lane, EndId end, int64_t nowMs);

// Bytes carried in a room keep it from idling.
void Carried(RoomTable& table, uint32_t room, size_t bytes, int64_t nowMs);

// What the source sent comes to: the watchers to close as too far behind,
// and whether the stream reached its bound and ended by it.
struct Fed {
    std::vector<EndId> behind;
    bool full = false;
};
Fed FeedWatchers(RoomTable& table, uint32_t room, std::string_view bytes, int64_t nowMs);

// What the watcher is to be written next, within one piece of its stream;
// empty when it has all there is.
std::string_view WatchNext(const RoomTable& table, uint32_t room, EndId watcher);

// The watcher took `bytes` more.
void WatchWritten(RoomTable& table, uint32_t room, EndId watcher, size_t bytes);

// The watch lane's source and how many follow its stream; 0 and 0 when
// there is no such room or no source.
std::pair<EndId, int> WatchSource(const RoomTable& table, uint32_t room);

// Why a room ended, for its log line.
enum class RoomEnd { Empty, Idle, Lifetime, Waited, Stopped };
const char* RoomEndWord(RoomEnd end);

struct Expired {
    std::vector<EndId> ends;  // to close
    std::vector<std::pair<Room, RoomEnd>> rooms;  // to log
};

// Ends waits that lasted too long and rooms whose time is up.
Expired Expire(RoomTable& table, int64_t nowMs);

// Every room, for a stopping server that gave its matches all the time
// they get.
Expired CloseAll(RoomTable& table);

}  // namespace kx::meet
