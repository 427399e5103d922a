// kx-tool's conversions, run as a program on the demo data set: what goes
// out to a paint program comes back byte for byte, and what cannot come
// back is refused naming the pixel.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/asset_files.h"
#include "config/global_options.h"
#include "kx_tool/map_render.h"
#include "kx_tool/png_file.h"
#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "tool_programs.h"
#include "video/background.h"

namespace kx::test {
namespace {

using tool::PngPicture;
using tool::ReadPng;
using tool::Rgba;

// Runs the tool as a program on demo files written afresh for each test, and judges it by exit
// status, standard error and the files it leaves. A round trip exports a demo file, imports the
// picture and compares bytes. In between, ReadPng gives a picture that a test can edit, and
// WriteIndexed, WriteTrueColour or WriteReordered saves it in the form under test. SheetAt finds a
// bank picture's pixel in both the indices and the pixels of a sheet. The render test instead
// draws the same background in this process and compares the two pixel by pixel.
class ToolFiles : public testing::Test {
protected:
    // GoogleTest builds a new fixture for every test, so dir_ exists before this writes the demo
    // set and is destroyed after the test body; no test sees another's files.
    void SetUp() override { WriteDemoData("demo"); }

    ScopedTempDir dir_;
};

// Saves indices and colourMap and ignores pixels, so an edit meant for this writer must be made in
// indices. Entries past the end of colourMap stay {0, 0, 0, 0}, which fills the map to 256.
void WriteIndexed(const std::string& file, const PngPicture& picture) {
    std::array<Rgba, 256> map{};
    std::copy(picture.colourMap.begin(), picture.colourMap.end(), map.begin());
    WriteFile(file, tool::EncodeIndexedPng(picture.width, picture.height, picture.indices, map));
}

// The same picture in true colour, as a paint program may save it.
void WriteTrueColour(const std::string& file, const PngPicture& picture) {
    // Reads only pixels, never indices, so colour numbers are lost on purpose. An ASSERT in here
    // leaves this helper but not the test that called it, which then goes on without the file.
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes. That call
    // sets size again to the bytes really written, hence the resize before saving.
    ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr), 0);
    std::string bytes(size, '\0');
    ASSERT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0, nullptr), 0);
    bytes.resize(size);
    WriteFile(file, bytes);
}

// The same picture as ImageMagick and other paint programs save it: a
// colour map of only the colours used, in an order of their own.
void WriteReordered(const std::string& file, const PngPicture& picture) {
    // The colour map is built from pixels: sorted in descending order, then stripped of repeats.
    // Two numbers that show one colour therefore merge into one entry, and the old numbers cannot
    // be got back from the file alone.
    std::vector<Rgba> colours(picture.pixels.begin(), picture.pixels.end());
    std::sort(colours.begin(), colours.end(), std::greater<>());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    std::vector<uint8_t> indices;
    for (const Rgba& pixel : picture.pixels) {
        // The search must use the same descending order as the sort. Since every pixel's colour is
        // in the list, lower_bound lands exactly on it, and the distance from the start is its new
        // number.
        indices.push_back(static_cast<uint8_t>(
            std::lower_bound(colours.begin(), colours.end(), pixel, std::greater<>()) - colours.begin()));
    }
    // Above 256 colours the cast to uint8_t would already have wrapped the numbers, so this stops
    // before such a picture is written.
    ASSERT_LE(colours.size(), 256u);
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colours.size());
    png_alloc_size_t size = 0;
    ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colours.data()), 0);
    std::string bytes(size, '\0');
    ASSERT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), 0, colours.data()), 0);
    bytes.resize(size);
    WriteFile(file, bytes);
}

// Where a sheet shows pixel (c, r) of picture n.
size_t SheetAt(int n, int c, int r) { return static_cast<size_t>((n / 8) * 24 + 11 + r) * 192 + (n % 8) * 24 + 7 + c; }

