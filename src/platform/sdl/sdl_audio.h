#pragma once

namespace kx {

// Opens the sound device after SDL itself, unless KX_SOUND=0. Each effect
// is made in code or read from its WAV file in the data folder. A machine
// without sound plays on silently.
void SdlAudioOpen();
void SdlAudioClose();

}  // namespace kx
