/*
 * Tests DrawScoreTable through the pixels of the image it returns. Each test builds a list of
 * standings, draws it and examines the result: FindText finds a word again by matching font
 * glyphs, while CountColour and AnyInColour look for exact 32-bit colour values. The image is one
 * flat array, row after row, so pixel (x, y) is at y * width + x.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/window/font8x8.h"
#include "platform/window/score_table.h"

namespace kx {
namespace {

int CountColour(const ScoreTableImage& image, uint32_t colour) {
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

// Where text stands in the image, drawn in this colour, its cells' other
// pixels not in it: its top-left corner, or (-1, -1).
std::pair<int, int> FindText(const ScoreTableImage& image, const std::string& text, uint32_t colour) {
    const auto matches = [&](int x, int y) {
        for (size_t k = 0; k < text.size(); ++k) {
            const Glyph& glyph = FontGlyph(text[k]);
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    const int px = x + static_cast<int>(k) * 8 + c;
                    const bool lit = image.pixels[static_cast<size_t>((y + r) * image.width + px)] == colour;
                    // The high bit of a glyph row is its leftmost column, so 0x80 >> c picks
                    // column c. The comparison works both ways: a missing pixel fails, and so does
                    // an extra one in this colour, so a solid block of the colour is not taken for
                    // a letter.
                    if (lit != ((glyph[static_cast<size_t>(r)] & (0x80 >> c)) != 0)) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    // Both bounds keep the whole word inside the image, so matches() stays within the pixels. An
    // image smaller than the word falls through to (-1, -1).
    for (int y = 0; y + 8 <= image.height; ++y) {
        for (int x = 0; x + 8 * static_cast<int>(text.size()) <= image.width; ++x) {
            if (matches(x, y)) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

// Whether any pixel of columns from..to (inclusive) of rows y..y+7 is in
// this colour.
bool AnyInColour(const ScoreTableImage& image, int y, int from, int to, uint32_t colour) {
    for (int r = y; r < y + 8; ++r) {
        // Only the left end is clamped, for a place less than a letter from the edge. The caller
        // must keep to and y + 7 inside the image.
        for (int x = std::max(from, 0); x <= to; ++x) {
            if (image.pixels[static_cast<size_t>(r * image.width + x)] == colour) {
                return true;
            }
        }
    }
    return false;
}

TEST(DrawScoreTable, APersonsMarkNeverReadsAsPartOfThePlace) {
    std::vector<Standing> standings(12);
    for (size_t k = 0; k < standings.size(); ++k) {
        standings[k].place = static_cast<int16_t>(k + 1);
        standings[k].name = "FIGHTER";
    }
    standings[6].person = 1;   // 7th
    standings[11].person = 2;  // 12th
    const ScoreTableImage image = DrawScoreTable(standings, ArgbColours{});
    for (const auto& [mark, place, colour] :
         {std::tuple{"P1", "7TH", kFirstPersonMark}, std::tuple{"P2", "12TH", kSecondPersonMark}}) {
        const auto [markX, markY] = FindText(image, mark, colour);
        const auto [placeX, placeY] = FindText(image, place, colour);
        ASSERT_GE(markX, 0) << mark;
        ASSERT_GE(placeX, 0) << place;
        EXPECT_EQ(markY, placeY);
        // A whole blank letter between them.
        EXPECT_FALSE(AnyInColour(image, placeY, placeX - 8, placeX - 1, colour)) << place;
        // markX + 16 is the first column after the two-letter mark, so at least 9 free columns lie
        // before the place.
        EXPECT_LT(markX + 16, placeX - 8);
    }
}

TEST(DrawScoreTable, AHeadingLineAboveTheFighters) {
    std::vector<Standing> standings(2);
    standings[0].place = 1;
    standings[1].place = 2;
    const ScoreTableImage plain = DrawScoreTable(standings, ArgbColours{});
    const ScoreTableImage headed = DrawScoreTable(standings, ArgbColours{}, "2:41 left");
    EXPECT_EQ(headed.height, plain.height + 12);
    const auto [x, y] = FindText(headed, "2:41 LEFT", 0xFFFFFFFFu);
    EXPECT_GE(x, 0);
    // FindText gives -1 for a missing word, so a lost 1ST fails here. A lost heading would pass,
    // which is why x is checked as well.
    EXPECT_LT(y, FindText(headed, "1ST", 0xFFFFFFFFu).second);
}

TEST(DrawScoreTable, OneLineAFighterWithItsPictureAndThePeopleInTheirColours) {
    ArgbColours colours{};
    colours[7] = 0xFF102030u;
    std::vector<Standing> standings(3);
    for (size_t k = 0; k < standings.size(); ++k) {
        standings[k].place = static_cast<int16_t>(k + 1);
        standings[k].name = "FIGHTER";
    }
    standings[1].person = 1;
    standings[2].person = 2;
    standings[0].picture.fill(7);
    standings[0].picture[0] = 0;  // clear: the background shows

    const ScoreTableImage image = DrawScoreTable(standings, colours);
    ASSERT_GT(image.width, 0);
    EXPECT_LE(image.width, 320);  // legible at the smallest window, unscaled
    // Three lines of 12 pixels make 36, and the image is 42 high.
    EXPECT_EQ(image.height, 8 + 3 * 12 - 2);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width * image.height));
    // Only the first fighter's picture uses colour 7, and its entry 0 was cleared, so 99 pixels
    // remain.
    EXPECT_EQ(CountColour(image, 0xFF102030u), 99);
    EXPECT_GT(CountColour(image, kFirstPersonMark), 0);
    EXPECT_GT(CountColour(image, kSecondPersonMark), 0);

    standings[2].person = 0;
    EXPECT_EQ(CountColour(DrawScoreTable(standings, colours), kSecondPersonMark), 0);
    EXPECT_EQ(DrawScoreTable({}, colours).width, 0);
}

}  // namespace
}  // namespace kx
