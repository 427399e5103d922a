#pragma once

#include <array>
#include <cstdint>

namespace kx {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kPageSize = kScreenWidth * kScreenHeight;

// 320 x 200 pixels, one colour number a byte, row by row.
using ScreenPage = std::array<uint8_t, kPageSize>;

}  // namespace kx
