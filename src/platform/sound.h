#pragma once

namespace kx {

// What the game has sound for.
enum class SoundKind {
    kShot,           // a fighter fired
    kBlast,          // a shot ended in a blast
    kDeath,          // a fighter started dying
    kReturn,         // a fighter came back on the map
    kBonusAppears,   // a pop-up bonus was placed
    kBonusTaken,     // the pop-up bonus was picked up
    kPause,          // the match was paused
};
constexpr int kSoundKinds = 7;

// Tells that something with a sound happened at pixel column x of the map,
// which places the sound between the left and the right speaker. Returns
// at once: the game never waits for a sound, and nothing of the match
// depends on whether it is heard.
void SoundEvent(SoundKind kind, int x);

// The sound switch (F2, and KX_SOUND=0 at start-up): while off, events are
// dropped.
void SoundSetOn(bool on);
bool SoundIsOn();

// The file in the data folder that, when present, replaces the sound made
// in code: "SHOT.WAV", "BLAST.WAV", ...
const char* SoundFileName(SoundKind kind);

}  // namespace kx
