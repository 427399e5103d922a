#include "platform/web/web_audio.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_set.h"
#include "platform/web/web_page.h"

namespace kx {

namespace {

constexpr int kRate = 22050;
// Queued ahead of what plays: enough to outlast a frame the browser is
// late with, little enough that a shot is heard with it.
constexpr double kLeadSeconds = 0.08;
constexpr int kChunkFrames = 512;

bool opened = false;
Mixer mixer;
std::array<std::vector<int16_t>, kSoundKinds> sounds;

// The browser decodes what it can.
bool DecodeWav(const std::string& file, int rate, std::vector<int16_t>& samples, std::string& reason) {
    samples = web::PageDecodeSound(file, rate);
    reason = "the browser cannot decode it";
    return !samples.empty();
}

}  // namespace

void WebAudioOpen() {
    const char* setting = std::getenv("KX_SOUND");
    if (setting != nullptr && std::strcmp(setting, "0") == 0) {
        SoundSetOn(false);
        return;
    }
    if (!opened) {
        sounds = MakeSounds(kRate, DecodeWav);
        opened = true;
    }
}

void WebAudioClose() {
    MixerSilence(mixer);
    opened = false;
}

void WebAudioPump() {
    if (!opened) {
        return;
    }
    double ahead = web::PageSoundAhead();
    if (ahead < 0) {
        // No sound allowed yet: what would have played is gone, as it is
        // for a person who cannot hear it.
        MixerSilence(mixer);
        return;
    }
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames) * 2);
    while (ahead < kLeadSeconds) {
        MixerRender(mixer, chunk.data(), kChunkFrames);
        web::PageQueueSound(chunk.data(), kChunkFrames, kRate);
        ahead += static_cast<double>(kChunkFrames) / kRate;
    }
}

void BackendSoundEvent(int kind, int x) {
    if (!opened || kind < 0 || kind >= kSoundKinds) {
        return;
    }
    MixerPlay(mixer, sounds[static_cast<size_t>(kind)], kind, x);
}

void BackendSoundSilence() { MixerSilence(mixer); }

}  // namespace kx
