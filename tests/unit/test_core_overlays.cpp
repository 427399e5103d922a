/*
 * Draws overlays on an in-memory display and compares the result pixel by pixel, then checks what
 * a pause leaves of the keys. A shield test sets a position and a shield count, calls
 * DrawShieldBoxes, and compares the set of pixels in one colour with the outline worked out by
 * hand. Pixels stay on the display between calls, so a test that draws a second shape in the same
 * colours copies an empty page over it first. The pause test has its keys scheduled in ticks
 * before Pause is entered, since the call returns only once the pause is over.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "core/overlays.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "support/fixture.h"

namespace kx {
namespace {

// The outline pixels of the rectangle between two corners.
std::set<std::pair<int, int>> Outline(int x1, int y1, int x2, int y2) {
    std::set<std::pair<int, int>> points;
    // Both loops add the corners and the set keeps one of each, so Outline(104, 54, 105, 55) is
    // just four points.
    for (int x = x1; x <= x2; ++x) {
        points.insert({x, y1});
        points.insert({x, y2});
    }
    for (int y = y1; y <= y2; ++y) {
        points.insert({x1, y});
        points.insert({x2, y});
    }
    return points;
}

// Scans the whole display, so a stray pixel of the colour anywhere makes a comparison fail, not
// only a missing one.
std::set<std::pair<int, int>> PixelsOf(uint8_t colour) {
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (DisplayReadPixel(x, y) == colour) {
                points.insert({x, y});
            }
        }
    }
    return points;
}

// Positions go into oldX and oldY, the pair the expected outlines are worked out from. The two
// fighters stand 100 pixels apart both ways, so their boxes cannot touch.
class ShieldBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(2);
        game->playerOne = 1;
        game->playerTwo = 2;
        game->players[1].oldX = 100;
        game->players[1].oldY = 50;
        game->players[2].oldX = 200;
        game->players[2].oldY = 150;
    }
    std::unique_ptr<GameState> game;
};

TEST_F(ShieldBoxes, OutlinesPulseWithTheShieldCount) {
    // shieldOne 50: m = 0, the inner box on the picture's border.
    game->shieldOne = 50;
    DrawShieldBoxes(*game);
    // The inner box spans the ten pixels 100 to 109. Colour 138 lies two pixels further out on
    // every side and 136 four, whatever the pulse does.
    EXPECT_EQ(PixelsOf(140), Outline(100, 50, 109, 59));
    EXPECT_EQ(PixelsOf(138), Outline(98, 48, 111, 61));
    EXPECT_EQ(PixelsOf(136), Outline(96, 46, 113, 63));
    EXPECT_EQ(game->shieldOne, 49);

    // shieldOne 49: m = 4, the inner box is the picture's 2 x 2 centre.
    DisplayCopyFrom(ScreenPage{});
    DrawShieldBoxes(*game);
    EXPECT_EQ(PixelsOf(140), Outline(104, 54, 105, 55));
    EXPECT_EQ(PixelsOf(138), Outline(102, 52, 107, 57));
    EXPECT_EQ(PixelsOf(136), Outline(100, 50, 109, 59));
}

// A count of -1 is never used up. The inner box then lies one pixel outside the picture, at 99 to
// 110 around 100 to 109.
TEST_F(ShieldBoxes, EndlessShieldStandsStillOutsideThePicture) {
    game->shieldOne = -1;
    DrawShieldBoxes(*game);
    EXPECT_EQ(PixelsOf(140), Outline(99, 49, 110, 60));
    EXPECT_EQ(PixelsOf(136), Outline(95, 45, 114, 64));
    EXPECT_EQ(game->shieldOne, -1);
}

TEST_F(ShieldBoxes, PlayerTwoBoxesOnlyWhileItsShieldIsPositive) {
    // Unlike player one's count, -1 draws nothing here, and neither value is changed by the call.
    for (int16_t shield : {int16_t{0}, int16_t{-1}}) {
        game->shieldTwo = shield;
        DrawShieldBoxes(*game);
        EXPECT_TRUE(PixelsOf(58).empty());
        EXPECT_EQ(game->shieldTwo, shield);
    }
    game->shieldTwo = 1;
    DrawShieldBoxes(*game);
    // With a count of 1 the box lies one pixel inside the picture, 201 to 208 of 200 to 209, and
    // the same call brings the count to 0.
    EXPECT_EQ(PixelsOf(58), Outline(201, 151, 208, 158));
    EXPECT_EQ(game->shieldTwo, 0);
}

TEST_F(ShieldBoxes, BoxesAtTheEdgeAreClipped) {
    game->players[1].oldX = 0;
    game->players[1].oldY = 190;
    game->shieldOne = 50;
    DrawShieldBoxes(*game);
    std::set<std::pair<int, int>> expected;
    // Around (0, 190) the outer box would run from -4 to 13 and from 186 to 203. Only the left and
    // bottom edges of the display are crossed, so only those two are tested.
    for (auto p : Outline(-4, 186, 13, 203)) {
        if (p.first >= 0 && p.second < 200) {
            expected.insert(p);
        }
    }
    EXPECT_EQ(PixelsOf(136), expected);
}

// The corners wrap at 16 bits: 32760 + 9 is -32767, so the outlines run
// from -32767 to 32760 across the whole display, clipped to it, and their
// upright sides fall off it. At -32768 the outer box's left corner wraps up
// instead (-32772 is 32764).
TEST_F(ShieldBoxes, CornersWrapAtSixteenBits) {
    const auto across = [](int top, int bottom) {
        std::set<std::pair<int, int>> points;
        for (int x = 0; x < 320; ++x) {
            points.insert({x, top});
            points.insert({x, bottom});
        }
        return points;
    };
    std::set<std::pair<int, int>> down;
    for (int y = 0; y < 200; ++y) {
        down.insert({100, y});
        down.insert({109, y});
    }
    // In the third case the inner box runs from -32768 to -32759 and misses the display. In the
    // fourth the outer box has its left corner at 32764 and its right one at -32755, so its top
    // and bottom lines, 46 and 63, cross every column.
    const struct {
        int16_t oldX, oldY;
        uint8_t colour;
        std::set<std::pair<int, int>> pixels;
    } cases[] = {
        {32760, 50, 140, across(50, 59)},
        {100, 32760, 140, down},
        {-32768, 50, 140, {}},
        {-32768, 50, 136, across(46, 63)},
    };
    for (const auto& c : cases) {
        // Three cases share colour 140, so lines left from the case before would be counted again.
        DisplayCopyFrom(ScreenPage{});
        game->players[1].oldX = c.oldX;
        game->players[1].oldY = c.oldY;
        game->shieldOne = 50;
        DrawShieldBoxes(*game);
        EXPECT_EQ(PixelsOf(c.colour), c.pixels) << c.oldX << "," << c.oldY << " colour " << int{c.colour};
    }
}

// A tap made while paused used to act once the pause ended: an arrow took
// a step, Space fired.
TEST(PauseKeys, TapsDuringThePauseAreForgottenAndAHeldKeyStaysHeld) {
    auto game = test::NewGame(2);
    KeyDown(*game, -1);
    const int64_t now = MemCurrentTick();
    // Right and Space go down and up again inside the pause. Left goes down and is never released.
    // P comes last, at 6 ticks, so that all of them have happened when it ends the pause.
    MemScheduleKey(now + 2, scan::kRight, true);
    MemScheduleKey(now + 3, scan::kRight, false);
    MemScheduleKey(now + 2, scan::kSpace, true);
    MemScheduleKey(now + 3, scan::kSpace, false);
    MemScheduleKey(now + 4, scan::kLeft, true);
    MemScheduleKey(now + 6, scan::kP, true);

    ASSERT_TRUE(Pause(*game));

    EXPECT_EQ(KeyDown(*game, scan::kRight), 0);
    EXPECT_EQ(KeyDown(*game, scan::kSpace), 0);
    EXPECT_EQ(KeyDown(*game, scan::kLeft), 1);
}

}  // namespace
}  // namespace kx
