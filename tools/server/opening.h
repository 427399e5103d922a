#pragma once

// The opening of a meeting: the one line a client sends first, on a TCP
// connection (ended by "\n") or as the first WebSocket message, and the
// lines the server answers. After "PAIRED" the connection carries raw bytes
// both ways, and the server neither reads nor adds anything.
//
//   KX-MEET 1 HOST                      -> ROOM <n> <host-ticket>, later PAIRED
//   KX-MEET 1 HOST <n> <host-ticket> <lane>
//                                       -> WAIT, later PAIRED; or PAIRED
//   KX-MEET 1 JOIN <n>                  -> PAIRED <joiner-ticket>
//   KX-MEET 1 JOIN <n> <joiner-ticket> <lane>
//                                       -> WAIT, later PAIRED; or PAIRED
//   KX-MEET 1 HOST <n> <host-ticket> WATCH
//                                       -> WATCHERS <k>, then the host's
//                                          stream; WATCHERS <k> again each
//                                          time the number changes
//   KX-MEET 1 WATCH <n>                 -> WATCHING, then the stream from
//                                          its first byte, then live
//   KX-MEET 1 WATCH <n> PROVE           -> WAIT, later PAIRED: a watcher
//                                          proving it holds the watch code
//   KX-MEET 1 HOST <n> <host-ticket> PROVE <t>
//                                       -> PAIRED with the watcher whose
//                                          proof ticket t the source got
//   anything refused                    -> ERROR <WORD>, and the server closes
//
// A room is a host's, reached by its number. It has lanes, each pairing
// one of the host's connections with one of the joiner's: lane 0 is the
// front-ends' talk, opened by HOST and JOIN; lane 1 is the game's own link;
// lanes 2 and 3 are spare. Only the host's ticket opens the host's lanes,
// and only the ticket handed to the joiner of lane 0 opens the joiner's.
// A lane whose two ends are gone may be opened again (the next match's
// link); lane 0 again by the host, for the next caller after a refused
// one, whose JOIN then gets a new joiner's ticket.
//
// The watch lane is a lane of another kind: one source, the host's, whose
// bytes the server keeps from the first and fans out to every watcher, and
// sends nothing back but WATCHERS lines. A watcher gets the stream as it
// was sent; what it sends is read and thrown away, so nothing of it reaches
// the match, and it holds no ticket, so it takes no player's lane. The
// source's end (its half-close) ends every watcher's stream once it has
// the last byte. A stream ended otherwise ends with one line after the
// bytes it got (a text message on a WebSocket), and the connection closes:
//   END FULL    the room's stream reached the bound it may keep; the
//               source gets it too
//   END BEHIND  the watcher fell too far behind; it may watch again, from
//               the start
// A source may open the lane again once it is gone: its new stream is the
// next match's, and watchers who come after get that one.
//
// The stream is sealed under a secret only the host hands out, and only to
// a watcher who proves it knows the watch code. The server never learns
// the code: it pairs the two ends of the proof as it pairs a lane. A
// watcher's WATCH <n> PROVE needs the room's source open; the source is
// sent a line "PROVE <t>" among its WATCHERS lines, t a fresh ticket for
// this watcher alone, and the host answers on a connection of its own
// with HOST <n> <host-ticket> PROVE <t>. Once paired, the proof's bytes go
// both ways until either end closes. A watcher the host does not answer
// within a while is refused with EXPIRED; a room holds only a few waiting
// proofs at once (BUSY beyond), so that nobody floods its host with them,
// and each counts as a call of the watcher's address. An unknown or
// expired t is refused with TICKET.
// "KX-MEET 2" and new words leave version 1 as it is.
//
// Words of ERROR: VERSION, BAD (not an opening), ROOM (no such room),
// TICKET, LANE (no such lane), TAKEN (the lane is in use), BUSY (too much
// from this address), FULL (the server holds all the rooms it may),
// CLOSING (the server is stopping), EARLY (bytes before PAIRED), EXPIRED
// (waited too long, or the room's time is up). For the watch lane, TAKEN
// is a second source, BUSY too many watchers from the address, FULL too
// many watchers in the room. For a proof, ROOM is also a room whose watch
// source is not open.

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::meet {

inline constexpr int kOpeningVersion = 1;
// Longer than any opening; a longer line is not one.
inline constexpr size_t kOpeningMaxBytes = 120;
inline constexpr int kLanes = 4;
// The lane number that names the watch lane, which an opening names by a word.
inline constexpr int kWatchLane = kLanes;

// The lane number a proof's two ends are known by.
inline constexpr int kProofLane = kLanes + 1;

enum class OpeningKind { HostRoom, HostLane, JoinRoom, JoinLane, WatchSource, WatchRoom, WatchProve, HostProve };

struct Opening {
    OpeningKind kind = OpeningKind::HostRoom;
    uint32_t room = 0;
    std::string ticket;
    int lane = 0;
    std::string proof = {};  // HostProve's proof ticket
};

enum class MeetError { None, Version, Bad, Room, Ticket, Lane, Taken, Busy, Full, Closing, Early, Expired };

// The word after "ERROR " for each refusal.
const char* ErrorWord(MeetError error);

// Reads an opening line, without its end of line ("\r" is taken too).
// Refuses with Version or Bad.
MeetError ParseOpening(std::string_view line, Opening& opening);

// The text of an opening line, without "\n", as a client sends it.
std::string OpeningLine(const Opening& opening);

}  // namespace kx::meet
