#pragma once

#include <array>
#include <cstdint>

namespace kx {

// One 8 x 8 letter: eight rows from the top, bit 7 the leftmost pixel.
using Glyph = std::array<uint8_t, 8>;

// The letter for ch; lower case is drawn as upper case, and a character the
// font lacks is blank.
const Glyph& FontGlyph(char ch);

}  // namespace kx
