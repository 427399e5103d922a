#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/late_wakeups.h"

namespace kx {
namespace {

// What a match made of its time, paced by a timer that wakes the program
// the given microseconds late, the nth wake-up by late(n).
struct PacedMatch {
    int frames = 0;
    int64_t realUs = 0;      // when the match ended, by the real clock
    int64_t longestRushUs = 0;  // the most game time run through without a real sleep
};

// A match of seconds by the game's clock, paced as the game paces its
// frames: a frame, then waits, each to the next tick, until the tick
// after the frame's has come.
PacedMatch PlayMatch(int seconds, const std::function<int64_t(int)>& late) {
    LateWakeUps wakeUps;
    PacedMatch run;
    int wakeUp = 0;
    int64_t rushFrom = 0;
    const int64_t end = int64_t{seconds} * 1000000;
    while (PacedNow(wakeUps, run.realUs) < end) {
        ++run.frames;
        run.realUs += 300;  // the frame's own work
        const int64_t frameTick = TickOfMicroseconds(PacedNow(wakeUps, run.realUs));
        while (TickOfMicroseconds(PacedNow(wakeUps, run.realUs)) <= frameTick) {
            const int64_t until = MicrosecondsOfTick(TickOfMicroseconds(PacedNow(wakeUps, run.realUs)) + 1);
            const int64_t sleep = PacedSleepFor(wakeUps, run.realUs, until);
            if (sleep > 0) {
                run.realUs += sleep + late(wakeUp++);
                PacedWokeAt(wakeUps, run.realUs, until);
                rushFrom = PacedNow(wakeUps, run.realUs);
            }
            run.longestRushUs = std::max(run.longestRushUs, PacedNow(wakeUps, run.realUs) - rushFrom);
        }
    }
    return run;
}

TEST(LateWakeUps, FramesKeepToTheWallClockWhateverTheTimerDoes) {
    const struct {
        const char* timer;
        std::function<int64_t(int)> late;
    } cases[] = {
        {"on time", [](int) { return 0; }},
        {"a millisecond late, always", [](int) { return 1000; }},
        {"30 ms late, always", [](int) { return 30000; }},
        {"more than a tick late, every fourth time", [](int n) { return n % 4 == 3 ? 70000 : 0; }},
        {"two ticks late, every tenth time", [](int n) { return n % 10 == 9 ? 120000 : 2000; }},
        {"late by a varying part of a tick", [](int n) { return (n * 7919) % 60000; }},
    };
    const double wanted = 60 * kTicksPerSecond;
    for (const auto& c : cases) {
        const PacedMatch run = PlayMatch(60, c.late);
        EXPECT_NEAR(run.frames, wanted, 1.0) << c.timer;
        // The match ends on the game's clock, which never lags far.
        EXPECT_LE(run.realUs, 60 * 1000000 + kMostHeldUs) << c.timer;
        EXPECT_LE(run.longestRushUs, kMostHeldUs) << c.timer;
    }
}

TEST(LateWakeUps, AStallLongerThanWhatIsMadeUpIsLetGo) {
    // Three seconds asleep (a hidden page): half a second is made up, the
    // rest is lost rather than run through in a rush afterwards.
    const PacedMatch run = PlayMatch(60, [](int n) { return n == 100 ? 3000000 : 0; });
    EXPECT_NEAR(run.frames, (60.0 - 2.5) * kTicksPerSecond, 1.5);
    EXPECT_LE(run.longestRushUs, kMostHeldUs);
}

TEST(LateWakeUps, TheGameClockNeverRunsBackwards) {
    LateWakeUps wakeUps;
    int64_t real = 0;
    int64_t last = 0;
    for (int n = 0; n < 2000; ++n) {
        const int64_t until = PacedNow(wakeUps, real) + 20000;
        real += PacedSleepFor(wakeUps, real, until) + (n % 3 == 0 ? 90000 : n % 7);
        PacedWokeAt(wakeUps, real, until);
        const int64_t now = PacedNow(wakeUps, real);
        ASSERT_GE(now, last) << n;
        last = now;
    }
}

}  // namespace
}  // namespace kx
