#pragma once

#include "demo_data/picture.h"

namespace kx::demo {

// Tile-set pictures the data set relies on by number.
constexpr int kOpenTile = 0;
constexpr int kFirstWallTile = 1;
constexpr int kLastWallTile = 23;
constexpr int kWaterTile = 24;  // 24..26 are the phases of the animation
constexpr int kFirstExplosionTile = 36;
constexpr int kLastExplosionTile = 39;

// The tile set: ground 0, walls 1..23, water 24..26, blood 27..31,
// pop-up bonuses 32..35, explosion frames 36..39.
Bank MakeTileBank();

}  // namespace kx::demo
