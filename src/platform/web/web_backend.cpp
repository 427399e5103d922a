// The game's devices in a web page: the picture on the page's canvas
// through the presenter, keys and pads from the page, the clock from the
// browser's, sound through Web Audio. The page is always there, so the
// display always opens; there is no process to signal.

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/window/game_window.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_page.h"
#include "platform/window/present.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

const double clockStart = web::PageNow();
bool quitRequested = false;

}  // namespace

int64_t BackendMicroseconds() { return static_cast<int64_t>((web::PageNow() - clockStart) * 1000.0); }

void BackendSleepUntil(int64_t us) {
    const int64_t wait = us - BackendMicroseconds();
    if (wait <= 0 || quitRequested) {
        return;
    }
    PresentWait(static_cast<int>((wait + 999) / 1000));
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
