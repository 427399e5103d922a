/*
 * Tells the person once per wait that the other side is still awaited, with the state kept in the
 * caller's LinkWait between calls.
 */
#include "platform/port/link_wait.h"

#include <cstdio>

#include "platform/window/window_status.h"

namespace kx {

namespace {

constexpr int64_t kTellAfterMs = 1000;

}  // namespace

void LinkWaitGoesOn(LinkWait& wait, int64_t nowMs) {
    if (wait.sinceMs < 0) {
        wait.sinceMs = nowMs;
    }
    // A wait begun at 5000 is told at 6001 or later, not at 6000.
    if (wait.told || nowMs - wait.sinceMs <= kTellAfterMs) {
        return;
    }
    wait.told = true;
    const std::string note = "waiting for the other side on " + wait.what;
    std::fprintf(stderr, "kx: %s\n", note.c_str());
    WindowSetWaitingNote(note);
}

void LinkWaitEnds(LinkWait& wait) {
    if (wait.told) {
        WindowSetWaitingNote("");
    }
    wait.sinceMs = -1;
    wait.told = false;
}

}  // namespace kx
