/*
 * Runs the link exchange of a two-person match one side at a time, with a scripted peer in place
 * of the other PC. A test builds a GameState with LinkedMatch, gives its linkChannel a peer with
 * prepared bytes, runs LinkExchangeMaster or LinkExchangeSlave, then compares fighters,
 * projectiles and the lines sent. Where both sides matter, the MASTER runs first and the text it
 * wrote becomes the SLAVE's input. An exchange that cannot finish leaves by MatchOver or
 * FatalError, and the memory backend supplies the clock ticks, key presses and close request that
 * end a wait.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "core/startup.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/memory/memory_backend.h"
#include "sim/firing.h"
#include "state/errors.h"
#include "state/exit_status.h"
#include "support/fixture.h"
#include "test_link_peer.h"

namespace kx {
namespace {

using test::AttachPeer;
using test::ScriptedPeer;

// A linked match as one side sees it; every fighter on its own spot.
std::unique_ptr<GameState> LinkedMatch(int maxPlayers, int master, int playerOne, int playerTwo) {
    auto game = test::NewGame(maxPlayers);
    game->linked = 1;
    game->master = static_cast<int16_t>(master);
    // PLAYERONE is the fighter of the side being built and PLAYERTWO the remote one, so the two
    // sides of one match take the same pair of numbers swapped.
    game->playerOne = static_cast<int16_t>(playerOne);
    game->playerTwo = static_cast<int16_t>(playerTwo);
    game->comPort = 1;
    game->shieldOne = 50;
    // Fighter 3, for example, starts at (30,45). A fighter that the exchange must leave alone can
    // be told by this starting place.
    for (int i = 1; i <= maxPlayers; ++i) {
        test::PlaceAt(*game, i, 10 * i, 15 * i);
    }
    return game;
}

// How the action ended the match; a failure when it did not.
MatchOver MatchEnd(const std::function<void()>& action) {
    // Only MatchOver is caught here. A FatalError passes through and fails the test, so the two
    // ways of stopping cannot be confused.
    try {
        action();
    } catch (const MatchOver& over) {
        return over;
    }
    ADD_FAILURE() << "the match went on";
    return MatchOver{-1, {}};
}

// Repeats a whole string, which the fill constructor of std::string cannot do: it takes a single
// character, while an escape such as \x0a in a note is four.
std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int k = 0; k < times; ++k) {
        all += text;
    }
    return all;
}

// The parameter is the number of fighters. Numbers 1 and 2 are the two people in these tests, so
// the computer fighters are 3 and up.
class ExchangeOrder : public testing::TestWithParam<int> {};

TEST_P(ExchangeOrder, MasterSendsItsFighterThenReadsThenSendsTheComputerFighters) {
    const int maxPlayers = GetParam();
    auto game = LinkedMatch(maxPlayers, 1, 1, 2);
    test::PlaceAt(*game, 1, 120, 50, kPoseLeft);
    game->players[1].step = 3;
    game->shieldOne = 48;
    for (int f = 3; f <= maxPlayers; ++f) {
        test::PlaceAt(*game, f, 100 + f, -f, kPoseUp);
        game->players[f].step = -1;
    }
    // The six fields are x, y, pose, step, fire signal and shield. Pose 14 must arrive as
    // kPoseDown, and the shield goes to shieldTwo rather than into the player record.
    const std::string slaveLine = "200,210,14,2,0,17\r";
    ScriptedPeer& peer = AttachPeer(*game, slaveLine);

    LinkExchangeMaster(*game);

    // Each pair holds how many incoming bytes had been read when the write came, and the text. The
    // 0 proves that the MASTER sends before it reads; were both sides to read first, each would
    // wait for the other.
    std::vector<std::pair<size_t, std::string>> want = {{0, "120,50,7,3,0,48\r"}};
    // A computer fighter's line has five fields, without a shield. Fighter 3 goes out as
    // "103,-3,19,-1,0", and the offset shows that it leaves after the SLAVE's whole line was read.
    for (int f = 3; f <= maxPlayers; ++f) {
        want.emplace_back(slaveLine.size(), std::to_string(100 + f) + "," + std::to_string(-f) +
                                                ",19,-1,0\r");
    }
    EXPECT_EQ(peer.writes, want);
    EXPECT_EQ(peer.read, slaveLine.size());
    const PlayerRecord& remote = game->players[2];
    EXPECT_EQ(remote.x, 200);
    EXPECT_EQ(remote.y, 210);
    EXPECT_EQ(remote.pose, kPoseDown);
    EXPECT_EQ(remote.step, 2);
    EXPECT_EQ(game->shieldTwo, 17);
}

TEST_P(ExchangeOrder, SlaveReadsTheMasterThenSendsThenReadsEveryOtherFighter) {
    const int maxPlayers = GetParam();
    auto game = LinkedMatch(maxPlayers, 0, 2, 1);
    test::PlaceAt(*game, 2, 33, 44, kPoseRight);
    game->players[2].step = 6;
    // A shield of 0 must still be sent as a field of its own, as the last 0 of the expected line.
    game->shieldOne = 0;
    const std::string masterLine = "120,50,7,3,0,48\r";
    std::string incoming = masterLine;
    // These lines follow the MASTER's own in the same buffer. The SLAVE must take them in rising
    // fighter order, since a line carries no fighter number.
    for (int f = 3; f <= maxPlayers; ++f) {
        incoming += std::to_string(100 + f) + "," + std::to_string(-f) + ",19,-1,0\r";
    }
    ScriptedPeer& peer = AttachPeer(*game, incoming);

    LinkExchangeSlave(*game);

    // The offset is the length of the MASTER's line alone: the SLAVE answers before it reads any
    // computer fighter, and it writes nothing else.
    const std::vector<std::pair<size_t, std::string>> want = {{masterLine.size(), "33,44,0,6,0,0\r"}};
    EXPECT_EQ(peer.writes, want);
    EXPECT_EQ(peer.read, incoming.size());
    EXPECT_EQ(game->players[1].x, 120);
    EXPECT_EQ(game->players[1].pose, kPoseLeft);
    EXPECT_EQ(game->players[1].step, 3);
    EXPECT_EQ(game->shieldTwo, 48);
    for (int f = 3; f <= maxPlayers; ++f) {
        EXPECT_EQ(game->players[f].x, 100 + f);
        EXPECT_EQ(game->players[f].y, -f);
        EXPECT_EQ(game->players[f].pose, kPoseUp);
        EXPECT_EQ(game->players[f].step, -1);
    }
}

// With 2 fighters the loops from 3 upward do not run, which covers a match without computer lines;
// 5 gives three such lines a side.
INSTANTIATE_TEST_SUITE_P(LinkExchange, ExchangeOrder, testing::Values(2, 5),
                         [](const testing::TestParamInfo<int>& param) {
                             return "MaxPlayers" + std::to_string(param.param);
                         });

TEST(LinkExchange, SlaveSkipsItsOwnTwoWhereverTheyStand) {
    // PLAYERONE 2 and PLAYERTWO 4 of 4: the computer lines go to 1 and 3.
    auto game = LinkedMatch(4, 0, 2, 4);
    // The first line belongs to fighter 4, the remote person, and the five-field lines to 1 and 3.
    // Fighter 4 starts at x 40, so the 0 below can only come from its line, while the SLAVE's own
    // fighter 2 keeps its starting x of 20.
    ScriptedPeer& peer = AttachPeer(*game, "0,0,14,0,0,50\r1,1,0,1,0\r3,3,0,3,0\r");

    LinkExchangeSlave(*game);

    EXPECT_EQ(peer.read, peer.incoming.size());
    EXPECT_EQ(game->players[1].x, 1);
    EXPECT_EQ(game->players[3].x, 3);
    EXPECT_EQ(game->players[4].x, 0);
    EXPECT_EQ(game->players[2].x, 20);
}

TEST(LinkExchange, LineFeedsAreIgnoredAnywhere) {
    auto game = LinkedMatch(3, 0, 2, 1);
    // The line feed inside "12\n0" must not split the number, which is read as 120. The one after
    // the first carriage return is met at the start of the next line and dropped there.
    AttachPeer(*game, "\n12\n0,50,7,3,0,48\r\n7,8,0,1,0\r\n");

    LinkExchangeSlave(*game);

    EXPECT_EQ(game->players[1].x, 120);
    EXPECT_EQ(game->players[3].x, 7);
    EXPECT_EQ(game->players[3].y, 8);
}

TEST(LinkExchange, ReceivedValuesReplaceTheFieldsAsTheyCome) {
    auto game = LinkedMatch(2, 1, 1, 2);
    // The values are the ends of the 16-bit range, a pose number far from those used elsewhere
    // here, and a negative shield. They are stored as they stand, without clamping.
    AttachPeer(*game, "-32768,32767,500,-7,0,-1\r");

    LinkExchangeMaster(*game);

    const PlayerRecord& remote = game->players[2];
    EXPECT_EQ(remote.x, -32768);
    EXPECT_EQ(remote.y, 32767);
    EXPECT_EQ(remote.pose, 500);
    EXPECT_EQ(remote.step, -7);
    EXPECT_EQ(game->shieldTwo, -1);
}

TEST(LinkExchange, FightersOutsideTheTablesKeepTheLineOrder) {
    // PLAYERONE 7 of 3 fighters and no PLAYERTWO: zeros go out for the one,
    // the line for the other is read and dropped, the computer lines follow.
    auto game = LinkedMatch(3, 1, 7, 0);
    ScriptedPeer& peer = AttachPeer(*game, "5,6,7,8,1,9\r");

    LinkExchangeMaster(*game);

    ASSERT_EQ(peer.writes.size(), 2u);
    // The zeros stand for the fighter's five fields. The shield is kept apart from the player
    // table, so shieldOne still goes out as 50.
    EXPECT_EQ(peer.writes[0].second, "0,0,0,0,0,50\r");
    EXPECT_EQ(peer.writes[1].second, "30,45,14,0,0\r");
    // Slot 0 must stay untouched although the line named x 5 and a fire signal of 1. Its sixth
    // field is still used: shieldTwo becomes 9.
    EXPECT_EQ(game->players[0].x, 0);
    EXPECT_EQ(game->fireSignal[0], 0);
    EXPECT_EQ(game->shieldTwo, 9);
}

// The two people on any pair of numbers: the MASTER sends exactly the
// fighters it steers and the SLAVE reads, so the SLAVE's copy of each
// computer fighter stands where the MASTER's does and shoots from there.
struct People {
    int maxPlayers;
    int one;  // the MASTER's own fighter, the SLAVE's remote one
    int two;
};

class PeoplePair : public testing::TestWithParam<People> {};

TEST_P(PeoplePair, SlaveCopiesEveryComputerFighterTheMasterSteers) {
    const People people = GetParam();
    auto master = LinkedMatch(people.maxPlayers, 1, people.one, people.two);
    auto slave = LinkedMatch(people.maxPlayers, 0, people.two, people.one);
    for (int f = 1; f <= people.maxPlayers; ++f) {
        test::PlaceAt(*master, f, 100 + 20 * f, 30 + 10 * f, kPoseLeft);
        // The SLAVE's fighters all start at (5,5), a place the MASTER gives to none: its fighter 1
        // is at (120,40) and fighter 3 at (160,60). A copy that was not updated, or took another
        // fighter's line, shows at once.
        test::PlaceAt(*slave, f, 5, 5);
        // A computer fighter's copy shoots only when it is ready, so without this the projectile
        // counts below would stay at 0.
        slave->players[f].readyToFire = 1;
        // Only the computer fighters shoot, and before the exchange, so that their signals are
        // waiting when the lines are written.
        if (f != people.one && f != people.two) {
            FireWeapon(*master, f);
        }
    }
    ScriptedPeer& masterPeer = AttachPeer(*master, "5,5,14,0,0,50\r");
    LinkExchangeMaster(*master);
    // Everything the MASTER wrote is fed in unchanged, so a disagreement about which fighters get
    // a line, or in which order, shifts the lines and breaks the comparison.
    AttachPeer(*slave, masterPeer.Written());

    LinkExchangeSlave(*slave);

    for (int f = 1; f <= people.maxPlayers; ++f) {
        if (f == people.two) {
            EXPECT_EQ(slave->players[f].x, 5) << "the SLAVE's own fighter " << f;
            continue;
        }
        EXPECT_EQ(slave->players[f].x, master->players[f].x) << "fighter " << f;
        EXPECT_EQ(slave->players[f].y, master->players[f].y) << "fighter " << f;
        EXPECT_EQ(slave->players[f].pose, kPoseLeft) << "fighter " << f;
        // The MASTER's own fighter did not fire, so its copy must have no projectile. The
        // projectiles of a fighter are counted from index 1.
        const bool computer = f != people.one;
        ASSERT_EQ(slave->projectileCount[f], computer ? 1 : 0) << "fighter " << f;
        if (computer) {
            EXPECT_EQ(slave->projectiles[f][1].x, master->players[f].x) << "fighter " << f;
        }
    }
}

// The pairs leave the computer a low, middle or high number: People{4, 2, 4} leaves 1 and 3,
// People{5, 4, 1} leaves 2, 3 and 5. The name is built from all three numbers because names within
// a suite must be unique.
INSTANTIATE_TEST_SUITE_P(LinkExchange, PeoplePair,
                         testing::Values(People{3, 1, 2}, People{3, 2, 3}, People{3, 3, 1}, People{4, 2, 4},
                                         People{5, 4, 1}),
                         [](const testing::TestParamInfo<People>& param) {
                             return "Of" + std::to_string(param.param.maxPlayers) + "People" +
                                    std::to_string(param.param.one) + "And" + std::to_string(param.param.two);
                         });

// Fire processing.

TEST(LinkFire, ShotIsSignalledAndMadeOnTheOtherPcAtTheReceivedPlace) {
    auto master = LinkedMatch(2, 1, 1, 2);
    test::PlaceAt(*master, 1, 77, 88, kPoseLeft);
    FireWeapon(*master, 1);  // fired during the frame, now reloading
    ScriptedPeer& masterPeer = AttachPeer(*master, "0,0,14,0,0,50\r");

    LinkExchangeMaster(*master);

    // The fifth field is the fire signal left by FireWeapon. It is cleared once sent, or the same
    // shot would be signalled again in the next frame.
    EXPECT_EQ(masterPeer.writes[0].second, "77,88,7,0,1,50\r");
    EXPECT_EQ(master->projectileCount[1], 1);  // not repeated: reloading
    EXPECT_EQ(master->fireSignal[1], 0);

    auto slave = LinkedMatch(2, 0, 2, 1);
    slave->players[1].readyToFire = 0;  // the remote fighter's shot comes anyway
    AttachPeer(*slave, masterPeer.writes[0].second);

    LinkExchangeSlave(*slave);

    ASSERT_EQ(slave->projectileCount[1], 1);
    const Projectile& shot = slave->projectiles[1][1];
    EXPECT_EQ(shot.x, 77);
    EXPECT_EQ(shot.y, 88);
    EXPECT_EQ(shot.heading, kPoseLeft);
    EXPECT_EQ(slave->fireSignal[1], 0);
}

TEST(LinkFire, RapidFireFighterFiresTwiceAtHomeAndOnceAway) {
    auto master = LinkedMatch(2, 1, 1, 2);
    // A negative readyToFire lets the fighter shoot without reloading and drops by one with each
    // shot: -1 becomes -2 in FireWeapon and -3 when the exchange handles the signal here. The line
    // carries one signal, so the other PC makes one projectile.
    master->players[1].readyToFire = -1;
    FireWeapon(*master, 1);
    ScriptedPeer& masterPeer = AttachPeer(*master, "0,0,14,0,0,50\r");

    LinkExchangeMaster(*master);

    EXPECT_EQ(master->projectileCount[1], 2);
    EXPECT_EQ(master->players[1].readyToFire, -3);

    auto slave = LinkedMatch(2, 0, 2, 1);
    AttachPeer(*slave, masterPeer.writes[0].second);

    LinkExchangeSlave(*slave);

    EXPECT_EQ(slave->projectileCount[1], 1);
}

TEST(LinkFire, SlaveMakesAComputerShotOnlyWhenItsCopyMayFire) {
    auto slave = LinkedMatch(4, 0, 2, 1);
    slave->players[3].readyToFire = 1;
    slave->players[4].readyToFire = 0;
    slave->fireSignal[2] = 0;
    // Both computer lines carry a fire signal, but only fighter 3 is ready. It shoots from
    // (31,41), the place just received, and the signal of fighter 4 is cleared without a shot.
    AttachPeer(*slave, "0,0,14,0,0,50\r31,41,0,0,1\r51,61,7,0,1\r");

    LinkExchangeSlave(*slave);

    ASSERT_EQ(slave->projectileCount[3], 1);
    EXPECT_EQ(slave->projectiles[3][1].x, 31);
    EXPECT_EQ(slave->projectiles[3][1].heading, kPoseRight);
    EXPECT_EQ(slave->projectileCount[4], 0);
    for (int f = 1; f <= 4; ++f) {
        EXPECT_EQ(slave->fireSignal[f], 0) << "fighter " << f;
    }
}

TEST(LinkFire, MasterSendsComputerShotsAndClearsEverySignal) {
    auto master = LinkedMatch(3, 1, 1, 2);
    FireWeapon(*master, 3);
    ScriptedPeer& peer = AttachPeer(*master, "0,0,14,0,0,50\r");

    LinkExchangeMaster(*master);

    // The second write is fighter 3's line. Its projectile count stays at 1 below because the
    // fighter is reloading when the exchange handles the signal.
    EXPECT_EQ(peer.writes[1].second, "30,45,14,0,1\r");
    EXPECT_EQ(master->projectileCount[3], 1);
    EXPECT_EQ(master->fireSignal[3], 0);
}

// Opening, closing and the ways an exchange ends.

TEST(LinkChannel, PortOutsideOneToFourOpensNothingAndStopsAtTheFirstExchange) {
    // The values lie just below and just above the valid range, plus a negative one. Opening does
    // not fail by itself; the error comes as a FatalError from the first exchange, on either side.
    for (int16_t port : {int16_t{0}, int16_t{5}, int16_t{-1}}) {
        for (int master : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "COMPORT " << port << " master " << master);
            auto game = LinkedMatch(2, master, 1, 2);
            game->comPort = port;

            OpenLink(*game);

            EXPECT_EQ(game->linkChannel, nullptr);
            EXPECT_EQ(game->shieldTwo, 50);
            try {
                master == 1 ? LinkExchangeMaster(*game) : LinkExchangeSlave(*game);
                ADD_FAILURE() << "no error";
            } catch (const FatalError& error) {
                EXPECT_STREQ(error.what(), "Bad file name or number");
            }
        }
    }
}

TEST(LinkChannel, CloseLinkDropsTheChannelAndMayRunTwice) {
    auto game = LinkedMatch(2, 1, 1, 2);
    AttachPeer(*game, "");
    CloseLink(*game);
    EXPECT_EQ(game->linkChannel, nullptr);
    // The second call finds linkChannel already null and must do nothing.
    CloseLink(*game);
}

TEST(LinkChannel, OtherSideGoneEndsTheMatchAsEscDoes) {
    for (int master : {1, 0}) {
        SCOPED_TRACE(master == 1 ? "MASTER" : "SLAVE");
        auto game = LinkedMatch(3, master, master == 1 ? 1 : 2, master == 1 ? 2 : 1);
        // The bytes stop in the middle of a line. A hang-up there counts as the other side
        // leaving, with kExitMatchPlayed, and not as a corrupted line.
        ScriptedPeer& peer = AttachPeer(*game, "1,2,3");
        peer.hangsUpAtEnd = true;

        const MatchOver end = MatchEnd([&] {
            master == 1 ? LinkExchangeMaster(*game) : LinkExchangeSlave(*game);
        });

        EXPECT_EQ(end.exitStatus, kExitMatchPlayed);
        EXPECT_EQ(end.note, "the other side ended the match (it hung up)");
        EXPECT_TRUE(game->endingMatch);
    }
}

TEST(LinkChannel, SilentPeerIsWaitedForWhileTheMatchGoesOn) {
    auto game = LinkedMatch(2, 0, 2, 1);
    ScriptedPeer& peer = AttachPeer(*game, "");
    // The peer runs this when a read finds no bytes. The line appears at the 40th such read, so a
    // SLAVE that gave up on silence earlier would never move fighter 1 to x 5.
    peer.whileSilent = [&peer] {
        if (peer.silentReads == 40) {
            peer.incoming = "5,6,0,0,0,50\r";
        }
    };

    LinkExchangeSlave(*game);

    EXPECT_EQ(game->players[1].x, 5);
    EXPECT_EQ(peer.writes.size(), 1u);
}

TEST(LinkChannel, MatchTimerEndsAWaitForASilentPeer) {
    auto game = LinkedMatch(2, 1, 1, 2);
    ScriptedPeer& peer = AttachPeer(*game, "");
    // The test clock moves one tick per silent read, so the number of silent reads measures the
    // wait in ticks.
    peer.whileSilent = [] { MemAdvanceTicks(1); };
    ArmMatchTimer(1);
    game->matchTimerArmed = true;

    EXPECT_THROW(LinkExchangeMaster(*game), MatchOver);

    // One second is 18.2 ticks of the clock.
    EXPECT_GE(peer.silentReads, 18);
    EXPECT_LE(peer.silentReads, 20);
}

TEST(LinkChannel, WindowCloseEndsAWaitForASilentPeer) {
    auto game = LinkedMatch(2, 0, 2, 1);
    ScriptedPeer& peer = AttachPeer(*game, "12,");
    peer.whileSilent = [] { MemRequestQuit(); };

    EXPECT_THROW(LinkExchangeSlave(*game), MatchOver);
    // The half line "12," does not keep the wait alive: the request made in the first silent read
    // is noticed before there is a second.
    EXPECT_EQ(peer.silentReads, 1);
}

// A peer that never ends its line: a byte at every read, four to a tick of
// the test clock (about 14 ms apart), so that a read never waits in vain.
struct StreamingPeer : SerialChannel {
    char byte = '\n';
    int sent = 0;
    int quitAt = -1;  // the window is closed at this byte

    // The MASTER sends its own line before it reads, so the write has to be accepted; its text is
    // of no interest here.
    void Write(const char*, size_t) override {}
    int ReadByte(int) override {
        if (sent == 2000) {
            return kPeerGone;  // keeps a failing test from hanging
        }
        // The tick comes with the 4th, 8th and every further fourth byte, so 18 ticks have passed
        // after 72 bytes.
        if (++sent % 4 == 0) {
            MemAdvanceTicks(1);
        }
        if (sent == quitAt) {
            MemRequestQuit();
        }
        return byte;
    }
};

TEST(LinkChannel, StreamOfBytesWithoutAnEndOfLineCannotHoldTheMatch) {
    struct Case {
        const char* name;
        char byte;
        int quitAt;
        int endsBy;  // bytes
    };
    // One second of 18.2 ticks is 73 bytes, well inside the line limit; a
    // look every 50 ms falls within 4 bytes.
    const Case cases[] = {
        {"line feeds until the timer runs out", '\n', -1, 73 + 4},
        {"digits until the timer runs out", '7', -1, 73 + 4},
        {"line feeds until the window is closed", '\n', 10, 10 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = LinkedMatch(2, 1, 1, 2);
        auto owned = std::make_unique<StreamingPeer>();
        StreamingPeer& peer = *owned;
        peer.byte = c.byte;
        peer.quitAt = c.quitAt;
        // The channel now belongs to the game. The reference taken above stays valid because
        // moving the unique_ptr does not move the peer itself.
        game->linkChannel = std::move(owned);
        ArmMatchTimer(1);
        game->matchTimerArmed = true;

        const MatchOver end = MatchEnd([&] { LinkExchangeMaster(*game); });

        EXPECT_EQ(end.exitStatus, kExitMatchPlayed);
        EXPECT_EQ(end.note, "");
        EXPECT_LE(peer.sent, c.endsBy);
        // The lower bound catches an exchange that stops too soon: 72 bytes are 18 full ticks, and
        // a close request at byte 10 cannot end the match before byte 10.
        EXPECT_GE(peer.sent, c.quitAt > 0 ? c.quitAt : 72);
    }
}

TEST(LinkChannel, MalformedLineEndsTheMatchWithItsOwnStatus) {
    struct Case {
        const char* name;
        std::string incoming;
        std::string shown;
    };
    // The note quotes the bytes as received, without the carriage return and with unprintable ones
    // as \x escapes. After 64 bytes it is cut and the total is given. A line is refused at its
    // 101st byte, so 300 digits are reported as 101. The NUL case passes its length of 12 because
    // a plain literal would end at the NUL.
    const Case cases[] = {
        {"a field short", "1,2,3,4,5\r", "\"1,2,3,4,5\""},
        {"garbage", "1,2,?,4,5,6\r", "\"1,2,?,4,5,6\""},
        {"a byte the cable garbled", std::string("1,2,3,4,5,\0\r", 12), "\"1,2,3,4,5,\\x00\""},
        {"a number beyond 16 bits", "1,2,3,40000,5,6\r", "\"1,2,3,40000,5,6\""},
        {"no end of line", std::string(300, '7'), "\"" + std::string(64, '7') + "\"... (101 bytes)"},
        // Line feeds are dropped from a line but count toward its length.
        {"a flood of line feeds", std::string(300, '\n'), "\"" + Repeat("\\x0a", 64) + "\"... (101 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = LinkedMatch(2, 1, 1, 2);
        ScriptedPeer& peer = AttachPeer(*game, c.incoming);

        const MatchOver end = MatchEnd([&] { LinkExchangeMaster(*game); });

        EXPECT_EQ(end.exitStatus, kExitLinkCorrupted);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(end.note.rfind("link data corrupted", 0), 0u) << end.note;
        EXPECT_NE(end.note.find(c.shown), std::string::npos) << end.note;
        EXPECT_LE(peer.read, 101u);
    }
}

TEST(LinkChannel, FailureInTheThirdFrameKeepsTheScoresOfTheMatch) {
    struct Case {
        const char* name;
        std::string third;  // what arrives after two good frames
        bool hangsUp;
        int status;
        const char* notePrefix;
    };
    // The literal is split after \x7f because a hex escape takes every hex digit that follows;
    // joined, the 4 would become part of the escape.
    const Case cases[] = {
        {"the other side hangs up", "", true, kExitMatchPlayed, "the other side ended the match"},
        {"a garbled line", "0,0,1\x7f" "4,0,0,50\r", false, kExitLinkCorrupted, "link data corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedTempDir dir;
        auto game = LinkedMatch(2, 1, 1, 2);
        game->matchSeconds = 60;
        game->players[1].score = 3;
        game->players[2].score = -1;
        ScriptedPeer& peer = AttachPeer(*game, "9,9,14,0,0,50\r9,9,14,0,0,50\r" + c.third);
        peer.hangsUpAtEnd = c.hangsUp;
        peer.whileSilent = [] { MemAdvanceTicks(1); };  // a wrong wait ends on the timer

        const MatchOver end = MatchEnd([&] { GameLoop(*game); });
        // With two fighters the MASTER writes one line a frame, before reading, so the third is
        // out when the failure comes. This is checked before EndMatch, which destroys the object
        // that the reference names.
        EXPECT_EQ(peer.writes.size(), 3u);
        EndMatch(*game);  // closes the link, peer and all

        EXPECT_EQ(end.exitStatus, c.status);
        EXPECT_EQ(end.note.rfind(c.notePrefix, 0), 0u) << end.note;
        EXPECT_EQ(end.note.find('\n'), std::string::npos);
        // The scores set before the loop, 3 and -1, must reach the file even though the match
        // ended inside an exchange.
        EXPECT_EQ(test::ReadFile("KX2.DAT"), "3\r\n-1\r\n");
    }
}

TEST(LinkChannel, EscEndsAWaitForASilentPeerAsTheCloseButtonDoes) {
    auto game = LinkedMatch(2, 0, 2, 1);
    KeyDown(*game, -1);
    ScriptedPeer& peer = AttachPeer(*game, "5,6,");
    peer.whileSilent = [&peer] {
        MemAdvanceTicks(1);
        // Esc is pressed during the 30th silent read, and the count below shows that the wait ends
        // before a 31st.
        if (peer.silentReads == 30) {
            MemPressKey(scan::kEsc);
        }
    };

    const MatchOver end = MatchEnd([&] { LinkExchangeSlave(*game); });

    EXPECT_EQ(end.exitStatus, kExitMatchPlayed);
    EXPECT_TRUE(game->endingMatch);
    EXPECT_EQ(peer.silentReads, 30);
}

TEST(LinkChannel, TapsDuringALongWaitAreForgottenAndAHeldKeyStaysHeld) {
    auto game = LinkedMatch(2, 0, 2, 1);
    KeyDown(*game, -1);
    ScriptedPeer& peer = AttachPeer(*game, "");
    peer.whileSilent = [&peer] {
        MemAdvanceTicks(1);
        // Right is tapped and Left is held, both at the 5th silent read. The line comes 35 ticks
        // later, nearly two seconds, so the exchange itself must read the keys while it waits and
        // forget the tap.
        if (peer.silentReads == 5) {
            MemPressKey(scan::kRight);
            MemReleaseKey(scan::kRight);
            MemPressKey(scan::kLeft);
        }
        if (peer.silentReads == 40) {
            peer.incoming = "5,6,0,0,0,50\r";
        }
    };
    testing::internal::CaptureStderr();

    LinkExchangeSlave(*game);

    // The captured text is dropped unchecked, but the capture must be ended, since the test
    // library allows only one at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(KeyDown(*game, scan::kRight), 0);
    EXPECT_EQ(KeyDown(*game, scan::kLeft), 1);
}

// A connection on trial as the port layer keeps it: what the reader
// refuses is dropped, and the next connection sends `next`.
struct TrialPeer : ScriptedPeer {
    bool onTrial = true;
    std::string next;
    std::vector<std::string> refused;

    bool OnTrial() const override { return onTrial; }
    void Refuse(const std::string&, const std::string& received) override {
        // Keeps the refused bytes for the test, then replaces the input and rewinds it as a new
        // connection would. The trial goes on, so the first line of the next connection is judged
        // in the same way.
        refused.push_back(received);
        incoming = next;
        read = 0;
    }
    void Trust() override { onTrial = false; }
};

TEST(LinkChannel, MalformedFirstLineOnTrialIsRefusedAndTheNextConnectionPlays) {
    struct Case {
        const char* name;
        std::string first;
        std::string refused;
    };
    // Off trial, lines like these end the match. On trial they cost only the connection, and what
    // is passed to Refuse lacks the carriage return. The overlong line is again given up at 101
    // bytes, so 101 of its 150 digits are reported.
    const Case cases[] = {
        {"a web request", "GET / HTTP/1.1\r\n", "GET / HTTP/1.1"},
        {"a line too long", std::string(150, '7'), std::string(101, '7')},
        {"a byte of 128 or more", "1,2,3,4,5,\xb6\r", "1,2,3,4,5,\xb6"},
        {"a line of the wrong length", "1,2,3\r", "1,2,3"},
        {"a key challenge", "KX-KEY 00112233445566778899aabbccddeeff\r",
         "KX-KEY 00112233445566778899aabbccddeeff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = LinkedMatch(2, 1, 1, 2);
        auto owned = std::make_unique<TrialPeer>();
        TrialPeer& peer = *owned;
        peer.incoming = c.first;
        peer.next = "5,6,0,0,0,50\r";
        game->linkChannel = std::move(owned);

        LinkExchangeMaster(*game);

        // One refusal, a finished trial and fighter 2 at x 5 together show that the second
        // connection's line was accepted and applied within the same exchange call.
        EXPECT_EQ(peer.refused, std::vector<std::string>{c.refused});
        EXPECT_FALSE(peer.onTrial);
        EXPECT_EQ(game->players[2].x, 5);
        EXPECT_FALSE(game->endingMatch);
    }
}

TEST(LinkChannel, StopBeforeTheFirstLineWritesNoScores) {
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "the close button");
        auto game = LinkedMatch(2, 1, 1, 2);
        KeyDown(*game, -1);
        auto owned = std::make_unique<TrialPeer>();
        TrialPeer& peer = *owned;
        // The peer has nothing to send and is still on trial, so the first silent read brings the
        // stop before any line has been accepted.
        peer.whileSilent = [esc] { esc ? MemPressKey(scan::kEsc) : MemRequestQuit(); };
        game->linkChannel = std::move(owned);

        // No match was played: a fatal stop, not the end of a match.
        EXPECT_THROW(LinkExchangeMaster(*game), FatalError);
        // The key press and the close request live in the memory backend and not in the game, so
        // they are cleared here before the next pass.
        MemReset();
    }
}

}  // namespace
}  // namespace kx
