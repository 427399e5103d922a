#include "config/asset_files.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/map_notes.h"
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
bool ReadMapField(MapReader& reader, int16_t& value, std::string_view& field) {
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
    field = text.substr(start, pos - start);
    value = ReadNumber(field);
    SkipSeparator(reader);
    return true;
}

// Whether the field just read ended its line: its separator was a CR.
bool EndedLine(const MapReader& reader) {
    const std::string_view text = reader.text;
    const size_t pos = reader.pos;
    return (pos >= 1 && text[pos - 1] == '\r') || (pos >= 2 && text[pos - 1] == '\n' && text[pos - 2] == '\r');
}

uint16_t WordAt(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

void PutWord(std::string& out, uint16_t word) {
    out.push_back(static_cast<char>(word & 0xFF));
    out.push_back(static_cast<char>(word >> 8));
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
    DecodePictureBank(file, ReadWholeFile(file), game.spriteBanks[bank]);
}

size_t DecodePictureBank(const std::string& file, const std::string& bytes, SpriteBank& target) {
    if (bytes.size() < kBankHeaderBytes) {
        throw FatalError(file + ": picture bank file has " + std::to_string(bytes.size()) +
                         " bytes, shorter than its 7-byte header");
    }
    const size_t length = WordAt(bytes, 5);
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
    for (size_t k = 0; k < length; ++k) {
        target[k] = static_cast<uint8_t>(bytes[kBankHeaderBytes + k]);
    }
    return length;
}

std::string EncodePictureBank(const SpriteBank& bank) {
    std::string out;
    out.reserve(kBankHeaderBytes + kBankBytes);
    out.push_back(static_cast<char>(0xFD));
    // Where a bank sat in memory when the old tools saved it; never read.
    PutWord(out, 0x9000);
    PutWord(out, 0x0000);
    PutWord(out, static_cast<uint16_t>(kBankBytes));
    out.append(reinterpret_cast<const char*>(bank.data()), bank.size());
    return out;
}

void PutPicture(SpriteBank& bank, int picture, const PicturePixels& pixels) {
    uint8_t* data = bank.data() + static_cast<size_t>(picture) * kPictureBytes;
    data[0] = 80;  // width in bits: 10 pixels of 8
    data[1] = 0;
    data[2] = 10;
    data[3] = 0;
    std::copy(pixels.begin(), pixels.end(), data + 4);
}

PicturePixels PictureAt(const SpriteBank& bank, int picture) {
    const uint8_t* data = bank.data() + static_cast<size_t>(picture) * kPictureBytes;
    PicturePixels pixels{};
    std::copy(data + 4, data + 4 + pixels.size(), pixels.begin());
    return pixels;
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
    const ColourTable table = DecodePalette(ReadWholeFile(kPaletteFile));
    SetColourTable(table);
    if (missing) {
        Warn(std::string(kPaletteFile) + " was missing and is now created empty: every colour will be black");
    } else if (AllBlack(table)) {
        Warn(std::string(kPaletteFile) + " is all black: every colour will be black");
    }
}

ColourTable DecodePalette(const std::string& bytes, ReadNotes* notes) {
    if (notes != nullptr && bytes.size() != kPaletteEntries * 4) {
        notes->push_back({0, "the whole file",
                          std::to_string(bytes.size()) + " bytes instead of 1024: " +
                              (bytes.size() < kPaletteEntries * 4 ? "the colours past its end are black"
                                                                  : "the bytes past 1024 are not read")});
    }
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
        if (notes != nullptr && (red < 0 || red > 63 || green < 0 || green > 63 || blue < 0 || blue > 63)) {
            notes->push_back({i * 4, "colour " + std::to_string(i),
                              "red " + std::to_string(red) + ", green " + std::to_string(green) + ", blue " +
                                  std::to_string(blue) + " go past 0..63: only their low 6 bits count"});
        }
        // The colour table holds 6 bits per component and keeps the low ones.
        table[i].red = static_cast<uint8_t>(red & 0x3F);
        table[i].green = static_cast<uint8_t>(green & 0x3F);
        table[i].blue = static_cast<uint8_t>(blue & 0x3F);
    }
    return table;
}

std::string EncodePalette(const ColourTable& table) {
    std::string out;
    out.reserve(kPaletteEntries * 4);
    for (const ColourEntry& colour : table) {
        out.push_back(static_cast<char>(colour.red & 0x3F));
        out.push_back(static_cast<char>(colour.green & 0x3F));
        out.push_back(static_cast<char>(colour.blue & 0x3F));
        out.push_back(0);
    }
    return out;
}

void LoadMap(GameState& game, const std::string& file, ReadNotes* notes) {
    if (file.empty()) {
        throw FatalError("KX.DAT: MAP names no map file");
    }
    const std::string text = ReadWholeFile(file);
    MapReader reader{text};
    MapNoteTaker noting;
    noting.notes = notes;
    std::vector<int16_t> cells;
    cells.reserve(kMapColumns * kMapRows);
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            int16_t tile = 0;
            std::string_view field;
            const size_t at = reader.pos;
            if (!ReadMapField(reader, tile, field)) {
                FinishMapNotes(noting, reader.pos, {});
                throw FatalError(file + ": the map ends after " + std::to_string(cells.size()) +
                                 " of 640 cells");
            }
            if (notes != nullptr) {
                TakeMapField(noting, {at, std::string(field), tile, static_cast<int>(cells.size()), EndedLine(reader)});
            }
            // DrawSprite would read past the tile set for any other number.
            if (tile < 0 || tile > kHighestTile) {
                // The notes come first: a joined field may well be the cause.
                FinishMapNotes(noting, reader.pos, {});
                throw FatalError(file + ": map cell (" + std::to_string(column) + ", " +
                                 std::to_string(row) + ") holds tile " + std::to_string(tile) +
                                 ", outside 0..39");
            }
            cells.push_back(tile);
        }
    }
    FinishMapNotes(noting, reader.pos, std::string_view(text).substr(std::min(reader.pos, text.size())));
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

std::string EncodeMap(const GameState& game) {
    std::string out;
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            if (column > 1) {
                out += ',';
            }
            out += std::to_string(game.tileMap[column][row]);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kx
