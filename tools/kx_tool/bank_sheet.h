#pragma once

#include <string>

#include "kx_tool/png_file.h"
#include "platform/palette.h"
#include "state/game_state.h"

namespace kx::tool {

// A sheet is 8 columns by 5 rows of 24 x 24 cells, picture n in column
// n % 8 and row n / 8. In each cell the picture's number stands in the top
// 9 rows, and the picture itself 7 pixels from the cell's left and 11 from
// its top, inside a one-pixel frame. Everything but the 10 x 10 pictures is
// ignored when a sheet is read back.
constexpr int kSheetColumns = 8;
constexpr int kSheetRows = 5;
constexpr int kCellSize = 24;
constexpr int kSheetWidth = kSheetColumns * kCellSize;
constexpr int kSheetHeight = kSheetRows * kCellSize;

// The 40 pictures' pixels as a sheet of colour numbers.
std::vector<uint8_t> DrawSheet(const SpriteBank& bank, const ColourTable& table);

// The pictures of a sheet, as colour numbers; `palette` is there when the
// game's colours are known. Throws FatalError naming the first pixel whose
// colour is none of the palette. A colour that several numbers of the
// palette show is taken as the lowest of them above 0, and told in
// `ambiguous`.
SpriteBank ReadSheet(const std::string& file, const PngPicture& sheet, const ColourTable* palette,
                     std::vector<std::string>& ambiguous);

}  // namespace kx::tool
