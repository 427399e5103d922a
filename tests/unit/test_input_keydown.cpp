/*
 * Exercises the polled keyboard queries against key events fed in by hand, starting each case from
 * a new game. KeyDown doubles as the control call: -1 starts the capture, -2 ends it, and a scan
 * code asks about one key. A key reads 1 while it is held, and also once after a press nobody has
 * read yet, so a short tap between two polls is not lost. KeyPressed reports new presses alone,
 * while AgeKeyPresses and ForgetKeyTaps drop unread taps without releasing held keys.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_backend.h"
#include "support/fixture.h"

namespace kx {
namespace {

TEST(KeyDown, ReportsNothingBeforeTheDriverIsInstalled) {
    auto game = test::NewGame(0);
    MemPressKey(scan::kLeft);
    EXPECT_EQ(KeyDown(*game, scan::kLeft), 0);
}

TEST(KeyDown, ReportsHeldKeysTogetherAndReleases) {
    auto game = test::NewGame(0);
    KeyDown(*game, -1);
    MemPressKey(scan::kLeft);
    MemPressKey(scan::kSpace);
    EXPECT_EQ(KeyDown(*game, scan::kLeft), 1);
    EXPECT_EQ(KeyDown(*game, scan::kSpace), 1);
    MemReleaseKey(scan::kLeft);
    EXPECT_EQ(KeyDown(*game, scan::kLeft), 0);
    EXPECT_EQ(KeyDown(*game, scan::kSpace), 1);
}

TEST(KeyDown, OtherArgumentsGiveZero) {
    auto game = test::NewGame(0);
    KeyDown(*game, -1);
    // With codes 1 to 127 all down, a zero below must come from the range check and not from a key
    // that happens to be up. 0 and 128 are the nearest values outside the range; -1 and -2 are
    // left out because they are commands.
    for (int code = 1; code < 128; ++code) {
        MemPressKey(code);
    }
    for (int n : {0, 128, 129, -3, 32767, -32768}) {
        EXPECT_EQ(KeyDown(*game, n), 0) << n;
    }
    EXPECT_EQ(KeyDown(*game, 127), 1);
}

TEST(KeyDown, InstallAndRemoveAreIdempotentAndRemovalFreezesTheTable) {
    auto game = test::NewGame(0);
    // Removing a driver that was never installed is accepted and gives 0.
    EXPECT_EQ(KeyDown(*game, -2), 0);
    KeyDown(*game, -1);
    KeyDown(*game, -1);
    MemPressKey(scan::kP);
    EXPECT_EQ(KeyDown(*game, scan::kP), 1);
    KeyDown(*game, -2);
    MemReleaseKey(scan::kP);
    // Removed: the table keeps the state last seen.
    EXPECT_EQ(KeyDown(*game, scan::kP), 1);
}

TEST(KeyDown, KeyHeldBeforeInstallReadsZeroUntilItsMakeCodeRepeats) {
    auto game = test::NewGame(0);
    MemPressKey(scan::kUp);
    KeyDown(*game, -1);
    EXPECT_EQ(KeyDown(*game, scan::kUp), 0);
    MemPressKey(scan::kUp);  // the keyboard's repeat
    EXPECT_EQ(KeyDown(*game, scan::kUp), 1);
    EXPECT_EQ(KeyDown(*game, scan::kUp), 1);
}

// Key events between two queries of one key, and what the queries read.
struct BetweenQueries {
    const char* name;
    std::vector<bool> before;  // events before the first query (true: down)
    std::vector<bool> between;  // events between the first and second query
    int first;
    int second;
};

// A repeat and a new press arrive as the same event, down, and differ by whether the key was up
// before. In "repeat of a held key, then let go" the second down adds no press, so the second
// query reads 0; in "let go and pressed again" the release comes first, so the down is a new press
// and reads 1.
TEST(KeyDown, APressIsReadOnceEvenWhenTheKeyIsUpAgain) {
    const BetweenQueries cases[] = {
        {"tap", {true, false}, {}, 1, 0},
        {"two taps", {true, false, true, false}, {}, 1, 0},
        {"held", {true}, {}, 1, 1},
        {"let go after a query", {true}, {false}, 1, 0},
        {"tap after a query", {}, {true, false}, 0, 1},
        {"repeat of a held key, then let go", {true}, {true, false}, 1, 0},
        {"let go and pressed again", {true}, {false, true, false}, 1, 1},
    };
    for (const BetweenQueries& c : cases) {
        auto game = test::NewGame(0);
        KeyDown(*game, -1);
        for (bool down : c.before) {
            KeyboardDeliver(scan::kEsc, down);
        }
        EXPECT_EQ(KeyDown(*game, scan::kEsc), c.first) << c.name;
        for (bool down : c.between) {
            KeyboardDeliver(scan::kEsc, down);
        }
        EXPECT_EQ(KeyDown(*game, scan::kEsc), c.second) << c.name;
    }
}

TEST(KeyDown, AnUnreadPressIsForgottenAfterTheNextFrame) {
    auto game = test::NewGame(0);
    KeyDown(*game, -1);
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    KeyDown(*game, scan::kSpace);  // takes the events
    AgeKeyPresses(*game);
    EXPECT_EQ(KeyDown(*game, scan::kM), 1) << "pressed in the frame before";
    // The query above used up the first tap, so the second half needs one of its own. One ageing
    // leaves an unread tap readable, two drop it.
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    KeyDown(*game, scan::kSpace);
    AgeKeyPresses(*game);
    AgeKeyPresses(*game);
    EXPECT_EQ(KeyDown(*game, scan::kM), 0);
    MemPressKey(scan::kM);
    AgeKeyPresses(*game);
    AgeKeyPresses(*game);
    EXPECT_EQ(KeyDown(*game, scan::kM), 1) << "still held";
}

TEST(KeyDown, TapsMadeWhileTheGameStoodStillAreForgottenButHeldKeysStayHeld) {
    auto game = test::NewGame(0);
    KeyDown(*game, -1);
    for (int code : {scan::kM, scan::kSpace, scan::kEsc, scan::kP}) {
        MemPressKey(code);
        MemReleaseKey(code);
    }
    MemPressKey(scan::kLeft);

    // The four taps are still unread here and kLeft is down, so this one call meets both kinds of
    // state.
    ForgetKeyTaps(*game);

    EXPECT_EQ(KeyDown(*game, scan::kM), 0);
    EXPECT_EQ(KeyDown(*game, scan::kSpace), 0);
    EXPECT_EQ(KeyDown(*game, scan::kLeft), 1) << "still held";
    // What the pause and the waits read themselves is kept for them.
    EXPECT_EQ(KeyDown(*game, scan::kEsc), 1);
    EXPECT_TRUE(KeyPressed(*game, scan::kP));
}

TEST(KeyPressed, CountsEachPressOnceAndNeverARepeat) {
    auto game = test::NewGame(0);
    MemPressKey(scan::kP);  // held before the capture began
    KeyDown(*game, -1);
    EXPECT_FALSE(KeyPressed(*game, scan::kP));
    MemPressKey(scan::kP);  // its first repeat is the first make code seen
    EXPECT_TRUE(KeyPressed(*game, scan::kP));
    // Two more make codes with no release between them are repeats of a press already counted.
    // After the release below, the next make code counts again, even though the key is up by the
    // time it is asked about.
    MemPressKey(scan::kP);
    MemPressKey(scan::kP);
    EXPECT_FALSE(KeyPressed(*game, scan::kP));
    MemReleaseKey(scan::kP);
    MemPressKey(scan::kP);
    MemReleaseKey(scan::kP);
    EXPECT_TRUE(KeyPressed(*game, scan::kP));
    EXPECT_FALSE(KeyPressed(*game, scan::kP));
    for (int n : {0, 129, -1}) {
        EXPECT_FALSE(KeyPressed(*game, n)) << n;
    }
}

}  // namespace
}  // namespace kx
