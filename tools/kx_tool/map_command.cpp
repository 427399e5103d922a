// kx-tool map export|import|render: maps as PNG pictures, one colour a
// tile, and the arena as the game draws it.

#include <filesystem>
#include <string>

#include "config/asset_files.h"
#include "kx_tool/commands.h"
#include "kx_tool/map_render.h"
#include "kx_tool/tool_common.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

// The colours of a map picture, one per tile, so that a map reads at a
// glance: open ground green, walls in greys, water blue, blood red, bonuses
// yellow, explosions orange. A picture is read back by these colours; the
// export also gives each its tile's colour number, and numbers 40..255,
// which are no tile, show magenta.
std::array<Rgba, 256> TileColours() {
    std::array<Rgba, 256> map{};
    map.fill(Rgba{255, 0, 255, 255});
    map[0] = Rgba{40, 96, 40, 255};
    for (int k = 1; k <= 23; ++k) {
        const auto v = static_cast<uint8_t>(200 - 5 * k);
        map[k] = Rgba{v, v, static_cast<uint8_t>(v - 20), 255};
    }
    for (int k = 24; k <= 26; ++k) {
        map[k] = Rgba{static_cast<uint8_t>(40 + 20 * (k - 24)), static_cast<uint8_t>(90 + 20 * (k - 24)),
                      static_cast<uint8_t>(200 + 20 * (k - 24)), 255};
    }
    for (int k = 27; k <= 31; ++k) {
        map[k] = Rgba{static_cast<uint8_t>(140 + 20 * (k - 27)), 20, 20, 255};
    }
    for (int k = 32; k <= 35; ++k) {
        map[k] = Rgba{230, static_cast<uint8_t>(190 + 15 * (k - 32)), 40, 255};
    }
    for (int k = 36; k <= 39; ++k) {
        map[k] = Rgba{255, static_cast<uint8_t>(100 + 25 * (k - 36)), 0, 255};
    }
    return map;
}

// The tile a map picture's pixel shows, or -1. Only the colours count:
// paint programs save a picture with colour numbers of their own choosing.
int TileOfColour(const Rgba& pixel, const std::array<Rgba, 256>& map) {
    for (int tile = 0; tile <= 39; ++tile) {
        if (map[tile] == pixel) {
            return tile;
        }
    }
    return -1;
}

int Export(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {});
    GameState game;
    LoadMap(game, arguments.positional[0]);
    std::vector<uint8_t> pixels;
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            pixels.push_back(static_cast<uint8_t>(game.tileMap[column][row]));
        }
    }
    WriteOutput(arguments.positional[1], EncodeIndexedPng(kMapColumns, kMapRows, pixels, TileColours()));
    return 0;
}

int Import(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {});
    const std::string& in = arguments.positional[0];
    const PngPicture picture = ReadPng(in);
    if (picture.width != kMapColumns || picture.height != kMapRows) {
        throw FatalError(in + ": the picture is " + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + " pixels; a map is 32 x 20, one pixel a cell");
    }
    const std::array<Rgba, 256> colours = TileColours();
    GameState game;
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            const size_t at = static_cast<size_t>(row - 1) * kMapColumns + column - 1;
            const Rgba& pixel = picture.pixels[at];
            const int tile = TileOfColour(pixel, colours);
            if (tile < 0) {
                throw FatalError(in + ": pixel (" + std::to_string(column - 1) + ", " + std::to_string(row - 1) +
                                 ") has the colour " + ColourName(pixel) + ", which is no tile's colour");
            }
            game.tileMap[column][row] = static_cast<int16_t>(tile);
        }
    }
    WriteOutput(arguments.positional[1], EncodeMap(game));
    return 0;
}

int Render(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {"--scale"});
    const int scale = IntegerOption(arguments, "--scale", 1, 1, 16);
    // A map file given by its name is drawn with the data set beside it.
    const std::filesystem::path where = arguments.positional[0];
    std::error_code ignored;
    const bool mapFile = std::filesystem::is_regular_file(where, ignored);
    const std::string dir = !mapFile ? where.string() : where.has_parent_path() ? where.parent_path().string() : ".";
    const RenderedArena arena = RenderArena(dir, kRenderSeed, mapFile ? where.filename().string() : "");
    const ScreenPage& page = arena.page;
    std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * scale * kScreenHeight * scale);
    const int width = kScreenWidth * scale;
    for (int y = 0; y < kScreenHeight * scale; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] = page[static_cast<size_t>(y / scale) * kScreenWidth + x / scale];
        }
    }
    WriteOutput(arguments.positional[1],
                EncodeIndexedPng(width, kScreenHeight * scale, pixels, ColourMapOf(arena.colours, false)));
    return 0;
}

}  // namespace

int RunMap(int argc, char** argv) {
    return RunAction(argc, argv, "map", {{"export", Export}, {"import", Import}, {"render", Render}});
}

}  // namespace kx::tool
