#include <SDL.h>

#include <time.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/window/game_window.h"
#include "platform/window/present.h"

namespace kx {

namespace {

bool clearLocksPending = false;
std::string displayError;

volatile std::sig_atomic_t quitRequested = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};
struct sigaction previousHup {};
bool handlersInstalled = false;

const auto clockStart = std::chrono::steady_clock::now();

// When the first stop signal came, in seconds of the monotonic clock.
volatile std::sig_atomic_t firstStopSecond = 0;

// Signals often come in a burst: a closed terminal hangs up the whole
// group and the shell sends its jobs one more, `timeout` passes its own on
// to the program and again to the group. Those all mean one stop. A
// signal that comes after this long means the program no longer listens.
constexpr long kStopBurstSeconds = 2;

void OnStopSignal(int signal) {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long second = static_cast<long>(now.tv_sec) + 1;  // never 0
    quitRequested = 1;
    if (firstStopSecond == 0) {
        firstStopSecond = static_cast<std::sig_atomic_t>(second);
        return;
    }
    if (second - firstStopSecond >= kStopBurstSeconds) {
        std::signal(signal, SIG_DFL);
        raise(signal);
    }
}

// Ctrl+C, a kill or a hang-up (the terminal closed, the SSH connection
// lost) ends the match as closing the window does, scores written. Asked
// again a while later, the program stops at once.
void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    // A program started with nohup asked to outlive its terminal.
    sigaction(SIGHUP, nullptr, &previousHup);
    if (previousHup.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
    handlersInstalled = true;
}

void RestoreStopSignals() {
    if (handlersInstalled) {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
        sigaction(SIGHUP, &previousHup, nullptr);
        handlersInstalled = false;
    }
}

// With no window system SDL falls back to drivers that show nothing; a game
// played blind is no game, so those count only when asked for by name
// (SDL_VIDEODRIVER=dummy runs the game headless on purpose).
bool WindowSystemChosen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                           std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !invisible || (requested != nullptr && *requested != '\0');
}

// The one line for a start without a window, naming the ways out.
std::string NoWindowSystem(const std::string& reason) {
    const char* display = std::getenv("DISPLAY");
    std::string why = display == nullptr || *display == '\0'
                          ? std::string("DISPLAY is not set")
                          : "the X display DISPLAY=" + std::string(display) + " cannot be reached";
    if (!reason.empty()) {
        why += "; " + reason;
    }
    return "no display to show the game in (" + why +
           "): set DISPLAY to a running X display, or SDL_VIDEODRIVER=dummy to play without a window";
}

}  // namespace

int64_t BackendMicroseconds() {
    const auto elapsed = std::chrono::steady_clock::now() - clockStart;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

void BackendSleepUntil(int64_t us) {
    const int64_t wait = us - BackendMicroseconds();
    if (wait <= 0 || quitRequested != 0) {
        return;
    }
    // In a window, a key or window event ends the wait, so the game sees it
    // at once without waking up to look for it. Waking within a millisecond
    // after the moment costs the game nothing and saves a second sleep.
    if (PresentIsVisible()) {
        PresentWait(static_cast<int>((wait + 999) / 1000));
        return;
    }
    // A signal cuts the sleep short, which is what a quit request wants.
    struct timespec span {};
    span.tv_sec = static_cast<time_t>(wait / 1000000);
    span.tv_nsec = static_cast<long>((wait % 1000000) * 1000);
    nanosleep(&span, nullptr);
}

void BackendPumpEvents() {
    if (!PresentIsOpen()) {
        return;
    }
    GameWindowPump();
}

bool BackendOpenDisplay() {
    if (PresentIsOpen()) {
        return true;
    }
    displayError.clear();
    // A mistyped setting is reported before anything opens.
    const WindowSettings settings = ReadWindowSettings();
    // One path for stop signals: ours, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const int savedStderr = SilenceStderr();
    const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    RestoreStderr(savedStderr);
    if (!started || !WindowSystemChosen()) {
        displayError = NoWindowSystem(started ? "" : SDL_GetError());
        SDL_Quit();
        return false;
    }
    InstallStopSignals();
    if (!PresentOpen("kx", settings, displayError)) {
        BackendCloseDisplay();
        return false;
    }
    GameWindowMarkDirty();
    SdlAudioOpen();
    if (clearLocksPending) {
        SDL_SetModState(KMOD_NONE);
        clearLocksPending = false;
    }
    return true;
}

void BackendCloseDisplay() {
    SdlAudioClose();
    PresentClose();
    GameWindowReset();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
    }
    RestoreStopSignals();
}

void BackendMarkDisplayDirty() { GameWindowMarkDirty(); }

void BackendRequestQuit() { quitRequested = 1; }

std::string BackendDisplayError() { return displayError; }

void BackendClearLockStates() {
    // SDL only keeps the modifier state while its video part runs, so a
    // request made before the window opens waits for it.
    if (PresentIsOpen()) {
        SDL_SetModState(KMOD_NONE);
    } else {
        clearLocksPending = true;
    }
}

bool BackendScriptedRandom(double&) { return false; }

double BackendWallTimeOfDay() { return SystemTimeOfDay(); }

bool BackendQuitRequested() { return quitRequested != 0; }

void BackendWriteOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace kx
