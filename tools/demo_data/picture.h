#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "config/asset_files.h"
#include "state/game_state.h"

namespace kx::demo {

constexpr int kSide = 10;
constexpr int kPictures = kPicturesPerBank;

// One 10 x 10 picture, colour numbers row by row; colour 0 is transparent.
struct Picture {
    PicturePixels pixels{};

    uint8_t At(int column, int row) const { return pixels[row * kSide + column]; }
    void Set(int column, int row, uint8_t colour) { pixels[row * kSide + column] = colour; }
};

using Bank = std::array<Picture, kPictures>;

// Text art: ten rows of ten characters, each character looked up in a legend.
using Art = std::array<std::string_view, kSide>;
using Legend = std::map<char, uint8_t>;

// '.' is always transparent, so legends never need to say so. A row of the
// wrong width or a character missing from the legend is a mistake in the art
// itself and throws, naming the offending row.
Picture FromArt(const Art& art, const Legend& legend);

Picture MirrorLeftRight(const Picture& picture);

// A quarter turn clockwise: an arrow pointing right ends up pointing down.
Picture TurnClockwise(const Picture& picture);

// Swaps colours through a table; colours not in the table stay.
Picture Recolour(const Picture& picture, const std::map<uint8_t, uint8_t>& swaps);

// Draws `top` over `bottom` with colour 0 transparent.
Picture Overlay(const Picture& bottom, const Picture& top);

// The bank image the game draws the 40 pictures from.
SpriteBank BankImage(const Bank& bank);

}  // namespace kx::demo