// The trips share demo/back without clearing it, so from the second one on, the import writes over
// the result of the trip before, even one of another kind.
TEST_F(ToolFiles, EveryKindOfFileComesBackByteForByte) {
    struct Trip {
        std::string original;
        std::string exported;
        std::string importOptions;
    };
    const std::vector<Trip> trips{
        {"FIGHTER1.SPR", "f.png", ""},
        {"FIGHTER6.SPR", "f.png", ""},
        {"TILES.SPR", "t.png", " --tiles --explode 37,40"},
        {"GRADIENT.PAL", "p.gpl", ""},
        {"GRADIENT.PAL", "p.png", ""},
        {"ARENA.MAP", "m.png", ""},
    };
    for (const Trip& trip : trips) {
        SCOPED_TRACE(trip.original + " by way of " + trip.exported);
        // The file's extension picks the tool's first word; anything that is neither .SPR nor .PAL
        // counts as a map.
        const std::string kind = trip.original.find(".SPR") != std::string::npos   ? "bank"
                                 : trip.original.find(".PAL") != std::string::npos ? "palette"
                                                                                  : "map";
        const ProgramRun out = RunTool(kind + " export demo/" + trip.original + " " + trip.exported);
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.err, "");
        // No palette is named here although banks are imported. That works for an output in demo,
        // while the same command writing outside it is refused in
        // WithoutThePaletteOnlyASheetInGreysComesBack.
        const ProgramRun back = RunTool(kind + " import " + trip.exported + " demo/back" + trip.importOptions);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.err, "");
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(ReadFile("demo/back") == ReadFile("demo/" + trip.original));
    }
}

TEST_F(ToolFiles, APictureSavedWithItsColoursInAnotherOrderReadsTheSame) {
    struct Trip {
        std::string kind;
        std::string original;
        std::string exported;
    };
    const std::vector<Trip> trips{
        {"map", "ARENA.MAP", "m.png"},
        {"bank", "FIGHTER4.SPR", "f.png"},
        {"palette", "GRADIENT.PAL", "p.png"},
    };
    for (const Trip& trip : trips) {
        SCOPED_TRACE(trip.original);
        ASSERT_EQ(RunTool(trip.kind + " export demo/" + trip.original + " " + trip.exported).status, 0);
        const PngPicture exported = ReadPng(trip.exported);
        WriteReordered("again.png", exported);
        const PngPicture again = ReadPng("again.png");
        // These three checks prove the input is what the test needs: still indexed, numbered
        // differently, yet the same to look at. Without them a reordering that changed nothing
        // would pass unnoticed.
        ASSERT_TRUE(again.indexed);
        ASSERT_NE(again.indices, exported.indices);  // the numbers moved, the colours did not
        ASSERT_EQ(again.pixels, exported.pixels);
        // Over a copy of the original, as a painted file comes back.
        std::filesystem::copy_file("demo/" + trip.original, "demo/back");
        const ProgramRun back = RunTool(trip.kind + " import again.png demo/back");
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.err, "");
        EXPECT_TRUE(ReadFile("demo/back") == ReadFile("demo/" + trip.original));
        // copy_file throws when its target exists, so the next trip needs demo/back gone.
        std::filesystem::remove("demo/back");
    }
}

