#include "kx_tool/bank_sheet.h"

#include <algorithm>
#include <set>

#include "config/asset_files.h"
#include "kx_tool/tool_common.h"
#include "platform/window/font8x8.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

constexpr int kPictureLeft = 7;
constexpr int kPictureTop = 11;
constexpr int kLabelLeft = 4;
constexpr int kLabelTop = 1;

int CellLeft(int n) { return (n % kSheetColumns) * kCellSize; }
int CellTop(int n) { return (n / kSheetColumns) * kCellSize; }

int Lightness(const ColourEntry& colour) { return colour.red * 3 + colour.green * 6 + colour.blue; }

// The brightest colour of the table above 0, for the numbers and frames.
uint8_t LabelColour(const ColourTable& table) {
    int best = 1;
    int bestLight = -1;
    for (int i = 1; i < 256; ++i) {
        const int light = Lightness(table[i]);
        if (light > bestLight) {
            best = i;
            bestLight = light;
        }
    }
    return static_cast<uint8_t>(best);
}

// A dark, plain colour of the table above 0 (0 is transparent), for the
// ground the pictures stand on: the darkest once strong hues count as
// lighter, so that a dark grey wins over a dark red.
uint8_t BackgroundColour(const ColourTable& table) {
    const auto weight = [](const ColourEntry& c) {
        const int high = std::max({c.red, c.green, c.blue});
        const int low = std::min({c.red, c.green, c.blue});
        return Lightness(c) + 4 * (high - low);
    };
    int best = 1;
    for (int i = 2; i < 256; ++i) {
        if (weight(table[i]) < weight(table[best])) {
            best = i;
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

// The colour numbers that show a pixel's colour: transparent is 0; an
// opaque colour is every number above 0 that shows it, lowest first, or 0
// if only 0 does. None when no number does.
std::vector<int> NumbersOf(const Rgba& pixel, const std::array<Rgba, 256>& map) {
    if (pixel[3] == 0) {
        return {0};
    }
    std::vector<int> numbers;
    if (pixel[3] != 255) {
        return numbers;
    }
    for (int i = 1; i < 256; ++i) {
        if (map[i][0] == pixel[0] && map[i][1] == pixel[1] && map[i][2] == pixel[2]) {
            numbers.push_back(i);
        }
    }
    if (numbers.empty() && map[0][0] == pixel[0] && map[0][1] == pixel[1] && map[0][2] == pixel[2]) {
        numbers.push_back(0);
    }
    return numbers;
}

// A colour-mapped sheet whose map agrees with the colours at every number
// the pictures use reads the same by number as by colour, and by number it
// keeps which of several numbers of one colour each pixel had.
bool TakeByNumber(const PngPicture& sheet, const std::array<Rgba, 256>& map) {
    if (!sheet.indexed) {
        return false;
    }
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

// Where a sheet is read by colour and a colour is several numbers: the
// number the bank being replaced has at that pixel when it is one of them,
// so that a bank painted on and brought back keeps its numbers; else the
// lowest, which `guessed` tells once for each colour.
int ChooseNumber(const std::vector<int>& numbers, const SpriteBank* previous, int picture, int pixel,
                 const Rgba& colour, std::set<int>& told, std::vector<std::string>& guessed) {
    if (numbers.size() == 1) {
        return numbers[0];
    }
    if (previous != nullptr) {
        const int before = PictureAt(*previous, picture)[pixel];
        for (const int number : numbers) {
            if (number == before) {
                return number;
            }
        }
    }
    if (told.insert(numbers[0]).second) {
        std::string also;
        for (size_t k = 1; k < numbers.size(); ++k) {
            also += (k > 1 ? ", " : "") + std::to_string(numbers[k]);
        }
        guessed.push_back(ColourName(colour) + " as " + std::to_string(numbers[0]) + " (also " + also + ")");
    }
    return numbers[0];
}

}  // namespace

std::vector<uint8_t> DrawSheet(const SpriteBank& bank, const ColourTable& table) {
    // Opaque around the pictures, so that viewers which show transparency
    // as white still show the numbers and frames.
    std::vector<uint8_t> sheet(static_cast<size_t>(kSheetWidth) * kSheetHeight, BackgroundColour(table));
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

ColourTable GreyRamp() {
    ColourTable table{};
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i / 4);
        table[i] = ColourEntry{v, v, v};
    }
    return table;
}

SpriteBank ReadSheet(const std::string& file, const PngPicture& sheet, const ColourTable* palette,
                     const SpriteBank* previous, std::vector<std::string>& guessed) {
    if (sheet.width != kSheetWidth || sheet.height != kSheetHeight) {
        throw FatalError(file + ": the sheet is " + std::to_string(sheet.width) + " x " +
                         std::to_string(sheet.height) + " pixels; a sheet of 40 pictures is 192 x 120");
    }
    const std::array<Rgba, 256> map = ColourMapOf(palette != nullptr ? *palette : GreyRamp(), true);
    const bool byNumber = TakeByNumber(sheet, map);
    if (!byNumber && palette == nullptr) {
        // Greys stand for several numbers each: only the game's colours tell them apart.
        throw FatalError(file + ": the sheet is read by its colours, which needs the game's palette: give "
                                "--palette, or put the GRADIENT.PAL beside the bank");
    }
    SpriteBank bank{};
    std::set<int> told;
    for (int n = 0; n < kPicturesPerBank; ++n) {
        PicturePixels pixels{};
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const int x = CellLeft(n) + kPictureLeft + c;
                const int y = CellTop(n) + kPictureTop + r;
                const size_t at = static_cast<size_t>(y) * kSheetWidth + x;
                if (byNumber) {
                    pixels[r * 10 + c] = sheet.indices[at];
                    continue;
                }
                const Rgba& colour = sheet.pixels[at];
                const std::vector<int> numbers = NumbersOf(colour, map);
                if (numbers.empty()) {
                    throw FatalError(file + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                     ") of picture " + std::to_string(n) + " has the colour " +
                                     ColourName(colour) + ", which is no colour of the palette");
                }
                pixels[r * 10 + c] =
                    static_cast<uint8_t>(ChooseNumber(numbers, previous, n, r * 10 + c, colour, told, guessed));
            }
        }
        PutPicture(bank, n, pixels);
    }
    return bank;
}

}  // namespace kx::tool
