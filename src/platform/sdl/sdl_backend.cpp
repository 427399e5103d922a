#include <SDL.h>

#include <time.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_hotkeys.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_video.h"

namespace kx {

namespace {

bool clearLocksPending = false;
std::string displayError;

volatile std::sig_atomic_t quitRequested = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};
bool handlersInstalled = false;

const auto clockStart = std::chrono::steady_clock::now();

void OnStopSignal(int) { quitRequested = 1; }

// Ctrl+C or a kill ends the match as closing the window does. The handler
// is one-shot, so a second signal stops a program that no longer listens.
void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    handlersInstalled = true;
}

void RestoreStopSignals() {
    if (handlersInstalled) {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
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

void HandleKey(const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    if (down && key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0) {
        if (key.repeat == 0) {
            SdlVideoToggleFullscreen();
        }
        return;
    }
    if (HandleHotkey(key.keysym.scancode, down && key.repeat == 0)) {
        return;
    }
    // A repeat is the keyboard's repeated make code: it changes nothing for
    // a key the game saw go down, and shows one held since before the game
    // began to read keys (through the wait for the other side, say).
    const uint8_t code = SetOneCodeOf(key.keysym.scancode);
    if (code != 0) {
        KeyboardDeliver(code, down);
    }
}

void HandleText(const char* text) {
    // Only plain ASCII has a place in the old character queue.
    for (const char* p = text; *p != '\0'; ++p) {
        if ((static_cast<unsigned char>(*p) & 0x80) == 0) {
            KeyboardDeliverTypedChar(*p);
        }
    }
}

void HandleWindow(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases go to the focused window, so keys held now
            // would otherwise stay down forever.
            KeyboardReleaseAll();
            PadsForgetHeldKeys();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            SdlVideoMarkDirty();
            break;
        default:
            break;
    }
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
    if (SdlVideoHasEvents()) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>((wait + 999) / 1000));
        return;
    }
    // A signal cuts the sleep short, which is what a quit request wants.
    struct timespec span {};
    span.tv_sec = static_cast<time_t>(wait / 1000000);
    span.tv_nsec = static_cast<long>((wait % 1000000) * 1000);
    nanosleep(&span, nullptr);
}

void BackendPumpEvents() {
    if (!SdlVideoIsOpen()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                BackendRequestQuit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(event.key);
                break;
            case SDL_TEXTINPUT:
                HandleText(event.text.text);
                break;
            case SDL_WINDOWEVENT:
                HandleWindow(event.window);
                break;
            default:
                SdlPadsHandleEvent(event);
                break;
        }
    }
    SdlVideoRefresh();
}

bool BackendOpenDisplay() {
    if (SdlVideoIsOpen()) {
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
    if (!SdlVideoOpen(settings, displayError)) {
        BackendCloseDisplay();
        return false;
    }
    SDL_StartTextInput();
    SdlPadsOpen();
    SdlAudioOpen();
    if (clearLocksPending) {
        SDL_SetModState(KMOD_NONE);
        clearLocksPending = false;
    }
    return true;
}

void BackendCloseDisplay() {
    SdlAudioClose();
    SdlPadsClose();
    SdlVideoClose();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
    }
    RestoreStopSignals();
}

void BackendMarkDisplayDirty() { SdlVideoMarkDirty(); }

void BackendRequestQuit() { quitRequested = 1; }

std::string BackendDisplayError() { return displayError; }

void BackendClearLockStates() {
    // SDL only keeps the modifier state while its video part runs, so a
    // request made before the window opens waits for it.
    if (SdlVideoIsOpen()) {
        SDL_SetModState(KMOD_NONE);
    } else {
        clearLocksPending = true;
    }
}

bool BackendScriptedRandom(double&) { return false; }

double BackendWallTimeOfDay() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

bool BackendQuitRequested() { return quitRequested != 0; }

void BackendWriteOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace kx
