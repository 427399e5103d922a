/*
 * Decides which connections meet: Meet turns a parsed opening into a place in a room or a refusal,
 * and EndGone gives that place back. The source's bytes come in through FeedWatchers and go out by
 * turns of WatchNext and WatchWritten. Nothing is closed or sent here; the functions return the
 * ids to act on, and the caller reports each connection that goes with EndGone. All state is in
 * the RoomTable handed in and no lock is taken, so calls on one table must not overlap. Expire has
 * to be called again and again, since no wait or room ends by itself.
 */
#include "room_table.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace kx::meet {

namespace {

constexpr size_t kTicketBytes = 16;

// Writes each random byte as two hex digits, the high half first: 0xAF becomes "af", and 16 bytes
// make a ticket of 32 characters.
std::string NewTicket(RoomTable& table) {
    uint8_t bytes[kTicketBytes];
    table.random(table.randomContext, bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string ticket;
    for (uint8_t b : bytes) {
        ticket += kHex[b >> 4];
        ticket += kHex[b & 15];
    }
    return ticket;
}

// The limit must not be 0, as the value is reduced by a remainder. The bytes are joined high
// first, so a seeded fill gives the same numbers on any machine.
uint32_t RandomBelow(RoomTable& table, uint32_t limit) {
    uint8_t bytes[4];
    table.random(table.randomContext, bytes, sizeof bytes);
    uint32_t value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    return value % limit;
}

// As short a number as leaves nine in ten of its kind free, so that the
// code read out stays short while a guess mostly finds no room.
uint32_t NewRoomNumber(RoomTable& table) {
    uint64_t space = 10;
    // The range grows tenfold until this server's share of it is more than ten times the rooms it
    // holds. With a count of 1, no rooms give numbers below 10, one room gives numbers below 100,
    // and ten rooms give numbers below 1000. The top range still fits in 32 bits.
    while (space < 1000000000 && table.rooms.size() * 10 >= space / table.shard.count) {
        space *= 10;
    }
    for (int tries = 0;; ++tries) {
        // Thirty-two misses in a row widen the range rather than going on in a crowded one. Once
        // the range is at its top, the loop draws until a number is free.
        if (tries == 32 && space < 1000000000) {
            space *= 10;
            tries = 0;
        }
        uint32_t n = RandomBelow(table, static_cast<uint32_t>(space));
        // Moves the draw onto this server's numbers: with count 4 and index 1, 87 becomes 87 - 3 +
        // 1 = 85. That can pass the end of the range (count 3, index 2 and 99 give 101), and it
        // can give 0, so both are tested below.
        n = n - n % table.shard.count + table.shard.index;
        if (n != 0 && n < space && table.rooms.find(n) == table.rooms.end()) {
            return n;
        }
    }
}

// An empty held ticket matches nothing, not even an empty one given, so a room that has had no
// joiner refuses the joiner's lanes. Once the lengths agree, the time taken does not tell how many
// characters were right.
bool SameTicket(const std::string& given, const std::string& held) {
    return !held.empty() && given.size() == held.size() && CRYPTO_memcmp(given.data(), held.data(), held.size()) == 0;
}

MeetOutcome Refused(MeetError error) {
    MeetOutcome outcome;
    outcome.error = error;
    return outcome;
}

// `end` takes its side of a lane: paired at once when the other side waits.
MeetOutcome TakeSide(Room& room, int laneIndex, bool host, EndId end, int64_t nowMs, bool closing) {
    Lane& lane = room.lanes[laneIndex];
    EndId& mine = host ? lane.host : lane.joiner;
    EndId other = host ? lane.joiner : lane.host;
    // A side in use is not handed over; it opens again only after EndGone has set it back to 0.
    if (mine != 0) {
        return Refused(MeetError::Taken);
    }
    // A stopping server still lets an end complete a pair that is half there, but starts no new
    // wait.
    if (other == 0 && closing) {
        return Refused(MeetError::Closing);
    }
    mine = end;
    room.lastUseMs = nowMs;
    // -1 stops the countdown that EndGone started when the last connection left; otherwise Expire
    // would end a room that is in use again.
    room.emptySinceMs = -1;
    MeetOutcome outcome;
    outcome.room = room.number;
    outcome.lane = laneIndex;
    outcome.partner = other;
    if (other != 0) {
        lane.waitingSinceMs = -1;
        // Lane 2 sets the value 4. The bits stay set after the lane ends, and Expire reads them to
        // tell a room where nobody ever paired.
        room.lanesUsed |= 1 << laneIndex;
    } else {
        lane.waitingSinceMs = nowMs;
    }
    return outcome;
}

// To be called once for each watcher taken off a lane, to match the one count OpenWatcher added.
// An address whose count reaches 0 loses its entry, so the map does not keep those who have left.
void LetWatcherGo(RoomTable& table, const std::string& address) {
    auto count = table.watchersOf.find(address);
    if (count != table.watchersOf.end() && --count->second <= 0) {
        table.watchersOf.erase(count);
    }
}

namespace {

// A room's watch lane took one more end: the room is in use again.
MeetOutcome WatchLaneJoined(Room& room, int64_t nowMs) {
    room.lastUseMs = nowMs;
    room.emptySinceMs = -1;
    MeetOutcome outcome;
    outcome.room = room.number;
    outcome.lane = kWatchLane;
    outcome.stream = room.watch.stream;
    outcome.watchers = WatchersOfStream(room.watch);
    return outcome;
}

}  // namespace

MeetOutcome OpenSource(RoomTable& table, Room& room, const Opening& opening, EndId end, int64_t nowMs) {
    if (!SameTicket(opening.ticket, room.hostTicket)) {
        return Refused(MeetError::Ticket);
    }
    WatchLane& lane = room.watch;
    if (lane.source != 0) {
        return Refused(MeetError::Taken);
    }
    if (table.closing) {
        return Refused(MeetError::Closing);
    }
    // A source after one that went is the next match's stream.
    if (!lane.stream || lane.stream->sourced) {
        // A stream made for early watchers has no source yet and is kept, so they get this
        // source's bytes. Otherwise a new stream replaces the lane's, while watchers of the old
        // one still hold it through their own pointer and can finish it.
        lane.stream = std::make_shared<WatchStream>();
    }
    lane.stream->sourced = true;
    lane.source = end;
    return WatchLaneJoined(room, nowMs);
}

MeetOutcome OpenWatcher(RoomTable& table, Room& room, EndId end, const std::string& address, int64_t nowMs) {
    WatchLane& lane = room.watch;
    if (table.closing) {
        return Refused(MeetError::Closing);
    }
    if (static_cast<int>(lane.watchers.size()) >= table.limits.watch.watchersPerRoom) {
        return Refused(MeetError::Full);
    }
    // This makes an entry of 0 for a new address. The count goes up only after the last refusal,
    // so a watcher turned away takes up none of the address's allowance.
    int& mine = table.watchersOf[address];
    if (mine >= table.limits.watch.watchersPerAddress) {
        return Refused(MeetError::Busy);
    }
    ++mine;
    // Watchers may come before the host's stream does.
    if (!lane.stream) {
        lane.stream = std::make_shared<WatchStream>();
    }
    Watcher watcher;
    watcher.end = end;
    watcher.address = address;
    watcher.stream = lane.stream;
    // The whole backlog counts as the starting distance: one who comes when the stream holds 5000
    // bytes starts with nearest at 5000, and FeedWatchers measures lost ground from there.
    watcher.nearest = lane.stream->size;
    lane.watchers.push_back(std::move(watcher));
    room.watchersEver++;
    MeetOutcome outcome = WatchLaneJoined(room, nowMs);
    // Here partner is the source, or 0 while none is open; the watcher is not paired with it as on
    // a lane.
    outcome.partner = lane.source;
    return outcome;
}

// A watcher asks to prove the watch code: it waits for the host's end,
// which the source is asked for.
MeetOutcome OpenProof(RoomTable& table, Room& room, EndId end, int64_t nowMs) {
    WatchLane& lane = room.watch;
    if (table.closing) {
        return Refused(MeetError::Closing);
    }
    // Without a source there is nobody to pass the proof's ticket to the host, so the wait could
    // not be answered.
    if (lane.source == 0) {
        return Refused(MeetError::Room);
    }
    // Only unanswered proofs count towards the limit. Answered ones stay in the list until an end
    // leaves, but hold no waiting place.
    int waiting = 0;
    for (const WatchProof& p : lane.proofs) {
        waiting += p.host == 0 ? 1 : 0;
    }
    if (waiting >= table.limits.watch.proofsWaiting) {
        return Refused(MeetError::Busy);
    }
    WatchProof proof;
    proof.ticket = NewTicket(table);
    proof.watcher = end;
    proof.sinceMs = nowMs;
    lane.proofs.push_back(proof);
    room.lastUseMs = nowMs;
    room.emptySinceMs = -1;
    MeetOutcome outcome;
    outcome.room = room.number;
    outcome.lane = kProofLane;
    outcome.ticket = proof.ticket;
    outcome.asked = lane.source;
    return outcome;
}

// The host's end of a proof pairs with the watcher waiting on its ticket.
MeetOutcome AnswerProof(RoomTable& table, Room& room, const Opening& opening, EndId end, int64_t nowMs) {
    // Two tickets are needed: the room's shows that the caller is the host, and the proof's picks
    // the watcher.
    if (!SameTicket(opening.ticket, room.hostTicket)) {
        return Refused(MeetError::Ticket);
    }
    for (WatchProof& p : room.watch.proofs) {
        // A proof with its host set is passed over, so each ticket pairs once. One that Expire has
        // removed is simply not found, and ends in the same refusal as a wrong one.
        if (p.host == 0 && SameTicket(opening.proof, p.ticket)) {
            if (table.closing) {
                return Refused(MeetError::Closing);
            }
            p.host = end;
            room.lastUseMs = nowMs;
            MeetOutcome outcome;
            outcome.room = room.number;
            outcome.lane = kProofLane;
            outcome.partner = p.watcher;
            return outcome;
        }
    }
    return Refused(MeetError::Ticket);
}

Watcher* FindWatcher(Room& room, EndId end) {
    for (Watcher& w : room.watch.watchers) {
        if (w.end == end) {
            return &w;
        }
    }
    return nullptr;
}

// The counts by address are given back before the erase, because the addresses are read from the
// room itself.
void Forget(RoomTable& table, std::unordered_map<uint32_t, Room>::iterator it) {
    for (const Watcher& w : it->second.watch.watchers) {
        LetWatcherGo(table, w.address);
    }
    auto count = table.roomsOf.find(it->second.address);
    if (count != table.roomsOf.end() && --count->second <= 0) {
        table.roomsOf.erase(count);
    }
    table.rooms.erase(it);
}

}  // namespace

// HostRoom makes a room and seats its host on lane 0 in one step. The other kinds look up an
// existing room, and those that carry no ticket are first counted as calls. An outcome with an
// error has seated nobody.
MeetOutcome Meet(RoomTable& table, const Opening& opening, EndId end, const std::string& address, int64_t nowMs) {
    if (opening.kind == OpeningKind::HostRoom) {
        if (table.closing) {
            return Refused(MeetError::Closing);
        }
        if (table.rooms.size() >= table.limits.rooms) {
            return Refused(MeetError::Full);
        }
        int& mine = table.roomsOf[address];
        if (mine >= table.limits.roomsPerAddress) {
            return Refused(MeetError::Busy);
        }
        ++mine;
        Room room;
        room.number = NewRoomNumber(table);
        room.serial = table.nextSerial++;
        room.hostTicket = NewTicket(table);
        room.address = address;
        room.madeMs = nowMs;
        uint32_t number = room.number;
        Room& made = table.rooms.emplace(number, std::move(room)).first->second;
        // Closing was refused above and the lane is new, so this cannot fail and the room is not
        // left without its host.
        MeetOutcome outcome = TakeSide(made, 0, true, end, nowMs, false);
        outcome.ticket = made.hostTicket;
        return outcome;
    }
    if (opening.kind == OpeningKind::JoinRoom || opening.kind == OpeningKind::WatchRoom ||
        opening.kind == OpeningKind::WatchProve) {
        // A watcher too names a room it was given, and may not walk them.
        if (nowMs - table.callsMinuteMs >= 60000) {
            // One minute is shared by all addresses. It starts anew with the first call that comes
            // 60000 ms or more after its start, and all counts go at once.
            table.callsOf.clear();
            table.callsMinuteMs = nowMs;
        }
        // Counted before the room is looked up, so a call to a number with no room counts too, as
        // does a refused one. With a limit of 20, the 21st call in the minute is refused.
        if (++table.callsOf[address] > table.limits.callsPerMinute) {
            return Refused(MeetError::Busy);
        }
    }
    auto it = table.rooms.find(opening.room);
    if (it == table.rooms.end()) {
        return Refused(MeetError::Room);
    }
    Room& room = it->second;
    switch (opening.kind) {
        case OpeningKind::HostLane:
            if (!SameTicket(opening.ticket, room.hostTicket)) {
                return Refused(MeetError::Ticket);
            }
            // TakeSide indexes the lanes without a check, so the opening's lane must already lie
            // from 0 to 3.
            return TakeSide(room, opening.lane, true, end, nowMs, table.closing);
        case OpeningKind::JoinRoom: {
            // Lane 0 takes a caller only while the host waits there.
            if (room.lanes[0].host == 0 || room.lanes[0].joiner != 0) {
                return Refused(MeetError::Taken);
            }
            // The host is known to be waiting and the joiner's side to be free, so this pairs at
            // once, even while the server is closing.
            MeetOutcome outcome = TakeSide(room, 0, false, end, nowMs, table.closing);
            if (outcome.error == MeetError::None) {
                // The new ticket replaces the one before, so an earlier caller can open no more of
                // the joiner's lanes.
                room.joinerTicket = NewTicket(table);
                room.joiners++;
                outcome.ticket = room.joinerTicket;
            }
            return outcome;
        }
        case OpeningKind::JoinLane:
            if (!SameTicket(opening.ticket, room.joinerTicket)) {
                return Refused(MeetError::Ticket);
            }
            // The joiner's side of lane 0 is taken only through JoinRoom, which hands out the
            // ticket.
            if (opening.lane == 0) {
                return Refused(MeetError::Lane);
            }
            return TakeSide(room, opening.lane, false, end, nowMs, table.closing);
        case OpeningKind::WatchSource: return OpenSource(table, room, opening, end, nowMs);
        case OpeningKind::WatchRoom: return OpenWatcher(table, room, end, address, nowMs);
        case OpeningKind::WatchProve: return OpenProof(table, room, end, nowMs);
        case OpeningKind::HostProve: return AnswerProof(table, room, opening, end, nowMs);
        case OpeningKind::HostRoom: break;
    }
    return Refused(MeetError::Bad);
}

namespace {

// Either end of a proof gone ends it: the other is being closed too.
bool ProofEndGone(Room& room, EndId end) {
    auto& proofs = room.watch.proofs;
    for (auto p = proofs.begin(); p != proofs.end(); ++p) {
        if (p->watcher == end || p->host == end) {
            proofs.erase(p);
            return true;
        }
    }
    return false;
}

bool WatchEndGone(RoomTable& table, Room& room, EndId end) {
    WatchLane& lane = room.watch;
    if (lane.source == end) {
        lane.source = 0;
        // The stream is marked, not dropped, so watchers can still read what they lack. OpenSource
        // made sure there is one before it set the source.
        lane.stream->ended = true;
        return true;
    }
    for (auto w = lane.watchers.begin(); w != lane.watchers.end(); ++w) {
        if (w->end == end) {
            LetWatcherGo(table, w->address);
            lane.watchers.erase(w);
            return true;
        }
    }
    return false;
}

}  // namespace

// The end must not be 0, which would match an empty side. An end no longer listed, such as a
// watcher FeedWatchers has dropped, changes nothing, not even the time of last use.
void EndGone(RoomTable& table, uint32_t number, int laneIndex, EndId end, int64_t nowMs) {
    auto it = table.rooms.find(number);
    if (it == table.rooms.end() || laneIndex < 0 || laneIndex > kProofLane) {
        return;
    }
    Room& room = it->second;
    if (laneIndex == kProofLane) {
        if (!ProofEndGone(room, end)) {
            return;
        }
    } else if (laneIndex == kWatchLane) {
        if (!WatchEndGone(table, room, end)) {
            return;
        }
    } else {
        Lane& lane = room.lanes[laneIndex];
        if (lane.host == end) {
            lane.host = 0;
        } else if (lane.joiner == end) {
            lane.joiner = 0;
        } else {
            return;
        }
        // A lane half gone is over: its other end is being closed too.
        lane.waitingSinceMs = -1;
    }
    room.lastUseMs = nowMs;
    bool anyone = room.watch.source != 0 || !room.watch.watchers.empty() || !room.watch.proofs.empty();
    for (const Lane& l : room.lanes) {
        anyone = anyone || l.host != 0 || l.joiner != 0;
    }
    // With emptyMs at 60000, a room left at 1000000 ends at the first Expire from 1060000 on,
    // unless someone comes back before.
    if (!anyone) {
        room.emptySinceMs = nowMs;
    }
}

void Carried(RoomTable& table, uint32_t number, size_t bytes, int64_t nowMs) {
    auto it = table.rooms.find(number);
    if (it != table.rooms.end()) {
        // This puts off only the idle end; the room's lifetime runs on from its making.
        it->second.lastUseMs = nowMs;
        it->second.bytesCarried += bytes;
    }
}

Fed FeedWatchers(RoomTable& table, uint32_t number, std::string_view bytes, int64_t nowMs) {
    Fed fed;
    auto it = table.rooms.find(number);
    if (it == table.rooms.end() || !it->second.watch.stream) {
        return fed;
    }
    Room& room = it->second;
    Carried(table, number, bytes.size(), nowMs);
    WatchLane& lane = room.watch;
    WatchStream& stream = *lane.stream;
    // Behind by more than the bound beyond the nearest it ever came: a late
    // watcher starts far behind and is not dropped for it, only for losing
    // ground. What just came is nobody's fault yet.
    size_t before = stream.size;
    // The size was taken before this, so that the bytes just added do not count against a watcher
    // who has had no chance to take them.
    fed.full = AppendStream(stream, bytes, table.limits.watch.keptBytes);
    for (auto w = lane.watchers.begin(); w != lane.watchers.end();) {
        // With nearest at 100 and a bound of 500, a watcher 600 bytes behind stays and one 601
        // behind is dropped. Watchers still finishing an earlier stream are left alone, as this
        // one's size says nothing of their distance.
        if (w->stream == lane.stream && before - w->given > w->nearest + table.limits.watch.behindBytes) {
            fed.behind.push_back(w->end);
            LetWatcherGo(table, w->address);
            w = lane.watchers.erase(w);
        } else {
            ++w;
        }
    }
    return fed;
}

std::string_view WatchNext(const RoomTable& table, uint32_t number, EndId watcher) {
    auto it = table.rooms.find(number);
    if (it == table.rooms.end()) {
        return {};
    }
    for (const Watcher& w : it->second.watch.watchers) {
        if (w.end == watcher) {
            // Nothing is marked as taken here: the place in the stream moves only in WatchWritten,
            // so that must follow each write, or the same bytes come again.
            return StreamBytes(*w.stream, w.given);
        }
    }
    return {};
}

void WatchWritten(RoomTable& table, uint32_t number, EndId watcher, size_t bytes) {
    auto it = table.rooms.find(number);
    if (it == table.rooms.end()) {
        return;
    }
    if (Watcher* w = FindWatcher(it->second, watcher)) {
        // The cap keeps the subtraction below from wrapping round. With 1000 bytes in the stream
        // and 400 given, 300 more make 700 given and a distance of 300; nearest takes that only if
        // it is smaller than before.
        w->given = std::min(w->given + bytes, w->stream->size);
        w->nearest = std::min(w->nearest, w->stream->size - w->given);
    }
}

std::pair<EndId, int> WatchSource(const RoomTable& table, uint32_t number) {
    auto it = table.rooms.find(number);
    if (it == table.rooms.end() || it->second.watch.source == 0) {
        return {0, 0};
    }
    return {it->second.watch.source, WatchersOfStream(it->second.watch)};
}

const char* RoomEndWord(RoomEnd end) {
    switch (end) {
        case RoomEnd::Empty: return "left";
        case RoomEnd::Idle: return "idle";
        case RoomEnd::Lifetime: return "lifetime";
        case RoomEnd::Waited: return "waited too long";
        case RoomEnd::Stopped: return "server stopped";
    }
    return "left";
}

namespace {

// Only gathers the ends and copies the room for the log; the table is unchanged, so the caller
// must still Forget the room.
void CloseRoom(Expired& expired, const Room& room, RoomEnd why) {
    for (const Lane& lane : room.lanes) {
        for (EndId end : {lane.host, lane.joiner}) {
            if (end != 0) {
                expired.ends.push_back(end);
            }
        }
    }
    if (room.watch.source != 0) {
        expired.ends.push_back(room.watch.source);
    }
    for (const Watcher& w : room.watch.watchers) {
        expired.ends.push_back(w.end);
    }
    for (const WatchProof& p : room.watch.proofs) {
        for (EndId end : {p.watcher, p.host}) {
            if (end != 0) {
                expired.ends.push_back(end);
            }
        }
    }
    expired.rooms.emplace_back(room, why);
}

}  // namespace

Expired Expire(RoomTable& table, int64_t nowMs) {
    Expired expired;
    for (auto it = table.rooms.begin(); it != table.rooms.end();) {
        Room& room = it->second;
        RoomEnd why = RoomEnd::Empty;
        bool ends = true;
        // The first reason that holds is the one logged, so a room that is both too old and idle
        // ends as Lifetime.
        if (nowMs - room.madeMs >= table.limits.lifetimeMs) {
            why = RoomEnd::Lifetime;
        } else if (nowMs - room.lastUseMs >= table.limits.idleMs) {
            why = RoomEnd::Idle;
        } else if (room.emptySinceMs >= 0 && nowMs - room.emptySinceMs >= table.limits.emptyMs) {
            why = RoomEnd::Empty;
        } else if (room.lanes[0].waitingSinceMs >= 0 && room.lanes[0].joiner == 0 &&
                   nowMs - room.lanes[0].waitingSinceMs >= table.limits.waitMs && room.lanesUsed == 0) {
            // Nobody came: the whole room goes with its host.
            why = RoomEnd::Waited;
        } else {
            ends = false;
            for (Lane& lane : room.lanes) {
                // A waiting lane has just one end, which is the one picked. It keeps its place
                // here and is listed again by later calls until EndGone clears it.
                if (lane.waitingSinceMs >= 0 && nowMs - lane.waitingSinceMs >= table.limits.waitMs) {
                    expired.ends.push_back(lane.host != 0 ? lane.host : lane.joiner);
                }
            }
            // A proof the host did not answer in time goes; its watcher is
            // told so as it is closed.
            auto& proofs = room.watch.proofs;
            for (auto p = proofs.begin(); p != proofs.end();) {
                // An answered proof has no time limit of its own; it lasts until an end leaves or
                // the room ends.
                if (p->host == 0 && nowMs - p->sinceMs >= table.limits.watch.proofWaitMs) {
                    expired.ends.push_back(p->watcher);
                    p = proofs.erase(p);
                } else {
                    ++p;
                }
            }
        }
        if (ends) {
            CloseRoom(expired, room, why);
            // The iterator steps on before Forget erases the room, which makes only the erased one
            // invalid. CloseRoom must come first, as it reads the room.
            Forget(table, it++);
        } else {
            ++it;
        }
    }
    return expired;
}

// This does not set the table's closing flag, so the caller must have set it if no new room is to
// follow.
Expired CloseAll(RoomTable& table) {
    Expired expired;
    for (auto it = table.rooms.begin(); it != table.rooms.end();) {
        CloseRoom(expired, it->second, RoomEnd::Stopped);
        Forget(table, it++);
    }
    return expired;
}

}  // namespace kx::meet
