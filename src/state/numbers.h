#pragma once

#include <cstdint>

namespace kx {

// Every number of the game is a 16-bit signed integer that wraps.
inline int16_t Wrap16(long long v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu));
}

// Nearest integer, halves to the even neighbour, then wrapped to 16 bits.
// Non-finite input gives 0.
int16_t RoundHalfEven16(double v);

// Integer division truncating toward zero (the game's "\"); a zero divisor
// gives 0 rather than trapping.
inline int16_t IntDiv(int a, int b) { return b == 0 ? 0 : Wrap16(a / b); }

}  // namespace kx
