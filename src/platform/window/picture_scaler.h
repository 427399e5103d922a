#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window/colour_table.h"
#include "platform/window/window_fit.h"
#include "state/screen_page.h"

// The display page as the window shows it. The page is enlarged by whole
// factors with sharp pixels and the result smoothed (linear filtering) to the
// picture area: edges stay crisp and every game row comes out equally tall.
// Both steps are done at once per output pixel, and only the rows whose
// game rows changed since the last frame are made again, so showing a frame
// costs little more than copying it.

namespace kx {

using ArgbColours = std::array<uint32_t, 256>;

// VGA colour has 6 bits a component; this spreads 0..63 over 0..255 with
// rounding, where a plain shift by 2 would darken every colour.
ArgbColours ToArgbColours(const ColourTable& table);

// Where one output pixel takes its colour from along one axis: game pixel
// `from`, blended with `to` by weight/256 (0 when it lies wholly in `from`).
struct ScaleTap {
    int16_t from = 0;
    int16_t to = 0;
    uint16_t weight = 0;
};

// The taps of `size` output pixels showing `pageSize` game pixels that were
// enlarged `factor` times first, sampled at the pixel centres.
std::vector<ScaleTap> ScaleTaps(int size, int pageSize, int factor);

struct ScaledPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height, ARGB, row by row
    // The parts made again by the last ScalePicture.
    std::vector<PictureArea> changedAreas;

    // What the last picture was made from.
    Enlargement enlargement;
    std::vector<ScaleTap> columnTaps;
    std::vector<ScaleTap> rowTaps;
    // The first and last output column that shows each game column.
    std::array<int, kScreenWidth> firstColumnOf{};
    std::array<int, kScreenWidth> lastColumnOf{};
    std::vector<uint32_t> widenedRows;  // kScreenHeight rows of width pixels
    ScreenPage page{};
    ArgbColours colours{};
};

// Brings the picture up to date with the page at this size.
void ScalePicture(ScaledPicture& picture, int width, int height, Enlargement enlargement, const ScreenPage& page,
                  const ArgbColours& colours);

}  // namespace kx
