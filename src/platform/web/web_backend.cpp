// The game's devices in a web page: the picture on the page's canvas
// through the presenter, keys and pads from the page, the clock from the
// browser's, sound through Web Audio. The page is always there, so the
// display always opens; there is no process to signal.

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/late_wakeups.h"
#include "platform/window/game_window.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_page.h"
#include "platform/window/present.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

const double clockStart = web::PageNow();
bool quitRequested = false;
// The browser's timer wakes the page late now and then, by more than a
// tick when it is busy drawing or collecting: the game's clock makes up
// for it.
LateWakeUps wakeUps;

int64_t PageMicroseconds() { return static_cast<int64_t>((web::PageNow() - clockStart) * 1000.0); }

}  // namespace

int64_t BackendMicroseconds() { return PacedNow(wakeUps, PageMicroseconds()); }

void BackendSleepUntil(int64_t us) {
    if (quitRequested) {
        return;
    }
    const int64_t sleep = PacedSleepFor(wakeUps, PageMicroseconds(), us);
    if (sleep <= 0) {
        return;
    }
    PresentWait(static_cast<int>((sleep + 999) / 1000));
    PacedWokeAt(wakeUps, PageMicroseconds(), us);
}

void BackendPumpEvents() {
    if (!PresentIsOpen()) {
        return;
    }
    GameWindowPump();
    WebAudioPump();
}

bool BackendOpenDisplay() {
    if (PresentIsOpen()) {
        return true;
    }
    std::string error;
    PresentOpen("kx", WindowSettings{}, error);
    GameWindowMarkDirty();
    WebAudioOpen();
    return true;
}

void BackendCloseDisplay() {
    WebAudioClose();
    PresentClose();
    GameWindowReset();
}

void BackendMarkDisplayDirty() { GameWindowMarkDirty(); }

void BackendRequestQuit() { quitRequested = true; }

bool BackendQuitRequested() { return quitRequested; }

std::string BackendDisplayError() { return {}; }

// The page never keeps lock states of its own.
void BackendClearLockStates() {}

bool BackendScriptedRandom(double&) { return false; }

double BackendWallTimeOfDay() { return SystemTimeOfDay(); }

void BackendWriteOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// A match in the page starts afresh: no quit left from the last one.
void WebBackendReset() { quitRequested = false; }

}  // namespace kx
