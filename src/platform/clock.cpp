/*
 * Turns the backend's monotonic microseconds into the game's time: elapsed time, ticks, waits and
 * the match timer. Readings pass through ElapsedUs, where the replay code can substitute its own,
 * and the timer's deadline lies on that same scale. Waits go the other way, through ReplayRealTime
 * and then startUs, back to the backend's scale.
 */
#include "platform/clock.h"

#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/replay.h"
#include "state/errors.h"

namespace kx {

namespace {

// The tick is exactly 65536 / 1193182 s; kept as integers so that a tick's
// first microsecond always maps back to that same tick.
constexpr int64_t kTickNumerator = 1193182;           // ticks per 65536 s
constexpr int64_t kTickDenominator = 65536LL * 1000000LL;  // microseconds in 65536 s

bool started = false;
int64_t startUs = 0;
bool timerArmed = false;
int64_t timerSeconds = 0;
int64_t timerDeadlineUs = 0;

int64_t ElapsedUs() {
    if (!started) {
        startUs = BackendMicroseconds();
        started = true;
    }
    return ReplayClock(BackendMicroseconds() - startUs);
}

}  // namespace

// Rounds down: 54925 us is still tick 0, 54926 us is tick 1.
int64_t TickOfMicroseconds(int64_t us) {
    // Split so that the product cannot overflow for any uptime.
    const int64_t whole = us / kTickDenominator;
    const int64_t rest = us % kTickDenominator;
    return whole * kTickNumerator + rest * kTickNumerator / kTickDenominator;
}

int64_t MicrosecondsOfTick(int64_t tick) {
    const int64_t whole = tick / kTickNumerator;
    const int64_t rest = tick % kTickNumerator;
    // Rounds up, as tick 1 begins at about 54925.4 us: 54925 would map back to tick 0, 54926 maps
    // to 1.
    return whole * kTickDenominator + (rest * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
}

double TimeOfDay() { return static_cast<double>(TickOfMicroseconds(ElapsedUs())) / kTicksPerSecond; }

int64_t ClockMilliseconds() { return ElapsedUs() / 1000; }

double WallTimeOfDay() { return BackendWallTimeOfDay(); }

void ClockWait() {
    ReplayNoteWait();
    BackendPumpEvents();
    const int64_t now = ElapsedUs();
    // The + 1 makes a call right on a tick's start wait a whole tick.
    const int64_t nextTick = MicrosecondsOfTick(TickOfMicroseconds(now) + 1);
    BackendSleepUntil(startUs + ReplayRealTime(nextTick));
}

int64_t ClockMicroseconds() { return ElapsedUs(); }

// Takes a moment on ClockMicroseconds' scale; startUs must already be set by a reading or
// ResetClock.
void ClockWaitUntil(int64_t us) {
    ReplayNoteWait();
    BackendPumpEvents();
    BackendSleepUntil(startUs + ReplayRealTime(us));
}

void PumpEvents() { BackendPumpEvents(); }

void ArmMatchTimer(int seconds) {
    // The old timer refused a period below one second outright.
    if (seconds < 1) {
        throw FatalError("match timer of " + std::to_string(seconds) + " seconds: needs at least 1");
    }
    // Widened before multiplying, since 2148 seconds in microseconds overflow a 32-bit int.
    timerDeadlineUs = ElapsedUs() + static_cast<int64_t>(seconds) * 1000000;
    timerArmed = true;
    timerSeconds = seconds;
    ReplayMatchTimeIs(seconds);
}

bool MatchTimerExpired() { return ReplayTimerTest(timerArmed && ElapsedUs() >= timerDeadlineUs); }

int64_t MatchSecondsLeft() {
    if (!timerArmed) {
        return -1;
    }
    if (ReplayPlaying()) {
        return ReplaySecondsLeft(timerSeconds);
    }
    const int64_t left = timerDeadlineUs - ElapsedUs();
    // Rounded up, so 1 us left still counts as 1 second and 0 means the deadline is reached.
    return left <= 0 ? 0 : (left + 999999) / 1000000;
}

bool QuitRequested() { return ReplayQuitTest(BackendQuitRequested()); }

// timerSeconds may keep its old value, as it is read only while the timer is armed.
void ResetClock() {
    startUs = BackendMicroseconds();
    started = true;
    timerArmed = false;
    timerDeadlineUs = 0;
}

double SystemTimeOfDay() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace kx
