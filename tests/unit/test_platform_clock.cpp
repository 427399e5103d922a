/*
 * Checks the clock on the memory backend, where time moves only when a test advances ticks or
 * waits. Ticks must come back consistently as seconds, as microseconds and as expiry of the match
 * timer. The backend's state outlives a single test, so the fixture resets it before each one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"

namespace kx {
namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { MemReset(); }
};

TEST_F(ClockTest, TimeOfDayAdvancesInWholeTicks) {
    EXPECT_EQ(TimeOfDay(), 0.0);
    for (int ticks : {1, 17, 182, 65536}) {
        // Starts each count from zero; without this the second pass would read 18 ticks, not 17.
        MemReset();
        MemAdvanceTicks(ticks);
        EXPECT_NEAR(TimeOfDay() * kTicksPerSecond, ticks, 1e-6) << ticks;
    }
}

TEST_F(ClockTest, EachTickMapsToItsFirstMicrosecondAndBack) {
    // Exact both ways, or a wait could end a tick early or never; checked
    // far beyond a month of running as well.
    for (int64_t tick : {int64_t{0}, int64_t{1}, int64_t{18}, int64_t{1193181}, int64_t{1193182},
                         int64_t{123456789}, int64_t{50'000'000'000}}) {
        const int64_t us = MicrosecondsOfTick(tick);
        EXPECT_EQ(TickOfMicroseconds(us), tick) << tick;
        // Tick 0 has no tick before it. For the others, one microsecond less must fall in the
        // previous tick, which proves the rounding up is tight.
        if (tick > 0) {
            EXPECT_EQ(TickOfMicroseconds(us - 1), tick - 1) << tick;
        }
    }
    EXPECT_EQ(MicrosecondsOfTick(1), 54926);  // 65536 / 1193182 s, rounded up
}

TEST_F(ClockTest, WaitingUntilTheNextReadingTakesOneTick) {
    MemAdvanceTicks(7);
    const double t0 = TimeOfDay();
    int waits = 0;
    // A tick lasts about 0.055 s, more than the 0.01 s asked for, so a single wait from tick 7 to
    // 8 ends the loop.
    while (TimeOfDay() <= t0 + 0.01) {
        ClockWait();
        ++waits;
    }
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(MemCurrentTick(), 8);
}

TEST_F(ClockTest, WaitingShowsAChangedDisplay) {
    BackendMarkDisplayDirty();
    ClockWait();
    EXPECT_EQ(MemPresentCount(), 1);
}

TEST_F(ClockTest, MatchTimerExpiresOnceItsSecondsHavePassed) {
    MemAdvanceTicks(3);
    // Armed at tick 3 rather than 0, so the deadline must count from the moment of arming: still
    // running at tick 39, expired at tick 40.
    ArmMatchTimer(2);
    // Two seconds are 36.41 ticks.
    MemAdvanceTicks(36);
    EXPECT_FALSE(MatchTimerExpired());
    MemAdvanceTicks(1);
    EXPECT_TRUE(MatchTimerExpired());
    MemAdvanceTicks(100);
    EXPECT_TRUE(MatchTimerExpired());
}

TEST_F(ClockTest, MatchTimerRefusesLessThanOneSecond) {
    EXPECT_THROW(ArmMatchTimer(0), FatalError);
    EXPECT_THROW(ArmMatchTimer(-5), FatalError);
    // A refused call must leave no timer behind, or this long advance would expire it.
    MemAdvanceTicks(1000);
    EXPECT_FALSE(MatchTimerExpired());
}

TEST_F(ClockTest, UnarmedOrResetTimerNeverExpires) {
    MemAdvanceTicks(100000);
    EXPECT_FALSE(MatchTimerExpired());
    ArmMatchTimer(1);
    MemReset();
    MemAdvanceTicks(100000);
    EXPECT_FALSE(MatchTimerExpired());
}

TEST_F(ClockTest, QuitRequestLastsUntilReset) {
    EXPECT_FALSE(QuitRequested());
    MemRequestQuit();
    // The request must survive the pump; only the reset withdraws it.
    PumpEvents();
    EXPECT_TRUE(QuitRequested());
    MemReset();
    EXPECT_FALSE(QuitRequested());
}

}  // namespace
}  // namespace kx
