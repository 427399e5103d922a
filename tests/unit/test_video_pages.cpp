/*
 * Pins down how sprites are drawn onto a 320 x 200 page and how whole pages are copied. Small
 * cases fix one rule each: transparency, wrapping at the right edge, clipping above and below, and
 * where reading from the bank stops. A long random run then compares DrawSprite with a plain
 * per-pixel version that obeys the same rules. The fixture gives each test a cleared page and a
 * bank whose picture 0 is solid colour 7.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/display.h"
#include "support/fixture.h"
#include "video/pages.h"

namespace kx {
namespace {

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(1);
        test::SetSolidPicture(bank, 0, 7);
    }
    std::unique_ptr<GameState> game;
    SpriteBank bank{};
    ScreenPage page{};
};

TEST_F(PagesTest, PictureAtOriginCoversTopLeftTenByTen) {
    DrawSprite(0, 0, bank, 0, page);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(page[y * 320 + x], (x < 10 && y < 10) ? 7 : 0) << x << "," << y;
        }
    }
}

TEST_F(PagesTest, PictureAtBottomRightEndsOnLastByte) {
    DrawSprite(310, 190, bank, 0, page);
    EXPECT_EQ(page[63999], 7);
    EXPECT_EQ(page[190 * 320 + 310], 7);
    EXPECT_EQ(page[190 * 320 + 309], 0);
    EXPECT_EQ(page[189 * 320 + 319], 0);
}

TEST_F(PagesTest, ColourZeroIsTransparent) {
    // The picture's third row ends in B, which lands at x 20 + 9 = 29, y 30 + 2 = 32. Everything
    // else keeps the 5 filled in below.
    test::SetPicture(bank, 1, {"A.........", "..........", ".........B"});
    page.fill(5);
    DrawSprite(20, 30, bank, 1, page);
    EXPECT_EQ(page[30 * 320 + 20], 'A');
    EXPECT_EQ(page[30 * 320 + 21], 5);
    EXPECT_EQ(page[32 * 320 + 29], 'B');
    EXPECT_EQ(page[35 * 320 + 25], 5);
}

TEST_F(PagesTest, PictureOffTheRightSideWrapsOntoTheNextRow) {
    // Columns 0 to 4 fill x 315 to 319. Columns 5 to 9 run on in memory to x 0 to 4 one row lower,
    // since a pixel's place is just y * 320 + x.
    DrawSprite(315, 50, bank, 0, page);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(page[(50 + r) * 320 + 319], 7);
        EXPECT_EQ(page[(51 + r) * 320 + 4], 7);
        EXPECT_EQ(page[(51 + r) * 320 + 5], 0);
    }
}

TEST_F(PagesTest, WidthWordIsDividedByEight) {
    bank[0] = 87;  // 87 / 8 = 10 pixels, as for 80
    DrawSprite(0, 0, bank, 0, page);
    EXPECT_EQ(page[9], 7);
    EXPECT_EQ(page[10], 0);
}

TEST_F(PagesTest, NothingIsWrittenOutsideThePage) {
    // Above row 0 and below row 199 the page has no bytes: those rows are
    // skipped, the rows inside are drawn.
    DrawSprite(100, -5, bank, 0, page);
    EXPECT_EQ(page[0 * 320 + 100], 7);
    EXPECT_EQ(page[4 * 320 + 100], 7);
    EXPECT_EQ(page[5 * 320 + 100], 0);
    DrawSprite(100, 195, bank, 0, page);
    EXPECT_EQ(page[199 * 320 + 100], 7);
    // The ends of the 16-bit range put the target some ten million bytes before or after the page.
    DrawSprite(-32768, -32768, bank, 0, page);
    DrawSprite(32767, 32767, bank, 0, page);
}

TEST_F(PagesTest, PictureNumbersOutsideTheBankDrawNothing) {
    // Pictures run from 0 to 39, so 40 is the first number past the end.
    for (int picture : {-1, 40, 23 + 200, -32768}) {
        DrawSprite(0, 0, bank, picture, page);
    }
    for (uint8_t v : page) {
        ASSERT_EQ(v, 0);
    }
}

// Width x height pixels read on from the picture's data, the next picture's
// header bytes included: row r is bytes 4 + 10r .. 13 + 10r of the picture.
TEST_F(PagesTest, PicturesLargerThanAHundredPixelsReadOnIntoTheNextPicture) {
    // Each byte holds its own offset, so a drawn pixel tells where it was read from. Starting at 4
    // leaves no zero that would be taken for transparent.
    for (int k = 4; k < 208; ++k) {
        bank[k] = static_cast<uint8_t>(k);
    }
    const struct {
        int widthWord, height, rows, width;
    } cases[] = {
        {80, 11, 11, 10},  // the 11th row: picture 1's header and first 6 pixels
        {88, 10, 10, 11},
    };
    for (const auto& c : cases) {
        bank[0] = static_cast<uint8_t>(c.widthWord);
        bank[1] = 0;
        bank[2] = static_cast<uint8_t>(c.height);
        bank[3] = 0;
        page.fill(0);
        DrawSprite(0, 0, bank, 0, page);
        for (int r = 0; r < c.rows + 1; ++r) {
            for (int col = 0; col < c.width + 1; ++col) {
                // At width 11, row 1 starts at byte 4 + 11 = 15. The extra row and column looked
                // at must still be 0.
                const int want = r < c.rows && col < c.width ? 4 + r * c.width + col : 0;
                ASSERT_EQ(page[r * 320 + col], want) << c.width << " x " << c.height << " at " << col << "," << r;
            }
        }
    }
}

// The last picture reads on only into the bank's spare word: of a 10 x 12
// picture 39, ten rows and the two bytes of that word are drawn.
TEST_F(PagesTest, TheEndOfTheBankBoundsThePixelsRead) {
    test::SetSolidPicture(bank, 39, 7);
    // Picture 39 starts at 39 * 104 = 4056, so its own 100 pixels end at byte 4159. A height of 12
    // asks for 120, but only bytes 4160 and 4161 are left.
    bank[39 * kPictureBytes + 2] = 12;
    bank[4160] = 8;
    bank[4161] = 9;
    for (int y : {0, 195}) {  // wholly on the page, and partly below it
        page.fill(0);
        DrawSprite(0, y, bank, 39, page);
        int drawn = 0;
        for (uint8_t v : page) {
            drawn += v != 0;
        }
        // From y 195 only five rows of ten fit on the page, which makes 50 pixels; the two spare
        // bytes would fall below it.
        EXPECT_EQ(drawn, y == 0 ? 102 : 50) << y;
        if (y == 0) {
            EXPECT_EQ(page[10 * 320 + 0], 8);
            EXPECT_EQ(page[10 * 320 + 1], 9);
        }
    }
}

// The plain per-pixel rule, to hold the fast paths to.
void ReferenceDraw(int x, int y, const SpriteBank& bank, int picture, ScreenPage& page) {
    // The header holds the width times 8 in two bytes, low byte first, then the height. Pixel k
    // sits in column k % width and row k / width; a width of 0 ends the loop before that division.
    // Testing only the linear target gives both the wrap at the right edge and the skipped rows
    // above and below.
    const int base = picture * kPictureBytes;
    const int width = (bank[base] | (bank[base + 1] << 8)) / 8;
    const int height = bank[base + 2];
    for (int k = 0; k < width * height && base + 4 + k < kBankBytes; ++k) {
        const uint8_t v = bank[base + 4 + k];
        const long target = static_cast<long>(y + k / width) * 320 + x + k % width;
        if (v != 0 && target >= 0 && target < kPageSize) {
            page[static_cast<size_t>(target)] = v;
        }
    }
}

TEST_F(PagesTest, FastDrawingMatchesThePlainPerPixelRule) {
    // The seed is fixed, so a failure comes back on the next run. Neither page is cleared between
    // draws: every draw lands on the earlier ones, and the whole pages are compared each time.
    std::mt19937 random(7);
    for (int picture = 0; picture < kPicturesPerBank; ++picture) {
        test::SetSolidPicture(bank, picture, 1);
        for (int k = 0; k < 100; ++k) {
            // Mostly transparent, mostly opaque and mixed pictures.
            const int opaquePercent = picture % 3 == 0 ? 10 : picture % 3 == 1 ? 90 : 50;
            // Opaque pixels take 1 to 255, never 0, so the chosen share really is opaque.
            bank[picture * kPictureBytes + 4 + k] =
                static_cast<int>(random() % 100) < opaquePercent ? static_cast<uint8_t>(1 + random() % 255) : 0;
        }
        // One in four has a header of another size, up to wider than the page.
        if (picture % 4 == 3) {
            // Width words of 8 to 3007 give widths of 1 to 375 pixels, some beyond the 320 of a
            // row.
            const int widthWord = 8 + static_cast<int>(random() % 3000);
            bank[picture * kPictureBytes] = static_cast<uint8_t>(widthWord & 0xFF);
            bank[picture * kPictureBytes + 1] = static_cast<uint8_t>(widthWord >> 8);
            bank[picture * kPictureBytes + 2] = static_cast<uint8_t>(1 + random() % 255);
        }
    }
    ScreenPage expected{};
    for (int n = 0; n < 2000; ++n) {
        const int picture = static_cast<int>(random() % kPicturesPerBank);
        // x runs from -10 to 329 and y from -10 to 209, so pictures cross every edge or miss the
        // page entirely.
        const int x = static_cast<int>(random() % 340) - 10;
        const int y = static_cast<int>(random() % 220) - 10;
        DrawSprite(x, y, bank, picture, page);
        ReferenceDraw(x, y, bank, picture, expected);
        ASSERT_EQ(page, expected) << "picture " << picture << " at " << x << "," << y;
    }
}

TEST_F(PagesTest, CopyScreenRunsTheSixPairsOnly) {
    game->backgroundPage->fill(2);
    game->framePage->fill(1);
    // A page copied onto itself or a number outside 0 to 2 must change nothing: the frame stays 1
    // and the display 0.
    for (auto [source, destination] : {std::pair{1, 1}, {3, 0}, {0, 0}, {-1, 2}, {2, 2}}) {
        CopyScreen(*game, source, destination);
    }
    EXPECT_EQ((*game->framePage)[123], 1);
    EXPECT_EQ(DisplayPixels()[123], 0);

    CopyScreen(*game, kBackgroundPage, kFramePage);
    EXPECT_EQ((*game->framePage)[123], 2);
    // A new value before the next copy shows that the display took it from the frame, and the
    // background after it from the display.
    game->framePage->fill(9);
    CopyScreen(*game, kFramePage, kDisplayPage);
    EXPECT_EQ(DisplayPixels()[63999], 9);
    CopyScreen(*game, kDisplayPage, kBackgroundPage);
    EXPECT_EQ((*game->backgroundPage)[0], 9);
}

}  // namespace
}  // namespace kx
