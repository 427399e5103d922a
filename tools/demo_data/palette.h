#pragma once

#include <string>

namespace kx::demo {

// "GRADIENT.PAL": 256 entries of red, green, blue (0..63 each) and a zero.
std::string EncodePalette();

}  // namespace kx::demo
