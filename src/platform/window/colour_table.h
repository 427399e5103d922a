#pragma once

#include <array>
#include <cstdint>

namespace kx {

// The old VGA colour table: 256 entries of red, green and blue, 6 bits each.
struct ColourEntry {
    uint8_t red = 0;    // 0..63
    uint8_t green = 0;  // 0..63
    uint8_t blue = 0;   // 0..63
};

using ColourTable = std::array<ColourEntry, 256>;

// A 6-bit component spread over 0..255 with rounding, as the window shows
// it (a plain shift by 2 would darken every colour).
constexpr uint8_t WidenColourComponent(uint8_t value) {
    return static_cast<uint8_t>(((value & 0x3F) * 255 + 31) / 63);
}

}  // namespace kx
