#pragma once

#include <array>
#include <cstdint>

namespace kx {

struct ColourEntry {
    uint8_t red = 0;    // 0..63
    uint8_t green = 0;  // 0..63
    uint8_t blue = 0;   // 0..63
};

using ColourTable = std::array<ColourEntry, 256>;

// Sets all 256 entries at once; each component keeps its low 6 bits, as the
// VGA colour table did.
void SetColourTable(const ColourTable& table);
const ColourTable& CurrentColourTable();

// A 6-bit component spread over 0..255 with rounding, as the window shows
// it (a plain shift by 2 would darken every colour).
uint8_t WidenColourComponent(uint8_t value);

}  // namespace kx
