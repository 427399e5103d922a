#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound.h"

namespace kx {

// The sound of one kind made in code, mono, at the given sample rate: short
// (under a second), starting and ending at silence, peaks well below full
// scale so that several can play at once.
std::vector<int16_t> SynthesizeSound(SoundKind kind, int rate);

}  // namespace kx
