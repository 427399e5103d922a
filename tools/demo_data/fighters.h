#pragma once

#include "demo_data/picture.h"
#include "demo_data/roster.h"

namespace kx::demo {

// All 40 pictures of one fighter: walking right 0..6, left 7..13, down
// 14..18, up 19..23; dying 23..31 (25 and 26 double as remains left on the
// ground); its projectile flying right, left, down, up 32..35; frozen
// 36..39. Every fighter shares one body, recoloured by its look.
Bank MakeFighterBank(const Fighter& fighter);

}  // namespace kx::demo
