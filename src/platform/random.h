#pragma once

#include <cstdint>

namespace kx {

void RandomSeed(uint64_t seed);

// The generator's state folded to one number, for replay checkpoints.
uint64_t RandomStateHash();

// A uniform real in [0, 1).
double RandomUniform();

// A whole number uniform in a..b: INT(RND * (b - a + 1)) + a.
int16_t RandomRange(int a, int b);

}  // namespace kx
