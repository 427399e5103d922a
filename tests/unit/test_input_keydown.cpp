#include <gtest/gtest.h>

#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/memory_backend.h"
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

TEST(KeyDown, KeyHeldBeforeInstallReadsZeroUntilPressedAgain) {
    auto game = test::NewGame(0);
    MemPressKey(scan::kUp);
    KeyDown(*game, -1);
    EXPECT_EQ(KeyDown(*game, scan::kUp), 0);
    MemPressKey(scan::kUp);
    EXPECT_EQ(KeyDown(*game, scan::kUp), 1);
}

}  // namespace
}  // namespace kx
