#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::tool {

using Rgba = std::array<uint8_t, 4>;

// A picture as read from a PNG file: every pixel as red, green, blue and
// alpha, and for a colour-mapped file also its colour numbers and map.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row
    bool indexed = false;
    std::vector<uint8_t> indices;  // row by row, when indexed
    std::vector<Rgba> colourMap;   // when indexed; missing entries read as opaque black
};

// Reads any PNG file. Throws FatalError naming the file when it is no PNG
// or broken.
PngPicture ReadPng(const std::string& file);

// A colour as people write it: "#rrggbb", with its alpha when not opaque.
std::string ColourName(const Rgba& colour);

// The bytes of an 8-bit colour-mapped PNG of the given colour numbers,
// with a map of 256 entries; entries whose alpha is below 255 go into the
// file's transparency table.
std::string EncodeIndexedPng(int width, int height, const std::vector<uint8_t>& indices,
                             const std::array<Rgba, 256>& colourMap);

}  // namespace kx::tool
