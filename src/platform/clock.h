#pragma once

#include <cstdint>

namespace kx {

// The PC clock ticked 1193182 / 65536 = 18.2065 times a second.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// Seconds since the program started, truncated to whole ticks of the clock.
double TimeOfDay();

// Milliseconds since the program started, not cut to ticks: for the
// program's own waits that are shorter than a tick.
int64_t ClockMilliseconds();

// Seconds since midnight by the wall clock, with fractions; seeds the
// random source.
double WallTimeOfDay();
// Seconds since local midnight, with fractions, by the system's clock:
// the wall time of the backends that run for real.
double SystemTimeOfDay();

// Gives the platform a moment: handles pending window and key events,
// shows the display if it changed, and sleeps until the next tick or the
// next window or key event, whichever comes first.
// Never spins.
void ClockWait();

// Microseconds since the program started, not cut to ticks: for holding
// something to a span that need not start on a tick.
int64_t ClockMicroseconds();

// Like ClockWait, but sleeps at most until ClockMicroseconds reads us.
void ClockWaitUntil(int64_t us);

// Handles pending window and key events and shows the display if it
// changed, without sleeping.
void PumpEvents();

// The one-shot match timer, of whole seconds. Arming it with less than one
// second throws FatalError. Once expired it stays expired until armed again.
void ArmMatchTimer(int seconds);
bool MatchTimerExpired();
// Whole seconds until the match timer runs out, rounded up; -1 while it is
// not armed.
int64_t MatchSecondsLeft();

// True once the person closed the window.
bool QuitRequested();

}  // namespace kx
