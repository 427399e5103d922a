#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/colour_table.h"
#include "platform/window/picture_scaler.h"
#include "state/screen_page.h"

namespace kx::web {

// The picture as a canvas takes it: red, green, blue and 255 for each pixel.
inline void RgbaOfPicture(const ScreenPage& page, const ColourTable& colours, std::vector<uint8_t>& out) {
    const ArgbColours argb = ToArgbColours(colours);
    out.resize(page.size() * 4);
    for (size_t k = 0; k < page.size(); ++k) {
        const uint32_t c = argb[page[k]];
        out[4 * k] = static_cast<uint8_t>(c >> 16);
        out[4 * k + 1] = static_cast<uint8_t>(c >> 8);
        out[4 * k + 2] = static_cast<uint8_t>(c);
        out[4 * k + 3] = 255;
    }
}

}  // namespace kx::web
