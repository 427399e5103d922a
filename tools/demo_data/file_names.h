#pragma once

#include <string_view>

namespace kx::demo {

// Upper case throughout: the game opens files by the names the
// configuration gives, and those are case-sensitive here.
constexpr std::string_view kTileSetFile = "TILES.SPR";
constexpr std::string_view kMapFile = "ARENA.MAP";
constexpr std::string_view kPaletteFile = "GRADIENT.PAL";

}  // namespace kx::demo
