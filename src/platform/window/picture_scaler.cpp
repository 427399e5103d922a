/*
 * Scales a page of palette pixels to an output size with linear filtering, redoing just the parts
 * that changed since the last call. Taps worked out beforehand say which one or two game pixels an
 * output column or row reads, and how much of the second. A game row is first widened to the
 * output width, then output rows are blended from the widened rows. The ScaledPicture carries the
 * taps, the last page, the widened rows and the finished pixels from call to call, so the same
 * object must be passed each time.
 */
#include "platform/window/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

// Mixes two colours, weight being b's share out of 256. Red and blue go through one
// multiplication, since the empty byte between them takes the overflow; the largest sum, 0xFF00FF
// times 256, still fits 32 bits. Fractions are cut off: 0 and 255 at weight 128 give 127. The
// result is always opaque.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8;
    const uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8;
    return 0xFF000000u | (redBlue & 0xFF00FFu) | (green & 0x00FF00u);
}

// Output columns first..last of one game row.
void WidenRow(const ScaledPicture& picture, const uint8_t* source, const ArgbColours& colours, int first, int last,
              uint32_t* out) {
    for (int x = first; x <= last; ++x) {
        // x counts from the start of the output row, and columns outside first..last keep what an
        // earlier call wrote.
        const ScaleTap& tap = picture.columnTaps[static_cast<size_t>(x)];
        const uint32_t from = colours[source[tap.from]];
        out[x] = tap.weight == 0 ? from : Blend(from, colours[source[tap.to]], tap.weight);
    }
}

// The game columns of a row that differ between two pages, or false.
bool ChangedColumns(const uint8_t* now, const uint8_t* before, int& first, int& last) {
    // Once the rows are known to differ, both loops below are sure to stop at a differing column
    // and need no bounds check.
    if (std::memcmp(now, before, kScreenWidth) == 0) {
        return false;
    }
    first = 0;
    while (now[first] == before[first]) {
        ++first;
    }
    last = kScreenWidth - 1;
    while (now[last] == before[last]) {
        --last;
    }
    return true;
}

// Turns the column taps round: for a game column, the outermost output columns that read it. Both
// ends of a tap count, so a changed column also reaches the output columns that merely blend it
// in.
void MapColumns(ScaledPicture& picture) {
    picture.firstColumnOf.fill(picture.width);
    picture.lastColumnOf.fill(-1);
    for (int x = 0; x < picture.width; ++x) {
        const ScaleTap& tap = picture.columnTaps[static_cast<size_t>(x)];
        for (const int16_t c : {tap.from, tap.to}) {
            picture.firstColumnOf[static_cast<size_t>(c)] = std::min(picture.firstColumnOf[static_cast<size_t>(c)], x);
            picture.lastColumnOf[static_cast<size_t>(c)] = std::max(picture.lastColumnOf[static_cast<size_t>(c)], x);
        }
    }
}

// The enlargement counts as well as the size, because the same output size with another factor
// gives other taps.
bool SameLayout(const ScaledPicture& picture, int width, int height, Enlargement enlargement) {
    return picture.width == width && picture.height == height && picture.enlargement.x == enlargement.x &&
           picture.enlargement.y == enlargement.y;
}

}  // namespace

ArgbColours ToArgbColours(const ColourTable& table) {
    ArgbColours argb{};
    // The same widening as the screenshots, so both show the same colours.
    auto widen = [](uint8_t v) { return static_cast<uint32_t>(WidenColourComponent(v)); };
    for (size_t i = 0; i < argb.size(); ++i) {
        const ColourEntry& entry = table[i];
        argb[i] = 0xFF000000u | (widen(entry.red) << 16) | (widen(entry.green) << 8) | widen(entry.blue);
    }
    return argb;
}

// Finds the two game pixels and the weight for each output pixel. Size 3 from a page of 2 at
// factor 1: pixel 0 has at = -1 and falls on game pixel 0 alone, pixel 1 has at = 3, so rest 3 of
// 6 and weight 128 between 0 and 1, and pixel 2 falls on game pixel 1 alone.
std::vector<ScaleTap> ScaleTaps(int size, int pageSize, int factor) {
    std::vector<ScaleTap> taps(static_cast<size_t>(std::max(size, 0)));
    const int64_t enlarged = static_cast<int64_t>(pageSize) * factor;
    const int64_t twice = 2 * static_cast<int64_t>(size);
    for (int i = 0; i < size; ++i) {
        // The centre of output pixel i in enlarged pixels, less half a pixel,
        // as linear filtering samples it: in units of 1 / (2 size).
        const int64_t at = (2 * static_cast<int64_t>(i) + 1) * enlarged - size;
        // Division in C++ rounds towards zero, but this needs the floor so that rest is never
        // negative: with twice = 6, at = -1 gives whole = -1 and rest = 5.
        const int64_t whole = at >= 0 ? at / twice : -((-at + twice - 1) / twice);
        const int64_t rest = at - whole * twice;
        // Beyond the edges the edge pixel repeats.
        const auto gamePixel = [&](int64_t e) {
            // The factor must be at least 1, as it divides here and 0 would also leave the clamp
            // without a valid range.
            return static_cast<int16_t>(std::clamp<int64_t>(e, 0, enlarged - 1) / factor);
        };
        ScaleTap& tap = taps[static_cast<size_t>(i)];
        tap.from = gamePixel(whole);
        tap.to = gamePixel(whole + 1);
        // Adding size, half of twice, rounds to the nearest 1/256.
        tap.weight = static_cast<uint16_t>((rest * 256 + size) / twice);
        if (tap.to == tap.from || tap.weight == 0) {
            // Two equal pixels need no blending, nor does a weight of 0. Setting to as well keeps
            // a change in the unused neighbour from redrawing this pixel.
            tap.to = tap.from;
            tap.weight = 0;
        } else if (tap.weight >= 256) {
            // A rest just short of a full step can round up to 256, which is all of to. It becomes
            // a plain copy of that pixel, so stored weights stay within 0..255.
            tap.from = tap.to;
            tap.weight = 0;
        }
    }
    return taps;
}

