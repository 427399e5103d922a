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

// The colours of a bank whose palette is unknown: grey steps, so that its
// shapes still show.
ColourTable GreyRamp();

// The pictures of a sheet, as colour numbers, read by their colours in the
// game's palette, or in the greys when `palette` is null (only a sheet
// drawn in greys and saved with its colour numbers can be read so). Throws
// FatalError naming the first pixel whose colour is none of the palette.
// A colour that several numbers show keeps the number `previous` (the bank
// the sheet replaces, when there is one) has at that pixel if it is one of
// them, else becomes the lowest above 0, which `guessed` tells once for
// each colour ("#aabbcc as 5 (also 200)").
SpriteBank ReadSheet(const std::string& file, const PngPicture& sheet, const ColourTable* palette,
                     const SpriteBank* previous, std::vector<std::string>& guessed);

}  // namespace kx::tool
