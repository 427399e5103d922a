#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/palette.h"

namespace kx::tool {

// The seed of the ground dots in pictures of an arena, so that the same
// data always gives the same picture.
constexpr uint64_t kRenderSeed = 1;

struct RenderedArena {
    ScreenPage page{};
    ColourTable colours{};
};

// The background kx composes for the data folder dir (its KX.DAT, tile set,
// map and GRADIENT.PAL), drawn by the game's own code with the random
// source seeded with seed; mapFile, when given, in place of the one KX.DAT
// names. Throws FatalError as kx would stop.
RenderedArena RenderArena(const std::string& dir, uint64_t seed, const std::string& mapFile = "");

// Makes dir the current directory while it lives; the game opens every file
// by its name relative to it.
struct InDirectory {
    explicit InDirectory(const std::string& dir);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    std::string previous;
};

}  // namespace kx::tool
