#include "config/asset_files.h"

#include <string_view>
#include <vector>

#include "config/number_rule.h"
#include "platform/files.h"
#include "platform/palette.h"
#include "platform/warnings.h"
#include "state/errors.h"

namespace kx {

namespace {

constexpr size_t kBankHeaderBytes = 7;
constexpr int kHighestTile = 39;  // the tile set has pictures 0..39
constexpr int16_t kAnimatedTile = 24;
constexpr size_t kPaletteEntries = 256;
constexpr const char* kPaletteFile = "GRADIENT.PAL";

// Reads the map's fields the way a BASIC INPUT # of numbers does:
//   - blanks before a field are skipped;
//   - a field ends at a comma, a blank or a CR (the LF after a CR goes with it);
//   - a blank that ends a field takes any further blanks and then one comma or
//     one CR(+LF) with it, so "5 , 6" and "5 \r\n6" are two fields each, with
//     no empty field between;
//   - an empty field ("1,,2", "1,\r\n", a blank line "\r\n") reads as 0;
//   - a lone LF ends nothing: the number rule skips it, so "5\n6" reads 56;
//   - a read that finds only the end of the text (after leading blanks) is no
//     field at all.
// Only spaces count as blanks here; a tab stays inside its field, where the
// number rule ignores it.
struct MapReader {
    std::string_view text;
    size_t pos = 0;
};

bool EndsField(char c) { return c == ',' || c == ' ' || c == '\r'; }

void SkipSeparator(MapReader& reader) {
    const std::string_view text = reader.text;
    size_t& pos = reader.pos;
    if (pos >= text.size()) {
        return;
    }
    if (text[pos] == ' ') {
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
        if (pos >= text.size() || (text[pos] != ',' && text[pos] != '\r')) {
            return;
        }
    }
    if (text[pos] == '\r') {
        ++pos;
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        return;
    }
    ++pos;  // the comma
}

// False when only the end of the text is left.
bool ReadMapField(MapReader& reader, int16_t& value) {
    const std::string_view text = reader.text;
    size_t& pos = reader.pos;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    if (pos >= text.size()) {
        return false;
    }
    const size_t start = pos;
    while (pos < text.size() && !EndsField(text[pos])) {
        ++pos;
    }
    value = ReadNumber(text.substr(start, pos - start));
    SkipSeparator(reader);
    return true;
}

}  // namespace

void LoadPictureBank(GameState& game, const std::string& file, int bank) {
    if (bank < 0 || bank >= static_cast<int>(game.spriteBanks.size())) {
        throw FatalError(file + ": picture bank " + std::to_string(bank) + " does not exist");
    }
    if (file.empty()) {
        throw FatalError(bank == 0 ? std::string("KX.DAT: TILESET names no picture bank file")
                                   : "KX.DAT: fighter " + std::to_string(bank) +
                                         " has no SPRITEFILE picture bank file");
    }
    const std::string bytes = ReadWholeFile(file);
    if (bytes.size() < kBankHeaderBytes) {
        throw FatalError(file + ": picture bank file has " + std::to_string(bytes.size()) +
                         " bytes, shorter than its 7-byte header");
    }
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(bytes[5])) |
                          (static_cast<size_t>(static_cast<uint8_t>(bytes[6])) << 8);
    // A longer image would run past the bank into whatever follows it.
    if (length > static_cast<size_t>(kBankBytes)) {
        throw FatalError(file + ": picture bank header gives " + std::to_string(length) +
                         " data bytes, more than the 4162 of a bank");
    }
    if (bytes.size() - kBankHeaderBytes < length) {
        throw FatalError(file + ": picture bank header gives " + std::to_string(length) +
                         " data bytes, the file holds " +
                         std::to_string(bytes.size() - kBankHeaderBytes));
    }
    SpriteBank& target = game.spriteBanks[bank];
    for (size_t k = 0; k < length; ++k) {
        target[k] = static_cast<uint8_t>(bytes[kBankHeaderBytes + k]);
    }
}

static bool AllBlack(const ColourTable& table) {
    for (const ColourEntry& colour : table) {
        if (colour.red != 0 || colour.green != 0 || colour.blue != 0) {
            return false;
        }
    }
    return true;
}

void LoadPalette(GameState&) {
    // The game has always opened this file for reading and writing, which
    // creates it when missing; its colours are then all black, and a black
    // screen with no word of why looks like a hang.
    const bool missing = !FileExists(kPaletteFile);
    CreateEmptyFileIfMissing(kPaletteFile);
    const std::string bytes = ReadWholeFile(kPaletteFile);
    ColourTable table{};
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        // A short file reads as zero bytes past its end.
        uint32_t raw = 0;
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = i * 4 + k;
            const uint32_t byte = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0u;
            raw |= byte << (8 * k);
        }
        const int64_t v = static_cast<int32_t>(raw);
        const int64_t blue = v / 65536;
        const int64_t rest = v - blue * 65536;
        const int64_t green = rest / 256;
        const int64_t red = rest - green * 256;
        // The colour table holds 6 bits per component and keeps the low ones.
        table[i].red = static_cast<uint8_t>(red & 0x3F);
        table[i].green = static_cast<uint8_t>(green & 0x3F);
        table[i].blue = static_cast<uint8_t>(blue & 0x3F);
    }
    SetColourTable(table);
    if (missing) {
        Warn(std::string(kPaletteFile) + " was missing and is now created empty: every colour will be black");
    } else if (AllBlack(table)) {
        Warn(std::string(kPaletteFile) + " is all black: every colour will be black");
    }
}

void LoadMap(GameState& game, const std::string& file) {
    if (file.empty()) {
        throw FatalError("KX.DAT: MAP names no map file");
    }
    const std::string text = ReadWholeFile(file);
    MapReader reader{text};
    std::vector<int16_t> cells;
    cells.reserve(kMapColumns * kMapRows);
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            int16_t tile = 0;
            if (!ReadMapField(reader, tile)) {
                throw FatalError(file + ": the map ends after " + std::to_string(cells.size()) +
                                 " of 640 cells");
            }
            // DrawSprite would read past the tile set for any other number.
            if (tile < 0 || tile > kHighestTile) {
                throw FatalError(file + ": map cell (" + std::to_string(column) + ", " +
                                 std::to_string(row) + ") holds tile " + std::to_string(tile) +
                                 ", outside 0..39");
            }
            cells.push_back(tile);
        }
    }
    int16_t count = 0;
    size_t k = 0;
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            const int16_t tile = cells[k++];
            game.tileMap[column][row] = tile;
            if (tile == kAnimatedTile) {
                ++count;
                game.animatedTilesX[count] = static_cast<int16_t>(column * 10 - 10);
                game.animatedTilesY[count] = static_cast<int16_t>(row * 10 - 10);
            }
        }
    }
    game.animatedTileCount = count;
}

}  // namespace kx
