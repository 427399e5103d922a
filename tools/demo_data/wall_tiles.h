#pragma once

#include "demo_data/picture.h"

namespace kx::demo {

// Tile-set pictures 1..23, everything that stops fighters and shots:
// stone 1..5, brick 6..10, steel 11..15, wood 16..18, hedges, rock, tree
// and pillar 19..23.
void AddWallTiles(Bank& bank);

}  // namespace kx::demo
