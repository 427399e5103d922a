/*
 * Plays the game's sound events through an SDL device whose callback pulls stereo samples from one
 * shared mixer. SdlAudioOpen builds the sound table between opening the device and starting it,
 * and events then hand entries of that table to the mixer. A device number of 0 means closed, and
 * the event functions then do nothing.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_set.h"

namespace kx {

namespace {

// Low enough for the old game's sounds, and a small buffer: a sound starts
// well within one frame of its event.
constexpr int kRate = 22050;
constexpr Uint16 kBufferFrames = 256;

SDL_AudioDeviceID device = 0;
Mixer mixer;
std::array<std::vector<int16_t>, kSoundKinds> sounds;

void Fill(void*, Uint8* stream, int length) {
    // A stereo frame is two 16-bit samples, 4 bytes, so a stream of 1024 bytes asks for 256
    // frames.
    MixerRender(mixer, reinterpret_cast<int16_t*>(stream), length / 4);
}

// A WAV file's bytes as mono samples at rate, converted by SDL.
bool DecodeWav(const std::string& file, int rate, std::vector<int16_t>& samples, std::string& reason) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    SDL_RWops* source = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    // The 1 has SDL close source itself, on failure as well.
    if (SDL_LoadWAV_RW(source, 1, &spec, &data, &length) == nullptr) {
        reason = SDL_GetError();
        return false;
    }
    SDL_AudioCVT convert{};
    if (SDL_BuildAudioCVT(&convert, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, rate) < 0) {
        reason = SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place and may need more room on the way than the result takes, so the buffer
    // is len_mult times the loaded length.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(convert.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    convert.buf = buffer.data();
    convert.len = static_cast<int>(length);
    if (convert.needed != 0 && SDL_ConvertAudio(&convert) != 0) {
        reason = SDL_GetError();
        return false;
    }
    // len_cvt is set only by a conversion; a file already in the wanted form keeps its loaded
    // length.
    const size_t bytes = convert.needed != 0 ? static_cast<size_t>(convert.len_cvt) : length;
    samples.resize(bytes / 2);
    std::memcpy(samples.data(), buffer.data(), samples.size() * 2);
    return true;
}

}  // namespace

void SdlAudioOpen() {
    const char* setting = std::getenv("KX_SOUND");
    if (setting != nullptr && std::strcmp(setting, "0") == 0) {
        SoundSetOn(false);
        return;
    }
    if (device != 0) {
        return;
    }
    // Sound libraries print their own complaints on a machine without
    // sound; such a machine just plays silently.
    const int savedStderr = SilenceStderr();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kBufferFrames;
        want.callback = Fill;
        // With no allowed changes SDL converts for the hardware itself, so Fill can count on
        // exactly the format asked for.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device == 0) {
            // Gives back the start above, since SdlAudioClose returns early when no device is
            // open.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    RestoreStderr(savedStderr);
    if (device == 0) {
        return;
    }
    sounds = MakeSounds(kRate, DecodeWav);
    // A device opens paused, so Fill first runs here, after the sounds are complete.
    SDL_PauseAudioDevice(device, 0);
}

void SdlAudioClose() {
    if (device == 0) {
        return;
    }
    // Closing ends the callback, so the mixer can be silenced below without the lock.
    SDL_CloseAudioDevice(device);
    device = 0;
    MixerSilence(mixer);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void BackendSoundEvent(int kind, int x) {
    if (device == 0 || kind < 0 || kind >= kSoundKinds) {
        return;
    }
    // Fill runs on SDL's own audio thread; the lock keeps it out of the mixer while a sound is
    // added.
    SDL_LockAudioDevice(device);
    MixerPlay(mixer, sounds[static_cast<size_t>(kind)], kind, x);
    SDL_UnlockAudioDevice(device);
}

void BackendSoundSilence() {
    if (device == 0) {
        return;
    }
    SDL_LockAudioDevice(device);
    MixerSilence(mixer);
    SDL_UnlockAudioDevice(device);
}

}  // namespace kx
