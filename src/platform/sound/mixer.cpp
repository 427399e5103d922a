/*
 * Adds up to sixteen mono sounds into one stereo stream. MixerPlay claims a voice and fixes its
 * gains through PanGains; MixerRender then moves each busy voice on by one sample per frame and
 * frees it at the end of its sound. The Mixer passed in holds the whole state, and no lock is
 * taken here.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {

namespace {

// About 20 ms at the mixer's rate.
constexpr size_t kSameMoment = 440;

}  // namespace

// Positions off the map count as its edge. Column 0 gives gains of 352 and 85, column 159 gives
// 256 on both sides.
void PanGains(int x, int& left, int& right) {
    const double place = std::clamp(x, 0, 319) / 319.0;
    // Equal power, kept between 15% and 85% of the way across.
    const double angle = (0.15 + 0.7 * place) * std::numbers::pi / 2.0;
    left = static_cast<int>(std::lround(256.0 * std::numbers::sqrt2 * std::cos(angle)));
    right = static_cast<int>(std::lround(256.0 * std::numbers::sqrt2 * std::sin(angle)));
}

void MixerPlay(Mixer& mixer, const std::vector<int16_t>& sound, int kind, int x) {
    if (sound.empty()) {
        return;
    }
    MixerVoice* chosen = nullptr;
    for (MixerVoice& voice : mixer.voices) {
        if (voice.sound != nullptr && voice.kind == kind && voice.at < kSameMoment) {
            return;
        }
    }
    for (MixerVoice& voice : mixer.voices) {
        if (voice.sound == nullptr) {
            chosen = &voice;
            break;
        }
        // at counts the samples played, so the voice with the largest one started first.
        if (chosen == nullptr || voice.at > chosen->at) {
            chosen = &voice;
        }
    }
    // Only the address is kept, so the vector must stay alive and unchanged until the voice is
    // freed.
    chosen->sound = &sound;
    chosen->at = 0;
    chosen->kind = kind;
    PanGains(x, chosen->left, chosen->right);
}

void MixerSilence(Mixer& mixer) { mixer.voices.fill(MixerVoice{}); }

void MixerRender(Mixer& mixer, int16_t* stereo, int frames) {
    for (int f = 0; f < frames; ++f) {
        int32_t left = 0;
        int32_t right = 0;
        for (MixerVoice& voice : mixer.voices) {
            if (voice.sound == nullptr) {
                continue;
            }
            const int32_t sample = (*voice.sound)[voice.at];
            left += sample * voice.left / 256;
            right += sample * voice.right / 256;
            // Freeing the voice on its last sample keeps at below size for the read above.
            if (++voice.at >= voice.sound->size()) {
                voice = MixerVoice{};
            }
        }
        // Many loud sounds at once clip rather than wrap round.
        stereo[2 * f] = static_cast<int16_t>(std::clamp<int32_t>(left, -32768, 32767));
        stereo[2 * f + 1] = static_cast<int16_t>(std::clamp<int32_t>(right, -32768, 32767));
    }
}

}  // namespace kx