TEST_F(ToolFiles, ASheetShowsEachPictureInItsCellWithColourZeroTransparent) {
    ASSERT_EQ(RunTool("bank export demo/FIGHTER2.SPR sheet.png").status, 0);
    const PngPicture sheet = ReadPng("sheet.png");
    ASSERT_EQ(sheet.width, 192);
    ASSERT_EQ(sheet.height, 120);
    ASSERT_TRUE(sheet.indexed);
    EXPECT_EQ(sheet.colourMap[0][3], 0);
    const std::string bank = ReadFile("demo/FIGHTER2.SPR");
    // First picture, end of the first row, end of the third row and last of the 40: a wrong row
    // length or cell size would show at one of them.
    for (const int n : {0, 7, 23, 39}) {
        for (int k = 0; k < 100; ++k) {
            // A bank has 7 bytes ahead of its pictures, and each picture takes 104: 4 bytes, then
            // 10 x 10 colour numbers row by row. Picture 7 thus has its first pixel at 7 + 728 + 4
            // = 739.
            const auto expected = static_cast<uint8_t>(bank[7 + n * 104 + 4 + k]);
            ASSERT_EQ(sheet.indices[SheetAt(n, k % 10, k / 10)], expected) << "picture " << n << " pixel " << k;
        }
    }
    // Around the pictures the sheet is opaque, and its numbers and frames
    // stand out from it.
    const Rgba ground = sheet.colourMap[sheet.indices[0]];
    // One pixel up and left of picture 0 lies on its frame. The unsigned sum wraps back to the
    // right index: row 10, column 6, so 1926.
    const Rgba frame = sheet.colourMap[sheet.indices[SheetAt(0, -1, -1)]];
    EXPECT_EQ(ground[3], 255);
    EXPECT_EQ(frame[3], 255);
    EXPECT_GT(frame[0] + frame[1] + frame[2], ground[0] + ground[1] + ground[2] + 300);

    // The colours are the game's, brought up to 8 bits.
    const std::string palette = ReadFile("demo/GRADIENT.PAL");
    const int c = static_cast<uint8_t>(palette[4 * 200]);
    // Adding 31, half of 63 rounded down, makes the division round to the nearest: 32 gives 8191 /
    // 63 = 130, where cutting off would give 129.
    EXPECT_EQ(sheet.colourMap[200][0], (c * 255 + 31) / 63);
}

TEST_F(ToolFiles, ATrueColourSheetIsReadByThePalette) {
    ASSERT_EQ(RunTool("bank export demo/FIGHTER3.SPR sheet.png").status, 0);
    PngPicture sheet = ReadPng("sheet.png");
    WriteTrueColour("true.png", sheet);
    const ProgramRun run = RunTool("bank import true.png demo/BACK.SPR --palette demo/GRADIENT.PAL");
    ASSERT_EQ(run.status, 0) << run.err;
    // The demo palette shows some colours under two numbers; a new bank
    // takes each as the lowest, says so in one line, and looks the same.
    EXPECT_TRUE(Contains(run.err, "shown by several numbers of the palette and taken as the lowest")) << run.err;
    // The first line break being the last character means exactly one line was printed.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    const std::string back = ReadFile("demo/BACK.SPR");
    const std::string original = ReadFile("demo/FIGHTER3.SPR");
    const std::string palette = ReadFile("demo/GRADIENT.PAL");
    ASSERT_EQ(back.size(), original.size());
    for (size_t k = 0; k < back.size(); ++k) {
        const auto a = static_cast<uint8_t>(back[k]);
        const auto b = static_cast<uint8_t>(original[k]);
        // A changed byte is accepted only if both numbers have the same four palette bytes. Bytes
        // that are not pixels go through the same test.
        ASSERT_TRUE(a == b || palette.substr(a * 4, 4) == palette.substr(b * 4, 4)) << "byte " << k;
    }

    // Brought back over the bank it came from, each pixel keeps its number,
    // and only a pixel painted anew in a shared colour is told of.
    std::filesystem::copy_file("demo/FIGHTER3.SPR", "demo/SAME.SPR");
    const ProgramRun same = RunTool("bank import true.png demo/SAME.SPR");
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_TRUE(ReadFile("demo/SAME.SPR") == original);
    int shared = 0;
    // Finds the lowest number from 1 up whose colour occurs again later, which is the number the
    // import must choose. Number 0 is left out because the sheet shows it as transparent.
    for (int i = 1; i < 256 && shared == 0; ++i) {
        for (int j = i + 1; j < 256 && shared == 0; ++j) {
            shared = palette.substr(i * 4, 4) == palette.substr(j * 4, 4) ? i : 0;
        }
    }
    ASSERT_NE(shared, 0);
    // The painted pixel must have held another number before, or the import could keep the old one
    // and there would be nothing to tell.
    ASSERT_EQ(original[7 + 4], 0);  // picture 0's top-left pixel was transparent
    PngPicture painted = sheet;
    painted.pixels[SheetAt(0, 0, 0)] = sheet.colourMap[shared];
    WriteTrueColour("painted.png", painted);
    const ProgramRun once = RunTool("bank import painted.png demo/SAME.SPR");
    ASSERT_EQ(once.status, 0) << once.err;
    EXPECT_TRUE(Contains(once.err, ": 1 colour is shown by several numbers of the palette and taken as the lowest: " +
                                       tool::ColourName(sheet.colourMap[shared]) + " as " + std::to_string(shared)))
        << once.err;
    EXPECT_EQ(once.err.find('\n'), once.err.size() - 1) << once.err;
    EXPECT_EQ(static_cast<uint8_t>(ReadFile("demo/SAME.SPR")[7 + 4]), shared);

    // A colour the palette lacks cannot become a colour number.
    sheet.pixels[SheetAt(9, 3, 4)] = Rgba{1, 2, 3, 255};
    WriteTrueColour("stray.png", sheet);
    const ProgramRun stray = RunTool("bank import stray.png demo/STRAY.SPR --palette demo/GRADIENT.PAL");
    EXPECT_EQ(stray.status, 1);
    EXPECT_TRUE(Contains(stray.err, "pixel (" + std::to_string(9 % 8 * 24 + 10) + ", " +
                                        std::to_string(9 / 8 * 24 + 15) + ") of picture 9")) << stray.err;
    EXPECT_TRUE(Contains(stray.err, "#010203"));
    EXPECT_FALSE(std::filesystem::exists("demo/STRAY.SPR"));
}

