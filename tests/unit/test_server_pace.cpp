/*
 * Checks a byte allowance with a burst and a steady rate, on times passed in by the caller, so
 * nothing sleeps.
 */
#include <gtest/gtest.h>

#include "server/pace.h"

namespace kx::meet {
namespace {

TEST(Pace, ABurstGoesAtOnceThenTheRateHoldsOnAverage) {
    Pace pace = StartPace(1000, 4000, 0);
    EXPECT_EQ(SpendPace(pace, 4000, 0), 0) << "the whole burst at once";
    // At 1000 bytes a second, 500 bytes overdrawn take 500 ms, and the wait comes out one higher;
    // 250 ms later 251 remain.
    EXPECT_EQ(SpendPace(pace, 500, 0), 501) << "half a second's bytes past it";
    EXPECT_EQ(PaceWaitMs(pace, 250), 251);
    EXPECT_EQ(PaceWaitMs(pace, 501), 0);

    // A flood read whenever allowed gets the rate, not more.
    int64_t now = 501;
    size_t sent = 0;
    while (now < 10501) {
        int64_t wait = SpendPace(pace, 100, now);
        sent += 100;
        // Time moves at least 1 ms a round, so the loop ends.
        now += wait > 0 ? wait : 1;
    }
    EXPECT_NEAR(static_cast<double>(sent), 10000.0, 200.0);
}

TEST(Pace, ALongSilenceRefillsOnlyToTheBurst) {
    Pace pace = StartPace(1000, 2000, 0);
    SpendPace(pace, 2000, 0);
    EXPECT_EQ(SpendPace(pace, 2000, 3600 * 1000), 0);
    EXPECT_GT(SpendPace(pace, 1, 3600 * 1000), 0) << "an hour of silence buys no more than the burst";
    EXPECT_EQ(PaceWaitMs(pace, 0), PaceWaitMs(pace, 3600 * 1000)) << "a clock that steps back changes nothing";
}

}  // namespace
}  // namespace kx::meet
