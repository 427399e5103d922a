#include "kx_tool/bank_sheet.h"

#include <set>

#include "config/asset_files.h"
#include "kx_tool/tool_common.h"
#include "platform/font8x8.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

constexpr int kPictureLeft = 7;
constexpr int kPictureTop = 11;
constexpr int kLabelLeft = 4;
constexpr int kLabelTop = 1;

int CellLeft(int n) { return (n % kSheetColumns) * kCellSize; }
int CellTop(int n) { return (n / kSheetColumns) * kCellSize; }

// The brightest colour of the table, for the numbers and frames.
uint8_t LabelColour(const ColourTable& table) {
    int best = 1;
    int bestLight = -1;
    for (int i = 1; i < 256; ++i) {
        const int light = table[i].red * 3 + table[i].green * 6 + table[i].blue;
        if (light > bestLight) {
            best = i;
            bestLight = light;
        }
    }
    return static_cast<uint8_t>(best);
}

void DrawLabel(std::vector<uint8_t>& sheet, int left, int top, int number, uint8_t colour) {
    const char digits[2] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
    for (int d = 0; d < 2; ++d) {
        const Glyph& glyph = FontGlyph(digits[d]);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                if ((glyph[r] & (0x80 >> c)) != 0) {
                    sheet[static_cast<size_t>(top + r) * kSheetWidth + left + d * 8 + c] = colour;
                }
            }
        }
    }
}

void DrawFrame(std::vector<uint8_t>& sheet, int left, int top, uint8_t colour) {
    for (int k = 0; k < 12; ++k) {
        sheet[static_cast<size_t>(top) * kSheetWidth + left + k] = colour;
        sheet[static_cast<size_t>(top + 11) * kSheetWidth + left + k] = colour;
        sheet[static_cast<size_t>(top + k) * kSheetWidth + left] = colour;
        sheet[static_cast<size_t>(top + k) * kSheetWidth + left + 11] = colour;
    }
}

// The colour number of a true-colour pixel: transparent is 0; an opaque
// colour is the lowest number above 0 that shows it, or 0 if only 0 does.
int ColourNumber(const Rgba& pixel, const std::array<Rgba, 256>& map) {
    if (pixel[3] == 0) {
        return 0;
    }
    if (pixel[3] != 255) {
        return -1;
    }
    for (int i = 1; i < 256; ++i) {
        if (map[i][0] == pixel[0] && map[i][1] == pixel[1] && map[i][2] == pixel[2]) {
            return i;
        }
    }
    return map[0][0] == pixel[0] && map[0][1] == pixel[1] && map[0][2] == pixel[2] ? 0 : -1;
}

std::string Hex(const Rgba& pixel) {
    static const char* digits = "0123456789abcdef";
    std::string text = "#";
    for (int k = 0; k < 3; ++k) {
        text += digits[pixel[k] >> 4];
        text += digits[pixel[k] & 15];
    }
    if (pixel[3] != 255) {
        text += " with alpha " + std::to_string(pixel[3]);
    }
    return text;
}

// A colour-mapped sheet whose map agrees with the game's colours at every
// number the pictures use is taken by number; any other by colour.
bool TakeByNumber(const PngPicture& sheet, const ColourTable* palette) {
    if (!sheet.indexed) {
        return false;
    }
    if (palette == nullptr) {
        return true;
    }
    const std::array<Rgba, 256> map = ColourMapOf(*palette, true);
    for (int n = 0; n < kPicturesPerBank; ++n) {
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const size_t at = static_cast<size_t>(CellTop(n) + kPictureTop + r) * kSheetWidth +
                                  CellLeft(n) + kPictureLeft + c;
                const uint8_t index = sheet.indices[at];
                const Rgba& colour = sheet.colourMap[index];
                const bool same = index == 0 ? colour[3] == 0 || (colour[0] == map[0][0] && colour[1] == map[0][1] &&
                                                                 colour[2] == map[0][2])
                                             : colour == map[index];
                if (!same) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The other numbers above `number` that show the same colour.
std::string Twins(int number, const std::array<Rgba, 256>& map) {
    std::string twins;
    for (int i = number + 1; i < 256; ++i) {
        if (map[i][0] == map[number][0] && map[i][1] == map[number][1] && map[i][2] == map[number][2]) {
            twins += (twins.empty() ? "" : ", ") + std::to_string(i);
        }
    }
    return twins;
}

}  // namespace

std::vector<uint8_t> DrawSheet(const SpriteBank& bank, const ColourTable& table) {
    std::vector<uint8_t> sheet(static_cast<size_t>(kSheetWidth) * kSheetHeight, 0);
    const uint8_t label = LabelColour(table);
    for (int n = 0; n < kPicturesPerBank; ++n) {
        const int left = CellLeft(n);
        const int top = CellTop(n);
        DrawLabel(sheet, left + kLabelLeft, top + kLabelTop, n, label);
        DrawFrame(sheet, left + kPictureLeft - 1, top + kPictureTop - 1, label);
        const PicturePixels pixels = PictureAt(bank, n);
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                sheet[static_cast<size_t>(top + kPictureTop + r) * kSheetWidth + left + kPictureLeft + c] =
                    pixels[r * 10 + c];
            }
        }
    }
    return sheet;
}

SpriteBank ReadSheet(const std::string& file, const PngPicture& sheet, const ColourTable* palette,
                     std::vector<std::string>& ambiguous) {
    if (sheet.width != kSheetWidth || sheet.height != kSheetHeight) {
        throw FatalError(file + ": the sheet is " + std::to_string(sheet.width) + " x " +
                         std::to_string(sheet.height) + " pixels; a sheet of 40 pictures is 192 x 120");
    }
    const bool byNumber = TakeByNumber(sheet, palette);
    if (!byNumber && palette == nullptr) {
        throw FatalError(file + ": a sheet in true colour needs the game's palette: give --palette");
    }
    const std::array<Rgba, 256> map = palette != nullptr ? ColourMapOf(*palette, true) : std::array<Rgba, 256>{};
    SpriteBank bank{};
    std::set<int> told;
    for (int n = 0; n < kPicturesPerBank; ++n) {
        PicturePixels pixels{};
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const int x = CellLeft(n) + kPictureLeft + c;
                const int y = CellTop(n) + kPictureTop + r;
                const size_t at = static_cast<size_t>(y) * kSheetWidth + x;
                const int number = byNumber ? sheet.indices[at] : ColourNumber(sheet.pixels[at], map);
                if (number < 0) {
                    throw FatalError(file + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                     ") of picture " + std::to_string(n) + " has the colour " +
                                     Hex(sheet.pixels[at]) + ", which is no colour of the palette");
                }
                if (!byNumber && number > 0 && told.insert(number).second) {
                    const std::string twins = Twins(number, map);
                    if (!twins.empty()) {
                        ambiguous.push_back("the colour " + Hex(sheet.pixels[at]) + " is colour " +
                                            std::to_string(number) + " and also " + twins +
                                            " of the palette; it is taken as " + std::to_string(number));
                    }
                }
                pixels[r * 10 + c] = static_cast<uint8_t>(number);
            }
        }
        PutPicture(bank, n, pixels);
    }
    return bank;
}

}  // namespace kx::tool
