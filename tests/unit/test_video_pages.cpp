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
    test::SetPicture(bank, 1, {"A.........", "..........", ".........B"});
    page.fill(5);
    DrawSprite(20, 30, bank, 1, page);
    EXPECT_EQ(page[30 * 320 + 20], 'A');
    EXPECT_EQ(page[30 * 320 + 21], 5);
    EXPECT_EQ(page[32 * 320 + 29], 'B');
    EXPECT_EQ(page[35 * 320 + 25], 5);
}

TEST_F(PagesTest, PictureOffTheRightSideWrapsOntoTheNextRow) {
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
    DrawSprite(-32768, -32768, bank, 0, page);
    DrawSprite(32767, 32767, bank, 0, page);
}

TEST_F(PagesTest, PictureNumbersOutsideTheBankDrawNothing) {
    for (int picture : {-1, 40, 23 + 200, -32768}) {
        DrawSprite(0, 0, bank, picture, page);
    }
    for (uint8_t v : page) {
        ASSERT_EQ(v, 0);
    }
}

// The plain per-pixel drawing, to hold the fast paths to.
void ReferenceDraw(int x, int y, const SpriteBank& bank, int picture, ScreenPage& page) {
    const uint8_t* data = bank.data() + picture * kPictureBytes;
    const int width = (data[0] | (data[1] << 8)) / 8;
    const int height = data[2];
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const uint8_t v = data[4 + r * width + c];
            const long target = static_cast<long>(y + r) * 320 + x + c;
            if (v != 0 && target >= 0 && target < kPageSize) {
                page[static_cast<size_t>(target)] = v;
            }
        }
    }
}

TEST_F(PagesTest, FastDrawingMatchesThePlainPerPixelRule) {
    std::mt19937 random(7);
    for (int picture = 0; picture < kPicturesPerBank; ++picture) {
        test::SetSolidPicture(bank, picture, 1);
        for (int k = 0; k < 100; ++k) {
            // Mostly transparent, mostly opaque and mixed pictures.
            const int opaquePercent = picture % 3 == 0 ? 10 : picture % 3 == 1 ? 90 : 50;
            bank[picture * kPictureBytes + 4 + k] =
                static_cast<int>(random() % 100) < opaquePercent ? static_cast<uint8_t>(1 + random() % 255) : 0;
        }
    }
    ScreenPage expected{};
    for (int n = 0; n < 2000; ++n) {
        const int picture = static_cast<int>(random() % kPicturesPerBank);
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
    for (auto [source, destination] : {std::pair{1, 1}, {3, 0}, {0, 0}, {-1, 2}, {2, 2}}) {
        CopyScreen(*game, source, destination);
    }
    EXPECT_EQ((*game->framePage)[123], 1);
    EXPECT_EQ(DisplayPixels()[123], 0);

    CopyScreen(*game, kBackgroundPage, kFramePage);
    EXPECT_EQ((*game->framePage)[123], 2);
    game->framePage->fill(9);
    CopyScreen(*game, kFramePage, kDisplayPage);
    EXPECT_EQ(DisplayPixels()[63999], 9);
    CopyScreen(*game, kDisplayPage, kBackgroundPage);
    EXPECT_EQ((*game->backgroundPage)[0], 9);
}

}  // namespace
}  // namespace kx
