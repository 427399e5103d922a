#pragma once

#include <cstdint>
#include <string>

// What each backend (SDL window or in-memory) supplies to the common
// platform code.

namespace kx {

int64_t BackendMicroseconds();       // monotonic, from an arbitrary start
void BackendSleepUntil(int64_t us);  // returns early for a window or key event
void BackendPumpEvents();            // window and key events, present
bool BackendOpenDisplay();           // false when no display exists
void BackendCloseDisplay();
void BackendMarkDisplayDirty();
void BackendRequestQuit();

// Why BackendOpenDisplay failed: the whole one-line error message.
std::string BackendDisplayError();
// Forgets Caps, Num and Scroll Lock and the modifier states.
void BackendClearLockStates();
// A value a test queued for RandomUniform; false when there is none.
bool BackendScriptedRandom(double& value);
// Seconds since local midnight, with fractions.
double BackendWallTimeOfDay();
bool BackendQuitRequested();
// Starts the sound of SoundKind kind at map column x; never waits.
void BackendSoundEvent(int kind, int x);
// Stops every sound now playing.
void BackendSoundSilence();
// Text for the standard output.
void BackendWriteOutput(const std::string& text);

// What the common code offers the backends.

// The clock's tick arithmetic, in microseconds from the clock's start: the
// tick a moment falls in, and the first microsecond of a tick.
int64_t TickOfMicroseconds(int64_t us);
int64_t MicrosecondsOfTick(int64_t tick);

// Puts the common state back as a freshly started program has it: display
// and colour table all 0, no keys held or queued, not capturing, the clock
// started now with the match timer unarmed, random seeded with 1.
void ResetCommonPlatform();

// Each module's share of ResetCommonPlatform.
void ResetDisplay();
void ResetColourTable();
void ResetKeyboard();
void ResetClock();
void ResetWindowStatus();
void ResetPads();
void ResetSound();

}  // namespace kx