TEST_F(ToolFiles, ImportWarnsOfPicturesThatKillOrCannot) {
    ASSERT_EQ(RunTool("bank export demo/FIGHTER1.SPR fighter.png").status, 0);
    PngPicture fighter = ReadPng("fighter.png");
    // Only the number is changed, not pixels, so the sheet has to be saved with WriteIndexed for
    // the edit to reach the file.
    fighter.indices[SheetAt(3, 5, 5)] = 92;
    WriteIndexed("lethal.png", fighter);
    ASSERT_EQ(RunTool("bank export demo/TILES.SPR tiles.png").status, 0);

    struct Case {
        std::string arguments;
        std::vector<std::string> said;  // empty: no warning at all
    };
    // Warnings do not stop an import: each case must still end with status 0 and write out.spr.
    // The last one shows that --explode counts from one while messages count from zero: 01 is
    // reported as picture 0, and 37, dropped from the list, as picture 36.
    const std::vector<Case> cases{
        {"lethal.png out.spr", {"picture 3", "lethal colour 92", "dies from its own picture"}},
        {"fighter.png out.spr", {}},
        {"tiles.png out.spr --tiles", {}},
        {"tiles.png out.spr --tiles --explode 01,02", {"picture 0: is an explosion picture without", "picture 36"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProgramRun run = RunTool("bank import " + c.arguments + " --palette demo/GRADIENT.PAL");
        EXPECT_EQ(run.status, 0) << run.err;
        if (c.said.empty()) {
            EXPECT_EQ(run.err, "");
        }
        for (const std::string& part : c.said) {
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        }
        EXPECT_TRUE(std::filesystem::exists("out.spr"));
        // Removed so that the next case's check for out.spr cannot be met by this one's file.
        std::filesystem::remove("out.spr");
    }
}

TEST_F(ToolFiles, APaletteFromAPaintProgramIsRoundedToSixBits) {
    WriteFile("few.gpl", "GIMP Palette\nName: few\n#\n0 0 0\tblack\n255 128 3 odd\n");
    const ProgramRun run = RunTool("palette import few.gpl out.pal");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "colours 2..255 are black"));
    const std::string bytes = ReadFile("out.pal");
    ASSERT_EQ(bytes.size(), 1024u);
    // Rounded to the nearest of 0..63: 255 gives 63 (3F), 128 gives 31.6 and so 32 (20), 3 gives
    // 0.74 and so 1. Cutting off would give 31 and 0. The length is passed because the fourth byte
    // is zero and would end a plain C string.
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x3F\x20\x01\x00", 4));
    // The file gave two colours, so the other 254 entries of 4 bytes, 1016 in all, are zero, as
    // the warning said.
    EXPECT_EQ(bytes.substr(8), std::string(1016, '\0'));
}

