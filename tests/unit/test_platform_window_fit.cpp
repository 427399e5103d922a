/*
 * Checks how the window's environment variables are read and how sizes are worked out for the
 * first window and for the picture inside it. ReadWindowSettings is called again after each change
 * to the environment and must follow it each time. The size functions take plain numbers, so no
 * window is opened. The picture they place is 320 x 200 pixels, meant to be seen in a 4:3 shape
 * such as 320 x 240.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/window_fit.h"
#include "support/fixture.h"

namespace kx {
namespace {

// Sets the three window variables for one test and clears them afterwards.
class WindowVariables : public ::testing::Test {
protected:
    // Clears all three even when a test stopped early, since a bad value left behind would make a
    // later ReadWindowSettings fail.
    void TearDown() override {
        for (const char* name : {"KX_SCALE", "KX_INTEGER_SCALE", "KX_FULLSCREEN"}) {
            unsetenv(name);
        }
    }
};

TEST_F(WindowVariables, UnsetOrEmptyMeansTheDefaults) {
    WindowSettings settings = ReadWindowSettings();
    // 0 means that no scale was given. It cannot be mistaken for a setting, because a typed
    // KX_SCALE=0 is refused.
    EXPECT_EQ(settings.scale, 0);
    EXPECT_FALSE(settings.integerScale);
    EXPECT_FALSE(settings.fullscreen);

    setenv("KX_SCALE", "", 1);
    setenv("KX_INTEGER_SCALE", "", 1);
    EXPECT_EQ(ReadWindowSettings().scale, 0);

    setenv("KX_SCALE", "16", 1);
    setenv("KX_INTEGER_SCALE", "1", 1);
    setenv("KX_FULLSCREEN", "1", 1);
    settings = ReadWindowSettings();
    EXPECT_EQ(settings.scale, 16);
    EXPECT_TRUE(settings.integerScale);
    EXPECT_TRUE(settings.fullscreen);

    setenv("KX_INTEGER_SCALE", "0", 1);
    EXPECT_FALSE(ReadWindowSettings().integerScale);
}

TEST_F(WindowVariables, AValueOutsideItsRangeNamesTheRange) {
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    // The message repeats the value exactly, down to the space in " 2". The value of twenty nines
    // is beyond 64 bits and must be refused like 17, not wrapped into the range.
    const Case cases[] = {
        {"KX_SCALE", "0", "KX_SCALE=0: give a whole number from 1 to 16"},
        {"KX_SCALE", "17", "KX_SCALE=17: give a whole number from 1 to 16"},
        {"KX_SCALE", "-2", "KX_SCALE=-2: give a whole number from 1 to 16"},
        {"KX_SCALE", "2.5", "KX_SCALE=2.5: give a whole number from 1 to 16"},
        {"KX_SCALE", " 2", "KX_SCALE= 2: give a whole number from 1 to 16"},
        {"KX_SCALE", "99999999999999999999", "KX_SCALE=99999999999999999999: give a whole number from 1 to 16"},
        {"KX_INTEGER_SCALE", "yes", "KX_INTEGER_SCALE=yes: give a whole number from 0 to 1"},
        {"KX_FULLSCREEN", "2", "KX_FULLSCREEN=2: give a whole number from 0 to 1"},
    };
    for (const Case& c : cases) {
        setenv(c.name, c.value, 1);
        EXPECT_EQ(test::FatalMessage([] { ReadWindowSettings(); }), c.message);
        // Without this the last bad KX_SCALE would still be set when the other variables are
        // tried, and its message could come up instead of theirs.
        unsetenv(c.name);
    }
}

TEST(FirstWindow, LargestMultipleOf320By240WithinNinetyPercent) {
    struct Case {
        int width;
        int height;
        int scale;
    };
    // The scale is the smaller of 90% width / 320 and 90% height / 240, rounded down and kept
    // within 1 to 16. For 1920 x 1080 that is 1728 / 320 = 5.4 and 972 / 240 = 4.05, so 4.
    const Case cases[] = {
        {1024, 768, 2},    // 921 x 691 holds 640 x 480, not 960 x 720
        {1067, 800, 3},    // exactly 960 x 720
        {1066, 800, 2},    // one pixel short
        {1920, 1080, 4},   // the height decides
        {3840, 2160, 8},
        {640, 480, 1},     // 90% of it is smaller than 640 x 480
        {300, 200, 1},     // never below 320 x 240
        {100000, 100000, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittingWindowScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
    }
}

void ExpectArea(const PictureArea& area, int x, int y, int width, int height) {
    EXPECT_EQ(area.x, x);
    EXPECT_EQ(area.y, y);
    EXPECT_EQ(area.width, width);
    EXPECT_EQ(area.height, height);
}

// The tighter side sets the size and the spare pixels are halved. At 1920 x 1080 the height gives
// 1080 * 4 / 3 = 1440 across and (1920 - 1440) / 2 = 240 on the left; the single spare pixel of
// 321 rounds down to 0.
TEST(PictureAreas, SmoothFillsTheLargestFourThreeAreaCentred) {
    ExpectArea(SmoothPictureArea(640, 480), 0, 0, 640, 480);
    ExpectArea(SmoothPictureArea(1920, 1080), 240, 0, 1440, 1080);
    ExpectArea(SmoothPictureArea(640, 600), 0, 60, 640, 480);
    ExpectArea(SmoothPictureArea(321, 240), 0, 0, 320, 240);
}

TEST(PictureAreas, IntegerUsesWholeBlocksAsNearFourThreeAsTheyFit) {
    // 3 x 4 blocks would be 960 x 800: too tall, so square blocks.
    ExpectArea(IntegerPictureArea(960, 720), 0, 60, 960, 600);
    // 4 x 5 blocks: 1280 x 1000.
    ExpectArea(IntegerPictureArea(1280, 1024), 0, 12, 1280, 1000);
    // 5 x 6 blocks: exactly 4:3.
    ExpectArea(IntegerPictureArea(1600, 1200), 0, 0, 1600, 1200);
    // Six blocks across would need at least 1200 lines, so five are used. 5 x 6 is 1200 tall as
    // well, which leaves 5 x 5, with margins of 320 / 2 and 80 / 2.
    ExpectArea(IntegerPictureArea(1920, 1080), 160, 40, 1600, 1000);
    ExpectArea(IntegerPictureArea(320, 240), 0, 20, 320, 200);
}

TEST(PictureAreas, TheEnlargementOnlyEverShrinksToTheArea) {
    for (const auto& [width, height] : {std::pair{640, 480}, {960, 720}, {1440, 1080}, {321, 241}}) {
        const PictureArea area = SmoothPictureArea(width, height);
        const Enlargement by = SharpEnlargement(area);
        // Each pair of checks pins the smallest whole factor that covers the area. A 640 x 480
        // area needs 2 across and 3 down, as 200 * 2 = 400 falls short of 480.
        EXPECT_GE(320 * by.x, area.width);
        EXPECT_LT(320 * (by.x - 1), area.width);
        EXPECT_GE(200 * by.y, area.height);
        EXPECT_LT(200 * (by.y - 1), area.height);
    }
}

}  // namespace
}  // namespace kx
