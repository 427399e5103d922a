// Draws the game's icon, the first demo fighter facing the player, at the
// sizes desktops ask the icon theme for: each a whole-pixel enlargement
// centred on a transparent square, so no pixel is smeared, and an SVG of one
// square a pixel for every other size.
// Usage: kx-make-icons DATA_DIR OUT_DIR, writes OUT_DIR/kx.svg and
// OUT_DIR/kx-SIZE.png.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "config/asset_files.h"
#include "kx_tool/png_file.h"
#include "kx_tool/tool_common.h"
#include "platform/files.h"

namespace {

constexpr int kPicture = 14;  // standing, facing the player
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::string Png(const kx::PicturePixels& picture, const std::array<kx::tool::Rgba, 256>& colours, int size) {
    const int scale = size / 10;
    const int margin = (size - 10 * scale) / 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size, 0);
    for (int y = 0; y < 10 * scale; ++y) {
        for (int x = 0; x < 10 * scale; ++x) {
            pixels[static_cast<size_t>(y + margin) * size + x + margin] = picture[(y / scale) * 10 + x / scale];
        }
    }
    return kx::tool::EncodeIndexedPng(size, size, pixels, colours);
}

std::string Svg(const kx::PicturePixels& picture, const std::array<kx::tool::Rgba, 256>& colours) {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"-1 -1 12 12\""
        " shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const uint8_t colour = picture[y * 10 + x];
            if (colour == 0) {
                continue;
            }
            char square[96];
            const kx::tool::Rgba& rgba = colours[colour];
            std::snprintf(square, sizeof square, "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n",
                          x, y, rgba[0], rgba[1], rgba[2]);
            svg += square;
        }
    }
    return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kx-make-icons DATA_DIR OUT_DIR\n");
        return 2;
    }
    try {
        const std::string data = std::string(argv[1]) + "/";
        const std::string out = std::string(argv[2]) + "/";
        kx::SpriteBank bank{};
        kx::DecodePictureBank(data + "FIGHTER1.SPR", kx::ReadWholeFile(data + "FIGHTER1.SPR"), bank);
        const auto colours = kx::tool::ColourMapOf(kx::tool::ReadPaletteFile(data + "GRADIENT.PAL"), true);
        const kx::PicturePixels picture = kx::PictureAt(bank, kPicture);
        for (const int size : kSizes) {
            kx::WriteFileAtomic(out + "kx-" + std::to_string(size) + ".png", Png(picture, colours, size));
        }
        kx::WriteFileAtomic(out + "kx.svg", Svg(picture, colours));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-make-icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