TEST_F(ToolFiles, WithoutThePaletteOnlyASheetInGreysComesBack) {
    // The copy lies outside demo, so the tool has no palette beside it. That is what makes this
    // export fall back to greys.
    std::filesystem::copy_file("demo/FIGHTER5.SPR", "alone.spr");
    const ProgramRun grey = RunTool("bank export alone.spr grey.png");
    ASSERT_EQ(grey.status, 0) << grey.err;
    EXPECT_TRUE(Contains(grey.err, "shown as greys")) << grey.err;
    const ProgramRun back = RunTool("bank import grey.png back.spr");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(ReadFile("back.spr") == ReadFile("alone.spr"));

    // In the game's colours, or in greys saved in another order, the
    // numbers cannot be told without the palette.
    ASSERT_EQ(RunTool("bank export demo/FIGHTER5.SPR coloured.png").status, 0);
    // Still the same greys to the eye, but each pixel's number has moved, so the number no longer
    // matches the shade.
    WriteReordered("reordered.png", ReadPng("grey.png"));
    for (const std::string sheet : {"coloured.png", "reordered.png"}) {
        const ProgramRun run = RunTool("bank import " + sheet + " out.spr");
        EXPECT_EQ(run.status, 1) << sheet;
        EXPECT_TRUE(Contains(run.err, "needs the game's palette: give --palette")) << run.err;
        EXPECT_FALSE(std::filesystem::exists("out.spr"));
    }
}

TEST_F(ToolFiles, AMapPictureIsReadByItsColours) {
    ASSERT_EQ(RunTool("map export demo/ARENA.MAP map.png").status, 0);
    PngPicture map = ReadPng("map.png");
    ASSERT_EQ(map.width, 32);
    ASSERT_EQ(map.height, 20);
    ASSERT_TRUE(map.indexed);
    EXPECT_EQ(map.indices[0], 1);  // the demo map's top-left wall

    // The same map painted in true colour comes back the same.
    WriteTrueColour("true.png", map);
    ASSERT_EQ(RunTool("map import true.png back.map").status, 0);
    EXPECT_TRUE(ReadFile("back.map") == ReadFile("demo/ARENA.MAP"));

    PngPicture badTile = map;
    // Row 2, column 3 of a map 32 wide, reported as (3, 2) with the column first. The number 45 is
    // no tile, and its entry in the exported colour map is the #ff00ff the message quotes.
    badTile.indices[2 * 32 + 3] = 45;
    WriteIndexed("tile45.png", badTile);
    PngPicture badColour = map;
    // Edited in pixels because WriteTrueColour reads those; index 5 is row 0, column 5.
    badColour.pixels[5] = Rgba{1, 2, 3, 255};
    WriteTrueColour("colour.png", badColour);
    std::vector<uint8_t> wide(33 * 20, 0);
    std::array<Rgba, 256> grey{};
    WriteFile("wide.png", tool::EncodeIndexedPng(33, 20, wide, grey));
    struct Case {
        std::string file;
        std::string said;
    };
    for (const Case& c : std::vector<Case>{{"tile45.png", "pixel (3, 2) has the colour #ff00ff, which is no tile's"},
                                           {"colour.png", "pixel (5, 0) has the colour #010203, which is no tile's"},
                                           {"wide.png", "33 x 20 pixels; a map is 32 x 20"}}) {
        const ProgramRun run = RunTool("map import " + c.file + " out.map");
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
        EXPECT_FALSE(std::filesystem::exists("out.map")) << c.file;
    }
}

