#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

// Reads a configuration value: blanks, tabs, CR and LF are ignored wherever
// they stand; then an optional sign, digits, an optional decimal part and an
// optional exponent (E or D). Reading stops at the first character that is
// no part of the number; text without a number gives 0. Rounded to nearest,
// halves to even, then wrapped modulo 65536 to a 16-bit signed integer.
int16_t ReadNumber(std::string_view text);

// What ReadNumber makes of a text, for telling people about their files:
// whether it finds a number at all, whether that number is the whole text
// (blanks aside) or only its start, and each way the value read differs
// from the number as written.
struct NumberReading {
    bool found = false;
    bool whole = false;
    bool blanksInside = false;  // blanks, tabs or line ends between its characters
    bool rounded = false;       // a fraction was rounded away
    bool wrapped = false;       // outside -32768..32767, so taken modulo 65536
};
NumberReading HowNumberReads(std::string_view text);

}  // namespace kx
