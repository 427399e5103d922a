/*
 * Runs the platform without a window or real time: a tick counter stands for the clock, and keys,
 * a quit and random values can be lined up beforehand. A wait jumps the counter forward, and each
 * jump hands the due keys to the keyboard before it looks at the scheduled quit. What the program
 * shows, plays or prints is kept in file-wide variables that the Mem functions return and MemReset
 * clears.
 */
#include "platform/memory/memory_backend.h"

#include <algorithm>
#include <deque>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/window/key_choice.h"
#include "platform/window/picture_scaler.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

struct ScheduledKey {
    int64_t tick = 0;
    int code = 0;
    bool down = false;
};

int64_t currentTick = 0;
std::vector<ScheduledKey> scheduledKeys;  // by tick, then in the order given
std::deque<double> scriptedRandom;
bool displayDirty = false;
int presentCount = 0;
std::vector<MemSound> sounds;
std::string output;
ScoreTableImage shownScoreTable;
std::string shownNote;
bool quitRequested = false;
int64_t quitTick = -1;  // none scheduled

void DeliverDueKeys() {
    auto due = scheduledKeys.begin();
    // The list is sorted by tick, so the due keys are its front part: with keys at 3, 5 and 9 and
    // the clock at 5, the first two go.
    while (due != scheduledKeys.end() && due->tick <= currentTick) {
        ++due;
    }
    // Taken out first, so that a key handler scheduling more keys cannot
    // upset the walk.
    const std::vector<ScheduledKey> delivering(scheduledKeys.begin(), due);
    scheduledKeys.erase(scheduledKeys.begin(), due);
    for (const ScheduledKey& key : delivering) {
        KeyboardDeliver(static_cast<uint8_t>(key.code), key.down);
    }
}

// The counter is set first because DeliverDueKeys compares against it. A jump from 2 to 7 delivers
// a key due at 3 with the clock already reading 7.
void MoveClockTo(int64_t tick) {
    currentTick = tick;
    DeliverDueKeys();
    if (quitTick >= 0 && currentTick >= quitTick) {
        quitRequested = true;
    }
}

// Checked before the code is narrowed to uint8_t, where 257 would turn into key 1.
bool IsKeyCode(int code) { return code >= 1 && code <= 127; }

}  // namespace

// Backend side.

int64_t BackendMicroseconds() { return MicrosecondsOfTick(currentTick); }

void BackendSleepUntil(int64_t us) {
    // Waiting never takes real time here: the clock jumps to the tick the
    // wait would end in, and always moves at least one tick so that every
    // wait loop finishes.
    int64_t tick = TickOfMicroseconds(us);
    // A time that falls between ticks 2 and 3 ends the wait at 3, so the clock never stops short
    // of it.
    if (MicrosecondsOfTick(tick) < us) {
        ++tick;
    }
    MoveClockTo(std::max(tick, currentTick + 1));
}

void BackendPumpEvents() {
    // Catches keys scheduled for a tick the clock has already reached, without moving it.
    DeliverDueKeys();
    // The note is brought up to date at every pump, as the window does.
    shownNote = WindowNote();
    // However many marks came since the last pump, they count as one showing. The score table is
    // redrawn only here, so it keeps its last state while the display is unchanged.
    if (displayDirty) {
        displayDirty = false;
        ++presentCount;
        // What the window would lay over the picture.
        shownScoreTable = WindowScoreTableShown()
                              ? DrawScoreTable(WindowStandings(), ToArgbColours(CurrentColourTable()),
                                               WindowTableHeading())
                              : ScoreTableImage{};
    }
}

bool BackendOpenDisplay() { return true; }

void BackendCloseDisplay() {}

void BackendMarkDisplayDirty() { displayDirty = true; }

void BackendRequestQuit() { quitRequested = true; }

std::string BackendDisplayError() { return {}; }

void BackendClearLockStates() {}

bool BackendScriptedRandom(double& value) {
    if (scriptedRandom.empty()) {
        return false;
    }
    value = scriptedRandom.front();
    scriptedRandom.pop_front();
    return true;
}

double BackendWallTimeOfDay() { return 0.0; }

bool BackendQuitRequested() { return quitRequested; }

void BackendSoundEvent(int kind, int x) { sounds.push_back(MemSound{kind, x, currentTick}); }

void BackendSoundSilence() {}

void BackendWriteOutput(const std::string& text) { output += text; }

// Test side.

void MemReset() {
    currentTick = 0;
    scheduledKeys.clear();
    scriptedRandom.clear();
    displayDirty = false;
    presentCount = 0;
    sounds.clear();
    output.clear();
    shownScoreTable = ScoreTableImage{};
    shownNote.clear();
    quitRequested = false;
    quitTick = -1;
    ResetCommonPlatform();
}

void MemPressKey(int code) {
    if (IsKeyCode(code)) {
        KeyboardDeliver(static_cast<uint8_t>(code), true);
    }
}

void MemReleaseKey(int code) {
    if (IsKeyCode(code)) {
        KeyboardDeliver(static_cast<uint8_t>(code), false);
    }
}

void MemPressPlace(int place, bool down) {
    const uint8_t code = ChosenCodeOf(place);
    if (code != 0) {
        KeyboardDeliver(code, down);
    }
}

void MemScheduleKey(int64_t tick, int code, bool down) {
    if (!IsKeyCode(code)) {
        return;
    }
    // upper_bound places a key behind those of the same tick, so a press and a release both given
    // for tick 4 arrive in the order they were scheduled.
    const auto after = std::upper_bound(scheduledKeys.begin(), scheduledKeys.end(), tick,
                                        [](int64_t t, const ScheduledKey& key) { return t < key.tick; });
    scheduledKeys.insert(after, ScheduledKey{tick, code, down});
}

void MemAdvanceTicks(int64_t ticks) { MoveClockTo(currentTick + std::max<int64_t>(ticks, 0)); }

int64_t MemCurrentTick() { return currentTick; }

void MemRequestQuit() { BackendRequestQuit(); }

// Takes effect at the next move of the clock, even for a tick already past; a pump alone does not
// look at it. A negative tick cancels the quit.
void MemScheduleQuit(int64_t tick) { quitTick = tick; }

void MemScriptRandom(const std::vector<double>& values) {
    scriptedRandom.insert(scriptedRandom.end(), values.begin(), values.end());
}

int MemPresentCount() { return presentCount; }

void MemPlugPad(int pad) { PadConnected(pad); }

void MemSetPad(int pad, const PadState& state) { PadChanged(pad, state); }

void MemUnplugPad(int pad) { PadDisconnected(pad); }

const std::vector<MemSound>& MemSounds() { return sounds; }

void MemClearSounds() { sounds.clear(); }

const std::string& MemOutput() { return output; }

const std::string& MemShownNote() { return shownNote; }

const ScoreTableImage& MemShownScoreTable() { return shownScoreTable; }

}  // namespace kx
