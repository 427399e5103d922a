// kx-tool map export|import|render: maps as PNG pictures of tile numbers,
// and the arena as the game draws it.

#include <string>

#include "config/asset_files.h"
#include "kx_tool/commands.h"
#include "kx_tool/map_render.h"
#include "kx_tool/tool_common.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

// The colours of a map picture, one per tile number, so that a map reads at
// a glance: open ground green, walls in greys, water blue, blood red,
// bonuses yellow, explosions orange. Numbers 40..255 are no tile and show
// magenta.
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

int TileOfColour(const Rgba& pixel, const std::array<Rgba, 256>& map) {
    for (int i = 0; i < 256; ++i) {
        if (map[i][0] == pixel[0] && map[i][1] == pixel[1] && map[i][2] == pixel[2]) {
            return i;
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
            // A colour-mapped picture says its tile numbers; a true-colour one
            // is taken by the colours a map picture is written with.
            const int tile = picture.indexed ? picture.indices[at] : TileOfColour(picture.pixels[at], colours);
            if (tile < 0 || tile > 39) {
                throw FatalError(in + ": pixel (" + std::to_string(column - 1) + ", " + std::to_string(row - 1) +
                                 ") is " + (tile < 0 ? std::string("a colour of no tile") : "colour " + std::to_string(tile)) +
                                 "; tiles are 0..39");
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
    const RenderedArena arena = RenderArena(arguments.positional[0], kRenderSeed);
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
