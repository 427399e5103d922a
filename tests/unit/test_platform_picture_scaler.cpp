/*
 * Checks how a game page is enlarged to the window. ScaleTaps gives, for each output pixel along
 * one axis, the game pixels it is taken from and how they are blended; ScalePicture makes a whole
 * picture and, when handed the same ScaledPicture again, remakes only the area around what
 * changed. That picture therefore carries state from call to call, and the tests compare it with
 * one made from scratch. ToArgbColours supplies the colours for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/window/picture_scaler.h"

namespace kx {
namespace {

// How many output pixels each game pixel fills along one axis, counting a
// blended pixel by its share.
std::vector<double> Coverage(const std::vector<ScaleTap>& taps, int pageSize) {
    std::vector<double> cover(static_cast<size_t>(pageSize), 0.0);
    for (const ScaleTap& tap : taps) {
        // The weight is the share of the second pixel in 256ths: 64 gives 0.75 to from and 0.25 to
        // to, 0 gives everything to from. Both must be valid indices even when the weight is 0.
        cover[static_cast<size_t>(tap.from)] += (256 - tap.weight) / 256.0;
        cover[static_cast<size_t>(tap.to)] += tap.weight / 256.0;
    }
    return cover;
}

TEST(ScaleTaps, EveryGameRowIsEquallyTall) {
    // Plain nearest scaling of 200 rows to 480 makes rows of 2 and 3: a
    // whole screen row apart. Enlarged first, rows differ by a blended edge.
    struct Case {
        int size;
        int factor;
    };
    // Each factor is size / 200 rounded up: 480 / 200 = 2.4 gives 3, 1080 / 200 = 5.4 gives 6.
    for (const Case& c : {Case{480, 3}, Case{720, 4}, Case{1080, 6}, Case{241, 2}}) {
        const std::vector<double> cover = Coverage(ScaleTaps(c.size, 200, c.factor), 200);
        const auto [low, high] = std::minmax_element(cover.begin(), cover.end());
        // Rows of 2 and 3 would differ by 1.0, so plain nearest scaling fails this limit.
        EXPECT_LT(*high - *low, 0.4) << c.size;
    }
}

TEST(ScaleTaps, EdgesStayCrisp) {
    // Between two game rows lies at most one blended output row.
    for (const auto& [size, factor] : {std::pair{480, 3}, {720, 4}, {1000, 5}, {1080, 6}}) {
        const std::vector<ScaleTap> taps = ScaleTaps(size, 200, factor);
        for (size_t j = 1; j < taps.size(); ++j) {
            EXPECT_FALSE(taps[j].weight != 0 && taps[j - 1].weight != 0) << size << " row " << j;
            // A step of two would leave out a game row.
            EXPECT_LE(taps[j].from - taps[j - 1].from, 1);
        }
    }
}

TEST(ScaleTaps, WholeMultiplesAreExactCopies) {
    const std::vector<ScaleTap> taps = ScaleTaps(960, 320, 3);
    for (size_t i = 0; i < taps.size(); ++i) {
        EXPECT_EQ(taps[i].weight, 0);
        // Output pixels 0 to 2 come from game pixel 0, 3 to 5 from pixel 1, and so on.
        EXPECT_EQ(taps[i].from, static_cast<int>(i / 3));
    }
    const std::vector<ScaleTap> same = ScaleTaps(320, 320, 1);
    for (size_t i = 0; i < same.size(); ++i) {
        EXPECT_EQ(same[i].from, static_cast<int>(i));
        EXPECT_EQ(same[i].weight, 0);
    }
}

ArgbColours Greys() {
    ColourTable table{};
    for (size_t i = 0; i < table.size(); ++i) {
        // Components have six bits, 0 to 63. Entries that share i % 64 are 64 apart and so differ
        // by at least 16 in i / 4: no two of the 256 colours are alike, and a changed pixel number
        // is a changed colour.
        const auto v = static_cast<uint8_t>(i % 64);
        table[i] = ColourEntry{v, static_cast<uint8_t>(63 - v), static_cast<uint8_t>(i / 4)};
    }
    return ToArgbColours(table);
}

TEST(ScalePicture, KeptPictureMatchesOneMadeFromScratch) {
    // A fixed seed makes the same pages on each run, so a failing frame can be repeated.
    std::mt19937 random(7);
    ScreenPage page{};
    for (uint8_t& pixel : page) {
        pixel = static_cast<uint8_t>(random());
    }
    const ArgbColours colours = Greys();
    const Enlargement by{4, 4};
    ScaledPicture kept;
    ScalePicture(kept, 1000, 750, by, page, colours);
    for (int frame = 0; frame < 5; ++frame) {
        // A few small things move, as fighters and shots do.
        for (int k = 0; k < 6; ++k) {
            // The limits keep the ten-pixel diagonal on the page: it ends at x 309 + 9 = 318 and y
            // 189 + 9 = 198 at the furthest.
            const int x = static_cast<int>(random() % 310);
            const int y = static_cast<int>(random() % 190);
            for (int r = 0; r < 10; ++r) {
                page[static_cast<size_t>((y + r) * kScreenWidth + x + r)] = static_cast<uint8_t>(random());
            }
        }
        ScalePicture(kept, 1000, 750, by, page, colours);
        // Begins empty, so it cannot profit from earlier calls; kept goes through all the frames
        // and would show a stale pixel.
        ScaledPicture fresh;
        ScalePicture(fresh, 1000, 750, by, page, colours);
        ASSERT_EQ(kept.pixels, fresh.pixels) << "frame " << frame;
    }
}

TEST(ScalePicture, OnlyTheRowsAndColumnsAroundAChangeAreRemade) {
    ScreenPage page{};
    const ArgbColours colours = Greys();
    ScaledPicture picture;
    ScalePicture(picture, 640, 480, Enlargement{2, 3}, page, colours);
    ASSERT_EQ(picture.changedAreas.size(), 1u);
    EXPECT_EQ(picture.changedAreas[0].height, 480);

    ScalePicture(picture, 640, 480, Enlargement{2, 3}, page, colours);
    EXPECT_TRUE(picture.changedAreas.empty());

    page[100 * kScreenWidth + 50] = 9;  // one pixel: rows 240..242, columns 100..101
    ScalePicture(picture, 640, 480, Enlargement{2, 3}, page, colours);
    ASSERT_EQ(picture.changedAreas.size(), 1u);
    const PictureArea& changed = picture.changedAreas[0];
    EXPECT_EQ(changed.x, 100);
    EXPECT_EQ(changed.width, 2);
    // Game row 100 covers output 240 to 242.4 at 2.4 rows each, so the ends may take in a blended
    // row; the columns are an exact doubling and are checked exactly.
    EXPECT_LE(changed.y, 240);
    EXPECT_GE(changed.y + changed.height, 242);
    EXPECT_LE(changed.height, 4);
    EXPECT_EQ(picture.pixels[241 * 640 + 100], colours[9]);

    // New colours change every pixel.
    ArgbColours darker = colours;
    darker[0] = 0xFF000000u;
    // The page is the same as in the last call, so the colours alone must cause the full remake.
    ScalePicture(picture, 640, 480, Enlargement{2, 3}, page, darker);
    ASSERT_EQ(picture.changedAreas.size(), 1u);
    EXPECT_EQ(picture.changedAreas[0].height, 480);
    EXPECT_EQ(picture.pixels[0], 0xFF000000u);
}

TEST(ToArgbColours, SpreadsSixBitsOverEight) {
    ColourTable table{};
    table[1] = ColourEntry{63, 0, 32};
    const ArgbColours argb = ToArgbColours(table);
    EXPECT_EQ(argb[0], 0xFF000000u);
    // The six bits move up by two and their top two fill the gap: 63 becomes 255, and 32 becomes
    // 128 + 2 = 130, which is 0x82. The highest byte is full opacity.
    EXPECT_EQ(argb[1], 0xFFFF0082u);
}

}  // namespace
}  // namespace kx
