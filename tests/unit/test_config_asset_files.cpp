/*
 * Tests the loaders for picture banks, maps and the palette by writing small files into a
 * temporary directory and comparing what arrives in the game state or the colour table. The
 * expected values are worked out from the same formulas that made the files, and marker values set
 * beforehand show which bytes a loader left alone. Input that has to be refused is run through
 * FatalMessage, which turns the error into text that can be searched for the file name and the
 * offending number. A palette that is missing or black gives only a warning, read back from
 * standard error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/asset_files.h"
#include "platform/files.h"
#include "platform/palette.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx {
namespace {

using test::FatalMessage;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- Picture banks -------------------------------------------------------

std::string BankFile(size_t declaredLength, size_t dataBytes, uint8_t firstByte = 1) {
    // The seven header bytes end with the length, low byte first: 4160 is 0x1040 and is stored as
    // 0x40, 0x10. Two bytes hold at most 65535. The number of data bytes is given separately so
    // that a file can be shorter or longer than it declares.
    std::string bytes = {'\xFD', '\x00', '\xA0', '\x00', '\x00',
                         static_cast<char>(declaredLength & 0xFF),
                         static_cast<char>(declaredLength >> 8)};
    for (size_t k = 0; k < dataBytes; ++k) {
        // The values count up and wrap at 256: starting from 1, byte 255 is 0 and byte 256 is 1
        // again.
        bytes.push_back(static_cast<char>(firstByte + k));
    }
    return bytes;
}

class PictureBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = test::NewGame(2);
        // The marker 0xEE shows which bytes of bank 1 a loader did not write.
        game_->spriteBanks[1].fill(0xEE);
    }
    test::ScopedTempDir dir_;
    std::unique_ptr<GameState> game_;
};

TEST_F(PictureBankTest, FullPictureImageLeavesTheSpareWordAlone) {
    test::WriteFile("bob.spr", BankFile(4160, 4160));
    LoadPictureBank(*game_, "bob.spr", 1);
    const SpriteBank& bank = game_->spriteBanks[1];
    for (size_t k = 0; k < 4160; ++k) {
        ASSERT_EQ(bank[k], static_cast<uint8_t>(1 + k)) << "byte " << k;
    }
    // A bank has 4162 bytes, so after 4160 loaded ones the last two must still hold the marker.
    EXPECT_EQ(bank[4160], 0xEE);
    EXPECT_EQ(bank[4161], 0xEE);
    // Other banks are not touched.
    EXPECT_NE(game_->spriteBanks[2][0], 1);
}

TEST_F(PictureBankTest, OnlyTheDeclaredBytesAreCopied) {
    // Bytes after L in the file are not part of the image.
    test::WriteFile("short.spr", BankFile(3, 10, 0x41));
    LoadPictureBank(*game_, "short.spr", 1);
    EXPECT_EQ(game_->spriteBanks[1][0], 0x41);
    EXPECT_EQ(game_->spriteBanks[1][2], 0x43);
    // The file goes on with 0x44 here, but the header declares only three bytes, so the marker
    // stays.
    EXPECT_EQ(game_->spriteBanks[1][3], 0xEE);

    test::WriteFile("whole.spr", BankFile(4162, 4162));
    LoadPictureBank(*game_, "whole.spr", 0);
    // The last byte of the largest image allowed: 4162 is 0x1042, which leaves 0x42 in a byte.
    EXPECT_EQ(game_->spriteBanks[0][4161], static_cast<uint8_t>(1 + 4161));
}

TEST_F(PictureBankTest, BadBankFilesStop) {
    struct Case {
        std::string bytes;
        std::string part;
    };
    const Case cases[] = {
        {BankFile(4163, 4163), "4163"},           // more than one bank
        {BankFile(0xFFFF, 4162), "65535"},        // ditto, at the top of the range
        {BankFile(100, 50), "100"},               // file ends before L bytes
        {BankFile(0, 0).substr(0, 5), "7-byte"},  // not even a header
        {"", "7-byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        test::WriteFile("bad.spr", c.bytes);
        const std::string message = FatalMessage([&] { LoadPictureBank(*game_, "bad.spr", 1); });
        EXPECT_TRUE(Contains(message, "bad.spr")) << message;
        EXPECT_TRUE(Contains(message, c.part)) << message;
        // The cases share one game, so this also shows that a refused file leaves the bank's first
        // byte as it was.
        EXPECT_EQ(game_->spriteBanks[1][0], 0xEE);
    }
}

// Without a file name the message names the setting instead, which depends on the bank: TILESET
// for bank 0 and SPRITEFILE for a fighter's bank.
TEST_F(PictureBankTest, MissingOrUnnamedFileStops) {
    EXPECT_TRUE(Contains(FatalMessage([&] { LoadPictureBank(*game_, "nobody.spr", 1); }),
                         "nobody.spr"));
    EXPECT_TRUE(Contains(FatalMessage([&] { LoadPictureBank(*game_, "", 2); }), "SPRITEFILE"));
    EXPECT_TRUE(Contains(FatalMessage([&] { LoadPictureBank(*game_, "", 0); }), "TILESET"));
}

// ---- Map -------------------------------------------------------------------

int16_t Cell(int n, int salt = 0) { return static_cast<int16_t>((n * 7 + salt) % 40); }

// 640 fields; cell k (reading order) holds Cell(k) unless given.
std::string MapText(const std::string& separatorInRow, const std::string& rowEnd) {
    std::string text;
    for (int r = 0; r < kMapRows; ++r) {
        for (int c = 0; c < kMapColumns; ++c) {
            // Cell multiplies by 7 modulo 40, so values repeat only after 40 cells. A map shifted
            // by one cell or by a row of 32 therefore cannot match: cell 0 holds 0, cell 1 holds 7
            // and cell 32 holds 24.
            text += std::to_string(Cell(r * kMapColumns + c));
            text += c + 1 < kMapColumns ? separatorInRow : rowEnd;
        }
    }
    return text;
}

int16_t CellAt(const GameState& game, int k) {
    // Turns a reading position into the map's column-first indexes, which count from 1: k = 37 is
    // column 37 % 32 + 1 = 6 in row 37 / 32 + 1 = 2.
    return game.tileMap[k % kMapColumns + 1][k / kMapColumns + 1];
}

class MapTest : public ::testing::Test {
protected:
    void SetUp() override { game_ = test::NewGame(1); }

    void Load(const std::string& text) {
        test::WriteFile("arena.map", text);
        LoadMap(*game_, "arena.map");
    }

    test::ScopedTempDir dir_;
    std::unique_ptr<GameState> game_;
};

TEST_F(MapTest, LineLayoutDoesNotMatter) {
    for (const auto& [inRow, rowEnd] : std::vector<std::pair<std::string, std::string>>{
             {",", "\r\n"}, {"\r\n", "\r\n"}, {" ", " "}, {" , ", " \r\n"}}) {
        SCOPED_TRACE("separator \"" + inRow + "\"");
        // Each layout gets a new game, so cells filled by the layout before cannot make this one
        // pass.
        game_ = test::NewGame(1);
        Load(MapText(inRow, rowEnd));
        for (int k = 0; k < kMapColumns * kMapRows; ++k) {
            ASSERT_EQ(CellAt(*game_, k), Cell(k)) << "cell " << k;
        }
        // The rim is no part of the file.
        EXPECT_EQ(game_->tileMap[0][1], 0);
        EXPECT_EQ(game_->tileMap[kMapColumns + 1][kMapRows], 0);
    }
}

// Each prefix is read as the first fields of a map, and the cells show how many fields it made and
// what they hold. Halves round to the even number, so 1.5 and 2.5 both give 2 and 3.5 gives 4; a
// field that is no number gives 0.
TEST_F(MapTest, FieldRules) {
    struct Case {
        std::string prefix;
        std::vector<int16_t> cells;
    };
    const Case cases[] = {
        {"1,2,3\r\n4", {1, 2, 3, 4}},
        {"1,2,\r\n4", {1, 2, 0, 4}},    // a comma at the line end leaves an empty field
        {"1\r\n\r\n4", {1, 0, 4}},      // so does an empty line
        {"1,,2", {1, 0, 2}},
        {"1, ,2", {1, 0, 2}},
        {"5 , 6", {5, 6}},              // blanks before a comma belong to it
        {"5  \r\n6", {5, 6}},           // and so do blanks before a line end
        {"5 6", {5, 6}},
        {"   5,6", {5, 6}},
        {"1\n2", {12}},                 // a lone LF separates nothing
        {"1\t2", {12}},
        {"5\r6", {5, 6}},
        {"1.5,2.5,3.5", {2, 2, 4}},
        {"x,3", {0, 3}},
        {"2E1,-0", {20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::string text = c.prefix + "\r\n";
        // There are enough nines to fill the map whatever number of fields the prefix makes; those
        // left over are not read.
        for (int k = 0; k < kMapColumns * kMapRows; ++k) {
            text += "9\r\n";
        }
        game_ = test::NewGame(1);
        Load(text);
        for (size_t k = 0; k < c.cells.size(); ++k) {
            EXPECT_EQ(CellAt(*game_, static_cast<int>(k)), c.cells[k]) << "cell " << k;
        }
        // A nine straight after the expected cells proves that the prefix made no further field.
        EXPECT_EQ(CellAt(*game_, static_cast<int>(c.cells.size())), 9);
    }
}

TEST_F(MapTest, TextAfterTheLastCellIsNotRead) {
    // Tile 999 would be refused as out of range if the loader went on past cell 640.
    Load(MapText(",", "\r\n") + "999,{junk\r\n");
    EXPECT_EQ(CellAt(*game_, 639), Cell(639));
}

TEST_F(MapTest, AnimatedCellsAreListedInReadingOrder) {
    std::vector<int16_t> tiles(640, 0);
    tiles[0] = 24;                 // (1, 1)
    // Reading position 1 * 32 + 4 is column 5, row 2. Its list entry holds the pixel corner, (5 -
    // 1) * 10 = 40 and (2 - 1) * 10 = 10.
    tiles[1 * 32 + 4] = 24;        // (5, 2)
    tiles[639] = 24;               // (32, 20)
    tiles[2] = 25;                 // other animation phases mark nothing
    std::string text;
    for (int16_t t : tiles) {
        text += std::to_string(t) + ",";
    }
    // A count left from an earlier map must be replaced by the load, not added to.
    game_->animatedTileCount = 7;
    Load(text);
    ASSERT_EQ(game_->animatedTileCount, 3);
    EXPECT_EQ(game_->animatedTilesX[1], 0);
    EXPECT_EQ(game_->animatedTilesY[1], 0);
    EXPECT_EQ(game_->animatedTilesX[2], 40);
    EXPECT_EQ(game_->animatedTilesY[2], 10);
    EXPECT_EQ(game_->animatedTilesX[3], 310);
    EXPECT_EQ(game_->animatedTilesY[3], 190);
}

TEST_F(MapTest, MapWithoutAnimatedCellsListsNone) {
    std::string text;
    for (int k = 0; k < 640; ++k) {
        text += "25,";
    }
    // The old count has to go back to 0 even when the new map has nothing to list.
    game_->animatedTileCount = 7;
    Load(text);
    EXPECT_EQ(game_->animatedTileCount, 0);
}

// The text ends with a comma after field 639. Neither that comma nor blanks behind it may count as
// the missing 640th field, and the message has to give the number found.
TEST_F(MapTest, TooFewFieldsOrNoFileStop) {
    std::string text;
    for (int k = 0; k < 639; ++k) {
        text += "1,";
    }
    // Trailing blanks are no field.
    for (const std::string& tail : {std::string(""), std::string("   ")}) {
        SCOPED_TRACE("tail \"" + tail + "\"");
        test::WriteFile("short.map", text + tail);
        const std::string message = FatalMessage([&] { LoadMap(*game_, "short.map"); });
        EXPECT_TRUE(Contains(message, "short.map")) << message;
        EXPECT_TRUE(Contains(message, "639")) << message;
    }
    EXPECT_TRUE(Contains(FatalMessage([&] { LoadMap(*game_, "none.map"); }), "none.map"));
    EXPECT_TRUE(Contains(FatalMessage([&] { LoadMap(*game_, ""); }), "MAP"));
}

TEST_F(MapTest, TileOutsideTheTileSetStops) {
    for (const int16_t bad : {int16_t{40}, int16_t{-1}}) {
        std::string text;
        for (int k = 0; k < 640; ++k) {
            // Position 32 + 2 is column 3, row 2, as the message says. The other cells hold 39,
            // the highest tile allowed, so the limit is tested from both sides.
            text += (k == 32 + 2 ? std::to_string(bad) : "39") + ",";
        }
        test::WriteFile("bad.map", text);
        const std::string message = FatalMessage([&] { LoadMap(*game_, "bad.map"); });
        EXPECT_EQ(message, "bad.map: map cell (3, 2) holds tile " + std::to_string(bad) +
                               ", outside 0..39");
    }
}

// ---- Palette ---------------------------------------------------------------

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = test::NewGame(0);
        ColourTable grey{};
        // Starting from grey makes a black entry meaningful: a 0 in the table must have been
        // written by the load.
        grey.fill({5, 5, 5});
        SetColourTable(grey);
    }
    test::ScopedTempDir dir_;
    std::unique_ptr<GameState> game_;
};

TEST_F(PaletteTest, EntriesSplitIntoRedGreenBlue) {
    // Entry n starts at byte 4 * n, so bytes 28, 36 and 1020 are entries 7, 9 and 255. Within an
    // entry the lowest byte is red, then come green and blue. In entry 7 the bytes 0x40, 0x41 and
    // 0x7F keep only their low 6 bits, 0, 1 and 63.
    std::string bytes(1024, '\0');
    const std::string entry0 = {'\x3F', '\x20', '\x10', '\x00'};
    const std::string entry255 = {'\x01', '\x02', '\x03', '\x00'};
    // Components above 63 keep their low 6 bits, as the colour table does.
    const std::string entry7 = {'\x40', '\x41', '\x7F', '\x00'};
    // A negative entry is split by division toward zero, not by shifting:
    // -257 gives blue 0, green -1 and red -1, of which the table keeps 63.
    const std::string entry9 = {'\xFF', '\xFE', '\xFF', '\xFF'};
    bytes.replace(0, 4, entry0);
    bytes.replace(1020, 4, entry255);
    bytes.replace(28, 4, entry7);
    bytes.replace(36, 4, entry9);
    test::WriteFile("GRADIENT.PAL", bytes);
    LoadPalette(*game_);
    const ColourTable& table = CurrentColourTable();
    EXPECT_EQ(table[0].red, 63);
    EXPECT_EQ(table[0].green, 32);
    EXPECT_EQ(table[0].blue, 16);
    EXPECT_EQ(table[255].red, 1);
    EXPECT_EQ(table[255].green, 2);
    EXPECT_EQ(table[255].blue, 3);
    EXPECT_EQ(table[7].red, 0);
    EXPECT_EQ(table[7].green, 1);
    EXPECT_EQ(table[7].blue, 63);
    EXPECT_EQ(table[9].red, 63);
    EXPECT_EQ(table[9].green, 63);
    // -257 / 65536 is 0 when divided toward zero; a shift by 16 bits would give -1 and so a blue
    // of 63.
    EXPECT_EQ(table[9].blue, 0);
    EXPECT_EQ(table[1].red, 0);
}

// What LoadPalette says on standard error.
std::string WarningsOfLoadPalette(GameState& game) {
    testing::internal::CaptureStderr();
    LoadPalette(game);
    return testing::internal::GetCapturedStderr();
}

TEST_F(PaletteTest, MissingFileIsCreatedEmptyAndGivesBlackWithAWarning) {
    EXPECT_EQ(WarningsOfLoadPalette(*game_),
              "kx: warning: GRADIENT.PAL was missing and is now created empty: every colour will be black\n");
    EXPECT_TRUE(FileExists("GRADIENT.PAL"));
    // The file stays empty on disk; the black comes from reading zeros past its end.
    EXPECT_EQ(test::ReadFile("GRADIENT.PAL"), "");
    for (const ColourEntry& colour : CurrentColourTable()) {
        ASSERT_EQ(colour.red + colour.green + colour.blue, 0);
    }
}

TEST_F(PaletteTest, AllBlackPaletteIsLoadedWithAWarning) {
    const std::string allBlack = "kx: warning: GRADIENT.PAL is all black: every colour will be black\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string warning;
    };
    // Strings with zero bytes are built with an explicit length, because a plain literal would end
    // at the first zero. The test for black goes by what the table keeps: 0x40, 0x80 and 0xC0 have
    // no low 6 bits, and the fourth byte of an entry is no colour. In the last case byte 1022 is
    // the blue of entry 255, and that one value is enough to stop the warning.
    const Case cases[] = {
        {"empty", "", allBlack},
        {"1024 zero bytes", std::string(1024, '\0'), allBlack},
        {"only the unused fourth bytes set", std::string("\0\0\0\x7F", 4), allBlack},
        {"components that keep no low bit", std::string("\x40\x80\xC0\0", 4), allBlack},
        {"one blue entry at the end", std::string(1022, '\0') + std::string("\x01\0", 2), ""},
    };
    for (const Case& c : cases) {
        test::WriteFile("GRADIENT.PAL", c.bytes);
        EXPECT_EQ(WarningsOfLoadPalette(*game_), c.warning) << c.what;
    }
}

TEST_F(PaletteTest, ShortFileReadsZeroPastItsEnd) {
    // One whole entry and half of the next.
    test::WriteFile("GRADIENT.PAL", std::string("\x0A\x0B\x0C\x00\x21\x22", 6));
    LoadPalette(*game_);
    const ColourTable& table = CurrentColourTable();
    EXPECT_EQ(table[0].red, 10);
    EXPECT_EQ(table[0].green, 11);
    EXPECT_EQ(table[0].blue, 12);
    EXPECT_EQ(table[1].red, 0x21);
    EXPECT_EQ(table[1].green, 0x22);
    // The six bytes end after the green of entry 1, so its blue reads as 0 while the red and green
    // before it are kept.
    EXPECT_EQ(table[1].blue, 0);
    EXPECT_EQ(table[2].red, 0);
    EXPECT_EQ(table[255].blue, 0);
}

}  // namespace
}  // namespace kx
