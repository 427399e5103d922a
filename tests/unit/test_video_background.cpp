/*
 * Checks how the background page is built from the ground and the map tiles, with the ground
 * switched off and on. The tests draw once and read the page as 320 bytes a row, then look at the
 * display to see whether it was touched.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/display.h"
#include "support/fixture.h"
#include "video/background.h"

namespace kx {
namespace {

TEST(Background, WithoutGroundTilesAreDrawnOnColourZeroAndTheDisplayIsUntouched) {
    auto game = test::NewGame(0);
    test::SetSolidPicture(game->spriteBanks[0], 0, 0);
    test::SetSolidPicture(game->spriteBanks[0], 1, 33);
    test::SetMap(*game, {"#...............................", "................................"});
    // The far corner cell covers x 310 to 319 and y 190 to 199, so its last pixel is byte 199 *
    // 320 + 319 = 63999.
    game->tileMap[32][20] = 1;
    DrawBackground(*game);
    const ScreenPage& bg = *game->backgroundPage;
    EXPECT_EQ(bg[0], 33);
    EXPECT_EQ(bg[9 * 320 + 9], 33);
    EXPECT_EQ(bg[10], 0);
    EXPECT_EQ(bg[63999], 33);
    EXPECT_EQ(bg[190 * 320 + 309], 0);
    for (uint8_t v : DisplayPixels()) {
        ASSERT_EQ(v, 0);
    }
}

TEST(Background, GroundDotsComeFromOneVariantAndSpareRowAndColumnZero) {
    auto game = test::NewGame(0);
    test::SetSolidPicture(game->spriteBanks[0], 0, 0);
    game->grassDirt = 1;
    DrawBackground(*game);
    const ScreenPage& bg = *game->backgroundPage;
    std::set<int> colours;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int v = bg[y * 320 + x];
            if (x == 0 || y == 0) {
                ASSERT_EQ(v, 128) << x << "," << y;
            }
            colours.insert(v);
        }
    }
    const bool low = colours.count(48) + colours.count(52) > 0;
    for (int v : colours) {
        if (low) {
            EXPECT_TRUE((v >= 48 && v <= 52) || v == 128) << v;
        } else {
            EXPECT_TRUE(v >= 128 && v <= 132) << v;
        }
    }
    // The variant around 128 has just five colours, so all must turn up; the other has six, 48 to
    // 52 and the 128 beneath, and may miss one.
    EXPECT_GE(colours.size(), 5u);
    // The ground was laid on the display first.
    EXPECT_EQ(DisplayPixels()[1234], bg[1234]);
}

}  // namespace
}  // namespace kx
