#pragma once

#include <cstdint>

namespace kx {

// A clock for the game that keeps its beat when the system's timer wakes
// the program late. A browser's timer may end a wait a tick or more after
// it was asked to, and the game, which runs one frame a tick, would lose
// that frame for good. Instead the game's clock is held back by how late
// the wake-up came, so that the game sees the tick it waited for, and the
// waits after it are shortened until the clock has caught up again: the
// frames keep to the wall clock.
struct LateWakeUps {
    int64_t heldUs = 0;  // how far the game's clock is behind the real one
};

// At most this much is made up; a longer stall (a hidden page, a machine
// that stopped) is let go, or the frames after it would run on in a rush.
constexpr int64_t kMostHeldUs = 500000;

// The game's clock when the real one reads realUs.
int64_t PacedNow(const LateWakeUps& wakeUps, int64_t realUs);

// How long, in real microseconds, to sleep from realUs until the game's
// clock reads untilUs; 0 when it already does, or once the time held back
// is given in its place.
int64_t PacedSleepFor(LateWakeUps& wakeUps, int64_t realUs, int64_t untilUs);

// After a sleep meant to end when the game's clock read untilUs, woken at
// realUs: a late wake-up holds the game's clock back by its lateness.
void PacedWokeAt(LateWakeUps& wakeUps, int64_t realUs, int64_t untilUs);

}  // namespace kx
