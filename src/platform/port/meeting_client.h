#pragma once

// The native side of kx-server's meeting: connects to HOST:PORT, sends the
// opening (tools/server/opening.h has its words) and hands back a
// connected, non-blocking socket that, once paired, carries raw bytes both
// ways; nothing past the server's answer has been read from it. The
// waits poll, so they end at their deadline or when the cancel hook says
// so (Esc on a waiting screen).

#include <cstdint>
#include <string>

namespace kx {

enum class MeetingKind {
    HostRoom,  // a new room: its number and the host's ticket come back
    HostLane,  // another lane of the host's room
    JoinRoom,  // lane 0 of a room: the joiner's ticket comes back
    JoinLane,  // another lane, with the joiner's ticket
    // The watch lane's:
    WatchSource,  // the host's stream into the room: WATCHERS <k> comes back
    WatchRoom,    // a watcher of the stream: WATCHING, then the stream
    WatchProve,   // a watcher's proof of the watch code: waits for the host
    HostProve,    // the host's end of the proof whose ticket is `proof`
};

struct MeetingAsk {
    std::string server;  // HOST:PORT
    MeetingKind kind = MeetingKind::HostRoom;
    uint32_t room = 0;
    std::string ticket;
    int lane = 0;
    std::string proof = {};
};

struct MeetingWait {
    int64_t timeoutMs = 10000;
    // True to give up; asked about every 50 ms.
    bool (*cancelled)(void* context) = nullptr;
    void* context = nullptr;
};

enum class MeetingStatus {
    Paired,     // fd carries raw bytes to the partner
    Waiting,    // fd waits for the partner: MeetingAwaitPartner
    Refused,    // the server's word is in `error`
    Failed,     // no connection, or it broke; `error` says why
    TimedOut,
    Cancelled,
};

struct MeetingStep {
    MeetingStatus status = MeetingStatus::Failed;
    int fd = -1;  // the caller's to close, whatever the status
    uint32_t room = 0;
    std::string ticket;  // the host's for HostRoom, the joiner's for JoinRoom
    std::string error;   // "TAKEN", or a line saying what failed
    int watchers = 0;    // for WatchSource: how many watch now
};

// Connects and sends the opening; returns on the server's first answer.
MeetingStep OpenMeeting(const MeetingAsk& ask, const MeetingWait& wait);

// Waits on a Waiting connection until the partner comes.
MeetingStep AwaitPartner(int fd, const MeetingWait& wait);

}  // namespace kx
