#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

// Reads a configuration value: blanks, tabs, CR and LF are ignored wherever
// they stand; then an optional sign, digits, an optional decimal part and an
// optional exponent (E or D). Reading stops at the first character that is
// no part of the number; text without a number gives 0. Rounded to nearest,
// halves to even, wrapped to 16 bits.
int16_t ReadNumber(std::string_view text);

}  // namespace kx