TEST_F(ToolFiles, TheRenderedArenaIsTheGamesBackgroundForTheSameSeed) {
    ASSERT_EQ(RunTool("map render demo arena.png").status, 0);
    ASSERT_EQ(RunTool("map render demo big.png --scale 3").status, 0);
    const PngPicture arena = ReadPng("arena.png");
    const PngPicture big = ReadPng("big.png");

    GameState game;
    {
        // The file names that follow are relative to the data set, so the block keeps the change
        // of directory away from the rest of the test. Options come first because the tile set and
        // map names are taken from game.
        tool::InDirectory here("demo");
        ReadGlobalOptions(game);
        CreateFighterTables(game);
        LoadPictureBank(game, game.tileSetFile, 0);
        LoadMap(game, game.mapFile);
        MemReset();
        // Seeded directly before drawing, so the random sequence DrawBackground starts from does
        // not depend on the loading calls above.
        RandomSeed(tool::kRenderSeed);
        DrawBackground(game);
    }
    ASSERT_EQ(game.grassDirt, 1);  // the dots are part of what is compared
    ASSERT_EQ(arena.width, 320);
    ASSERT_EQ(arena.height, 200);
    ASSERT_EQ(big.width, 960);
    ASSERT_EQ(big.height, 600);
    // Counted rather than asserted in the loop: a shifted picture would otherwise report up to
    // 128,000 failures.
    int differ = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t expected = (*game.backgroundPage)[static_cast<size_t>(y) * 320 + x];
            differ += arena.indices[static_cast<size_t>(y) * 320 + x] != expected;
            // Each pixel becomes a 3 x 3 block, sampled at its middle column and bottom row: (10,
            // 5) is looked up at column 31, row 17. Sampling away from the top-left corner shows
            // that the block is really filled.
            differ += big.indices[static_cast<size_t>(y * 3 + 2) * 960 + x * 3 + 1] != expected;
        }
    }
    EXPECT_EQ(differ, 0);
}

// A map given by its name is drawn with the data set beside it, in place
// of the map KX.DAT names.
TEST_F(ToolFiles, AMapFileRendersInItsFolder) {
    std::filesystem::copy_file("demo/ARENA.MAP", "demo/MY.MAP");
    ASSERT_EQ(RunTool("map render demo arena.png").status, 0);
    ASSERT_EQ(RunTool("map render demo/MY.MAP same.png").status, 0);
    // MY.MAP is a copy of the arena under another name, so equal indices also show that two
    // separate runs draw the same dots.
    EXPECT_EQ(ReadPng("same.png").indices, ReadPng("arena.png").indices);
    // 1280 characters for the 32 x 20 cells, as long as two per cell requires, but with a comma as
    // the second one.
    WriteFile("demo/MY.MAP", std::string(640 * 2, '0').replace(1, 1, ",") + "\r\n");
    const ProgramRun other = RunTool("map render demo/MY.MAP other.png");
    EXPECT_EQ(other.status, 1) << "a map of the wrong shape stops as kx would: " << other.err;
}

TEST_F(ToolFiles, FailuresAreOneLineOnStandardErrorAndWriteNothing) {
    WriteFile("junk.png", "not a picture");
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    };
    // Status 2 goes to a command that is wrong as written: missing or unknown words, an option the
    // command does not take, a file extension it does not handle. Status 1 goes to a proper
    // command whose input is absent or unreadable. An empty output means there is no file name to
    // check.
    const std::vector<Case> cases{
        {"", 2, ""},
        {"paint", 2, ""},
        {"bank export", 2, ""},
        {"bank export demo/NOBODY.SPR out.png", 1, "out.png"},
        {"bank import junk.png out.spr", 1, "out.spr"},
        {"bank import demo/TILES.SPR out.spr", 1, "out.spr"},
        {"bank export demo/TILES.SPR out.png --scale 2", 2, "out.png"},
        {"palette export demo/GRADIENT.PAL out.txt", 2, "out.txt"},
        {"palette import demo/KX.DAT out.pal", 2, "out.pal"},
        {"map import junk.png out.map", 1, "out.map"},
        {"map render nowhere out.png", 1, "out.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProgramRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // Needed before the next check: for an empty string find gives npos and size() - 1 wraps
        // to the same value, so silence would pass as one line.
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        if (!c.output.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.output));
        }
    }
}

}  // namespace
}  // namespace kx::test
