#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pads.h"
#include "platform/window/score_table.h"

// The in-memory platform for tests: the display is a buffer the test reads,
// keys are scripted, the clock only moves when the game waits or the test
// moves it, and the random source has a fixed seed.

namespace kx {

// Back to a fresh platform: display and colour table cleared, clock at 0,
// no keys, no quit request, random seeded with 1, no scripted values.
void MemReset();

// Key events delivered at once, as the keyboard would.
void MemPressKey(int code);
void MemReleaseKey(int code);

// A key by its place (SDL's number for it, key_places.h), as the window
// gives it: through the choice of keys in force, to the code it sends.
void MemPressPlace(int place, bool down);

// Key events delivered when the clock reaches the given tick.
void MemScheduleKey(int64_t tick, int code, bool down);

// Moves the clock forward; scheduled events that fall due are delivered.
void MemAdvanceTicks(int64_t ticks);
int64_t MemCurrentTick();

// The window close, as the person would do it.
void MemRequestQuit();
// The window close when the clock reaches the given tick.
void MemScheduleQuit(int64_t tick);

// Values RandomUniform returns first, in order, before the seeded source.
void MemScriptRandom(const std::vector<double>& values);

// How many times the display was shown (pumped while changed).
int MemPresentCount();

// Pads as the person plugs them in, uses and pulls them out.
void MemPlugPad(int pad);
void MemSetPad(int pad, const PadState& state);
void MemUnplugPad(int pad);

// The sounds the game asked for, in order, with the tick of each.
struct MemSound {
    int kind = 0;  // a SoundKind
    int x = 0;
    int64_t tick = 0;
};
const std::vector<MemSound>& MemSounds();
void MemClearSounds();

// All that was written to the standard output.
const std::string& MemOutput();

// The score table laid over the picture when it was last shown; empty
// when it was not shown.
const ScoreTableImage& MemShownScoreTable();

// The note over the picture at the last pump; "" when there was none.
const std::string& MemShownNote();

}  // namespace kx
