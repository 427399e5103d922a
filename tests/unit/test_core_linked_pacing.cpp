#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "core/linked_pacing.h"
#include "platform/clock.h"
#include "state/errors.h"
#include "platform/memory/memory_backend.h"
#include "support/fixture.h"
#include "test_link_peer.h"

namespace kx {
namespace {

struct PacingCase {
    const char* name;
    bool baudClock;
    int fighters;
    std::vector<int> exchangeTicks;  // how long each frame's exchange waits
    std::vector<int64_t> frameEnds;  // the tick after each frame
};

void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.name; }

class LinkedPacing : public testing::TestWithParam<PacingCase> {};

// The MASTER's side; the SLAVE's line of each frame arrives once the
// exchange has waited its ticks.
TEST_P(LinkedPacing, FramesStartOneTickAfterThePreviousOrAtOnceAfterASlowExchange) {
    const PacingCase& c = GetParam();
    auto game = test::NewGame(c.fighters);
    game->linked = 1;
    game->master = 1;
    game->playerOne = 1;
    game->playerTwo = 2;
    for (int i = 1; i <= c.fighters; ++i) {
        test::PlaceAt(*game, i, 20 * i + 7, 13 * i + 31);
    }
    test::ScriptedPeer& peer = test::AttachPeer(*game, "");
    peer.baudClock = c.baudClock;
    size_t frame = 0;
    int waited = 0;
    peer.whileSilent = [&] {
        if (waited < c.exchangeTicks[frame]) {
            MemAdvanceTicks(1);
            ++waited;
        } else {
            peer.incoming += "0,0,14,0,0,50\r";
        }
    };

    std::vector<int64_t> ends;
    for (frame = 0; frame < c.exchangeTicks.size(); ++frame) {
        waited = 0;
        ASSERT_TRUE(RunFrame(*game));
        ends.push_back(MemCurrentTick());
    }

    EXPECT_EQ(ends, c.frameEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkedPacing,
    testing::Values(
        // The clock's pace, however many computer lines the exchange carries.
        PacingCase{"QuickExchanges", false, 2, {0, 0, 0}, {1, 2, 3}},
        PacingCase{"QuickExchangesElevenFighters", false, 11, {0, 0, 0}, {1, 2, 3}},
        // An exchange of a whole tick costs nothing: no wait for the next
        // tick after it.
        PacingCase{"OneTickExchanges", false, 5, {1, 1, 1}, {1, 2, 3}},
        // A stall costs only itself: the next frames are not hurried.
        PacingCase{"Stall", false, 5, {0, 3, 0, 0}, {1, 4, 5, 6}},
        PacingCase{"SlowExchanges", false, 5, {2, 2}, {2, 4}},
        // A serial port's own baud clock paces the match.
        PacingCase{"SerialPort", true, 5, {0, 0, 2, 0}, {0, 0, 2, 2}}),
    [](const testing::TestParamInfo<PacingCase>& param) { return std::string(param.param.name); });

// How often the hold goes round is the clock's doing, so an end found in
// it could not be found again by a playback, which holds no frame: the
// match time that runs out while a frame is held ends the match at the
// start of the next frame.
TEST(LinkedPacingHold, TheMatchTimeRunningOutInTheHoldEndsTheMatchInTheNextFrame) {
    for (const char* trail : {"0", "2"}) {
        SCOPED_TRACE(trail);
        MemReset();
        auto game = test::NewGame(2);
        game->linked = 1;
        game->master = 1;
        game->playerOne = 1;
        game->playerTwo = 2;
        test::ScriptedPeer& peer = test::AttachPeer(*game, "0,0,14,0,0,50\r0,0,14,0,0,50\r0,0,14,0,0,50\r");
        peer.baudClock = false;
        game->linkTrail.trail = trail[0] - '0';
        ArmMatchTimer(1);
        game->matchTimerArmed = true;
        // The time runs out while the hold waits for the frame's end, two
        // ticks on.
        MemAdvanceTicks(18);
        game->linkFrameStartUs = ClockMicroseconds() + 1 * kTickMicroseconds;
        EXPECT_NO_THROW(HoldLinkedFrame(*game));
        EXPECT_THROW(RunFrame(*game), MatchOver);
    }
}

}  // namespace
}  // namespace kx
