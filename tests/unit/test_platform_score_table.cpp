#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/window/score_table.h"

namespace kx {
namespace {

int CountColour(const ScoreTableImage& image, uint32_t colour) {
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), colour));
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
    EXPECT_EQ(image.height, 8 + 3 * 12 - 2);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width * image.height));
    EXPECT_EQ(CountColour(image, 0xFF102030u), 99);
    EXPECT_GT(CountColour(image, kFirstPersonMark), 0);
    EXPECT_GT(CountColour(image, kSecondPersonMark), 0);

    standings[2].person = 0;
    EXPECT_EQ(CountColour(DrawScoreTable(standings, colours), kSecondPersonMark), 0);
    EXPECT_EQ(DrawScoreTable({}, colours).width, 0);
}

}  // namespace
}  // namespace kx
