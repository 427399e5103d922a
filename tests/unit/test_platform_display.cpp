/*
 * Checks the 320 by 200 display: plotting, rectangles, flood fill, characters and the colour
 * table. Each test starts on a display cleared by MemReset, draws, then reads back single pixels,
 * the whole page, or the set of non-zero pixels that LitPixels collects. Rectangles are compared
 * as point sets, with Outline building the expected shape and Clip cutting it to the display.
 * Presentation is observed through the backend's present count around PumpEvents.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window/font8x8.h"
#include "platform/memory/memory_backend.h"
#include "platform/palette.h"

namespace kx {
namespace {

using Points = std::set<std::pair<int, int>>;

// Every pixel of the display that is not colour 0.
Points LitPixels() {
    Points lit;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // A pixel plotted in colour 0 looks the same as an untouched one, so tests that rely
            // on this set must draw in other colours.
            if (DisplayReadPixel(x, y) != 0) {
                lit.insert({x, y});
            }
        }
    }
    return lit;
}

// Expects ordered corners, since a loop whose ends are reversed adds nothing. The set absorbs the
// corners that both loops insert: Outline(10, 20, 19, 29) has 36 points, not 40.
Points Outline(int left, int top, int right, int bottom) {
    Points points;
    for (int x = left; x <= right; ++x) {
        points.insert({x, top});
        points.insert({x, bottom});
    }
    for (int y = top; y <= bottom; ++y) {
        points.insert({left, y});
        points.insert({right, y});
    }
    return points;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { MemReset(); }
};

// ---- Reading and plotting ---------------------------------------------------

TEST_F(DisplayTest, PixelsOutsideReadAsZeroAndPlotsThereAreIgnored) {
    ScreenPage page;
    // A non-zero fill makes stray writes visible. Without a bounds check on x, (320, 0) would have
    // offset 320 and land on (0, 1).
    page.fill(7);
    DisplayCopyFrom(page);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {320, 0}, {0, 200}, {-5000, 9000}}) {
        EXPECT_EQ(DisplayReadPixel(x, y), 0) << x << "," << y;
        DisplayPlot(x, y, 9);
    }
    DisplayCopyTo(page);
    for (uint8_t v : page) {
        ASSERT_EQ(v, 7);
    }
    EXPECT_EQ(DisplayReadPixel(319, 199), 7);
}

TEST_F(DisplayTest, PlotWritesTheRowByRowByte) {
    DisplayPlot(3, 2, 44);
    // Row 2 starts at byte 640, so this pixel is byte 643.
    EXPECT_EQ(DisplayPixels()[2 * 320 + 3], 44);
    EXPECT_EQ(LitPixels(), (Points{{3, 2}}));
}

TEST_F(DisplayTest, ChangesArePresentedOncePerPump) {
    // Flushes anything still waiting to be shown, so that the count taken next is a steady base.
    PumpEvents();
    const int before = MemPresentCount();
    DisplayPlot(1, 1, 5);
    DisplayPlot(2, 1, 5);
    PumpEvents();
    // Nothing has changed since the previous pump, so this one must not present again.
    PumpEvents();
    EXPECT_EQ(MemPresentCount(), before + 1);
}

// ---- Rectangles -------------------------------------------------------------

struct RectangleCase {
    int x1, y1, x2, y2;
    Points expected;
};

// Takes the blank display from DisplayTest and one RectangleCase per run from the parameter
// interface.
class RectangleTest : public DisplayTest, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(RectangleTest, DrawsTheClippedOutlineOnly) {
    const RectangleCase& c = GetParam();
    DisplayRectangle(c.x1, c.y1, c.x2, c.y2, 140);
    EXPECT_EQ(LitPixels(), c.expected);
}

// Drops points instead of moving them to the edge. Outline(-3, -3, 5, 5) keeps only the parts of
// its right and bottom sides from 0 to 5, which is 11 points with the shared corner.
Points Clip(const Points& points) {
    Points kept;
    for (auto [x, y] : points) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200) {
            kept.insert({x, y});
        }
    }
    return kept;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleTest,
    ::testing::Values(RectangleCase{10, 20, 19, 29, Outline(10, 20, 19, 29)},
                      RectangleCase{19, 29, 10, 20, Outline(10, 20, 19, 29)},  // corners swapped
                      RectangleCase{19, 20, 10, 29, Outline(10, 20, 19, 29)},
                      RectangleCase{5, 5, 5, 5, Points{{5, 5}}},
                      // Sides off the display vanish instead of sliding onto its edge.
                      RectangleCase{-3, -3, 5, 5, Clip(Outline(-3, -3, 5, 5))},
                      RectangleCase{315, 195, 323, 203, Clip(Outline(315, 195, 323, 203))},
                      RectangleCase{-10, 50, 400, 60, Clip(Outline(-10, 50, 400, 60))},
                      RectangleCase{-20, -20, -1, -1, Points{}},
                      RectangleCase{320, 0, 330, 10, Points{}}));

// ---- Flood fill -------------------------------------------------------------

TEST_F(DisplayTest, FillStopsAtTheBorderColourAndCoversEverythingElseInside) {
    DisplayRectangle(10, 10, 30, 30, 5);
    DisplayPlot(20, 20, 9);   // another colour inside is painted over
    DisplayPlot(40, 40, 9);   // outside stays
    // The arguments are the start pixel, the fill colour and the border colour. Only the border
    // colour stops the fill, so the 9 at (20, 20) is overwritten.
    DisplayFloodFill(15, 15, 7, 5);
    for (int y = 11; y <= 29; ++y) {
        for (int x = 11; x <= 29; ++x) {
            ASSERT_EQ(DisplayReadPixel(x, y), 7) << x << "," << y;
        }
    }
    EXPECT_EQ(DisplayReadPixel(10, 10), 5);
    EXPECT_EQ(DisplayReadPixel(30, 20), 5);
    EXPECT_EQ(DisplayReadPixel(9, 9), 0);
    EXPECT_EQ(DisplayReadPixel(40, 40), 9);
}

TEST_F(DisplayTest, FillPassesThroughPixelsAlreadyInTheFillColour) {
    // The region's two halves meet only through a wall of the fill colour.
    DisplayRectangle(10, 10, 30, 20, 5);
    // Splits the inside into columns 11 to 19 and 21 to 29. A fill that took its own colour for
    // "already done" would stop here and never reach (28, 18).
    for (int y = 11; y <= 19; ++y) {
        DisplayPlot(20, y, 7);
    }
    DisplayFloodFill(12, 12, 7, 5);
    EXPECT_EQ(DisplayReadPixel(28, 18), 7);
    EXPECT_EQ(DisplayReadPixel(31, 15), 0);
}

TEST_F(DisplayTest, FillDoesNotLeakThroughADiagonalGap) {
    // A staircase border touching only at corners still closes the region.
    for (int i = 0; i < 20; ++i) {
        DisplayPlot(i, 19 - i, 5);
    }
    // The fill may step only sideways or up and down. A diagonal step from (9, 9) to (10, 10)
    // would slip between the border pixels (9, 10) and (10, 9).
    DisplayFloodFill(0, 0, 7, 5);
    EXPECT_EQ(DisplayReadPixel(0, 0), 7);
    // The border holds the pixels with x + y = 19, so (10, 8) lies just inside it and (10, 10)
    // just outside.
    EXPECT_EQ(DisplayReadPixel(10, 8), 7);
    EXPECT_EQ(DisplayReadPixel(10, 10), 0);
    EXPECT_EQ(DisplayReadPixel(100, 100), 0);
}

TEST_F(DisplayTest, FillWithItsOwnBorderColourCoversTheWholeBlankDisplay) {
    // With both colours equal, painted pixels become border pixels as the fill goes, and it must
    // still reach every corner.
    DisplayFloodFill(0, 0, 128, 128);
    EXPECT_EQ(DisplayReadPixel(0, 0), 128);
    EXPECT_EQ(DisplayReadPixel(319, 199), 128);
    EXPECT_EQ(DisplayReadPixel(160, 100), 128);
}

TEST_F(DisplayTest, FillWithItsOwnBorderColourStopsAtThatColour) {
    for (int y = 0; y < 200; ++y) {
        // A full-height wall: the left part fills up to column 99, and the pixels from column 101
        // on keep their colours.
        DisplayPlot(100, y, 128);
    }
    DisplayPlot(150, 50, 3);
    DisplayFloodFill(0, 0, 128, 128);
    EXPECT_EQ(DisplayReadPixel(99, 199), 128);
    EXPECT_EQ(DisplayReadPixel(101, 0), 0);
    EXPECT_EQ(DisplayReadPixel(150, 50), 3);
}

TEST_F(DisplayTest, FillFromABorderPixelOrOutsideDoesNothing) {
    DisplayRectangle(10, 10, 30, 30, 5);
    // Held by value, so it is a snapshot that later drawing cannot alter.
    const ScreenPage before = DisplayPixels();
    DisplayFloodFill(10, 10, 7, 5);
    DisplayFloodFill(-1, 15, 7, 5);
    // Row 200 is the first one below the display.
    DisplayFloodFill(15, 200, 7, 5);
    EXPECT_EQ(DisplayPixels(), before);
}

// ---- Characters -------------------------------------------------------------

TEST_F(DisplayTest, CharacterLandsInItsTextCellWithOnlyTheLettersPixels) {
    ScreenPage page;
    // Shows whether the unset pixels of the cell are left alone: they must stay 1, not turn to 0.
    page.fill(1);
    DisplayCopyFrom(page);
    DisplayCharacter(10, 18, 'P', 136);  // the cell at pixel (136, 72)
    const Glyph& glyph = FontGlyph('P');
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inCell = x >= 136 && x < 144 && y >= 72 && y < 80;
            // The top bit of a glyph byte is its leftmost pixel: x = 136 tests 0x80 and x = 143
            // tests 0x01.
            const bool set = inCell && (glyph[static_cast<size_t>(y - 72)] & (0x80 >> (x - 136))) != 0;
            ASSERT_EQ(DisplayReadPixel(x, y), set ? 136 : 1) << x << "," << y;
            drawn += set ? 1 : 0;
        }
    }
    // Guards against an empty glyph, with which the loop above would pass without any letter
    // drawn.
    EXPECT_GT(drawn, 10);
}

TEST_F(DisplayTest, CharactersOfTheGridCornersAndOutsideIt) {
    DisplayCharacter(1, 1, 'E', 9);
    // Rows and columns count from 1, so row 25, column 40 is the last cell, at pixel (312, 192).
    // Row 26 and column 0 lie outside and must draw nothing.
    DisplayCharacter(25, 40, 'E', 9);
    DisplayCharacter(26, 1, 'E', 9);
    DisplayCharacter(1, 0, 'E', 9);
    for (auto [x, y] : LitPixels()) {
        const bool topLeft = x < 8 && y < 8;
        const bool bottomRight = x >= 312 && y >= 192;
        EXPECT_TRUE(topLeft || bottomRight) << x << "," << y;
    }
    // The loop also passes on a blank display, so these two reads prove that both letters were
    // drawn.
    EXPECT_EQ(DisplayReadPixel(0, 0), 9);    // E's top bar
    EXPECT_EQ(DisplayReadPixel(312, 192), 9);
}

TEST_F(DisplayTest, FontHasTheLettersDigitsAndLowerCaseAsUpper) {
    for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:!?-")) {
        EXPECT_NE(FontGlyph(ch), Glyph{}) << ch;
    }
    EXPECT_EQ(FontGlyph('p'), FontGlyph('P'));
    EXPECT_EQ(FontGlyph(' '), Glyph{});
    // A code above 0x7F is negative where char is signed; the lookup must still give a blank
    // glyph.
    EXPECT_EQ(FontGlyph('\x90'), Glyph{});
    EXPECT_NE(FontGlyph('O'), FontGlyph('0'));
}

// ---- Colour table -----------------------------------------------------------

TEST_F(DisplayTest, ColourTableKeepsTheLowSixBitsOfEachComponent) {
    ColourTable table{};
    table[0] = {63, 0, 32};
    // Masked, not clamped: 0x40 becomes 0, where clamping would give 63.
    table[200] = {0xFF, 0x40, 0x7F};
    SetColourTable(table);
    const ColourTable& current = CurrentColourTable();
    EXPECT_EQ(current[0].red, 63);
    EXPECT_EQ(current[0].blue, 32);
    EXPECT_EQ(current[200].red, 0x3F);
    EXPECT_EQ(current[200].green, 0x00);
    EXPECT_EQ(current[200].blue, 0x3F);
}

TEST_F(DisplayTest, ResetClearsDisplayAndColours) {
    DisplayPlot(5, 5, 5);
    ColourTable table{};
    // Green is 2 here, so reading 0 after the reset shows that the entry was cleared.
    table[5] = {1, 2, 3};
    SetColourTable(table);
    MemReset();
    EXPECT_EQ(DisplayReadPixel(5, 5), 0);
    EXPECT_EQ(CurrentColourTable()[5].green, 0);
    EXPECT_EQ(MemPresentCount(), 0);
}

}  // namespace
}  // namespace kx
