/*
 * Drives a room table with invented connection numbers and millisecond times, so no socket or real
 * clock is involved. Meet either pairs an end, naming its partner, or leaves it waiting with
 * partner 0; EndGone, Expire and CloseAll take ends and rooms away again. The tickets that Meet
 * hands out decide who may open later lanes, so the tests keep its outcomes and pass them on. The
 * fixtures build on one another: a bare table, then a hosted room with an open watch source, then
 * watchers' proofs on top.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "server/room_table.h"

namespace kx::meet {
namespace {

// Stands in for the table's random source. The context is the fixture's engine, which moves on
// with each byte, so tickets differ within a test yet repeat from run to run.
void SeededFill(void* context, uint8_t* bytes, size_t count) {
    auto* engine = static_cast<std::mt19937*>(context);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>((*engine)());
    }
}

struct Tables : ::testing::Test {
    std::mt19937 engine{7};
    RoomTable table;
    void SetUp() override {
        table.random = SeededFill;
        // The table is given a plain pointer. The engine is declared before the table, so it is
        // destroyed after it.
        table.randomContext = &engine;
    }

    // The room and ticket are left blank because the table chooses both. Hosts and joiners have
    // different default addresses, which keeps limits counted by address from mixing the two.
    MeetOutcome HostRoom(EndId end, const std::string& address = "192.0.2.1", int64_t now = 0) {
        return Meet(table, Opening{OpeningKind::HostRoom, 0, "", 0}, end, address, now);
    }
    MeetOutcome Join(uint32_t room, EndId end, int64_t now = 0) {
        return Meet(table, Opening{OpeningKind::JoinRoom, room, "", 0}, end, "198.51.100.1", now);
    }
    // Uses the joiner's address even for the host's lanes. They are still accepted, because the
    // ticket and not the address shows which side is speaking.
    MeetOutcome Lane(OpeningKind kind, uint32_t room, const std::string& ticket, int lane, EndId end,
                     int64_t now = 0) {
        return Meet(table, Opening{kind, room, ticket, lane}, end, "198.51.100.1", now);
    }
};

TEST_F(Tables, AHostWaitsOnLaneZeroUntilTheFirstJoinerIsPairedWithIt) {
    MeetOutcome made = HostRoom(1);
    ASSERT_EQ(made.error, MeetError::None);
    EXPECT_GE(made.room, 1u);
    EXPECT_LE(made.room, 9u) << "the first room of a server has one digit";
    EXPECT_EQ(made.ticket.size(), 32u);
    EXPECT_EQ(made.partner, 0u);

    MeetOutcome joined = Join(made.room, 2);
    ASSERT_EQ(joined.error, MeetError::None);
    // The partner is the host's connection number. As 0 means nobody, the tests number their ends
    // from 1.
    EXPECT_EQ(joined.partner, 1u);
    EXPECT_EQ(joined.lane, 0);
    EXPECT_EQ(joined.ticket.size(), 32u);
    EXPECT_NE(joined.ticket, made.ticket);

    EXPECT_EQ(Join(made.room, 3).error, MeetError::Taken) << "a second caller while the first is there";
    // The first room has one digit, so adding 10 gives a number that cannot be in the table.
    EXPECT_EQ(Join(made.room + 10, 3).error, MeetError::Room);
}

TEST_F(Tables, LaterLanesPairTheHostsAndTheJoinersConnectionsByTheirTickets) {
    MeetOutcome made = HostRoom(1);
    MeetOutcome joined = Join(made.room, 2);
    // Either side may come first.
    MeetOutcome hostFirst = Lane(OpeningKind::HostLane, made.room, made.ticket, 1, 3);
    ASSERT_EQ(hostFirst.error, MeetError::None);
    EXPECT_EQ(hostFirst.partner, 0u);
    EXPECT_EQ(Lane(OpeningKind::JoinLane, made.room, joined.ticket, 1, 4).partner, 3u);
    MeetOutcome joinerFirst = Lane(OpeningKind::JoinLane, made.room, joined.ticket, 2, 5);
    EXPECT_EQ(joinerFirst.partner, 0u);
    EXPECT_EQ(Lane(OpeningKind::HostLane, made.room, made.ticket, 2, 6).partner, 5u);

    struct Case {
        const char* what;
        OpeningKind kind;
        std::string ticket;
        int lane;
        MeetError error;
    };
    // The ticket rows ask for lane 3, which is free, so only the ticket can be at fault. The last
    // two rows carry the right ticket, so only the lane can be.
    const Case refused[] = {
        {"the joiner's ticket on the host's side", OpeningKind::HostLane, joined.ticket, 3, MeetError::Ticket},
        {"the host's ticket on the joiner's side", OpeningKind::JoinLane, made.ticket, 3, MeetError::Ticket},
        {"a made-up ticket", OpeningKind::JoinLane, std::string(32, 'a'), 3, MeetError::Ticket},
        {"a ticket one letter short", OpeningKind::HostLane, made.ticket.substr(1), 3, MeetError::Ticket},
        {"a lane already paired", OpeningKind::HostLane, made.ticket, 1, MeetError::Taken},
        {"the joiner's lane 0 by ticket", OpeningKind::JoinLane, joined.ticket, 0, MeetError::Lane},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(Lane(c.kind, made.room, c.ticket, c.lane, 9).error, c.error) << c.what;
    }
}

TEST_F(Tables, ALaneWhoseEndsAreGoneOpensAgainAndANewCallerGetsANewTicket) {
    MeetOutcome made = HostRoom(1);
    MeetOutcome first = Join(made.room, 2);
    Lane(OpeningKind::HostLane, made.room, made.ticket, 1, 3);
    Lane(OpeningKind::JoinLane, made.room, first.ticket, 1, 4);
    // The match is over: its link goes, the next match's link comes.
    EndGone(table, made.room, 1, 3, 10);
    EndGone(table, made.room, 1, 4, 10);
    EXPECT_EQ(Lane(OpeningKind::HostLane, made.room, made.ticket, 1, 5).error, MeetError::None);
    EXPECT_EQ(Lane(OpeningKind::JoinLane, made.room, first.ticket, 1, 6).partner, 5u);

    // The caller is refused by the host's proof; the host waits for another.
    EndGone(table, made.room, 0, 1, 20);
    EndGone(table, made.room, 0, 2, 20);
    // The room itself lives on, since lane 1 is still in use, so the answer is Taken and not Room.
    // The host has to return to lane 0 with its ticket before another caller can be paired.
    EXPECT_EQ(Join(made.room, 7).error, MeetError::Taken) << "no caller while the host is not waiting";
    EXPECT_EQ(Lane(OpeningKind::HostLane, made.room, made.ticket, 0, 8).partner, 0u);
    MeetOutcome second = Join(made.room, 9);
    ASSERT_EQ(second.partner, 8u);
    EXPECT_NE(second.ticket, first.ticket);
    // Lane 2 has not been used in this test, so the refusal comes from the ticket alone. The next
    // line takes the same lane, which shows that a refused opening does not occupy it.
    EXPECT_EQ(Lane(OpeningKind::JoinLane, made.room, first.ticket, 2, 10).error, MeetError::Ticket)
        << "the refused caller's ticket";
    EXPECT_EQ(Lane(OpeningKind::JoinLane, made.room, second.ticket, 2, 10).error, MeetError::None);
}

TEST_F(Tables, RoomsEndWhenNobodyCameWhenIdleWhenEmptyAndAtTheirLifetime) {
    // Each room meets a different limit first. The lonely host has waited 1000 ms at 1000; the
    // room left at 500 has been empty for 2000 at 2500; the silent pair has been idle for 5000 at
    // 5000; the busy one runs until 60000.
    table.limits.waitMs = 1000;
    table.limits.idleMs = 5000;
    table.limits.emptyMs = 2000;
    table.limits.lifetimeMs = 60000;

    MeetOutcome lonely = HostRoom(1);
    MeetOutcome idle = HostRoom(2);
    Join(idle.room, 3);
    MeetOutcome left = HostRoom(4);
    Join(left.room, 5);
    MeetOutcome busy = HostRoom(6);
    Join(busy.room, 7);
    EndGone(table, left.room, 0, 4, 500);
    EndGone(table, left.room, 0, 5, 500);

    Expired at1s = Expire(table, 1000);
    ASSERT_EQ(at1s.rooms.size(), 1u);
    EXPECT_EQ(at1s.rooms[0].second, RoomEnd::Waited);
    EXPECT_EQ(at1s.ends, std::vector<EndId>{1});
    EXPECT_EQ(table.rooms.count(lonely.room), 0u);

    // All the traffic is recorded before the later Expire calls, so the busy room was last active
    // at 60000 and its idle limit is never reached. Sixty calls of 20 bytes make the 1200 checked
    // at the end.
    for (int64_t t = 1000; t <= 60000; t += 1000) {
        Carried(table, busy.room, 20, t);
    }
    Expired at2500 = Expire(table, 2500);
    ASSERT_EQ(at2500.rooms.size(), 1u) << "kept 2 s after its last connection went";
    EXPECT_EQ(at2500.rooms[0].second, RoomEnd::Empty);
    // Both ends were reported gone at 500, so the caller has no connection left to close.
    EXPECT_TRUE(at2500.ends.empty());

    Expired at5s = Expire(table, 5000);
    ASSERT_EQ(at5s.rooms.size(), 1u);
    EXPECT_EQ(at5s.rooms[0].second, RoomEnd::Idle);
    EXPECT_EQ(at5s.ends.size(), 2u);

    Expired at60s = Expire(table, 60000);
    ASSERT_EQ(at60s.rooms.size(), 1u) << "bytes carried do not outlast the lifetime";
    EXPECT_EQ(at60s.rooms[0].second, RoomEnd::Lifetime);
    EXPECT_EQ(at60s.rooms[0].first.bytesCarried, 60u * 20);
    EXPECT_TRUE(table.rooms.empty());
    // The address's entry has to be removed with its last room, not kept with a count of zero.
    EXPECT_TRUE(table.roomsOf.empty()) << "the host's address holds no room any more";
}

TEST_F(Tables, AWaitOnALaneEndsAloneWhileTheRoomGoesOn) {
    table.limits.waitMs = 1000;
    MeetOutcome made = HostRoom(1);
    Join(made.room, 2);
    // Starts waiting at 100, so the limit of 1000 is reached at exactly 1100. Lane 0 is paired and
    // therefore not waiting, which keeps the room.
    Lane(OpeningKind::HostLane, made.room, made.ticket, 1, 3, 100);
    Expired expired = Expire(table, 1100);
    EXPECT_EQ(expired.ends, std::vector<EndId>{3});
    EXPECT_TRUE(expired.rooms.empty());
}

TEST_F(Tables, AnAddressHoldsSoManyRoomsAndTheServerSoManyInAll) {
    // The fourth room from one address is Busy while the server still has space. Two more
    // addresses bring the total to five, and the next host is refused as Full although its own
    // address holds nothing.
    table.limits.roomsPerAddress = 3;
    table.limits.rooms = 5;
    for (EndId e = 1; e <= 3; ++e) {
        EXPECT_EQ(HostRoom(e, "192.0.2.1").error, MeetError::None);
    }
    EXPECT_EQ(HostRoom(4, "192.0.2.1").error, MeetError::Busy);
    EXPECT_EQ(HostRoom(5, "192.0.2.2").error, MeetError::None);
    EXPECT_EQ(HostRoom(6, "192.0.2.3").error, MeetError::None);
    EXPECT_EQ(HostRoom(7, "192.0.2.4").error, MeetError::Full);
    // A room that ends gives its address its place back.
    CloseAll(table);
    // Also shows that CloseAll does not set the closing flag, since a closing table would refuse
    // this host.
    EXPECT_EQ(HostRoom(8, "192.0.2.1").error, MeetError::None);
}

TEST_F(Tables, AnAddressMakesSoManyCallsAMinuteWhetherRoomsAreFoundOrNot) {
    table.limits.callsPerMinute = 5;
    MeetOutcome made = HostRoom(1);
    for (uint32_t guess = 1; guess <= 5; ++guess) {
        uint32_t room = made.room + guess * 10;
        // A wrong guess costs a call just as a hit does, so an address cannot search for rooms
        // without limit.
        EXPECT_EQ(Join(room, 10 + guess, 1000).error, MeetError::Room);
    }
    EXPECT_EQ(Join(made.room, 20, 2000).error, MeetError::Busy) << "the sixth call, to a real room";
    EXPECT_EQ(Meet(table, Opening{OpeningKind::JoinRoom, made.room, "", 0}, 21, "203.0.113.9", 2000).partner, 1u)
        << "another address calls";
    EndGone(table, made.room, 0, 21, 2000);
    EndGone(table, made.room, 0, 1, 2000);
    // This opening comes from the address that has used up its calls and is still accepted: an
    // opening that carries a ticket is not counted against the limit.
    EXPECT_EQ(Lane(OpeningKind::HostLane, made.room, made.ticket, 0, 22, 3000).error, MeetError::None);
    // The first call was made at 1000, so at 61000 a full minute has passed.
    EXPECT_EQ(Join(made.room, 23, 61000).partner, 22u) << "a new minute";
}

TEST_F(Tables, AClosingServerMakesNoRoomAndNoWaitButPairsWhoAlreadyWaits) {
    MeetOutcome made = HostRoom(1);
    MeetOutcome joined = Join(made.room, 2);
    Lane(OpeningKind::HostLane, made.room, made.ticket, 1, 3);
    table.closing = true;
    EXPECT_EQ(HostRoom(4).error, MeetError::Closing);
    // Nobody is on lane 2, so this end would have to wait, and a closing table starts no new wait.
    // On lane 1 end 3 is waiting already, so the joiner still gets its partner.
    EXPECT_EQ(Lane(OpeningKind::HostLane, made.room, made.ticket, 2, 5).error, MeetError::Closing);
    EXPECT_EQ(Lane(OpeningKind::JoinLane, made.room, joined.ticket, 1, 6).partner, 3u);
}

TEST_F(Tables, RoomNumbersAreUniqueGrowAsRoomsFillAndNameTheirShard) {
    table.shard = {3, 7};
    // All 2000 rooms come from one address, so its limit is raised out of the way.
    table.limits.roomsPerAddress = 100000;
    std::set<uint32_t> numbers;
    for (EndId e = 1; e <= 2000; ++e) {
        MeetOutcome made = HostRoom(e);
        ASSERT_EQ(made.error, MeetError::None);
        EXPECT_EQ(made.room % 7, 3u);
        EXPECT_TRUE(numbers.insert(made.room).second);
        // Nine in ten numbers of the length in use stay free.
        uint32_t bound = 100;
        // Only one number in seven belongs to this shard, and at most one in ten of those should
        // be in use, hence 10 * 7 * count. With 2 rooms that is 140, so the bound becomes 1000;
        // with 2000 rooms it is 140000, so 1000000. The check then allows one digit more.
        while (bound < 10 * 7 * numbers.size()) {
            bound *= 10;
        }
        EXPECT_LT(made.room, bound * 10) << "after " << numbers.size() << " rooms";
    }
    // The set is ordered, so this is the smallest number given out, not necessarily the first.
    EXPECT_LT(*numbers.begin(), 100u) << "the first rooms are short";
}

// The watch lane: a host's room with its source opened.
struct Watching : Tables {
    MeetOutcome made;
    void SetUp() override {
        // Has to come first: it installs the random source that the table needs for the room and
        // ticket made on the next line.
        Tables::SetUp();
        made = HostRoom(1);
        // A fatal failure here keeps the test body from running, so the tests can rely on end 1 as
        // host and end 2 as source.
        ASSERT_EQ(Source(2).error, MeetError::None);
    }
    // An empty ticket stands for the host's own, so a test names a ticket only when it wants a
    // wrong one.
    MeetOutcome Source(EndId end, const std::string& ticket = "") {
        return Meet(table, Opening{OpeningKind::WatchSource, made.room, ticket.empty() ? made.ticket : ticket,
                                   kWatchLane},
                    end, "192.0.2.1", 0);
    }
    // Room 0 stands for the fixture's room, which works because 0 is not a valid room number.
    MeetOutcome Watch(EndId end, const std::string& address = "203.0.113.5", uint32_t room = 0) {
        return Meet(table, Opening{OpeningKind::WatchRoom, room ? room : made.room, "", kWatchLane}, end, address, 0);
    }
    void Feed(const std::string& bytes) { FeedWatchers(table, made.room, bytes, 0); }
    // Everything the watcher is to be written, as its connection would take it.
    std::string Drain(EndId watcher, size_t most = SIZE_MAX) {
        std::string got;
        // WatchNext shows the next unwritten bytes without moving the watcher; only WatchWritten
        // moves it. The loop ends when nothing is left or the asked amount is reached.
        for (std::string_view next; got.size() < most && !(next = WatchNext(table, made.room, watcher)).empty();) {
            // Cuts the piece to what is still wanted, which acts like a connection that accepts
            // only part of a write.
            next = next.substr(0, most - got.size());
            got += next;
            WatchWritten(table, made.room, watcher, next.size());
        }
        return got;
    }
};

// Random-looking bytes make a lost, repeated or swapped piece show up in a comparison, and the
// seed makes a failure repeatable.
std::string Bytes(size_t n, uint32_t seed) {
    std::mt19937 engine(seed);
    std::string bytes(n, 0);
    for (char& c : bytes) {
        c = static_cast<char>(engine());
    }
    return bytes;
}

TEST_F(Watching, EveryWatcherGetsTheStreamFromItsFirstByteHoweverLateItCame) {
    // Over several of the kept stream's pieces, fed in uneven reads.
    std::string stream = Bytes(3 * WatchStream::kPieceBytes + 777, 1);
    ASSERT_EQ(Watch(10).error, MeetError::None) << "a watcher before the first byte";
    size_t half = stream.size() / 2;
    for (size_t at = 0; at < half; at += 5000) {
        // The last read is shortened to end exactly at half, where the second feed begins.
        Feed(stream.substr(at, std::min<size_t>(5000, half - at)));
    }
    std::string early = Drain(10);
    MeetOutcome late = Watch(11);
    ASSERT_EQ(late.error, MeetError::None);
    EXPECT_EQ(late.partner, 2u) << "the source is there";
    // The pair holds the source's end and the number of watchers, here 10 and 11.
    EXPECT_EQ(WatchSource(table, made.room), (std::pair<EndId, int>{2, 2}));
    Feed(stream.substr(half));
    early += Drain(10);
    EXPECT_EQ(early, stream);
    EXPECT_EQ(Drain(11), stream) << "the late watcher, from the start";
    // Bytes are counted once as they come from the source, however many watchers receive them.
    EXPECT_EQ(table.rooms[made.room].bytesCarried, stream.size());

    // The source goes: its stream is ended, and whole.
    EndGone(table, made.room, kWatchLane, 2, 10);
    // Ended and full are separate: a source that leaves ends the stream, while full means that it
    // was cut at the size limit.
    EXPECT_TRUE(late.stream->ended);
    EXPECT_FALSE(late.stream->full);
    MeetOutcome after = Watch(12);
    EXPECT_EQ(after.stream, late.stream) << "the last match's stream, until a new source";
    EXPECT_EQ(Drain(12), stream);
}

TEST_F(Watching, ANewSourceIsTheNextMatchWhileWatchersOfTheLastFinishTheirs) {
    Watch(10);
    Feed("first match");
    EndGone(table, made.room, kWatchLane, 2, 10);
    // Watcher 10 has read nothing yet, so the old stream has to outlive its replacement. The new
    // source starts with a fresh stream and no watchers.
    MeetOutcome again = Source(3);
    ASSERT_EQ(again.error, MeetError::None);
    EXPECT_EQ(again.watchers, 0) << "the last match's watcher follows its own stream";
    Watch(11);
    Feed("second");
    EXPECT_EQ(Drain(10), "first match");
    EXPECT_EQ(Drain(11), "second");
    EXPECT_EQ(WatchSource(table, made.room), (std::pair<EndId, int>{3, 1}));
}

TEST_F(Watching, OpeningsAreRefusedByTicketNumberAndTheLimits) {
    // The two limits give different errors. Ends 7 and 8 use up the first address, so its third
    // watcher is Busy; a second address fills the room's three places, and a fourth watcher finds
    // it Full.
    table.limits.watch.watchersPerRoom = 3;
    table.limits.watch.watchersPerAddress = 2;
    MeetOutcome joined = Join(made.room, 5);
    EXPECT_EQ(Source(6, joined.ticket).error, MeetError::Ticket) << "the joiner's ticket";
    EXPECT_EQ(Source(6, std::string(32, '0')).error, MeetError::Ticket);
    EXPECT_EQ(Source(6).error, MeetError::Taken) << "a second source";
    EXPECT_EQ(Watch(7, "203.0.113.5", made.room + 10).error, MeetError::Room);
    EXPECT_EQ(Watch(7, "203.0.113.5").error, MeetError::None);
    EXPECT_EQ(Watch(8, "203.0.113.5").error, MeetError::None);
    EXPECT_EQ(Watch(9, "203.0.113.5").error, MeetError::Busy) << "a third from one address";
    EXPECT_EQ(Watch(9, "203.0.113.6").error, MeetError::None);
    EXPECT_EQ(Watch(10, "203.0.113.7").error, MeetError::Full) << "a fourth in the room";
    // A watcher gone gives its address and its room their places back.
    EndGone(table, made.room, kWatchLane, 7, 0);
    EXPECT_EQ(Watch(11, "203.0.113.5").error, MeetError::None);
    // A watcher holds no ticket, so it takes no player's lane.
    EXPECT_EQ(Meet(table, Opening{OpeningKind::JoinLane, made.room, "", 1}, 7, "203.0.113.5", 0).error,
              MeetError::Ticket);
    table.closing = true;
    // Frees a place first, so that the refusal can come only from closing and not from a full
    // room.
    EndGone(table, made.room, kWatchLane, 8, 0);
    EXPECT_EQ(Watch(12, "203.0.113.8").error, MeetError::Closing);
}

TEST_F(Watching, AWatcherNamesARoomAsACallerDoesAndMayNotWalkThem) {
    table.limits.callsPerMinute = 3;
    // Too many watchers would also give Busy, so that limit is raised to leave the count of calls
    // as the only cause.
    table.limits.watch.watchersPerAddress = 100;
    for (EndId e = 10; e < 13; ++e) {
        EXPECT_EQ(Watch(e, "203.0.113.5", made.room + 10 * static_cast<uint32_t>(e - 9)).error, MeetError::Room);
    }
    EXPECT_EQ(Watch(13).error, MeetError::Busy);
}

TEST_F(Watching, TheKeptStreamIsBoundedAndEndsThereForEveryWatcher) {
    table.limits.watch.keptBytes = 100;
    Watch(10);
    Fed fed = FeedWatchers(table, made.room, std::string(60, 'a'), 0);
    EXPECT_FALSE(fed.full);
    // Of these 60 bytes only 40 fit below the limit of 100. The stream ends there although the
    // source is still connected, and what is fed later is dropped.
    fed = FeedWatchers(table, made.room, std::string(60, 'b'), 0);
    EXPECT_TRUE(fed.full);
    Feed("more");
    Watch(11);
    std::string kept = std::string(60, 'a') + std::string(40, 'b');
    EXPECT_EQ(Drain(10), kept);
    EXPECT_EQ(Drain(11), kept);
    const WatchStream& stream = *table.rooms[made.room].watch.stream;
    EXPECT_TRUE(stream.full);
    EXPECT_TRUE(stream.ended);
}

TEST_F(Watching, AWatcherThatLosesGroundIsDroppedOneThatComesLateIsNot) {
    table.limits.watch.behindBytes = 50;
    Watch(10);  // keeps up
    Watch(11);  // reads, then stops
    // Returns the watchers dropped by this feed. How far a watcher is behind is measured before
    // the new bytes are added, so one large read cannot drop someone who had caught up.
    auto feed = [&](size_t n) { return FeedWatchers(table, made.room, std::string(n, 'x'), 0).behind; };
    EXPECT_TRUE(feed(1000).empty()) << "one read larger than the bound is nobody's fault";
    Drain(10);
    Drain(11);
    // A late watcher is judged against the nearest it has come to the end of the stream, here
    // 1000, so it may fall to 1050 behind before it is dropped.
    Watch(12);  // 1000 behind from its start, its nearest
    EXPECT_TRUE(feed(50).empty());
    Drain(10);
    // Reading 20 bytes of the 1050 leaves it 1030 behind. That is no nearer than 1000, so its
    // allowance stays the same.
    Drain(12, 20);
    struct Step {
        size_t bytes;
        std::vector<EndId> dropped;
        const char* why;
    };
    // Each reason gives the distance before that step's bytes are added. Watcher 11 stands at 50,
    // then 51, which is over the bound; watcher 12 goes from 1032 to 1050 to 1051. Watcher 10
    // falls only 22 behind in all and stays.
    const Step steps[] = {
        {1, {}, "the stopped one 50 behind"},
        {1, {11}, "51 behind having been caught up"},
        {18, {}, "the late one 1032 behind, its nearest 1000"},
        {1, {}, "1050 behind"},
        {1, {12}, "1051 behind"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(feed(step.bytes), step.dropped) << step.why;
    }
    EXPECT_EQ(WatchNext(table, made.room, 11), "") << "nothing more for the dropped";
    EXPECT_EQ(WatchSource(table, made.room).second, 1);
    // Dropped, it may come again and catch up from the start.
    table.limits.watch.watchersPerAddress = 2;
    // Fits under the limit of two only because 11 and 12 stopped counting for the address when
    // they were dropped, before any EndGone.
    Watch(13);
    EXPECT_EQ(Drain(13).size(), 1072u);
}

TEST_F(Watching, ARoomThatEndsClosesItsWatchLaneToo) {
    Watch(10);
    Watch(11, "203.0.113.6");
    Expired all = CloseAll(table);
    // Gathered into a set because the order in which ends are closed does not matter.
    std::set<EndId> ends(all.ends.begin(), all.ends.end());
    EXPECT_EQ(ends, (std::set<EndId>{1, 2, 10, 11}));
    EXPECT_TRUE(table.watchersOf.empty());
    ASSERT_EQ(all.rooms.size(), 1u);
    EXPECT_EQ(all.rooms[0].first.watchersEver, 2);
}

TEST_F(Watching, AWatchLaneAloneKeepsItsRoomFromEmptying) {
    table.limits.emptyMs = 1000;
    EndGone(table, made.room, 0, 1, 0);
    EXPECT_TRUE(Expire(table, 5000).rooms.empty()) << "the source is still there";
    // The time without connections starts here and not when the host left at 0, so the room ends
    // at 6000.
    EndGone(table, made.room, kWatchLane, 2, 5000);
    EXPECT_EQ(Expire(table, 6000).rooms.size(), 1u);
}

// A watcher's proof of the watch code, paired with the host's answer.
struct Proving : Watching {
    MeetOutcome Prove(EndId end, int64_t now = 0, const std::string& address = "203.0.113.5", uint32_t room = 0) {
        return Meet(table, Opening{OpeningKind::WatchProve, room ? room : made.room, "", kProofLane}, end, address,
                    now);
    }
    // The host's ticket shows who is answering, and the proof is the ticket that the waiting
    // watcher was given, which picks the watcher to pair with.
    MeetOutcome Answer(const std::string& proof, EndId end, int64_t now = 0, const std::string& ticket = "") {
        Opening opening{OpeningKind::HostProve, made.room, ticket.empty() ? made.ticket : ticket, kProofLane};
        opening.proof = proof;
        return Meet(table, opening, end, "192.0.2.1", now);
    }
};

TEST_F(Proving, AWatchersProofWaitsAskingTheSourceAndPairsWithTheHostsAnswer) {
    MeetOutcome asked = Prove(10);
    ASSERT_EQ(asked.error, MeetError::None);
    EXPECT_EQ(asked.partner, 0u) << "it waits";
    // The table only names the source's end; it is for the caller to pass the question on.
    EXPECT_EQ(asked.asked, 2u) << "the source is asked";
    EXPECT_EQ(asked.lane, kProofLane);
    EXPECT_EQ(asked.ticket.size(), 32u);
    MeetOutcome other = Prove(11);
    EXPECT_NE(other.ticket, asked.ticket) << "a ticket for each watcher";

    MeetOutcome joined = Join(made.room, 5);
    EXPECT_EQ(Answer(asked.ticket, 20, 0, joined.ticket).error, MeetError::Ticket) << "only the host answers";
    EXPECT_EQ(Answer(std::string(32, '0'), 20).error, MeetError::Ticket) << "a ticket nobody was given";
    // The two refused answers did not use up the watcher's ticket; only a successful one does.
    MeetOutcome answered = Answer(asked.ticket, 20);
    ASSERT_EQ(answered.error, MeetError::None);
    EXPECT_EQ(answered.partner, 10u);
    EXPECT_EQ(Answer(asked.ticket, 21).error, MeetError::Ticket) << "a ticket answers once";
    EXPECT_EQ(Answer(other.ticket, 21).partner, 11u);

    // The source stays the stream's alone: a proof is no watcher of it.
    EXPECT_EQ(WatchSource(table, made.room), (std::pair<EndId, int>{2, 0}));
}

TEST_F(Proving, AProofIsRefusedWithoutASourceOrBeyondTheRoomsWaitingProofs) {
    EXPECT_EQ(Prove(10, 0, "203.0.113.5", made.room + 10).error, MeetError::Room);
    MeetOutcome bare = HostRoom(3);
    // A room without a source gives the same answer as a room that does not exist.
    EXPECT_EQ(Prove(10, 0, "203.0.113.5", bare.room).error, MeetError::Room) << "no source open";

    std::vector<std::string> tickets;
    for (EndId e = 10; e < 14; ++e) {
        // Each proof has its own address, so the fifth is refused for the room's four waiting
        // places and not for one address's calls.
        MeetOutcome waiting = Prove(e, 0, "203.0.113." + std::to_string(e));
        ASSERT_EQ(waiting.error, MeetError::None);
        tickets.push_back(waiting.ticket);
    }
    EXPECT_EQ(Prove(14, 0, "203.0.113.99").error, MeetError::Busy) << "a fifth waiting";
    // One answered, or one whose watcher went, makes room for another.
    Answer(tickets[0], 20);
    EXPECT_EQ(Prove(14, 0, "203.0.113.99").error, MeetError::None);
    EndGone(table, made.room, kProofLane, 11, 0);
    EXPECT_EQ(Answer(tickets[1], 21).error, MeetError::Ticket) << "its watcher went";
    EXPECT_EQ(Prove(15, 0, "203.0.113.99").error, MeetError::None);
    EXPECT_EQ(Prove(16, 0, "203.0.113.99").error, MeetError::Busy);

    // Without a source, no new proof; the waiting ones may still be answered.
    EndGone(table, made.room, kWatchLane, 2, 0);
    // Four proofs are waiting again, yet the answer is Room and not Busy: the missing source is
    // checked before the number waiting.
    EXPECT_EQ(Prove(17, 0, "203.0.113.98").error, MeetError::Room);
    EXPECT_EQ(Answer(tickets[2], 22).partner, 12u);
}

TEST_F(Proving, AProofCountsAsACallOfItsAddress) {
    table.limits.callsPerMinute = 3;
    Watch(10);
    Prove(11);
    Prove(12);
    // Only two proofs are waiting, so this comes from the calls: the watch and the two proofs
    // already made three.
    EXPECT_EQ(Prove(13).error, MeetError::Busy);
    EXPECT_EQ(Prove(13, 0, "203.0.113.6").error, MeetError::None);
    EXPECT_EQ(Prove(14, 60000).error, MeetError::None) << "the next minute";
}

TEST_F(Proving, AProofTheHostDoesNotAnswerExpiresOnTheTablesClock) {
    MeetOutcome early = Prove(10, 1000);
    MeetOutcome answered = Prove(11, 1000);
    MeetOutcome late = Prove(12, 5000);
    Answer(answered.ticket, 20, 2000);
    // A proof made at 1000 has its full 10 s at 11000, so one millisecond earlier nothing may
    // expire. The one made at 5000 can still be answered afterwards.
    EXPECT_TRUE(Expire(table, 10999).ends.empty());
    Expired expired = Expire(table, 11000);
    EXPECT_EQ(expired.ends, (std::vector<EndId>{10})) << "the one waiting 10 s; not the paired one";
    EXPECT_TRUE(expired.rooms.empty());
    EXPECT_EQ(Answer(early.ticket, 21, 11000).error, MeetError::Ticket) << "an expired ticket";
    EXPECT_EQ(Answer(late.ticket, 21, 11000).partner, 12u);
}

TEST_F(Proving, ARoomThatEndsClosesItsProofsBothWaitingAndPaired) {
    MeetOutcome paired = Prove(10);
    Prove(11);
    Answer(paired.ticket, 20);
    // An answered proof no longer waits, but the room still has to know both of its ends, 10 and
    // 20, to close them.
    Expired all = CloseAll(table);
    std::set<EndId> ends(all.ends.begin(), all.ends.end());
    EXPECT_EQ(ends, (std::set<EndId>{1, 2, 10, 11, 20}));
}

}  // namespace
}  // namespace kx::meet
