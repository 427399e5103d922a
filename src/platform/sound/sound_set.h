#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace kx {

// Turns a WAV file's bytes into mono samples at rate; false with the
// reason, without the file's name, when it cannot.
using WavDecoder = bool (*)(const std::string& bytes, int rate, std::vector<int16_t>& samples, std::string& reason);

// Every effect from its WAV file in the current folder, read by the game's
// own reader (which refuses a pipe or a device, that could block the start
// for ever, and oversized files) and decoded by decode, or else made in
// code. A file that cannot be played is one line on stderr; only a sound is
// at stake, so the match goes on with the one made in code.
std::array<std::vector<int16_t>, kSoundKinds> MakeSounds(int rate, WavDecoder decode);

}  // namespace kx
