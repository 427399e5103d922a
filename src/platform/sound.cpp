/*
 * Passes the game's sounds to the backend while a single on/off switch allows it, and names the
 * WAV file for each kind.
 */
#include "platform/sound.h"

#include "platform/backend.h"

namespace kx {

namespace {

bool soundOn = true;

}  // namespace

void SoundEvent(SoundKind kind, int x) {
    if (soundOn) {
        BackendSoundEvent(static_cast<int>(kind), x);
    }
}

void SoundSetOn(bool on) {
    soundOn = on;
    if (!on) {
        // Turning the switch off only holds back later events, so the backend is told to fall
        // silent as well.
        BackendSoundSilence();
    }
}

bool SoundIsOn() { return soundOn; }

const char* SoundFileName(SoundKind kind) {
    switch (kind) {
        case SoundKind::kShot:
            return "SHOT.WAV";
        case SoundKind::kBlast:
            return "BLAST.WAV";
        case SoundKind::kDeath:
            return "DEATH.WAV";
        case SoundKind::kReturn:
            return "RETURN.WAV";
        case SoundKind::kBonusAppears:
            return "BONUS.WAV";
        case SoundKind::kBonusTaken:
            return "TAKEN.WAV";
        case SoundKind::kPause:
            return "PAUSE.WAV";
    }
    // Reached only by a value outside the listed kinds.
    return "";
}

void ResetSound() { soundOn = true; }

}  // namespace kx
