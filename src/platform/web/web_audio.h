#pragma once

namespace kx {

// Sound on the page, unless KX_SOUND=0: each effect made in code or read
// from its WAV file in the data folder (decoded by the browser), mixed by
// the game's own mixer and queued to Web Audio a little ahead. Browsers
// start sound only after a key press, so until then nothing is heard.
void WebAudioOpen();
void WebAudioClose();
// Queues what the mixer has for the next moments; called every frame.
void WebAudioPump();

// Back to the start of a fresh page, for the next match.
void WebBackendReset();

}  // namespace kx
