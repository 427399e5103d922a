/*
 * Builds the table of effects, indexed by SoundKind: for each kind a WAV file is tried first and
 * synthesis is the fallback, so a failed file costs a line on stderr and not the start.
 */
#include "platform/sound/sound_set.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/sound/synth.h"
#include "state/errors.h"

namespace kx {

std::array<std::vector<int16_t>, kSoundKinds> MakeSounds(int rate, WavDecoder decode) {
    std::array<std::vector<int16_t>, kSoundKinds> sounds;
    for (int k = 0; k < kSoundKinds; ++k) {
        const auto kind = static_cast<SoundKind>(k);
        const char* name = SoundFileName(kind);
        std::vector<int16_t>& sound = sounds[static_cast<size_t>(k)];
        if (FileExists(name)) {
            std::string error;
            try {
                std::string reason;
                if (decode(ReadWholeFile(name), rate, sound, reason)) {
                    continue;
                }
                // decode leaves the file's name out of its reason, so it is put in front here.
                error = std::string(name) + ": " + reason;
            } catch (const FatalError& failure) {
                error = failure.what();
            }
            std::fprintf(stderr, "kx: %s; playing the game's own sound instead\n", error.c_str());
        }
        // Replaces whatever a failed decode left in the slot.
        sound = SynthesizeSound(kind, rate);
    }
    return sounds;
}

}  // namespace kx
