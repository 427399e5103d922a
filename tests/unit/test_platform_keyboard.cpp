/*
 * Checks the queue of key events and the queue of typed characters: events go in through the Mem
 * calls or KeyboardDeliver and are read back by polling until nothing is left. The capture decides
 * which queue is fed, key events while it runs and typed characters while it does not. Queues,
 * held keys and schedule outlast a single test, so the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_backend.h"

namespace kx {
namespace {

struct Seen {
    int code;
    bool down;
    bool operator==(const Seen&) const = default;
};

// Leaves the queue empty, so the next call returns only what came in between.
std::vector<Seen> TakeEvents() {
    std::vector<Seen> seen;
    KeyEvent event;
    while (KeyboardPollEvent(event)) {
        seen.push_back({event.code, event.down});
    }
    return seen;
}

std::string TakeTyped() {
    std::string typed;
    char ch = 0;
    while (KeyboardReadTypedChar(ch)) {
        typed.push_back(ch);
    }
    return typed;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { MemReset(); }
};

TEST_F(KeyboardTest, EventsAreQueuedInOrderOnlyWhileCapturing) {
    MemPressKey(30);
    MemReleaseKey(30);
    EXPECT_TRUE(TakeEvents().empty());

    KeyboardStartCapture();
    MemPressKey(72);
    MemPressKey(29);
    MemReleaseKey(72);
    EXPECT_EQ(TakeEvents(), (std::vector<Seen>{{72, true}, {29, true}, {72, false}}));

    KeyboardStopCapture();
    MemPressKey(1);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(KeyboardTest, NothingIsLostWhenManyEventsWait) {
    KeyboardStartCapture();
    for (int i = 0; i < 5000; ++i) {
        // Walks the codes 1 to 127 and starts over: i = 126 gives 127, i = 127 gives 1. No key is
        // let go, so presses of a key already down have to be queued as well.
        MemPressKey(1 + i % 127);
    }
    EXPECT_EQ(TakeEvents().size(), 5000u);
}

TEST_F(KeyboardTest, CodesOutsideOneTo127AreIgnored) {
    KeyboardStartCapture();
    MemPressKey(0);
    MemPressKey(128);
    MemPressKey(-1);
    KeyboardDeliver(0, true);
    KeyboardDeliver(200, true);
    MemPressKey(127);
    EXPECT_EQ(TakeEvents(), (std::vector<Seen>{{127, true}}));
}

TEST_F(KeyboardTest, TypedCharactersArriveOnlyWhileNotCapturing) {
    KeyboardDeliverTypedChar('a');
    KeyboardStartCapture();
    KeyboardDeliverTypedChar('b');
    KeyboardStopCapture();
    KeyboardDeliverTypedChar('c');
    EXPECT_EQ(TakeTyped(), "ac");
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(KeyboardTest, ReleaseAllReleasesExactlyTheHeldKeys) {
    MemPressKey(57);  // held from before the capture began
    KeyboardStartCapture();
    MemPressKey(30);
    MemPressKey(72);
    MemReleaseKey(30);
    // Drops the events so far, so that only those made by KeyboardReleaseAll are compared below.
    TakeEvents();
    KeyboardReleaseAll();
    EXPECT_EQ(TakeEvents(), (std::vector<Seen>{{57, false}, {72, false}}));
    KeyboardReleaseAll();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(KeyboardTest, ScheduledKeysArriveWhenTheClockReachesTheirTick) {
    KeyboardStartCapture();
    // Ticks decide the order, not the calls: both events of tick 3 come before this one. Within
    // one tick the order of scheduling holds, 31 before 17.
    MemScheduleKey(5, 31, false);
    MemScheduleKey(3, 31, true);
    MemScheduleKey(3, 17, true);
    MemAdvanceTicks(2);
    EXPECT_TRUE(TakeEvents().empty());
    MemAdvanceTicks(1);
    EXPECT_EQ(TakeEvents(), (std::vector<Seen>{{31, true}, {17, true}}));
    // Waiting moves the clock too.
    ClockWait();
    EXPECT_TRUE(TakeEvents().empty());
    // Three ticks have passed and each ClockWait adds one: at 4 nothing is due, at 5 the release
    // arrives.
    ClockWait();
    EXPECT_EQ(TakeEvents(), (std::vector<Seen>{{31, false}}));
}

TEST_F(KeyboardTest, ResetForgetsQueuesHeldKeysAndCapture) {
    KeyboardStartCapture();
    MemPressKey(30);
    KeyboardStopCapture();
    KeyboardDeliverTypedChar('x');
    MemScheduleKey(1, 44, true);
    MemReset();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(TakeTyped(), "");
    // Events are queued only during a capture, so without this a key still held or a key still
    // scheduled would go unnoticed.
    KeyboardStartCapture();
    KeyboardReleaseAll();
    MemAdvanceTicks(5);
    EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
}  // namespace kx
