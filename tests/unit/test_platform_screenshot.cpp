/*
 * Tests ScreenshotWrite by reading its PNG files back from disk and comparing them with the
 * display. A test sets up the colour table and display, or runs a frame of a game, then TakeShot
 * writes the picture and ReadPng returns its raw colour numbers and palette. The remaining tests
 * cover the choice of file name and the error text when no file can be made. File names are
 * relative, so the tests depend on the process's working directory.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "core/overlays.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "platform/window/screenshot.h"
#include "platform/window/window_status.h"
#include "support/fixture.h"

namespace kx {
namespace {

// read becomes true only once the pixels of an 8-bit palette image are loaded. For another format
// the size and type are still filled in, but pixels stays empty.
struct PngPicture {
    bool read = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;  // row by row, one byte a pixel
};

// Reads a PNG as stored, with no conversion, so the colour numbers and the
// palette are the file's own.
PngPicture ReadPng(const std::string& path) {
    PngPicture picture;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return picture;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // It has to be set before the reading calls below, and this branch releases the reader and the
    // file itself because the normal ending is skipped.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        picture.read = false;
        return picture;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &picture.width, &picture.height, &picture.bitDepth, &picture.colourType, nullptr,
                 nullptr, nullptr);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        // The entries belong to libpng's info structure, so they are copied before that is
        // destroyed.
        picture.palette.assign(palette, palette + entries);
    }
    if (picture.bitDepth == 8 && picture.colourType == PNG_COLOR_TYPE_PALETTE) {
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
        std::vector<png_bytep> rows(picture.height);
        for (png_uint_32 y = 0; y < picture.height; ++y) {
            // libpng fills the image through one pointer per row. They point into pixels, which
            // already has its full size and must not be resized before the read is done.
            rows[y] = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        }
        png_read_image(png, rows.data());
        picture.read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

std::string TakeShot() {
    std::string error;
    const std::string name = ScreenshotWrite(error);
    // ASSERT_NE cannot be used in a function that returns a value, so a failed shot is recorded
    // here and the empty name goes on to the caller.
    EXPECT_NE(name, "") << error;
    return name;
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override { game = test::NewGame(1); }
    std::unique_ptr<GameState> game;
    test::ScopedTempDir dir;
};

// ---- The picture -------------------------------------------------------------

TEST_F(Screenshot, PixelsAndPaletteAreTheDisplayPageAndColourTable) {
    ColourTable colours{};
    for (int i = 0; i < 256; ++i) {
        // Entry 70, for example, is red 6, green 42, blue 57. Entries 64 apart hold the same
        // colour, so the pixel check below passes only if colour numbers are kept, not looked up
        // again by colour.
        colours[i] = ColourEntry{static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7) % 64),
                                 static_cast<uint8_t>(63 - i % 64)};
    }
    SetColourTable(colours);
    ScreenPage page;
    for (size_t i = 0; i < page.size(); ++i) {
        // 31 is odd, so any 256 neighbouring pixels in a row run through all 256 colour numbers.
        page[i] = static_cast<uint8_t>((i * 31 + i / 320) % 256);
    }
    DisplayCopyFrom(page);

    const PngPicture png = ReadPng(TakeShot());
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, WidenColourComponent(colours[i].red)) << i;
        EXPECT_EQ(png.palette[i].green, WidenColourComponent(colours[i].green)) << i;
        EXPECT_EQ(png.palette[i].blue, WidenColourComponent(colours[i].blue)) << i;
    }
    EXPECT_TRUE(std::equal(page.begin(), page.end(), png.pixels.begin()));
}

TEST_F(Screenshot, SixBitColoursSpreadOverTheWholeByte) {
    // Thirds of the 6-bit range land on thirds of the byte; a shift by 2
    // would make full brightness 252.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 4}, {21, 85}, {42, 170}, {62, 251}, {63, 255}};
    for (auto [six, eight] : cases) {
        EXPECT_EQ(WidenColourComponent(static_cast<uint8_t>(six)), eight) << six;
    }
}

TEST_F(Screenshot, ShieldBoxesAndPauseTextOnTheDisplayAreInThePicture) {
    test::PlaceAt(*game, 1, 100, 50);
    game->playerOne = 1;
    game->shieldOne = -1;
    ASSERT_TRUE(RunFrame(*game));
    // Drawn after the frame has run, so the shot must include what was added to the display since.
    // Row 10 and column 18 count from 1: the letter covers y 72 to 79 and x 136 to 143, the area
    // counted below.
    DisplayCharacter(10, 18, 'P', 136);

    const PngPicture png = ReadPng(TakeShot());
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.pixels[50 * 320 + 100], 114);       // the fighter facing down: picture 14
    EXPECT_EQ(png.pixels[(50 - 1) * 320 + 100], 140);  // the inner box, a pixel above it
    const ScreenPage& display = DisplayPixels();
    EXPECT_TRUE(std::equal(display.begin(), display.end(), png.pixels.begin()));
    int pauseLetter = 0;
    for (int y = 72; y < 80; ++y) {
        for (int x = 136; x < 144; ++x) {
            pauseLetter += png.pixels[static_cast<size_t>(y * 320 + x)] == 136 ? 1 : 0;
        }
    }
    EXPECT_GT(pauseLetter, 0);
}

// ---- Names ---------------------------------------------------------------------

TEST_F(Screenshot, TakesTheFirstFreeNameAndNeverOverwrites) {
    test::WriteFile("kx-0001.png", "keep me");
    test::WriteFile("kx-0003.png", "and me");
    // The gap at 2 is filled first. The second shot then finds 1, 2 and 3 taken, the 2 by the shot
    // just made, and gets 4.
    EXPECT_EQ(TakeShot(), "kx-0002.png");
    EXPECT_EQ(TakeShot(), "kx-0004.png");
    EXPECT_EQ(test::ReadFile("kx-0001.png"), "keep me");
    EXPECT_EQ(test::ReadFile("kx-0003.png"), "and me");
    EXPECT_TRUE(ReadPng("kx-0004.png").read);
}

TEST_F(Screenshot, AFolderThatTakesNoFilesGivesTheReason) {
    // A folder removed under the running program refuses new files even to
    // root.
    ASSERT_EQ(mkdir("gone", 0700), 0);
    ASSERT_EQ(chdir("gone"), 0);
    // The folder is removed through its parent while it is still the working directory, so
    // creating a file by relative name now fails.
    ASSERT_EQ(rmdir("../gone"), 0);
    std::string error;
    const std::string name = ScreenshotWrite(error);
    // The working directory belongs to the whole process, so it is restored before the results are
    // checked.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(name, "");
    // The message must name the first file tried, so that the reader learns which one could not be
    // made.
    EXPECT_NE(error.find("kx-0001.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace kx
