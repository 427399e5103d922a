#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx {

// Mixes the sounds now playing into stereo. Plain data, filled in by the
// audio device's own thread under the device's lock.
struct MixerVoice {
    const std::vector<int16_t>* sound = nullptr;  // nullptr: free
    size_t at = 0;                                // next sample
    int kind = -1;
    int left = 0;  // gains, 256 = as recorded
    int right = 0;
};

constexpr int kMixerVoices = 16;

struct Mixer {
    std::array<MixerVoice, kMixerVoices> voices{};
};

// The gains of a sound at pixel column x of the 320-pixel map: equal at the
// middle, and never wholly in one ear.
void PanGains(int x, int& left, int& right);

// Starts a sound. The same kind started again within a few milliseconds
// (eleven fighters firing in one frame) is heard once; with every voice
// busy the oldest gives way.
void MixerPlay(Mixer& mixer, const std::vector<int16_t>& sound, int kind, int x);
void MixerSilence(Mixer& mixer);
// Fills frames stereo frames (left, right, left, ...).
void MixerRender(Mixer& mixer, int16_t* stereo, int frames);

}  // namespace kx