void ScalePicture(ScaledPicture& picture, int width, int height, Enlargement enlargement, const ScreenPage& page,
                  const ArgbColours& colours) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Everything is redrawn when the layout or the colours differ, since unchanged page bytes
    // would then still look different, or when the pixel buffer doesn't have the right size, as in
    // a picture not drawn yet.
    const bool whole = !SameLayout(picture, width, height, enlargement) || picture.colours != colours ||
                       picture.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height);
    if (whole) {
        picture.width = width;
        picture.height = height;
        picture.enlargement = enlargement;
        picture.columnTaps = ScaleTaps(width, kScreenWidth, enlargement.x);
        picture.rowTaps = ScaleTaps(height, kScreenHeight, enlargement.y);
        MapColumns(picture);
        picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        picture.widenedRows.assign(static_cast<size_t>(width) * kScreenHeight, 0);
        picture.colours = colours;
    }
    // The list describes this call alone, so a page without changes leaves it empty.
    picture.changedAreas.clear();
    if (width == 0 || height == 0) {
        picture.page = page;
        return;
    }
    const size_t stride = static_cast<size_t>(width);

    // Output columns [first, last] that changed, by game row; first > last
    // when the row is unchanged.
    std::array<int, kScreenHeight> firstChanged{};
    std::array<int, kScreenHeight> lastChanged{};
    for (int y = 0; y < kScreenHeight; ++y) {
        const size_t at = static_cast<size_t>(y) * kScreenWidth;
        int from = 0;
        int to = kScreenWidth - 1;
        // On a full redraw the old page isn't looked at, and from..to stays the whole row.
        if (!whole && !ChangedColumns(page.data() + at, picture.page.data() + at, from, to)) {
            // An empty range that leaves the min and max below untouched when the neighbouring row
            // did change.
            firstChanged[static_cast<size_t>(y)] = width;
            lastChanged[static_cast<size_t>(y)] = -1;
            continue;
        }
        const int first = picture.firstColumnOf[static_cast<size_t>(from)];
        const int last = picture.lastColumnOf[static_cast<size_t>(to)];
        firstChanged[static_cast<size_t>(y)] = first;
        lastChanged[static_cast<size_t>(y)] = last;
        WidenRow(picture, page.data() + at, colours, first, last,
                 picture.widenedRows.data() + static_cast<size_t>(y) * stride);
    }
    // Stored after the loop, which still needed the old page to compare with.
    picture.page = page;

    for (int j = 0; j < height; ++j) {
        const ScaleTap& tap = picture.rowTaps[static_cast<size_t>(j)];
        // An output row needs redrawing wherever either of its two game rows changed. The row that
        // didn't change is still in widenedRows from an earlier call, so the blend can read both.
        const int first = std::min(firstChanged[static_cast<size_t>(tap.from)], firstChanged[static_cast<size_t>(tap.to)]);
        const int last = std::max(lastChanged[static_cast<size_t>(tap.from)], lastChanged[static_cast<size_t>(tap.to)]);
        if (first > last) {
            continue;
        }
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(j) * stride;
        const uint32_t* from = picture.widenedRows.data() + static_cast<size_t>(tap.from) * stride;
        if (tap.weight == 0) {
            std::memcpy(out + first, from + first, static_cast<size_t>(last - first + 1) * sizeof(uint32_t));
        } else {
            const uint32_t* to = picture.widenedRows.data() + static_cast<size_t>(tap.to) * stride;
            for (int x = first; x <= last; ++x) {
                out[x] = Blend(from[x], to[x], tap.weight);
            }
        }
        // Rows in a run share one area spanning all their changed columns.
        if (!picture.changedAreas.empty()) {
            PictureArea& area = picture.changedAreas.back();
            // Rows come top to bottom, so looking at the last area is enough. Columns 5..8 in row
            // 10 and 2..6 in row 11 become one area with x 2, width 7 and height 2, which may take
            // in pixels that did not change.
            if (area.y + area.height == j) {
                const int left = std::min(area.x, first);
                const int right = std::max(area.x + area.width, last + 1);
                area.x = left;
                area.width = right - left;
                ++area.height;
                continue;
            }
        }
        picture.changedAreas.push_back(PictureArea{first, j, last - first + 1, 1});
    }
}

}  // namespace kx
